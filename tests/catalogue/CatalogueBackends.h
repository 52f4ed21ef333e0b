#pragma once

#include "CatalogueFixture.h"
#include "support/ServerCatalogue.h"

#include "common/CatalogueOptions.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(CatalogueOptions::Backend)

// The catalogue tests that hold for both backends run once on the local
// file and once on a PostgreSQL server the test program starts itself: a
// global data table over the backend, each test on a fresh catalogue.

// One row per backend, for a test class's initTestCase_data().
inline void addBackendRows()
{
    QTest::addColumn<CatalogueOptions::Backend>("backend");
    QTest::newRow("local file") << CatalogueOptions::Backend::Local;
    QTest::newRow("server") << CatalogueOptions::Backend::PostgreSql;
}

// Opens house on the server catalogue and waits until its background writer
// has reached the server (and made its tables).
inline bool openOnServer(Tdbhouse &house, const QString &programFolder, const CatalogueOptions &options,
                         int timeoutMs = 20000)
{
    QDir().mkpath(programFolder + QStringLiteral("/dat"));
    house.setServerRetryIntervalMs(200);
    house.openCatalogue(programFolder, options);
    return QTest::qWaitFor([&] { return house.serverReachable(); }, timeoutMs);
}

// A fresh catalogue of the backend: the file in a sandbox, or a new database
// on the server. The workstation is the one this program records as.
struct CatalogueUnderTest
{
    CatalogueOptions::Backend backend = CatalogueOptions::Backend::Local;
    CatalogueSandbox sandbox;
    QString database; // on the server

    bool onServer() const { return backend == CatalogueOptions::Backend::PostgreSql; }

    // Opens house on it; false, with the reason in *why, when it cannot.
    bool open(Tdbhouse &house, PostgresServer *server, QString *why,
              const QString &workstation = QStringLiteral("站A"))
    {
        if (!onServer()) {
            if (!QFileInfo::exists(sandbox.databasePath()))
                sandbox.makeCatalogue();
            CatalogueOptions local;
            local.workstation = workstation;
            house.openCatalogue(sandbox.folder(), local);
            *why = house.adoacccon.lastFailure();
            return house.adoacccon.isOpen();
        }
        if (database.isEmpty())
            database = server->createDatabase(why);
        if (database.isEmpty())
            return false;
        if (!openOnServer(house, sandbox.folder(), serverCatalogue(*server, database, workstation))) {
            *why = house.serverProblem();
            return false;
        }
        return true;
    }
};

// The server for a test program's whole run, started in initTestCase().
inline std::unique_ptr<PostgresServer> startTestServer()
{
    auto server = std::make_unique<PostgresServer>();
    QString why;
    if (!server->start(&why)) {
        qCritical("The test server cannot be started: %s", qPrintable(why));
        return nullptr;
    }
    return server;
}
