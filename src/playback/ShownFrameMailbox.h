#pragma once

#include "common/CameraFrame.h"

#include <QDateTime>
#include <QMutex>
#include <QString>

#include <functional>
#include <optional>

// A frame the player shows, with where it belongs in time.
struct ShownFrame
{
    SharedFrame frame;
    QDateTime shownAt;       // the wall-clock time it was recorded: its file's start plus its offset
    qint64 stretchMs = 0;    // from the stretch's first recording's start
    QString recordingPath;   // the file it comes from
    qint64 positionMs = 0;   // from that file's first frame
    qint64 momentMs = 0;     // with a followed clock: the moment (since the epoch) it was shown for
};

// Latest-value hand-over of shown frames from the decoding thread to the
// window. The producer never waits: a newer frame replaces one not yet taken
// (counted as skipped), and the consumer is notified only when the box turns
// from empty to full, so at most one notification is ever outstanding.
class ShownFrameMailbox
{
public:
    explicit ShownFrameMailbox(std::function<void()> notify);

    void post(ShownFrame shown);
    // The newest frame since the last take, or nothing.
    std::optional<ShownFrame> take();
    // The newest frame posted, taken or not.
    ShownFrame latest() const;
    quint64 skippedCount() const;
    // Forgets every frame, for a new stretch.
    void clear();

private:
    std::function<void()> notify_;
    mutable QMutex mutex_;
    std::optional<ShownFrame> untaken_;
    ShownFrame latest_;
    quint64 skipped_ = 0;
};
