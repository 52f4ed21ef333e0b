#include "common/RecordingFileRule.h"

#include "common/FileDescriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

// The folder holding path, opened from "/" one folder at a time without
// following a link; not open when a part is missing, not a folder or a link.
// Checking and deleting through it cannot be redirected by a link planted
// meanwhile.
FileDescriptor openFolderWithoutLinks(const QString &path)
{
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    FileDescriptor folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (qsizetype i = 0; folder.isOpen() && i + 1 < parts.size(); ++i) {
        folder = FileDescriptor(::openat(folder.get(), QFile::encodeName(parts[i]).constData(),
                                         O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return folder;
}

bool isRegularFileIn(const FileDescriptor &folder, const QByteArray &name)
{
    struct stat entry {};
    return folder.isOpen() && ::fstatat(folder.get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(entry.st_mode);
}

// Absolute, and no "..", "." or empty part that would make two spellings of one file.
bool isPlainAbsolutePath(const QString &path)
{
    return path.startsWith(u'/') && QDir::cleanPath(path) == path && !path.contains(QLatin1String("/../"))
        && !path.endsWith(QLatin1String("/.."));
}

} // namespace

RecordingFileRule::RecordingFileRule(QStringList recordedPrefixes, QStringList liveFiles)
    : recordedPrefixes_(std::move(recordedPrefixes)), liveFiles_(std::move(liveFiles))
{
}

bool RecordingFileRule::namedAsRecording(const RecordingRowFile &row) const
{
    if (row.camera < 1 || row.camera > 4 || QFileInfo(row.path).fileName() != row.name)
        return false;
    const QRegularExpression scheme(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{14}_%1\\.mpg").arg(row.camera)));
    return std::any_of(recordedPrefixes_.cbegin(), recordedPrefixes_.cend(), [&](const QString &prefix) {
        // A prefix may end with "/", which a plain path may not.
        return isPlainAbsolutePath(prefix + u'x') && row.path.startsWith(prefix)
            && scheme.match(QStringView(row.path).mid(prefix.size())).hasMatch();
    });
}

bool RecordingFileRule::namesOneOfOurFiles(const RecordingRowFile &row) const
{
    return isPlainAbsolutePath(row.path) && namedAsRecording(row) && !liveFiles_.contains(row.path);
}

bool RecordingFileRule::deleteFileOf(const RecordingRowFile &row) const
{
    if (!namesOneOfOurFiles(row))
        return false;
    const FileDescriptor folder = openFolderWithoutLinks(row.path);
    const QByteArray name = QFile::encodeName(row.name);
    return isRegularFileIn(folder, name) && ::unlinkat(folder.get(), name.constData(), 0) == 0;
}
