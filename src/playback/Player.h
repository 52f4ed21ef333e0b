#pragma once

#include "playback/PlaybackStretch.h"
#include "playback/PlayerLoop.h"
#include "playback/RecordingFileName.h"
#include "playback/RecordingReader.h"
#include "playback/ShownFrameMailbox.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <thread>

class FrameSlot;

// Plays one camera's consecutive recordings as one stretch, decoding on a
// thread of its own; the window commands it from the GUI thread and is never
// held up by it. Shown frames go into a latest-value mailbox (frameShown()
// is emitted only when it turns from empty to full, so a slow view skips
// frames and nothing queues) and, when given, into a frame slot. Each shown
// frame carries its wall-clock time: its recording's start from the file name
// plus the frame's offset.
//
// At the end of a file play moves on to the next one; when there is none
// (yet), a file still being written is waited for ("Waiting") and anything
// else ends play there ("Ended"). At high speeds only some frames are shown,
// but each is the one due at that moment.
class Player : public QObject
{
    Q_OBJECT
public:
    static constexpr std::array<double, 7> speeds{0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0};

    explicit Player(QObject *parent = nullptr);
    ~Player() override;

    // Frames are also published into slot (may be null); it must outlive the player.
    void setFrameSlot(FrameSlot *slot) { slot_ = slot; }
    // Players given one clock show the same moment while they play (the
    // review grid): the clock's moment and speed, not their own. Takes
    // effect at the next open(); null for a clock of its own.
    void setMomentClock(std::shared_ptr<const MomentClock> clock) { moments_ = std::move(clock); }
    // How long a recording may stand still before its end counts as its end.
    void setGrowthTimeoutMs(int timeoutMs) { growthTimeoutMs_ = timeoutMs; }

    // Starts a stretch (oldest file first), paused at its first frame. More
    // files are asked of nextRecording, on the decoding thread: it must not
    // touch widgets or the catalogue.
    void open(const QStringList &recordings,
              PlaybackStretch::NextRecording nextRecording = &nextRecordingInFolder);
    void play();
    void pause();
    // To the frame shown at that moment; a moment between two files shows
    // the last frame before it, one past the end the newest frame.
    void seek(const QDateTime &moment);
    // To the frame shown that many milliseconds after the stretch's start.
    void seek(qint64 stretchMs);
    // One of `speeds`; any other value is taken as the nearest of them.
    void setSpeed(double speed);
    // One frame on or back, while paused.
    void stepForward();
    void stepBack();
    // Ends the decoding thread; returns within a second.
    void stop();

    // The newest frame shown since the last take, or nothing.
    std::optional<ShownFrame> takeShownFrame() { return mailbox_.take(); }
    ShownFrame lastShownFrame() const { return mailbox_.latest(); }
    quint64 skippedFrameCount() const { return mailbox_.skippedCount(); }
    // The start of the stretch's first recording; invalid before open().
    QDateTime stretchStart() const { return stretchStart_; }
    PlayerState state() const { return state_; }

signals:
    // A new frame is shown: the position has changed. Take it with takeShownFrame().
    void frameShown();
    void durationChanged(qint64 stretchMs);
    void stateChanged(PlayerState state);
    void failed(const QString &reason);

private:
    ShownFrameMailbox mailbox_;
    FrameSlot *slot_ = nullptr;
    int growthTimeoutMs_ = RecordingReader::defaultGrowthTimeoutMs;
    double speed_ = 1.0;
    QDateTime stretchStart_;
    PlayerState state_ = PlayerState::Idle;
    std::shared_ptr<const MomentClock> moments_;
    std::unique_ptr<PlayerLoop> loop_;
    std::thread thread_;
};
