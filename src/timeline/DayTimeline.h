#pragma once

#include "catalogue/MotionEventStore.h"
#include "catalogue/Tdbhouse.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>

#include <array>
#include <functional>
#include <optional>

// One stretch of one camera's day: recorded, lost (recorded, but the camera
// sent nothing), or motion. Where no recorded stretch lies, nothing was recorded.
struct TimelineStretch
{
    enum class Kind { Recorded, Lost, Motion };

    Kind kind = Kind::Recorded;
    QDateTime start;
    QDateTime end;
    qint64 recording = 0; // the catalogue row it belongs to

    bool operator==(const TimelineStretch &) const = default;
};

// Where to play a moment of a camera: its recording and how far into it.
struct TimelineMoment
{
    qint64 recording = 0;
    QString path;
    qint64 offsetMs = 0;

    bool operator==(const TimelineMoment &) const = default;
};

// The day of every camera, drawn from the catalogue: each recording from its
// start for as long as its file plays (a file cut short by the next one of
// the same camera ends where the next begins), its lost stretches and motion
// events, all clipped to the day.
class DayTimeline
{
public:
    static constexpr int cameras = 4;
    // How long a recording's file plays, in ms; none when it cannot be read.
    using DurationOf = std::function<std::optional<qint64>(const QString &path)>;

    DayTimeline() = default;
    // `files` may begin the day before (a recording running past midnight);
    // `events` are the recordings' stored events by row.
    DayTimeline(const QDate &day, const QList<RecordedFile> &files, const QHash<qint64, QList<StoredEvent>> &events,
                const DurationOf &durationOf);

    QDate day() const { return day_; }
    QDateTime dayStart() const { return QDateTime(day_, QTime(0, 0)); }
    QDateTime dayEnd() const { return QDateTime(day_.addDays(1), QTime(0, 0)); }
    // Camera N's stretches of a kind, in time order (N = 1..4).
    const QList<TimelineStretch> &stretches(int camera, TimelineStretch::Kind kind) const;
    // The recording camera N has at that moment, if any.
    std::optional<TimelineMoment> momentAt(int camera, const QDateTime &moment) const;

private:
    struct CameraDay
    {
        QList<TimelineStretch> recorded;
        QList<TimelineStretch> lost;
        QList<TimelineStretch> motion;
        QHash<qint64, RecordedFile> files;
    };

    std::optional<TimelineStretch> clipped(TimelineStretch stretch) const;

    QDate day_;
    std::array<CameraDay, cameras> cameras_;
};
