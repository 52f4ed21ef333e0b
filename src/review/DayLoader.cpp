#include "review/DayLoader.h"

#include "catalogue/Tdbhouse.h"
#include "common/AppError.h"
#include "playback/RecordingReader.h"

std::optional<qint64> recordingDurationMs(const QString &path)
{
    try {
        RecordingReader reader(path);
        const qint64 duration = reader.durationSoFarMs();
        return duration > 0 ? std::optional<qint64>(duration) : std::nullopt;
    } catch (const AppError &) {
        return std::nullopt;
    }
}

DayTimeline loadDay(Tdbhouse &catalogue, const QDate &day)
{
    const QList<RecordedFile> files = catalogue.recordingsOfDays(day.addDays(-1), day);
    QHash<qint64, QList<StoredEvent>> events;
    for (const RecordedFile &file : files)
        events.insert(file.id, catalogue.events.eventsOf(file.id));
    return DayTimeline(day, files, events, &recordingDurationMs);
}
