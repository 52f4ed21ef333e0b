/*
 * Gathers what the review timeline needs for one day. readDay fetches the catalogue's files and
 * their events, with each path rewritten for this workstation. recordingDurations opens each file
 * to measure it. timelineOf combines both into a DayTimeline.
 */
#include "review/DayLoader.h"

#include "catalogue/Tdbhouse.h"
#include "common/AppError.h"
#include "common/CatalogueOptions.h"
#include "playback/RecordingReader.h"

std::optional<qint64> recordingDurationMs(const QString &path)
{
    try {
        RecordingReader reader(path);
        const qint64 duration = reader.durationSoFarMs();
        // Zero length and unreadable files both give no duration.
        return duration > 0 ? std::optional<qint64>(duration) : std::nullopt;
    } catch (const AppError &) {
        return std::nullopt;
    }
}

DayRecords readDay(Tdbhouse &catalogue, const QDate &day, const QString &workstation)
{
    DayRecords records;
    records.day = day;
    // An empty workstation name means the catalogue's own workstation.
    const QString whose = workstation.isEmpty() ? catalogue.workstation() : workstation;
    // The day before is requested as well as the day itself.
    records.files = catalogue.recordingsOfDays(day.addDays(-1), day, whose);
    // Paths are rewritten before the durations are measured, so the duration lookup is keyed by
    // local path.
    for (RecordedFile &file : records.files)
        file.path = pathOnThisWorkstation(catalogue.adoacccon.options(), whose, file.path);
    for (const RecordedFile &file : records.files)
        records.events.insert(file.id, catalogue.events.eventsOf(file.id));
    return records;
}

QHash<QString, std::optional<qint64>> recordingDurations(const QList<RecordedFile> &files)
{
    QHash<QString, std::optional<qint64>> durations;
    for (const RecordedFile &file : files)
        durations.insert(file.path, recordingDurationMs(file.path));
    return durations;
}

DayTimeline timelineOf(const DayRecords &records, const QHash<QString, std::optional<qint64>> &durations)
{
    // The lookup captures durations by reference. If DayTimeline keeps the function, durations
    // must outlive it. A path missing from the hash gives no duration.
    return DayTimeline(records.day, records.files, records.events,
                       [&durations](const QString &path) { return durations.value(path); });
}
