#pragma once

#include "playback/MomentClock.h"
#include "playback/PlaybackClock.h"
#include "playback/PlaybackStretch.h"
#include "playback/RecordingReader.h"
#include "playback/ShownFrameMailbox.h"

#include <QDateTime>
#include <QMetaType>
#include <QSet>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class FrameSlot;

enum class PlayerState {
    Idle,    // nothing open
    Paused,
    Playing,
    Waiting, // playing at the end of a recording still being written
    Ended,   // played to the end of the last recording; paused there
};
Q_DECLARE_METATYPE(PlayerState)

// What the decoding thread tells the player; called on that thread.
struct PlayerEvents
{
    std::function<void(qint64 stretchMs)> durationChanged;
    std::function<void(PlayerState)> stateChanged;
    std::function<void(const QString &reason)> failed;
};

// The player's decoding thread: owns the reader of the current recording and
// the clock, takes the latest commands and shows frames into the mailbox.
// Commands may come from any thread; run() is the thread's body.
class PlayerLoop
{
public:
    PlayerLoop(PlaybackStretch stretch, ShownFrameMailbox &mailbox, FrameSlot *slot, PlayerEvents events,
               int growthTimeoutMs);

    // While playing, show what `clock` says instead of keeping a clock of
    // our own: set before run(); the clock must outlive the loop.
    void followClock(std::shared_ptr<const MomentClock> clock) { moments_ = std::move(clock); }

    void run();

    // Commands, from any thread. A newer seek replaces one not yet carried out.
    void requestPlaying(bool playing);
    void requestSeek(const QDateTime &moment);
    void requestSpeed(double speed);
    void requestStep(int frames);
    void requestStop();

private:
    struct Commands
    {
        bool stop = false;
        bool playing = false;
        double speed = 1.0;
        std::optional<QDateTime> seek;
        int steps = 0;
    };

    Commands waitForCommands();
    qint64 wakeTimeNs() const;
    void apply(const Commands &commands);

    void tick();
    void followMoments();
    void waitForMore();
    void atEndOfFile();
    void step(int direction);
    void seek(const QDateTime &moment);
    void keepHouse();

    enum class Opening { Opened, TooYoung, Failed };
    // Opens the stretch's file at index as the current one. A failure is
    // reported, except for a file too young to hold a frame yet when asked so.
    Opening openFile(int index, bool quietWhileYoung);
    // Opens the first readable file after index and shows its first frame.
    Opening moveOnFrom(int index);
    void settleAfterMove(Opening opening);
    void show(const ReadResult &result);
    void setState(PlayerState state);
    void report(const QString &reason);
    qint64 stretchMsOf(qint64 positionMs) const;
    bool hasNextFile(bool askNow);

    PlaybackStretch stretch_;
    ShownFrameMailbox &mailbox_;
    FrameSlot *slot_;
    PlayerEvents events_;
    int growthTimeoutMs_;

    std::mutex mutex_;
    std::condition_variable wake_;
    Commands commands_;
    bool commandsChanged_ = false;
    std::atomic<bool> cancel_{false};

    // Decoding thread only.
    std::unique_ptr<RecordingReader> reader_;
    int fileIndex_ = -1;
    std::unique_ptr<RecordingReader> lastFileReader_; // for the stretch's length while another file plays
    PlaybackClock clock_;
    std::shared_ptr<const MomentClock> moments_; // the grid's clock, when one is followed
    qint64 showingMomentMs_ = 0;                 // the moment the frame being shown is for
    bool playing_ = false;
    PlayerState state_ = PlayerState::Idle;
    SharedFrame shownFrame_;
    qint64 shownStretchMs_ = 0;
    qint64 nextHousekeepingNs_ = 0;
    qint64 nextNextFileAskNs_ = 0;
    qint64 lastShowNs_ = 0;
    qint64 durationMs_ = -1;
    QSet<int> unreadable_; // files that failed to open, passed over when playing on
};
