/*
 * Keeps prefixes one per line in a single file: prefixes reads the whole file on each call, and
 * remember adds a new entry by rewriting the full list through replaceFileContents.
 */
#include "common/RecordingFolders.h"

#include "common/SharedFolderFiles.h"

#include <QFile>

RecordingFolders::RecordingFolders(QString listFile) : listFile_(std::move(listFile))
{
}

QStringList RecordingFolders::prefixes() const
{
    QFile file(listFile_);
    // A file larger than maxFileBytes reads as an empty list, the same as a missing file.
    if (file.size() > maxFileBytes || !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

bool RecordingFolders::remember(const QString &prefix, QString *errorText)
{
    QStringList known = prefixes();
    if (known.contains(prefix))
        return true;
    known << prefix;
    QString reason;
    if (replaceFileContents(listFile_, (known.join(u'\n') + u'\n').toUtf8(), &reason))
        return true;
    if (errorText)
        *errorText = reason;
    return false;
}
