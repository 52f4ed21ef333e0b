/*
 * Turns a chosen time range into file pieces by clipping it against each recorded stretch of the
 * camera and mapping the clipped start to a file and offset.
 */
#include "review/ClipChoice.h"

QList<ClipPiece> ClipChoice::pieces(const DayTimeline &timeline) const
{
    QList<ClipPiece> pieces;
    for (const TimelineStretch &recorded : timeline.stretches(camera, TimelineStretch::Kind::Recorded)) {
        // For example, choosing 14:00–14:15 against a stretch from 13:50 to 14:05 gives
        // 14:00–14:05. A range with no overlap gives start >= end and is skipped.
        const QDateTime start = std::max(from, recorded.start);
        const QDateTime end = std::min(to, recorded.end);
        if (start >= end)
            continue;
        const std::optional<TimelineMoment> moment = timeline.momentAt(camera, start);
        if (!moment)
            continue;
        // The piece ends at the start offset plus the clipped length, for example 600000 + 300000
        // ms.
        pieces.append({moment->path, moment->offsetMs, moment->offsetMs + start.msecsTo(end)});
    }
    return pieces;
}

QString ClipChoice::fileName() const
{
    return QStringLiteral("摄像头%1_%2-%3.mp4")
        .arg(camera)
        .arg(from.toString(QStringLiteral("yyyyMMdd_HHmmss")), to.toString(QStringLiteral("HHmmss")));
}
