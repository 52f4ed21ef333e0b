/*
 * Owns one named entry in Qt's process-wide connection registry and opens it as the local SQLite
 * file or as a server connection, as setOptions chooses. open closes first and dispatches to
 * openFile or openServer; each failure there leaves the connection closed with its reason in
 * lastFailure_, which ensureOpen raises as AppError. failureFor turns a QSqlError into operator
 * text, and failedStatement also closes a lost server connection and tells the write queue.
 */
#include "catalogue/CatalogueConnection.h"

#include "catalogue/ServerConnection.h"
#include "catalogue/ServerSchema.h"
#include "catalogue/ServerWriteQueue.h"
#include "common/AppError.h"
#include "common/SharedFolderFiles.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <atomic>

namespace {

// Primary SQLite result codes, as the driver reports them in nativeErrorCode().
constexpr int sqliteBusy = 5;
constexpr int sqliteLocked = 6;
constexpr int sqliteNotADatabase = 26;

int primaryResultCode(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    // Masks an extended result code to its primary code: 261 (5 + 256) gives 5, busy. Text that is
    // not a number gives -1, which matches no case and falls to the generic message.
    return ok ? (code & 0xff) : -1;
}

QString uniqueConnectionName()
{
    // Each instance gets its own registry name; a shared name would make a second instance replace
    // the first one's connection.
    static std::atomic<int> counter{0};
    return QStringLiteral("kamvist-catalogue-%1").arg(++counter);
}

}  // namespace

CatalogueConnection::CatalogueConnection()
    : connectionName_(uniqueConnectionName())
{
    // Registered with the default dialect's driver so database() has an entry before setOptions
    // picks the backend.
    QSqlDatabase::addDatabase(dialect_.driverName(), connectionName_);
    lastFailure_ = QStringLiteral("录像目录数据库尚未打开");
}

CatalogueConnection::~CatalogueConnection()
{
    close();
    QSqlDatabase::removeDatabase(connectionName_);
}

void CatalogueConnection::setDatabaseFile(const QString &path)
{
    databaseFile_ = path;
}

void CatalogueConnection::useDriver(const QString &driverName)
{
    // Re-registering discards the connection's settings, so it happens only when the driver
    // actually changes.
    if (database().driverName() == driverName)
        return;
    close();
    QSqlDatabase::removeDatabase(connectionName_);
    QSqlDatabase::addDatabase(driverName, connectionName_);
}

void CatalogueConnection::setOptions(const CatalogueOptions &options, ServerWriteQueue *queue)
{
    options_ = options;
    dialect_ = CatalogueDialect(options.backend);
    queue_ = options.onServer() ? queue : nullptr;
    useDriver(dialect_.driverName());
    if (options.onServer()) {
        QSqlDatabase db = database();
        // Server settings are applied after useDriver, since re-registering would drop them.
        configureServerConnection(db, options);
    }
}

QSqlDatabase CatalogueConnection::database() const
{
    // false returns the handle without opening it, so callers decide when to connect.
    return QSqlDatabase::database(connectionName_, false);
}

QString CatalogueConnection::statementFailure(const QSqlError &error) const
{
    return failureFor(QStringLiteral("读写"), error);
}

QString CatalogueConnection::failedStatement(const QSqlError &error)
{
    const QString text = statementFailure(error);
    // Only a lost server connection is closed; other failures, and all local ones, leave it open
    // for the next statement.
    if (onServer() && isConnectionLoss(error)) {
        close();
        if (queue_)
            queue_->markServerAway(text);
    }
    return text;
}

bool CatalogueConnection::isOpen() const
{
    return database().isOpen();
}

void CatalogueConnection::close()
{
    QSqlDatabase db = database();
    db.close();
}

QString CatalogueConnection::failureFor(const QString &step, const QSqlError &error) const
{
    const QString driverText = error.text().trimmed();
    if (onServer())
        return QStringLiteral("%1录像目录%2失败：%3").arg(step, serverDescription(options_), driverText);
    switch (primaryResultCode(error)) {
    case sqliteNotADatabase:
        return QStringLiteral("录像目录文件不是 SQLite 数据库：%1（%2）").arg(databaseFile_, driverText);
    case sqliteBusy:
    case sqliteLocked:
        return QStringLiteral("录像目录数据库被其他进程锁定：%1（%2）").arg(databaseFile_, driverText);
    default:
        return QStringLiteral("%1录像目录数据库失败：%2（%3）").arg(step, databaseFile_, driverText);
    }
}

QString CatalogueConnection::checkCatalogueTable(const QSqlDatabase &db) const
{
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("select name from sqlite_master where type='table' and name='avib'")))
        return failureFor(QStringLiteral("读取"), probe.lastError());
    if (!probe.next())
        return QStringLiteral("录像目录数据库中没有表 avib：%1").arg(databaseFile_);
    return {};
}

bool CatalogueConnection::open()
{
    // Closing first makes open start a fresh connection even when one is already open.
    close();
    return onServer() ? openServer() : openFile();
}

bool CatalogueConnection::openServer()
{
    // While the background writer has not reached the server, a connect
    // here would only hold the window for the connect timeout.
    if (queue_ && queue_->serverAway()) {
        lastFailure_ = QStringLiteral("录像目录服务器暂时无法连接：%1").arg(queue_->problem());
        return false;
    }
    QSqlDatabase db = database();
    if (!db.open()) {
        lastFailure_ = failureFor(QStringLiteral("连接"), db.lastError());
        db.close();
        // Marking the server away makes later opens fail at once instead of waiting on another
        // connect.
        if (queue_)
            queue_->markServerAway(lastFailure_);
        return false;
    }
    // Without a writer (a tool, a test) the schema is brought up to date here.
    if (!queue_) {
        try {
            migrateServerSchema(db);
        } catch (const AppError &error) {
            lastFailure_ = error.text();
            db.close();
            return false;
        }
    }
    lastFailure_.clear();
    return true;
}

bool CatalogueConnection::openFile()
{
    // The checks run from cheapest to costliest, each with its own reason: no path, a link in the
    // shared folder, then a missing file.
    if (databaseFile_.isEmpty()) {
        lastFailure_ = QStringLiteral("未指定录像目录数据库文件");
        return false;
    }
    if (isLinkInSharedFolder(databaseFile_)) {
        lastFailure_ = sharedFolderLinkRefusal(databaseFile_);
        return false;
    }
    if (!QFileInfo::exists(databaseFile_)) {
        lastFailure_ = QStringLiteral("录像目录数据库文件不存在：%1").arg(databaseFile_);
        return false;
    }

    // URI mode=rw: SQLite refuses to create the file, even if it vanished
    // between the check above and this open.
    QSqlDatabase db = database();
    QUrl uri = QUrl::fromLocalFile(QFileInfo(databaseFile_).absoluteFilePath());
    uri.setQuery(QStringLiteral("mode=rw"));
    db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
    // The busy timeout lets a statement wait up to busyTimeoutMs for another process's lock before
    // failing as busy or locked.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!db.open()) {
        lastFailure_ = failureFor(QStringLiteral("打开"), db.lastError());
        db.close();
        return false;
    }

    // SQLite reads the file only at the first statement: a file that is not a
    // database, a locked one or one without the table shows up here.
    const QString failure = checkCatalogueTable(db);
    if (!failure.isEmpty()) {
        lastFailure_ = failure;
        db.close();
        return false;
    }
    lastFailure_.clear();
    return true;
}

void CatalogueConnection::ensureOpen()
{
    if (isOpen())
        return;
    // Raises the reason the open just recorded.
    if (!open())
        throw AppError(lastFailure_);
}
