#pragma once

#include "common/ShownPicture.h"
#include "motion/MotionDetector.h"

#include <QDateTime>
#include <QImage>
#include <QMetaType>

#include <optional>

// One stretch of motion of one camera: from its first moving picture to its
// last, the largest share of the picture that changed, and a small picture
// of that strongest moment.
struct MotionEvent
{
    QDateTime start;
    QDateTime end;
    double peakShare = 0;
    QDateTime strongestAt;
    QImage thumbnail;
};

Q_DECLARE_METATYPE(MotionEvent)

// Turns verdicts into events: an event begins with motion and ends only after
// a quiet hold time, so one walk past is one event, not a flicker of many.
class MotionEventTracker
{
public:
    static constexpr int holdSeconds = 4;
    static constexpr QSize thumbnailSize{160, 120};

    // One analysed picture at that moment; an event that ended with it, if any.
    // The picture is kept only when it is the event's strongest so far; the
    // thumbnail is made of the first picture and, at the end, of the strongest.
    std::optional<MotionEvent> feed(const MotionVerdict &verdict, const QDateTime &moment, const ShownPicture &picture);
    // Ends an open event now (a stop, a lost camera), with its last motion as its end.
    std::optional<MotionEvent> finish();

    bool inEvent() const { return open_.has_value(); }
    // The event going on, as far as it has come (its thumbnail: its first
    // picture); nullptr between events.
    const MotionEvent *openEvent() const { return open_ ? &*open_ : nullptr; }

private:
    static QImage thumbnailOf(const ShownPicture &picture);

    std::optional<MotionEvent> open_;
    ShownPicture strongestPicture_;
    QDateTime lastMotion_;
};
