/*
 * Builds recording name prefixes and the path of the folder list, both taken against the program's
 * folder.
 */
#include "settings/SaveFolder.h"

#include <QDir>
#include <QFileInfo>

QString recordingPrefix(const QString &saveFolder, const QString &programFolder)
{
    QString prefix = saveFolder.isEmpty() ? programFolder : saveFolder;
    if (QDir::isRelativePath(prefix))
        prefix = QDir(programFolder).filePath(prefix);
    // Only the part up to the last '/' is cleaned and resolved: "/srv/rec" gives folder "/srv/"
    // and name "rec", kept as written.
    const qsizetype cut = prefix.lastIndexOf(u'/');
    QString folder = QDir::cleanPath(prefix.left(cut + 1));
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // An empty canonical path means the folder does not exist yet, and the cleaned path is used
    // instead.
    if (!canonical.isEmpty())
        folder = canonical;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + prefix.mid(cut + 1);
}

QString recordingFoldersListFile(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("dat/recording-folders.txt"));
}
