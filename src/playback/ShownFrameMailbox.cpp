/*
 * Implements the mailbox under one mutex: post fills the untaken slot and notifies only when the
 * slot was empty, and take empties it, so the next post notifies again.
 */
#include "playback/ShownFrameMailbox.h"

#include <QMutexLocker>

ShownFrameMailbox::ShownFrameMailbox(std::function<void()> notify)
    : notify_(std::move(notify))
{
}

void ShownFrameMailbox::post(ShownFrame shown)
{
    bool wasEmpty = false;
    {
        QMutexLocker lock(&mutex_);
        wasEmpty = !untaken_.has_value();
        if (!wasEmpty)
            ++skipped_;
        // A copy is kept here because take empties untaken_, and latest() must still answer after
        // the window has taken the frame.
        latest_ = shown;
        untaken_ = std::move(shown);
    }
    // Outside the lock: the callback posts an event and must not hold up a take.
    if (wasEmpty && notify_)
        notify_();
}

std::optional<ShownFrame> ShownFrameMailbox::take()
{
    QMutexLocker lock(&mutex_);
    return std::exchange(untaken_, std::nullopt);
}

ShownFrame ShownFrameMailbox::latest() const
{
    QMutexLocker lock(&mutex_);
    return latest_;
}

quint64 ShownFrameMailbox::skippedCount() const
{
    QMutexLocker lock(&mutex_);
    return skipped_;
}

void ShownFrameMailbox::clear()
{
    QMutexLocker lock(&mutex_);
    // The skip count is not reset, so it keeps counting across stretches.
    untaken_.reset();
    latest_ = {};
}
