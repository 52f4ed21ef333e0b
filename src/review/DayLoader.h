#pragma once

#include "timeline/DayTimeline.h"

class Tdbhouse;

// The day of every camera as the catalogue and the files tell it: the
// recordings of the day and of the day before (one may run past midnight),
// their events, and how long each file plays so far. Failures of the
// catalogue raise AppError; a file that cannot be read is left off the day.
DayTimeline loadDay(Tdbhouse &catalogue, const QDate &day);

// How long a recording plays so far, in ms; none when it cannot be read.
std::optional<qint64> recordingDurationMs(const QString &path);
