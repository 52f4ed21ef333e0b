#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The consecutive recordings of one camera that play as one stretch, oldest
// first, each with the time it began. More are asked for at the end: the
// camera may still be recording.
class PlaybackStretch
{
public:
    // Answers the recording after a path, or empty when there is none (yet).
    using NextRecording = std::function<QString(const QString &path)>;

    PlaybackStretch(const QStringList &paths, NextRecording nextRecording);

    int count() const { return int(files_.size()); }
    QString path(int index) const { return files_.at(index).path; }
    QDateTime startOf(int index) const { return files_.at(index).start; }
    QDateTime start() const { return files_.isEmpty() ? QDateTime() : files_.first().start; }
    // Milliseconds from the stretch's start to the file's.
    qint64 offsetMs(int index) const { return start().msecsTo(files_.at(index).start); }

    // The file holding that moment: the last one begun at or before it (the
    // first for a moment before them all).
    int indexAt(const QDateTime &moment) const;

    // Asks for the file after the last one; true when one was added.
    bool extend();

private:
    struct File
    {
        QString path;
        QDateTime start;
    };
    QList<File> files_;
    NextRecording nextRecording_;
};
