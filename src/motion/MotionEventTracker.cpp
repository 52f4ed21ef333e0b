/*
 * Groups motion verdicts into events. feed opens an event on the first moving picture, keeps the
 * peak share and the strongest picture while motion lasts, and closes the event once nothing has
 * moved for holdSeconds. Both closing paths go through finish, which makes the final thumbnail
 * from the strongest picture.
 */
#include "motion/MotionEventTracker.h"

std::optional<MotionEvent> MotionEventTracker::feed(const MotionVerdict &verdict, const QDateTime &moment,
                                                    const ShownPicture &picture)
{
    if (verdict.motion) {
        const bool beginning = !open_;
        if (beginning) {
            open_ = MotionEvent{};
            open_->start = moment;
        }
        lastMotion_ = moment;
        if (verdict.changedShare > open_->peakShare) {
            open_->peakShare = verdict.changedShare;
            open_->strongestAt = moment;
            // The frame's picture is shared, not copied; it is converted and
            // scaled down once, when the event begins and when it ends.
            strongestPicture_ = picture;
            if (beginning)
                open_->thumbnail = thumbnailOf(picture);
        }
        return std::nullopt;
    }
    // The event ends at its last moving picture, not at this one. Motion at 10:00:00 and a quiet
    // picture at 10:00:04 give 4000 ms, which closes an event whose end is 10:00:00.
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
    ended.thumbnail = thumbnailOf(strongestPicture_);
    open_.reset();
    strongestPicture_ = ShownPicture();
    return ended;
}

QImage MotionEventTracker::thumbnailOf(const ShownPicture &picture)
{
    const QImage image = picture.image();
    if (image.isNull())
        return {};
    return image.scaled(thumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
