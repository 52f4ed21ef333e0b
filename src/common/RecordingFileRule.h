#pragma once

#include <QString>
#include <QStringList>

// The file a catalogue row names: strpath, wjmc and wjid.
struct RecordingRowFile
{
    QString path;
    QString name;
    int camera = 0;
};

// Which file a catalogue row may take with it when the row is deleted. A row
// is data anyone with the catalogue can edit, so it may delete only a file this
// program recorded itself: a regular file whose absolute path has no "..",
// "." or empty part and no symbolic link anywhere on it, named as the row says
// (wjmc) and as a recording of the row's camera is named (YYYYMMDDHHMMSS_<wjid>.mpg
// right after a save-folder prefix the program has recorded into), and not the
// file a channel is writing right now. Every other row loses only its row.
class RecordingFileRule
{
public:
    // recordedPrefixes: the save-folder prefixes recordings were named from
    // (absolute, as in "/srv/rec/" or "/srv/rec/cam"); liveFiles: the files the
    // channels are writing, as canonical paths.
    RecordingFileRule(QStringList recordedPrefixes, QStringList liveFiles);

    // Deletes the row's file when the rule allows it; true when it did. The
    // caller deletes the row in any case.
    bool deleteFileOf(const RecordingRowFile &row) const;

private:
    bool namedAsRecording(const RecordingRowFile &row) const;
    // Everything but the file itself: path, name, recorded-into folder, not live.
    bool namesOneOfOurFiles(const RecordingRowFile &row) const;

    QStringList recordedPrefixes_;
    QStringList liveFiles_;
};
