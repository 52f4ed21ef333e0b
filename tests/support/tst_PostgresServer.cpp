// The tests' own PostgreSQL server: it starts on a socket in its own folder,
// keeps its data over a stop and a start, asks the password role for its
// password, and leaves nothing behind.

#include "support/PostgresServer.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <optional>

namespace {

// Connects as role to database through the server's socket; the driver's
// error text, or empty when the connection opened and the statement ran.
QString runAs(const PostgresServer &server, const QString &database, const QString &role, const QString &password,
              const QString &sql)
{
    // Stays empty only when the connection opened and the statement ran; otherwise it holds the
    // first error, from opening or from the query.
    QString failure;
    {
        // Every call uses the same connection name "probe". The inner block ends the QSqlDatabase
        // handle before removeDatabase, because Qt warns when a connection that is still in use
        // gets removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("probe"));
        db.setHostName(server.socketFolder());
        db.setPort(server.port());
        db.setDatabaseName(database);
        db.setUserName(role);
        // Callers pass an empty password for roles the server trusts. passwordRole() is refused
        // unless the real one is given.
        db.setPassword(password);
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.exec(sql))
                failure = query.lastError().text();
        }
        db.close();
    }
    // Removing the name lets the next runAs add "probe" afresh rather than replace a connection
    // that is still registered.
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return failure;
}

} // namespace

class PostgresServerTest : public QObject
{
    Q_OBJECT
private slots:
    void startsOnItsSocketKeepsDataAndLeavesNothing();
    void passwordRoleNeedsItsPassword();
};

void PostgresServerTest::startsOnItsSocketKeepsDataAndLeavesNothing()
{
    QString folder;
    {
        PostgresServer server;
        QString why;
        QVERIFY2(server.start(&why), qPrintable(why));
        folder = server.socketFolder();
        // libpq names a Unix socket ".s.PGSQL.<port>" inside its folder, so this file proves the
        // server listens where socketFolder() and port() say.
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/.s.PGSQL.%1").arg(server.port())));
        // An empty listen_addresses means no TCP address is open. psql's tuples-only output is the
        // bare setting value.
        QCOMPARE(server.psql(QStringLiteral("postgres"), QStringLiteral("show listen_addresses")), QString());

        const QString database = server.createDatabase(&why);
        QVERIFY2(!database.isEmpty(), qPrintable(why));
        // The test role logs in with no password because local connections are trusted. The table
        // created here is what must survive the restart.
        QCOMPARE(runAs(server, database, PostgresServer::testRole(), {},
                       QStringLiteral("create table t(x integer); insert into t values (7)")),
                 QString());

        QVERIFY2(server.stop(&why), qPrintable(why));
        // With the server stopped, opening the connection must fail, so runAs returns the driver's
        // error text.
        QVERIFY(!runAs(server, database, PostgresServer::testRole(), {}, QStringLiteral("select 1")).isEmpty());
        QVERIFY2(server.start(&why), qPrintable(why));
        // Unaligned, tuples-only output of the single row is just "7", showing the data folder was
        // kept across stop and start.
        QCOMPARE(server.psql(database, QStringLiteral("select x from t")), QStringLiteral("7"));
    }
    // The server has gone out of scope here, so its destructor must have stopped it and deleted
    // the temporary folder with its socket.
    QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
}

void PostgresServerTest::passwordRoleNeedsItsPassword()
{
    PostgresServer server;
    QString why;
    QVERIFY2(server.start(&why), qPrintable(why));
    const QString database = server.createDatabase(&why, PostgresServer::passwordRole());
    QVERIFY2(!database.isEmpty(), qPrintable(why));
    // The owner is the password role, so it has a database it may use. Without a password, the
    // refusal text names the password.
    const QString refused = runAs(server, database, PostgresServer::passwordRole(), {}, QStringLiteral("select 1"));
    QVERIFY2(refused.contains(QStringLiteral("password")), qPrintable(refused));
    QCOMPARE(runAs(server, database, PostgresServer::passwordRole(), PostgresServer::rolePassword(),
                   QStringLiteral("select 1")),
             QString());
}

QTEST_GUILESS_MAIN(PostgresServerTest)
#include "tst_PostgresServer.moc"
