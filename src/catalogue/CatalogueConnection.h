#pragma once

#include "catalogue/CatalogueDialect.h"
#include "common/CatalogueOptions.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

class ServerWriteQueue;

// The one connection to the recording catalogue: the local file, or a
// PostgreSQL server several workstations share. Opening is silent: a
// failure only leaves the connection closed and remembers why, so that the
// next statement can try again and report the reason if it fails once more.
class CatalogueConnection
{
public:
    CatalogueConnection();
    ~CatalogueConnection();
    CatalogueConnection(const CatalogueConnection &) = delete;
    CatalogueConnection &operator=(const CatalogueConnection &) = delete;

    // The local file (the default).
    void setDatabaseFile(const QString &path);
    QString databaseFile() const { return databaseFile_; }

    // Which catalogue, and this workstation's name. On a server, queue (when
    // given) tells whether the server is away: then a statement fails at once
    // instead of waiting for a connect, and a lost connection is reported to it.
    void setOptions(const CatalogueOptions &options, ServerWriteQueue *queue = nullptr);
    const CatalogueOptions &options() const { return options_; }
    const CatalogueDialect &dialect() const { return dialect_; }
    bool onServer() const { return options_.onServer(); }
    QString workstation() const { return options_.workstationName(); }

    // Opens the file without ever creating it, or connects to the server;
    // false and a kept reason on failure.
    bool open();
    void close();
    bool isOpen() const;

    // Why the last open failed (empty after a successful open).
    QString lastFailure() const { return lastFailure_; }

    // Before a statement: connects again when closed, raises AppError when that fails.
    void ensureOpen();

    QSqlDatabase database() const;
    // The operator's text for a failed statement: a locked catalogue, a file
    // that is no database, or the driver's reason.
    QString statementFailure(const QSqlError &error) const;
    // The same, after a statement failed: a server connection that is gone
    // is closed (the next statement connects again) and the server counted away.
    QString failedStatement(const QSqlError &error);
    QString connectionName() const { return connectionName_; }

    // How long a statement waits for another process's lock before failing:
    // a few seconds, as database clients wait, so another program's short
    // write does not cost a recording its row.
    static constexpr int busyTimeoutMs = 3000;

private:
    QString failureFor(const QString &step, const QSqlError &error) const;
    // Empty when the file is a readable SQLite database with table avib.
    QString checkCatalogueTable(const QSqlDatabase &db) const;
    bool openFile();
    bool openServer();
    void useDriver(const QString &driverName);

    QString connectionName_;
    QString databaseFile_;
    QString lastFailure_;
    CatalogueOptions options_;
    CatalogueDialect dialect_;
    ServerWriteQueue *queue_ = nullptr;
};
