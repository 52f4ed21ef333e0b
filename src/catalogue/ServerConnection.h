#pragma once

#include "common/CatalogueOptions.h"

#include <QString>

class QSqlDatabase;
class QSqlError;

// How a connection to the catalogue's server is made: the same for the
// window's connection and for the background writer's.

// Sets db (a QPSQL connection) up for the server the options name.
void configureServerConnection(QSqlDatabase &db, const CatalogueOptions &options);

// The server and database, as the operator is told about them.
QString serverDescription(const CatalogueOptions &options);

// Whether a failed statement means the connection itself is gone (the server
// stopped or restarted, the network broke), rather than that the statement
// was refused: then the next statement has to connect again.
bool isConnectionLoss(const QSqlError &error);

// How long a connect attempt waits for an unreachable server, in seconds
// (libpq's connect_timeout; it takes nothing below 2).
constexpr int serverConnectTimeoutSeconds = 2;
// How long sent data may go unacknowledged before the connection counts as broken.
constexpr int serverSendTimeoutMs = 4000;
// The longest any one statement may run (an insert takes milliseconds; this
// bounds one held up behind another workstation's lock).
constexpr int serverStatementTimeoutMs = 5000;
