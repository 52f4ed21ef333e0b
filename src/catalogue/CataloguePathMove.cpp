#include "catalogue/CataloguePathMove.h"

#include "catalogue/CatalogueFile.h"
#include "common/AppError.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace {

QString failure(const QString &path, const QSqlError &error)
{
    return QStringLiteral("无法修改录像目录数据库：%1（%2）").arg(path, error.text().trimmed());
}

// The file SQLite has open for the main database, links resolved.
QString openedFile(const QSqlDatabase &db)
{
    QSqlQuery list(db);
    if (list.exec(QStringLiteral("pragma database_list"))) {
        while (list.next()) {
            if (list.value(1).toString() == QLatin1String("main"))
                return list.value(2).toString();
        }
    }
    return {};
}

int movePaths(QSqlDatabase &db, const QString &path, const QString &oldPrefix, const QString &newPrefix)
{
    // SQLite resolves links in the name before it opens the file; a file
    // swapped for a link after our check shows up as another name here.
    const QFileInfo file(path);
    const QString expected = QFileInfo(file.absolutePath()).canonicalFilePath() + u'/' + file.fileName();
    if (openedFile(db) != expected) {
        refuseLinkedCatalogue(path);
        throw AppError(QStringLiteral("拒绝修改 %1：打开它时，它被换成了另一个文件。").arg(path));
    }

    if (!db.transaction())
        throw AppError(failure(path, db.lastError()));
    // substr and length count characters, on both sides alike; like would
    // take "_" and "%" in the prefix for wildcards.
    QSqlQuery update(db);
    update.prepare(QStringLiteral("update avib set strpath = ? || substr(strpath, length(?) + 1)"
                                  " where substr(strpath, 1, length(?)) = ?"));
    update.addBindValue(newPrefix);
    update.addBindValue(oldPrefix);
    update.addBindValue(oldPrefix);
    update.addBindValue(oldPrefix);
    if (!update.exec()) {
        const QSqlError error = update.lastError();
        db.rollback();
        throw AppError(failure(path, error));
    }
    const int moved = update.numRowsAffected();
    if (!db.commit()) {
        const QSqlError error = db.lastError();
        db.rollback();
        throw AppError(failure(path, error));
    }
    return moved;
}

}  // namespace

int moveCataloguePaths(const QString &path, const QString &oldPrefix, const QString &newPrefix)
{
    refuseLinkedCatalogue(path);
    if (!QFileInfo(path).isFile())
        throw AppError(QStringLiteral("录像目录数据库文件不存在：%1").arg(path));

    const QString connectionName = QStringLiteral("kamvist-move-paths");
    int moved = 0;
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        // mode=rw: SQLite never creates the file, even one that vanished meanwhile.
        QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        uri.setQuery(QStringLiteral("mode=rw"));
        db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=10000"));
        try {
            if (!db.open())
                throw AppError(failure(path, db.lastError()));
            moved = movePaths(db, path, oldPrefix, newPrefix);
        } catch (const AppError &e) {
            error = e.text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    if (!error.isEmpty())
        throw AppError(error);
    return moved;
}
