#pragma once

#include <QDateTime>
#include <QList>

// What part of a day a timeline of some pixels' width shows: moments to
// x positions and back, zooming about a point from the whole day down to a
// minute, panning within the day, and where the time marks go.
class TimelineScale
{
public:
    static constexpr qint64 shortestSpanMs = 60 * 1000;
    static constexpr qint64 daySpanMs = 24 * 3600 * 1000;

    TimelineScale() = default;
    // The whole of the day starting at dayStart, across `width` pixels.
    TimelineScale(const QDateTime &dayStart, int width);

    void setWidth(int width);
    int width() const { return width_; }
    QDateTime viewStart() const { return dayStart_.addMSecs(offsetMs_); }
    qint64 spanMs() const { return spanMs_; }

    double xOf(const QDateTime &moment) const;
    QDateTime momentAt(double x) const;

    // Zooms by factor (2: twice as close) keeping the moment under x where it is.
    void zoom(double factor, double x);
    // Moves the view by pixels (positive: later moments come into view).
    void pan(double pixels);

    // The moments marked along the top, a round step for the span shown
    // (hours for the day, down to ten seconds for a minute).
    QList<QDateTime> marks() const;
    // How a mark is written at this zoom ("14:00", "14:05:30").
    QString markText(const QDateTime &moment) const;

private:
    void keepInsideTheDay();

    QDateTime dayStart_;
    int width_ = 1;
    qint64 offsetMs_ = 0;
    qint64 spanMs_ = daySpanMs;
};
