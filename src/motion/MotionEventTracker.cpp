#include "motion/MotionEventTracker.h"

std::optional<MotionEvent> MotionEventTracker::feed(const MotionVerdict &verdict, const QDateTime &moment,
                                                    const QImage &picture)
{
    if (verdict.motion) {
        if (!open_) {
            open_ = MotionEvent{};
            open_->start = moment;
        }
        lastMotion_ = moment;
        if (verdict.changedShare > open_->peakShare) {
            open_->peakShare = verdict.changedShare;
            open_->strongestAt = moment;
            if (!picture.isNull())
                open_->thumbnail = picture.scaled(thumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        return std::nullopt;
    }
    if (open_ && lastMotion_.msecsTo(moment) >= holdSeconds * 1000)
        return finish();
    return std::nullopt;
}

std::optional<MotionEvent> MotionEventTracker::finish()
{
    if (!open_)
        return std::nullopt;
    MotionEvent ended = std::move(*open_);
    ended.end = lastMotion_;
    open_.reset();
    return ended;
}
