/*
 * Holds a stretch's files with the start time read from each name, and adds files when asked.
 */
#include "playback/PlaybackStretch.h"

#include "playback/RecordingFileName.h"

PlaybackStretch::PlaybackStretch(const QStringList &paths, NextRecording nextRecording)
    : nextRecording_(std::move(nextRecording))
{
    for (const QString &path : paths)
        files_.append({path, recordingStartTime(path)});
}

int PlaybackStretch::indexAt(const QDateTime &moment) const
{
    // Keeps the last file begun at or before the moment. Files with no valid start are skipped,
    // and 0 is the fallback.
    int found = 0;
    for (int index = 0; index < files_.size(); ++index) {
        if (files_[index].start.isValid() && files_[index].start <= moment)
            found = index;
    }
    return found;
}

bool PlaybackStretch::extend()
{
    if (files_.isEmpty() || !nextRecording_)
        return false;
    const QString next = nextRecording_(files_.last().path);
    // A callback that repeats the last path adds nothing.
    if (next.isEmpty() || next == files_.last().path)
        return false;
    files_.append({next, recordingStartTime(next)});
    return true;
}
