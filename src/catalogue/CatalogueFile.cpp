#include "catalogue/CatalogueFile.h"

#include "common/AppError.h"
#include "common/FileDescriptor.h"
#include "common/SharedFolderFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const createTableSql =
    "create table avib ("
    " iid integer primary key autoincrement,"
    " sj text,"
    " drq text,"
    " wjmc text,"
    " strpath text,"
    " wjid integer)";

// The browser lists recordings by a range of days; without this index every
// query reads the whole table, which grows by some 21,000 rows a year.
const char *const createDayIndexSql = "create index avib_drq on avib(drq)";

QString creationFailure(const QString &path, const QString &reason)
{
    return QStringLiteral("无法创建录像目录数据库文件：%1（%2）").arg(path, reason);
}

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isLink(const QString &path)
{
    struct stat entry {};
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0 && S_ISLNK(entry.st_mode);
}

bool entryExists(const QString &path)
{
    struct stat entry {};
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0;
}

// Builds the table in the file at path; the text of the failure, or empty.
QString buildEmptyCatalogue(const QString &path)
{
    static std::atomic<int> counter{0};
    const QString connectionName = QStringLiteral("kamvist-make-catalogue-%1").arg(++counter);
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(path);
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.exec(QString::fromLatin1(createTableSql))
                || !query.exec(QString::fromLatin1(createDayIndexSql)))
                failure = query.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    return failure;
}

// SQLite opens files by name, so the catalogue is built in a private folder
// of the system's and only its bytes go to the target folder.
QByteArray emptyCatalogueBytes(const QString &path)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw AppError(creationFailure(path, scratch.errorString()));
    const QString built = scratch.filePath(QStringLiteral("dzxcb.db"));
    const QString failure = buildEmptyCatalogue(built);
    if (!failure.isEmpty())
        throw AppError(creationFailure(path, failure));
    QFile file(built);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(creationFailure(path, file.errorString()));
    return file.readAll();
}

// Gives the scratch file the target's name unless that name exists, a link included.
bool renameWithoutReplacing(int folder, const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot rename without replacing: a hard link never replaces either.
    if (::linkat(folder, from.constData(), folder, to.constData(), 0) != 0)
        return false;
    ::unlinkat(folder, from.constData(), 0);
    return true;
}

}  // namespace

void refuseLinkedCatalogue(const QString &path)
{
    const QFileInfo target(path);
    for (const QString &candidate : {target.absoluteFilePath(), target.absolutePath()}) {
        if (isLink(candidate))
            throw AppError(QStringLiteral("拒绝使用 %1：它是一个符号链接。请删除这个链接后再试。").arg(candidate));
    }
}

bool createCatalogueFile(const QString &path)
{
    refuseLinkedCatalogue(path);
    const QFileInfo target(path);
    if (entryExists(target.absoluteFilePath()))
        return false;
    if (!QDir().mkpath(target.absolutePath()))
        throw AppError(QStringLiteral("无法创建文件夹：%1").arg(target.absolutePath()));

    // Everything below works relative to the folder opened here, so swapping
    // the folder for a link meanwhile leads nowhere.
    FileDescriptor folder(::open(QFile::encodeName(target.absolutePath()).constData(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) {
        if (errno == ELOOP)
            refuseLinkedCatalogue(path);
        throw AppError(creationFailure(path, systemErrorText(errno)));
    }
    const QByteArray bytes = emptyCatalogueBytes(path);

    // Written into a scratch file and renamed into place, so a half-made file
    // is never left at path and a file that appeared meanwhile is not replaced.
    QByteArray scratchName;
    FileDescriptor scratch(createScratchFileAt(folder.get(), target.fileName(), &scratchName));
    if (scratch.get() < 0)
        throw AppError(creationFailure(path, systemErrorText(errno)));
    const bool written = writeAllBytes(scratch.get(), bytes) && ::fsync(scratch.get()) == 0;
    const int writeError = errno;
    if (!scratch.close() || !written) {
        const int error = written ? errno : writeError;
        ::unlinkat(folder.get(), scratchName.constData(), 0);
        throw AppError(creationFailure(path, systemErrorText(error)));
    }
    if (renameWithoutReplacing(folder.get(), scratchName, QFile::encodeName(target.fileName())))
        return true;
    const int error = errno;
    ::unlinkat(folder.get(), scratchName.constData(), 0);
    if (error == EEXIST) {
        refuseLinkedCatalogue(path);
        return false;
    }
    throw AppError(creationFailure(path, systemErrorText(error)));
}
