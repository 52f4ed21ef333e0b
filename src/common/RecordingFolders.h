#pragma once

#include <QString>
#include <QStringList>

// The save-folder prefixes the program has named recordings from, kept one per
// line in a small file with the program's state. Only files under these may be
// deleted with a catalogue row, so a tampered row cannot reach anywhere else.
class RecordingFolders
{
public:
    // listFile: where the list is kept, e.g. <program folder>/dat/recording-folders.txt.
    explicit RecordingFolders(QString listFile);

    const QString &listFile() const { return listFile_; }
    // The prefixes in the list, read afresh; none when the file is missing or unreadable.
    QStringList prefixes() const;
    // Adds prefix when it is new. False, with the reason, when the list cannot be written.
    bool remember(const QString &prefix, QString *errorText = nullptr);

    static constexpr qint64 maxFileBytes = 1024 * 1024;

private:
    QString listFile_;
};
