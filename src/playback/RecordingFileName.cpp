/*
 * Reads a recording's start time from its file name, falling back to the file system's times, and
 * finds the next recording of the same camera and prefix in its folder. Both rely on
 * parseRecordingName, and a name that does not match gives the fallback time or an empty path.
 */
#include "playback/RecordingFileName.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

struct RecordingName
{
    QString prefix;
    QString stamp; // YYYYMMDDHHMMSS
    QString camera;
};

bool parseRecordingName(const QString &fileName, RecordingName *name)
{
    // The greedy prefix takes everything before the last 14 digits that come right before
    // "_N.mpg".
    static const QRegularExpression scheme(QStringLiteral("^(.*)([0-9]{14})_([0-9]+)\\.mpg$"));
    const QRegularExpressionMatch match = scheme.match(fileName);
    if (!match.hasMatch())
        return false;
    *name = {match.captured(1), match.captured(2), match.captured(3)};
    return true;
}

} // namespace

QDateTime recordingStartTime(const QString &path)
{
    const QFileInfo info(path);
    RecordingName name;
    if (parseRecordingName(info.fileName(), &name)) {
        const QDateTime named = QDateTime::fromString(name.stamp, QStringLiteral("yyyyMMddHHmmss"));
        if (named.isValid())
            return named;
    }
    if (!info.exists())
        return {};
    const QDateTime born = info.birthTime();
    // Birth time is used when the file system keeps it; otherwise last written.
    return born.isValid() ? born : info.lastModified();
}

QString nextRecordingInFolder(const QString &path)
{
    const QFileInfo info(path);
    RecordingName current;
    if (!parseRecordingName(info.fileName(), &current))
        return {};
    const QDir folder = info.dir();
    const QStringList candidates =
        folder.entryList({QStringLiteral("*_%1.mpg").arg(current.camera)}, QDir::Files, QDir::Name);
    for (const QString &candidate : candidates) {
        RecordingName name;
        // Stamps are equal-width digit strings, so comparing them as text gives time order. The
        // list is sorted by name, so the first later match is the next recording.
        if (parseRecordingName(candidate, &name) && name.prefix == current.prefix && name.camera == current.camera
            && name.stamp > current.stamp)
            return folder.absoluteFilePath(candidate);
    }
    return {};
}
