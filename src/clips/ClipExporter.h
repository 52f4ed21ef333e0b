#pragma once

#include <QList>
#include <QString>

#include <functional>

// One piece of a clip: a stretch of one recording, in ms from its start.
struct ClipPiece
{
    QString path;
    qint64 fromMs = 0;
    qint64 toMs = 0;
};

// Turns stretches of recordings (one camera's, across file boundaries) into
// one MP4 file: H.264 through libx264 at 30 frames a second, the pictures as
// recorded, burnt-in time stamp included. Runs on the calling thread, which
// must not be the window's; one encoder thread, so recording keeps its cores.
class ClipExporter
{
public:
    // How far the export has come, in ms of the clip.
    using Progress = std::function<bool(qint64 doneMs, qint64 totalMs)>; // false: cancel

    // Writes the pieces one after the other into `target`. Returns an empty
    // text on success, else why not, in words for the operator. The file is
    // written under a temporary name beside the target and renamed at the
    // end, so a cancelled or failed export leaves no file behind; an existing
    // target is never overwritten.
    static QString exportClip(const QList<ClipPiece> &pieces, const QString &target, const Progress &progress = {});

    static const QString cancelledText;
};
