/*
 * Provides POSIX helpers for writing into folders other users can write. Every file is created
 * with O_EXCL and O_NOFOLLOW, so neither an existing file nor a link is opened.
 * replaceFileContents uses createScratchFileAt and writeAllBytes, then renames the scratch file
 * over the target. createNewFile is for callers that must never replace anything.
 * isLinkInSharedFolder and sharedFolderLinkRefusal let callers detect and report a link before
 * reading through it.
 */
#include "common/SharedFolderFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

bool writeAllBytes(int descriptor, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop moves on by what it took until
        // nothing is left.
        const ssize_t written = ::write(descriptor, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

int createScratchFileAt(int folder, const QString &stem, QByteArray *name)
{
    // A random 32-bit suffix rarely collides. Only EEXIST leads to another name; any other error
    // returns at once. After 100 collisions it returns -1 with errno still EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = QFile::encodeName(
            QStringLiteral("%1.%2").arg(stem).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        const int descriptor =
            ::openat(folder, name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }
    return -1;
}

int createNewFile(const QString &path, mode_t mode, QString *errorText)
{
    const QByteArray nativePath = QFile::encodeName(path);
    const int descriptor =
        ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (descriptor < 0 && errorText) {
        *errorText = errno == EEXIST ? QStringLiteral("文件已存在，不会覆盖它：%1").arg(path)
                                     : QStringLiteral("无法创建文件 %1：%2").arg(path, systemErrorText(errno));
    }
    return descriptor;
}

bool isLinkInSharedFolder(const QString &path)
{
    struct stat entry {};
    if (::lstat(QFile::encodeName(path).constData(), &entry) != 0 || !S_ISLNK(entry.st_mode))
        return false;
    struct stat folder {};
    if (::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) != 0)
        return true;
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 || folder.st_uid != ::geteuid();
}

QString sharedFolderLinkRefusal(const QString &path)
{
    return QStringLiteral("拒绝使用 %1：它是一个符号链接，而它所在的文件夹其他用户也能写入。"
                          "请删除这个链接，再重新启动程序。")
        .arg(path);
}

bool replaceFileContents(const QString &path, const QByteArray &bytes, QString *errorText, mode_t withheld)
{
    struct stat old {};
    // lstat looks at a link itself, so only a regular file at path lends its mode. A link or a
    // missing file leaves the scratch file's own mode.
    const bool hadFile = ::lstat(QFile::encodeName(path).constData(), &old) == 0 && S_ISREG(old.st_mode);

    const QFileInfo target(path);
    QByteArray temporaryPath;
    const int descriptor =
        createScratchFileAt(AT_FDCWD, target.absolutePath() + QStringLiteral("/.") + target.fileName(), &temporaryPath);
    if (descriptor < 0) {
        *errorText = systemErrorText(errno);
        return false;
    }
    struct stat created {};
    const bool written = writeAllBytes(descriptor, bytes)
                      && ::fstat(descriptor, &created) == 0
                      && ::fchmod(descriptor, (hadFile ? old.st_mode : created.st_mode) & 07777 & ~withheld) == 0
                      && ::fsync(descriptor) == 0;
    // errno is saved before close, which may change it, so the reason from the write stage is
    // kept.
    const int writeError = errno;
    const bool closed = ::close(descriptor) == 0;
    if (!written || !closed
        || ::rename(temporaryPath.constData(), QFile::encodeName(path).constData()) != 0) {
        *errorText = systemErrorText(written && closed ? errno : writeError);
        ::unlink(temporaryPath.constData());
        return false;
    }
    return true;
}
