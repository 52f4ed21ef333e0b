#pragma once

#include "timeline/DayTimeline.h"

#include <QHash>

class Tdbhouse;

// What the catalogue says of a day: the recordings of the day and of the day
// before (one may run past midnight) and their events, of this workstation
// or, on a shared catalogue, of another one (its paths as reached here,
// through the path mappings). Read on the catalogue's thread; failures
// raise AppError.
struct DayRecords
{
    QDate day;
    QList<RecordedFile> files;
    QHash<qint64, QList<StoredEvent>> events;
};
DayRecords readDay(Tdbhouse &catalogue, const QDate &day, const QString &workstation = {});

// How long each of the day's recordings plays so far, by path; a file that
// cannot be read has none. Opens every file: for a worker, not the window.
QHash<QString, std::optional<qint64>> recordingDurations(const QList<RecordedFile> &files);

// The day drawn from both.
DayTimeline timelineOf(const DayRecords &records, const QHash<QString, std::optional<qint64>> &durations);

// How long a recording plays so far, in ms; none when it cannot be read.
std::optional<qint64> recordingDurationMs(const QString &path);
