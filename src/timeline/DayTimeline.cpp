/*
 * Turns a day's catalogue files and their stored events into per-camera lists of recorded, lost
 * and motion stretches. The constructor sorts the files by start and measures each one through
 * DurationOf. It trims each file at the next file of the same camera, clips everything to the day
 * and keeps each surviving file by row id. stretches() and momentAt() only read those lists.
 */
#include "timeline/DayTimeline.h"

#include <algorithm>

DayTimeline::DayTimeline(const QDate &day, const QList<RecordedFile> &files,
                         const QHash<qint64, QList<StoredEvent>> &events, const DurationOf &durationOf)
    : day_(day)
{
    QList<RecordedFile> ordered = files;
    // The stable sort keeps files with equal starts in input order, and the recorded lists inherit
    // start order from it.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const RecordedFile &a, const RecordedFile &b) { return a.start < b.start; });
    for (int i = 0; i < ordered.size(); ++i) {
        const RecordedFile &file = ordered[i];
        if (file.camera < 1 || file.camera > cameras)
            continue;
        const std::optional<qint64> duration = durationOf ? durationOf(file.path) : std::nullopt;
        // A file with no duration, or a missing callback, adds nothing: neither a recorded stretch
        // nor its events.
        if (!duration || *duration <= 0)
            continue; // gone or unreadable: nothing to play there
        QDateTime end = file.start.addMSecs(*duration);
        // The rotation's next file of the same camera begins where this one ends.
        const auto next = std::find_if(ordered.begin() + i + 1, ordered.end(),
                                       [&](const RecordedFile &later) { return later.camera == file.camera; });
        // Example: a camera 1 file at 10:00 playing 20 minutes, followed by a camera 1 file at
        // 10:15, ends at 10:15; a later next start leaves a gap.
        if (next != ordered.end() && next->start < end)
            end = next->start;
        CameraDay &camera = cameras_[file.camera - 1];
        if (std::optional<TimelineStretch> recorded = clipped({TimelineStretch::Kind::Recorded, file.start, end, file.id})) {
            camera.recorded.append(*recorded);
            camera.files.insert(file.id, file);
        }
        // Events are added even when the recording's own stretch fell outside the day; any kind
        // other than Lost counts as motion.
        for (const StoredEvent &event : events.value(file.id)) {
            const auto kind = event.kind == StoredEvent::Kind::Lost ? TimelineStretch::Kind::Lost
                                                                    : TimelineStretch::Kind::Motion;
            if (std::optional<TimelineStretch> stretch = clipped({kind, event.start, event.end, file.id}))
                (kind == TimelineStretch::Kind::Lost ? camera.lost : camera.motion).append(*stretch);
        }
    }
    const auto byStart = [](const TimelineStretch &a, const TimelineStretch &b) { return a.start < b.start; };
    for (CameraDay &camera : cameras_) {
        std::stable_sort(camera.lost.begin(), camera.lost.end(), byStart);
        std::stable_sort(camera.motion.begin(), camera.motion.end(), byStart);
    }
}

std::optional<TimelineStretch> DayTimeline::clipped(TimelineStretch stretch) const
{
    if (!stretch.start.isValid() || !stretch.end.isValid())
        return std::nullopt;
    // Example: a recording from 23:50 the day before to 00:10 becomes 00:00–00:10; one ending
    // before midnight ends up with end before start and is dropped.
    stretch.start = std::max(stretch.start, dayStart());
    stretch.end = std::min(stretch.end, dayEnd());
    // A motion event is at least a moment; a recording must have some length.
    if (stretch.end < stretch.start || (stretch.kind == TimelineStretch::Kind::Recorded && stretch.end == stretch.start))
        return std::nullopt;
    return stretch;
}

const QList<TimelineStretch> &DayTimeline::stretches(int camera, TimelineStretch::Kind kind) const
{
    // An out-of-range camera gets this shared empty list, so callers need no range check.
    static const QList<TimelineStretch> none;
    if (camera < 1 || camera > cameras)
        return none;
    const CameraDay &day = cameras_[camera - 1];
    switch (kind) {
    case TimelineStretch::Kind::Recorded: return day.recorded;
    case TimelineStretch::Kind::Lost: return day.lost;
    case TimelineStretch::Kind::Motion: return day.motion;
    }
    return none;
}

std::optional<TimelineMoment> DayTimeline::momentAt(int camera, const QDateTime &moment) const
{
    for (const TimelineStretch &recorded : stretches(camera, TimelineStretch::Kind::Recorded)) {
        // The range is half-open, so an end moment belongs to the next file. The offset counts
        // from the file's own start, not the clipped one: 00:05 in a file begun at 23:50 gives
        // 900000 ms.
        if (moment >= recorded.start && moment < recorded.end) {
            const RecordedFile file = cameras_[camera - 1].files.value(recorded.recording);
            return TimelineMoment{file.id, file.path, file.start.msecsTo(moment)};
        }
    }
    return std::nullopt;
}
