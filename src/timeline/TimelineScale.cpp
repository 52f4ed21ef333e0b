/*
 * Maps between pixels and moments through a view offset and a span, both in ms from dayStart_.
 * Zoom and pan change those two values and then clamp the view inside the day. marks picks a round
 * step from the current pixels per ms.
 */
#include "timeline/TimelineScale.h"

#include <algorithm>
#include <cmath>

TimelineScale::TimelineScale(const QDateTime &dayStart, int width) : dayStart_(dayStart), width_(std::max(1, width))
{
}

void TimelineScale::setWidth(int width)
{
    width_ = std::max(1, width);
}

double TimelineScale::xOf(const QDateTime &moment) const
{
    // Example: with the whole day over 1440 px, 12:00 lands at x 720.
    return double(viewStart().msecsTo(moment)) * width_ / double(spanMs_);
}

QDateTime TimelineScale::momentAt(double x) const
{
    return viewStart().addMSecs(qint64(std::llround(x * double(spanMs_) / width_)));
}

void TimelineScale::zoom(double factor, double x)
{
    if (!(factor > 0))
        return;
    const qint64 anchorMs = offsetMs_ + qint64(x * double(spanMs_) / width_);
    // The span stays between one minute and the whole day; the offset is then recomputed so the
    // anchored moment keeps its x.
    spanMs_ = std::clamp(qint64(double(spanMs_) / factor), shortestSpanMs, daySpanMs);
    offsetMs_ = anchorMs - qint64(x * double(spanMs_) / width_);
    keepInsideTheDay();
}

void TimelineScale::pan(double pixels)
{
    offsetMs_ += qint64(pixels * double(spanMs_) / width_);
    keepInsideTheDay();
}

void TimelineScale::keepInsideTheDay()
{
    offsetMs_ = std::clamp(offsetMs_, qint64(0), daySpanMs - spanMs_);
}

namespace {

// Mark steps, finest first: at least about 80 pixels between two marks.
constexpr qint64 markStepsMs[] = {10'000, 30'000, 60'000, 5 * 60'000, 10 * 60'000, 30 * 60'000,
                                  3'600'000, 2 * 3'600'000, 3 * 3'600'000};

} // namespace

QList<QDateTime> TimelineScale::marks() const
{
    qint64 step = markStepsMs[std::size(markStepsMs) - 1];
    for (qint64 candidate : markStepsMs) {
        // Example: the whole day over 900 px gives 37.5 px for 1 h, 75 for 2 h and 112.5 for 3 h,
        // so marks fall every 3 hours.
        if (double(candidate) * width_ / double(spanMs_) >= 80) {
            step = candidate;
            break;
        }
    }
    QList<QDateTime> marks;
    // Rounds the first mark up to a multiple of the step counted from dayStart_, and includes a
    // mark at the view's right edge.
    for (qint64 at = (offsetMs_ + step - 1) / step * step; at <= offsetMs_ + spanMs_; at += step)
        marks.append(dayStart_.addMSecs(at));
    return marks;
}

QString TimelineScale::markText(const QDateTime &moment) const
{
    return moment.toString(spanMs_ <= 10 * 60'000 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
}
