#pragma once

#include "support/PostgresServer.h"

#include "common/CatalogueOptions.h"

// The options of a catalogue on the test server, as the settings would name it.
inline CatalogueOptions serverCatalogue(const PostgresServer &server, const QString &database,
                                        const QString &workstation)
{
    CatalogueOptions options;
    options.backend = CatalogueOptions::Backend::PostgreSql;
    options.host = server.socketFolder();
    options.port = server.port();
    options.database = database;
    options.user = PostgresServer::testRole();
    options.workstation = workstation;
    return options;
}
