#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Whether another program could take the catalogue's write lock right now,
// without waiting: what a second connection, as another process has, finds.
inline bool catalogueWritableByOthers(const QString &databaseFile)
{
    bool writable = false;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-program"));
        other.setDatabaseName(databaseFile);
        other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        writable = other.open() && QSqlQuery(other).exec(QStringLiteral("begin immediate"));
        QSqlQuery(other).exec(QStringLiteral("rollback"));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other-program"));
    return writable;
}
