#pragma once

#include "clips/ClipExporter.h"
#include "timeline/DayTimeline.h"

#include <QDateTime>
#include <QList>
#include <QString>

// A stretch of one camera chosen on the day's timeline, as the pieces of
// its recordings to export (it may cross file boundaries; gaps are left
// out), and the name its clip is offered under.
struct ClipChoice
{
    int camera = 0;
    QDateTime from;
    QDateTime to;

    QList<ClipPiece> pieces(const DayTimeline &timeline) const;
    // "摄像头2_20261212_140000-141500.mp4"
    QString fileName() const;
};
