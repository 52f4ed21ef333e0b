#pragma once

#include "common/CameraFrame.h"

#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <array>
#include <utility>

// Frame slot N holds camera N's latest finished (stamped) frame. The camera's
// thread publishes each new frame; recordings and snapshots take it from
// theirs. Frames are shared and never changed once published, so taking one
// costs a reference, and a reader never sees a half-written picture. A reader
// slower than the camera skips frames; nothing queues.
class FrameSlot
{
public:
    void publish(SharedFrame frame)
    {
        QMutexLocker lock(&mutex_);
        frame_ = std::move(frame);
        ++published_;
    }

    // A picture as it is, with no stamp of its own (snapshots and tests).
    void publish(const QImage &picture) { publish(frameOfPicture(picture)); }

    SharedFrame frame() const
    {
        QMutexLocker lock(&mutex_);
        return frame_;
    }

    // The current frame with the number of frames published so far, so a
    // reader can count what it skipped or took twice.
    std::pair<SharedFrame, quint64> frameWithCount() const
    {
        QMutexLocker lock(&mutex_);
        return {frame_, published_};
    }

    // The current picture with its stamp, as a snapshot saves it; null
    // until the camera's first frame.
    QImage current() const
    {
        const SharedFrame latest = frame();
        return latest ? latest->stampedPicture() : QImage();
    }

private:
    mutable QMutex mutex_;
    SharedFrame frame_; // empty until the camera's first frame
    quint64 published_ = 0;
};

// The four frame slots, camera N at index N - 1.
class FrameSlots
{
public:
    FrameSlot &slot(int camera) { return slots_.at(camera - 1); }
    const FrameSlot &slot(int camera) const { return slots_.at(camera - 1); }

private:
    std::array<FrameSlot, 4> slots_;
};
