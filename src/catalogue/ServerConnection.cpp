#include "catalogue/ServerConnection.h"

#include <QSqlDatabase>
#include <QSqlError>

void configureServerConnection(QSqlDatabase &db, const CatalogueOptions &options)
{
    // No password is ever set here, nor kept in the settings: libpq reads it
    // from its own password file (~/.pgpass, or the file PGPASSFILE names,
    // readable by its owner only) or from the service file the Service key
    // names. So it never reaches the settings file, a log or a message.
    db.setHostName(options.host);
    db.setPort(options.port);
    db.setDatabaseName(options.database);
    db.setUserName(options.user);
    // A server that does not answer must cost the window a moment, not
    // minutes: a short connect timeout; over the network keepalives and a
    // send timeout, so a broken link fails the next statement within
    // seconds; and a bound on any one statement (the schema's migration
    // lifts it for its own transaction).
    QString connectOptions = QStringLiteral("connect_timeout=%1;application_name=Kamvist;"
                                            "keepalives_idle=10;keepalives_interval=2;keepalives_count=2;"
                                            "tcp_user_timeout=%2;options='-c statement_timeout=%3'")
                                 .arg(serverConnectTimeoutSeconds)
                                 .arg(serverSendTimeoutMs)
                                 .arg(serverStatementTimeoutMs);
    if (!options.service.isEmpty())
        connectOptions += QStringLiteral(";service=") + options.service;
    db.setConnectOptions(connectOptions);
}

QString serverDescription(const CatalogueOptions &options)
{
    const QString host = options.host.isEmpty() ? QStringLiteral("本机") : options.host;
    QString text = QStringLiteral("服务器 %1:%2 上的数据库 %3").arg(host).arg(options.port).arg(options.database);
    if (!options.service.isEmpty())
        text += QStringLiteral("（服务 %1）").arg(options.service);
    return text;
}

bool isConnectionLoss(const QSqlError &error)
{
    // Errors the server sends carry an SQLSTATE; libpq's own (no connection,
    // connection lost) carry none. Class 08 is a connection exception, 57P0x
    // a server shutting down or not yet started.
    const QString state = error.nativeErrorCode();
    return error.type() == QSqlError::ConnectionError || state.isEmpty() || state.startsWith(QLatin1String("08"))
        || state.startsWith(QLatin1String("57P"));
}
