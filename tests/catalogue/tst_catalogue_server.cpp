// The catalogue on a PostgreSQL server that several workstations share: its
// schema made once, each workstation's rows, and rows that wait while the
// server is away.

#include "CatalogueBackends.h"

#include "catalogue/ServerConnection.h"
#include "catalogue/ServerSchema.h"
#include "catalogue/ServerWriteQueue.h"
#include "common/AppError.h"
#include "settings/TGlobal.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <latch>
#include <thread>

namespace {

const QString stationA = QStringLiteral("站A");
const QString stationB = QStringLiteral("站B");

// A recording's row as a channel makes it; its path names its moment and camera.
qint64 insertRecording(Tdbhouse &house, const QString &sj, int camera)
{
    const QDateTime moment = at(sj);
    const QString name = moment.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral("_%1.mpg").arg(camera);
    return house.insertRecording(moment, QDateTime(moment.date(), QTime(0, 0)), name,
                                 QStringLiteral("/rec/") + name, camera);
}

// The rows on the server as "workstation|wjmc", in iid order.
QStringList serverRows(const PostgresServer &server, const QString &database)
{
    return server.psql(database, QStringLiteral("select workstation || '|' || wjmc from avib order by iid"))
        .split(u'\n', Qt::SkipEmptyParts);
}

QStringList listedNames(CatalogueQuery &query)
{
    QStringList names;
    for (query.first(); !query.atEnd(); query.next())
        names << query.textField(QStringLiteral("workstation")) + u'|' + query.textField(QStringLiteral("wjmc"));
    return names;
}

// Opens house without waiting for the server: it may be away.
void openWithoutWaiting(Tdbhouse &house, const QString &programFolder, const CatalogueOptions &options)
{
    house.setServerRetryIntervalMs(200);
    house.openCatalogue(programFolder, options);
}

// Runs the schema migration on a connection of its own, on this thread.
int migrateOnOwnConnection(const CatalogueOptions &options, const QString &name, std::latch *together,
                           QString *failure)
{
    int found = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        configureServerConnection(db, options);
        const bool opened = db.open();
        if (together)
            together->arrive_and_wait();
        try {
            if (!opened)
                throw AppError(db.lastError().text());
            found = migrateServerSchema(db);
        } catch (const AppError &error) {
            *failure = error.text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return found;
}

} // namespace

class CatalogueServerTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void migrationRunsOnceAndLaterStartsChangeNothing();
    void workstationsStartingAtOnceMigrateOnce();
    void newerSchemaIsRefusedAndRowsWait();
    void rowsOfTwoWorkstationsAreListedAndFiltered();
    void reclaimAndOpenEventsStayWithTheirWorkstation();
    void unreachableServerCostsTheWindowNoWait_data();
    void unreachableServerCostsTheWindowNoWait();
    void rowsWaitAcrossProgramEndsAndAreWrittenOnceInOrder();
    void serverGoingAwayWhileRecordingLosesNoRow();
    void recordingThatNeverBeganLeavesNoRow();
    void eventsOfAWaitingRowWaitWithItAndAreWrittenOnce();
    void rowHeldUpBehindALockWaitsInTheQueue();
    void tamperedQueueLinesAreLeftOut();
    void longOutageKeepsTheQueueReadable();
    void passwordComesFromLibpqsFileNeverFromTheSettings();

private:
    QString freshDatabase(PostgresServer &on, const QString &owner = PostgresServer::testRole())
    {
        QString why;
        const QString name = on.createDatabase(&why, owner);
        if (name.isEmpty())
            qCritical("%s", qPrintable(why));
        return name;
    }

    std::unique_ptr<PostgresServer> server;
    // Stopped and started by the tests of a server that goes away.
    std::unique_ptr<PostgresServer> awayServer;
};

void CatalogueServerTest::initTestCase()
{
    server = startTestServer();
    QVERIFY2(server, "the tests' PostgreSQL server did not start");
    awayServer = startTestServer();
    QVERIFY2(awayServer, "the tests' second PostgreSQL server did not start");
}

void CatalogueServerTest::cleanupTestCase()
{
    awayServer.reset();
    server.reset();
}

void CatalogueServerTest::migrationRunsOnceAndLaterStartsChangeNothing()
{
    const QString database = freshDatabase(*server);
    QVERIFY(!database.isEmpty());
    const CatalogueOptions options = serverCatalogue(*server, database, stationA);
    CatalogueSandbox sandbox;
    {
        Tdbhouse house;
        QVERIFY(openOnServer(house, sandbox.folder(), options));
        QVERIFY(insertRecording(house, "2024-03-05 08:00:00", 1) > 0);
    }
    const QString tables = QStringLiteral("select string_agg(c.relname || ':' || c.oid, ',' order by c.relname)"
                                          " from pg_class c join pg_namespace n on n.oid = c.relnamespace"
                                          " where n.nspname = 'public'");
    const QString made = server->psql(database, tables);
    QVERIFY2(made.contains(QStringLiteral("avib:")) && made.contains(QStringLiteral("motion_events:"))
                 && made.contains(QStringLiteral("avib_drq:")) && made.contains(QStringLiteral("avib_workstation_iid:")),
             qPrintable(made));
    QCOMPARE(server->psql(database, QStringLiteral("select version from kamvist_schema")),
             QString::number(serverSchemaVersion));

    // The next start, and a direct run, find the version and change nothing.
    {
        Tdbhouse house;
        QVERIFY(openOnServer(house, sandbox.folder(), options));
    }
    QString failure;
    QCOMPARE(migrateOnOwnConnection(options, QStringLiteral("again"), nullptr, &failure), serverSchemaVersion);
    QCOMPARE(failure, QString());
    QCOMPARE(server->psql(database, tables), made);
    QCOMPARE(server->psql(database, QStringLiteral("select count(*) from kamvist_schema")), QStringLiteral("1"));
    QCOMPARE(serverRows(*server, database), QStringList{"站A|20240305080000_1.mpg"});
}

// Two workstations that start at the same moment on an empty database: the
// lock makes one wait, and it then finds the schema made. Without it, one of
// the two would fail making tables the other is making.
void CatalogueServerTest::workstationsStartingAtOnceMigrateOnce()
{
    for (int round = 0; round < 4; ++round) {
        const QString database = freshDatabase(*server);
        QVERIFY(!database.isEmpty());
        const CatalogueOptions options = serverCatalogue(*server, database, stationA);
        std::latch together(2);
        QString failures[2];
        int found[2] = {-1, -1};
        std::thread first([&] { found[0] = migrateOnOwnConnection(options, "first", &together, &failures[0]); });
        std::thread second([&] { found[1] = migrateOnOwnConnection(options, "second", &together, &failures[1]); });
        first.join();
        second.join();
        QCOMPARE(failures[0], QString());
        QCOMPARE(failures[1], QString());
        QCOMPARE(std::min(found[0], found[1]), 0);
        QCOMPARE(std::max(found[0], found[1]), serverSchemaVersion);
        QCOMPARE(server->psql(database, QStringLiteral("select count(*) || ':' || max(version) from kamvist_schema")),
                 QStringLiteral("1:%1").arg(serverSchemaVersion));
    }

    // Two program objects started together, as two workstations are.
    const QString database = freshDatabase(*server);
    CatalogueSandbox sandboxA;
    CatalogueSandbox sandboxB;
    Tdbhouse a;
    Tdbhouse b;
    openWithoutWaiting(a, sandboxA.folder(), serverCatalogue(*server, database, stationA));
    openWithoutWaiting(b, sandboxB.folder(), serverCatalogue(*server, database, stationB));
    QTRY_VERIFY_WITH_TIMEOUT(a.serverReachable() && b.serverReachable(), 20000);
    QVERIFY(insertRecording(a, "2024-03-05 08:00:00", 1) > 0);
    QVERIFY(insertRecording(b, "2024-03-05 08:00:00", 1) > 0);
    QCOMPARE(serverRows(*server, database), (QStringList{"站A|20240305080000_1.mpg", "站B|20240305080000_1.mpg"}));
}

// A database a newer program made is left alone; this workstation's rows
// wait rather than being lost.
void CatalogueServerTest::newerSchemaIsRefusedAndRowsWait()
{
    const QString database = freshDatabase(*server);
    QString why;
    server->psql(database,
                 QStringLiteral("set role %1; create table kamvist_schema (version integer not null);"
                                " insert into kamvist_schema values (99)")
                     .arg(PostgresServer::testRole()),
                 &why);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    CatalogueSandbox sandbox;
    Tdbhouse house;
    openWithoutWaiting(house, sandbox.folder(), serverCatalogue(*server, database, stationA));
    QTRY_VERIFY_WITH_TIMEOUT(house.serverProblem().contains(QStringLiteral("版本 99")), 10000);
    QVERIFY(!house.serverReachable());
    QCOMPARE(insertRecording(house, "2024-03-05 08:00:00", 1), 0);
    QCOMPARE(house.queuedRows(), 1);
    QCOMPARE(server->psql(database, QStringLiteral("select to_regclass('avib') is null")), QStringLiteral("t"));
}

void CatalogueServerTest::rowsOfTwoWorkstationsAreListedAndFiltered()
{
    const QString database = freshDatabase(*server);
    CatalogueSandbox sandboxA;
    CatalogueSandbox sandboxB;
    Tdbhouse a;
    Tdbhouse b;
    CatalogueOptions optionsA = serverCatalogue(*server, database, stationA);
    optionsA.pathMappings = {{stationB, "/rec/", "/mnt/b/"}};
    QVERIFY(openOnServer(a, sandboxA.folder(), optionsA));
    QVERIFY(openOnServer(b, sandboxB.folder(), serverCatalogue(*server, database, stationB)));
    insertRecording(a, "2024-03-05 08:00:00", 1);
    insertRecording(b, "2024-03-05 08:10:00", 1);
    insertRecording(a, "2024-03-05 09:00:00", 2);
    insertRecording(b, "2024-03-05 09:10:00", 3);
    insertRecording(b, "2024-03-06 09:10:00", 1); // another day

    struct Case
    {
        std::optional<int> camera;
        std::optional<QString> workstation;
        QStringList expected;
    };
    const QList<Case> cases = {
        {std::nullopt, std::nullopt,
         {"站A|20240305080000_1.mpg", "站B|20240305081000_1.mpg", "站A|20240305090000_2.mpg", "站B|20240305091000_3.mpg"}},
        {std::nullopt, stationB, {"站B|20240305081000_1.mpg", "站B|20240305091000_3.mpg"}},
        {1, std::nullopt, {"站A|20240305080000_1.mpg", "站B|20240305081000_1.mpg"}},
        {1, stationB, {"站B|20240305081000_1.mpg"}},
        {2, stationB, {}},
        {std::nullopt, QStringLiteral("站C"), {}},
    };
    for (const Case &c : cases) {
        a.queryDateRange(day("2024-03-05"), day("2024-03-05"), c.camera, false, c.workstation);
        QCOMPARE(listedNames(a.qwjcx), c.expected);
        QCOMPARE(a.qwjcx_s.rowCount(), c.expected.size());
    }

    // Who recorded each listed row, and where its file is reached from here.
    a.queryDateRange(day("2024-03-05"), day("2024-03-05"), 1);
    QCOMPARE(a.workstationOf(a.qwjcx), stationA);
    QCOMPARE(a.localPathOf(a.qwjcx), QStringLiteral("/rec/20240305080000_1.mpg"));
    a.qwjcx.next();
    QCOMPARE(a.workstationOf(a.qwjcx), stationB);
    QCOMPARE(a.localPathOf(a.qwjcx), QStringLiteral("/mnt/b/20240305081000_1.mpg"));

    // The day's review reads one workstation's cameras: this one's unless named.
    auto names = [](const QList<RecordedFile> &files) {
        QStringList paths;
        for (const RecordedFile &file : files)
            paths << file.path;
        return paths;
    };
    QCOMPARE(names(a.recordingsOfDays(QDate(2024, 3, 5), QDate(2024, 3, 6))),
             (QStringList{"/rec/20240305080000_1.mpg", "/rec/20240305090000_2.mpg"}));
    QCOMPARE(names(a.recordingsOfDays(QDate(2024, 3, 5), QDate(2024, 3, 6), stationB)),
             (QStringList{"/rec/20240305081000_1.mpg", "/rec/20240305091000_3.mpg", "/rec/20240306091000_1.mpg"}));
}

// The reclaim of a workstation frees its own disk: its oldest five are its
// own rows, however old the others' are. Its start closes the events it
// left open, never those of a workstation recording right now.
void CatalogueServerTest::reclaimAndOpenEventsStayWithTheirWorkstation()
{
    const QString database = freshDatabase(*server);
    CatalogueSandbox sandboxA;
    CatalogueSandbox sandboxB;
    Tdbhouse a;
    Tdbhouse b;
    QVERIFY(openOnServer(a, sandboxA.folder(), serverCatalogue(*server, database, stationA)));
    QVERIFY(openOnServer(b, sandboxB.folder(), serverCatalogue(*server, database, stationB)));
    QList<qint64> idsA;
    QList<qint64> idsB;
    const QString order = QStringLiteral("BBABABBABB");
    for (int n = 0; n < order.size(); ++n) {
        const QString moment = QStringLiteral("2024-03-05 %1:00:00").arg(10 + n);
        if (order[n] == u'A')
            idsA << insertRecording(a, moment, 1);
        else
            idsB << insertRecording(b, moment, 1);
    }
    a.openOldestFive();
    QCOMPARE(walkIds(a.qyp), QList<int>(idsA.cbegin(), idsA.cend()));
    b.openOldestFive();
    QCOMPARE(walkIds(b.qyp), QList<int>(idsB.cbegin(), idsB.cbegin() + 5));

    StoredEvent open;
    open.camera = 1;
    open.kind = StoredEvent::Kind::Motion;
    open.start = open.end = at("2024-03-05 10:30:00");
    open.open = true;
    open.recording = idsA.first();
    a.events.add(open);
    open.recording = idsB.first();
    b.events.add(open);
    a.events.closeOpenEvents();
    QCOMPARE(a.events.eventsOf(idsA.first()).first().open, false);
    QCOMPARE(b.events.eventsOf(idsB.first()).first().open, true);
}

void CatalogueServerTest::unreachableServerCostsTheWindowNoWait_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("no server on the socket") << QString();
    // An address of the documentation range: nobody answers, a connect waits
    // for its timeout, on the writer's thread only.
    QTest::newRow("an address nobody answers") << QStringLiteral("192.0.2.1");
}

void CatalogueServerTest::unreachableServerCostsTheWindowNoWait()
{
    QFETCH(QString, host);
    CatalogueSandbox sandbox;
    CatalogueOptions options = serverCatalogue(*server, QStringLiteral("kamvist"), stationA);
    options.host = host.isEmpty() ? sandbox.folder() : host; // an empty folder holds no socket
    Tdbhouse house;
    QSignalSpy queued(&house, &Tdbhouse::queuedRowsChanged);
    QElapsedTimer clock;
    clock.start();
    openWithoutWaiting(house, sandbox.folder(), options);
    QVERIFY(!house.serverReachable());
    for (int camera = 1; camera <= 4; ++camera)
        QCOMPARE(insertRecording(house, "2024-03-05 08:00:00", camera), 0);
    QVERIFY_THROWS_EXCEPTION(AppError, house.queryDateRange(day("2024-03-05"), day("2024-03-05"), std::nullopt));
    QVERIFY_THROWS_EXCEPTION(AppError, house.openOldestFive());
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));

    QCOMPARE(house.queuedRows(), 4);
    QTRY_COMPARE(queued.size() > 0 ? queued.last().at(0).toInt() : -1, 4);
    try {
        house.queryDateRange(day("2024-03-05"), day("2024-03-05"), std::nullopt);
    } catch (const AppError &error) {
        QVERIFY2(error.text().contains(QStringLiteral("录像目录服务器暂时无法连接")), qPrintable(error.text()));
    }
    QFile file(Tdbhouse::serverQueueFilePath(sandbox.folder()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().count('\n'), 4);
}

// The server is down while a workstation records, and the program ends and
// starts again meanwhile: every row reaches the server once it is back, in
// the order the recordings began, and a row that reached it before (its
// write never acknowledged) is not written twice.
void CatalogueServerTest::rowsWaitAcrossProgramEndsAndAreWrittenOnceInOrder()
{
    const QString database = freshDatabase(*awayServer);
    const CatalogueOptions options = serverCatalogue(*awayServer, database, stationA);
    CatalogueSandbox sandbox;
    const QString queueFile = Tdbhouse::serverQueueFilePath(sandbox.folder());
    {
        Tdbhouse house;
        QVERIFY(openOnServer(house, sandbox.folder(), options));
        QVERIFY(insertRecording(house, "2024-03-05 08:00:00", 1) > 0);
    }
    // A program folder whose catalogue has only ever been the server has no
    // dat/ folder: the queue makes it, or its rows would not outlive the program.
    QVERIFY(QDir(sandbox.folder() + QStringLiteral("/dat")).removeRecursively());
    QString why;
    QVERIFY2(awayServer->stop(&why), qPrintable(why));
    {
        Tdbhouse house;
        openWithoutWaiting(house, sandbox.folder(), options);
        QCOMPARE(insertRecording(house, "2024-03-05 09:00:00", 1), 0);
        QCOMPARE(insertRecording(house, "2024-03-05 09:00:00", 2), 0);
        QCOMPARE(house.queuedRows(), 2);
    }
    {
        // The first row's write reached the server, but its answer did not.
        ServerWriteQueue queue(queueFile);
        queue.append({PendingWrite::Kind::Insert, stationA, "2024-03-05 08:00:00", "2024-03-05 00:00:00",
                      "20240305080000_1.mpg", "/rec/20240305080000_1.mpg", 1});
    }
    {
        Tdbhouse house;
        openWithoutWaiting(house, sandbox.folder(), options);
        QCOMPARE(house.queuedRows(), 3);
        QCOMPARE(insertRecording(house, "2024-03-05 10:00:00", 3), 0);
        QCOMPARE(house.queuedRows(), 4);
    }
    QVERIFY2(awayServer->start(&why), qPrintable(why));

    Tdbhouse house;
    QSignalSpy back(&house, &Tdbhouse::serverReachableChanged);
    openWithoutWaiting(house, sandbox.folder(), options);
    QTRY_VERIFY_WITH_TIMEOUT(house.serverReachable(), 20000);
    QCOMPARE(house.queuedRows(), 0);
    QTRY_VERIFY(!back.isEmpty() && back.last().at(0).toBool());
    QVERIFY(!QFileInfo::exists(queueFile));
    QVERIFY(insertRecording(house, "2024-03-05 11:00:00", 4) > 0);
    QCOMPARE(serverRows(*awayServer, database),
             (QStringList{"站A|20240305080000_1.mpg", "站A|20240305090000_1.mpg", "站A|20240305090000_2.mpg",
                          "站A|20240305100000_3.mpg", "站A|20240305110000_4.mpg"}));
}

// The server stops while the workstation records: the next row costs the
// window no wait, the rows wait, and the background writer writes them once
// the server is back; then rows go straight in again.
void CatalogueServerTest::serverGoingAwayWhileRecordingLosesNoRow()
{
    QString why;
    QVERIFY2(awayServer->start(&why), qPrintable(why));
    const QString database = freshDatabase(*awayServer);
    CatalogueSandbox sandbox;
    Tdbhouse house;
    QVERIFY(openOnServer(house, sandbox.folder(), serverCatalogue(*awayServer, database, stationA)));
    QSignalSpy reachable(&house, &Tdbhouse::serverReachableChanged);
    QVERIFY(insertRecording(house, "2024-03-05 08:00:00", 1) > 0);

    QVERIFY2(awayServer->stop(&why), qPrintable(why));
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(insertRecording(house, "2024-03-05 09:00:00", 1), 0);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!house.serverReachable());
    QCOMPARE(insertRecording(house, "2024-03-05 10:00:00", 1), 0);
    QCOMPARE(house.queuedRows(), 2);
    QTRY_VERIFY(!reachable.isEmpty() && !reachable.last().at(0).toBool());
    QTest::qWait(500); // the writer tries meanwhile, and fails

    QVERIFY2(awayServer->start(&why), qPrintable(why));
    QTRY_VERIFY_WITH_TIMEOUT(house.serverReachable() && house.queuedRows() == 0, 20000);
    QTRY_VERIFY(reachable.last().at(0).toBool());
    QVERIFY(insertRecording(house, "2024-03-05 11:00:00", 1) > 0);
    QCOMPARE(serverRows(*awayServer, database),
             (QStringList{"站A|20240305080000_1.mpg", "站A|20240305090000_1.mpg", "站A|20240305100000_1.mpg",
                          "站A|20240305110000_1.mpg"}));
}

// A recording whose start failed before its first frame takes its row back,
// whether that row still waits or was written meanwhile.
void CatalogueServerTest::recordingThatNeverBeganLeavesNoRow()
{
    QString why;
    QVERIFY2(awayServer->start(&why), qPrintable(why));
    const QString database = freshDatabase(*awayServer);
    CatalogueSandbox sandbox;
    const CatalogueOptions options = serverCatalogue(*awayServer, database, stationA);
    {
        Tdbhouse house;
        QVERIFY(openOnServer(house, sandbox.folder(), options)); // the schema is made
    }
    QVERIFY2(awayServer->stop(&why), qPrintable(why));
    Tdbhouse house;
    openWithoutWaiting(house, sandbox.folder(), options);
    QCOMPARE(insertRecording(house, "2024-03-05 08:00:00", 1), 0);
    QCOMPARE(insertRecording(house, "2024-03-05 08:00:00", 2), 0);
    house.withdrawQueuedRecording(QStringLiteral("/rec/20240305080000_1.mpg"));
    QCOMPARE(house.queuedRows(), 1);

    QVERIFY2(awayServer->start(&why), qPrintable(why));
    QTRY_VERIFY_WITH_TIMEOUT(house.serverReachable() && house.queuedRows() == 0, 20000);
    QCOMPARE(serverRows(*awayServer, database), QStringList{"站A|20240305080000_2.mpg"});
    house.withdrawQueuedRecording(QStringLiteral("/rec/20240305080000_2.mpg"));
    QTRY_VERIFY(house.queuedRows() == 0 && serverRows(*awayServer, database).isEmpty());
}

// A recording whose row waits keeps its motion events and lost stretches:
// they wait behind the row, outlive the program, and hang on the row once
// the server has it; one of a recording that never began goes with it, and
// one begun on its row before the server went away is finished there.
void CatalogueServerTest::eventsOfAWaitingRowWaitWithItAndAreWrittenOnce()
{
    QString why;
    QVERIFY2(awayServer->start(&why), qPrintable(why));
    const QString database = freshDatabase(*awayServer);
    CatalogueSandbox sandbox;
    const CatalogueOptions options = serverCatalogue(*awayServer, database, stationA);
    const QString queueFile = Tdbhouse::serverQueueFilePath(sandbox.folder());
    // An event begun before the server went away, written open on its row.
    StoredEvent begun;
    begun.camera = 3;
    begun.start = begun.end = at("2024-03-05 07:10:00");
    begun.open = true;
    {
        Tdbhouse house;
        QVERIFY(openOnServer(house, sandbox.folder(), options));
        begun.recording = insertRecording(house, "2024-03-05 07:00:00", 3);
        QVERIFY(begun.recording > 0);
        QVERIFY(house.events.add(begun) > 0);
    }
    QVERIFY2(awayServer->stop(&why), qPrintable(why));
    StoredEvent ended = begun;
    ended.end = at("2024-03-05 07:10:05");
    ended.peakShare = 0.25;
    ended.thumbnailJpeg = QByteArray("\xff\xd8", 2);

    StoredEvent motion;
    motion.camera = 1;
    motion.start = at("2024-03-05 08:10:00").addMSecs(125);
    motion.end = at("2024-03-05 08:10:04").addMSecs(500);
    motion.peakShare = 0.375;
    motion.thumbnailJpeg = QByteArray("\xff\xd8jpeg\0bytes", 12);
    StoredEvent lost = motion;
    lost.kind = StoredEvent::Kind::Lost;
    lost.start = at("2024-03-05 08:20:00");
    lost.end = at("2024-03-05 08:21:30");
    lost.peakShare = 0;
    lost.thumbnailJpeg.clear();
    StoredEvent neverRecorded = motion;
    neverRecorded.camera = 2;
    {
        Tdbhouse house;
        openWithoutWaiting(house, sandbox.folder(), options);
        QCOMPARE(insertRecording(house, "2024-03-05 08:00:00", 1), 0);
        QCOMPARE(insertRecording(house, "2024-03-05 08:00:00", 2), 0);
        house.queueEventForServer(QStringLiteral("/rec/20240305080000_1.mpg"), motion);
        house.queueEventForServer(QStringLiteral("/rec/20240305080000_1.mpg"), lost);
        house.queueEventForServer(QStringLiteral("/rec/20240305080000_2.mpg"), neverRecorded);
        house.queueEventForServer(QStringLiteral("/rec/20240305070000_3.mpg"), ended);
        house.withdrawQueuedRecording(QStringLiteral("/rec/20240305080000_2.mpg"));
        QCOMPARE(house.queuedRows(), 1); // the status line counts rows, not events
    }

    QVERIFY2(awayServer->start(&why), qPrintable(why));
    Tdbhouse house;
    openWithoutWaiting(house, sandbox.folder(), options);
    QTRY_VERIFY_WITH_TIMEOUT(house.serverReachable() && !QFileInfo::exists(queueFile), 20000);
    const QString events = QStringLiteral(
        "select r.wjmc || '|' || e.wjid || '|' || e.kind || '|' || e.start || '|' || e.ending || '|' || e.peak"
        " || '|' || coalesce(encode(e.thumbnail, 'hex'), '') || '|' || e.open"
        " from motion_events e join avib r on r.iid = e.recording order by e.start");
    const QStringList expected{
        "20240305070000_3.mpg|3|motion|2024-03-05 07:10:00.000|2024-03-05 07:10:05.000|0.25|ffd8|0",
        "20240305080000_1.mpg|1|motion|2024-03-05 08:10:00.125|2024-03-05 08:10:04.500|0.375|ffd86a706567006279746573|0",
        "20240305080000_1.mpg|1|lost|2024-03-05 08:20:00.000|2024-03-05 08:21:30.000|0||0"};
    QCOMPARE(awayServer->psql(database, events).split(u'\n', Qt::SkipEmptyParts), expected);
    QCOMPARE(awayServer->psql(database, QStringLiteral("select count(*) from motion_events")), QStringLiteral("3"));

    // Written again (its first write reached the server, the answer did not): still once.
    house.queueEventForServer(QStringLiteral("/rec/20240305080000_1.mpg"), motion);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(queueFile), 20000);
    QCOMPARE(awayServer->psql(database, events).split(u'\n', Qt::SkipEmptyParts), expected);
}

// Another session holds the table locked (an administrator, a long change):
// the insert gives up after the statement bound instead of holding the
// window, and its row waits until the lock is gone.
void CatalogueServerTest::rowHeldUpBehindALockWaitsInTheQueue()
{
    const QString database = freshDatabase(*server);
    const CatalogueOptions options = serverCatalogue(*server, database, stationA);
    CatalogueSandbox sandbox;
    Tdbhouse house;
    QVERIFY(openOnServer(house, sandbox.folder(), options));
    QVERIFY(insertRecording(house, "2024-03-05 08:00:00", 1) > 0);
    {
        QSqlDatabase locker = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("locker"));
        configureServerConnection(locker, options);
        QVERIFY2(locker.open(), qPrintable(locker.lastError().text()));
        QVERIFY(locker.transaction());
        QSqlQuery lock(locker);
        QVERIFY2(lock.exec(QStringLiteral("lock table avib in access exclusive mode")), qPrintable(lock.lastError().text()));

        QElapsedTimer clock;
        clock.start();
        QCOMPARE(insertRecording(house, "2024-03-05 09:00:00", 1), 0);
        const qint64 waitedMs = clock.elapsed();
        QVERIFY2(waitedMs >= serverStatementTimeoutMs - 500 && waitedMs < serverStatementTimeoutMs + 3000,
                 qPrintable(QString::number(waitedMs)));
        QCOMPARE(house.queuedRows(), 1);
        locker.rollback();
        locker.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    QTRY_VERIFY_WITH_TIMEOUT(house.queuedRows() == 0, 20000);
    QCOMPARE(serverRows(*server, database), (QStringList{"站A|20240305080000_1.mpg", "站A|20240305090000_1.mpg"}));
}

// The queue is a file in a folder the operators share: a line that is no
// row of ours is left out, the rest are kept in their order.
void CatalogueServerTest::tamperedQueueLinesAreLeftOut()
{
    CatalogueSandbox sandbox;
    const QString path = sandbox.folder() + QStringLiteral("/queue.jsonl");
    const PendingWrite first{PendingWrite::Kind::Insert, stationA, "2024-03-05 08:00:00", "2024-03-05 00:00:00",
                             "20240305080000_1.mpg", "/rec/20240305080000_1.mpg", 1};
    const PendingWrite withdrawn{PendingWrite::Kind::Withdraw, stationA, {}, {}, {}, "/rec/x.mpg", 0};
    PendingWrite event{PendingWrite::Kind::Event, stationA, {}, {}, {}, "/rec/20240305080000_1.mpg", 1};
    event.event.camera = 1;
    event.event.start = at("2024-03-05 08:10:00").addMSecs(125);
    event.event.end = at("2024-03-05 08:10:04");
    event.event.peakShare = 0.5;
    event.event.thumbnailJpeg = QByteArray("\xff\xd8\0", 3);
    {
        ServerWriteQueue queue(path);
        queue.append(first);
        queue.append(withdrawn);
        queue.append(event);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not json at all\n" + lines[0] + "\n{\"op\":\"insert\",\"workstation\":\"站A\",\"strpath\":\"/r\","
               "\"sj\":\"yesterday\",\"drq\":\"2024-03-05 00:00:00\",\"wjmc\":\"r\",\"wjid\":1}\n"
               "{\"op\":\"drop table\",\"workstation\":\"站A\",\"strpath\":\"/r\"}\n[1,2]\n\n"
               + lines[1] + "\n{\"op\":\"withdraw\",\"strpath\":\"/no/workstation\"}\n" + lines[2] + "\n");
    // The event's line with one field spoiled at a time.
    const QList<QPair<QByteArray, QByteArray>> spoiled = {
        {"\"kind\":\"motion\"", "\"kind\":\"fire\""},
        {"\"start\":\"2024-03-05 08:10:00.125\"", "\"start\":\"soon\""},
        {"\"peak\":0.5", "\"peak\":\"high\""},
        {"\"thumbnail\":\"/9gA\"", "\"thumbnail\":\"not*base64\""},
        {"\"wjid\":1", "\"wjid\":null"},
    };
    for (const auto &[good, bad] : spoiled) {
        QVERIFY2(lines[2].contains(good), good.constData());
        file.write(QByteArray(lines[2]).replace(good, bad) + '\n');
    }
    file.write(QByteArray(100, '\xff'));
    file.close();

    ServerWriteQueue queue(path);
    QCOMPARE(queue.snapshot(), (QList<PendingWrite>{first, withdrawn, event}));
}

// A day without the server and a camera that sees motion all the while:
// every event goes into the queue by adding its line, the file stays small
// enough to be read back at the next start, and the rows around the events
// all wait in it, the events past half the file without their pictures.
void CatalogueServerTest::longOutageKeepsTheQueueReadable()
{
    CatalogueSandbox sandbox;
    CatalogueOptions nowhere = serverCatalogue(*server, QStringLiteral("never_made"), stationA);
    nowhere.host = sandbox.folder() + QStringLiteral("/no-server-here");
    const QString queueFile = Tdbhouse::serverQueueFilePath(sandbox.folder());
    const QString recording = QStringLiteral("/rec/20240305080000_1.mpg");
    constexpr int events = 20000;
    {
        Tdbhouse house;
        openWithoutWaiting(house, sandbox.folder(), nowhere);
        QCOMPARE(insertRecording(house, "2024-03-05 08:00:00", 1), 0);
        StoredEvent crossing;
        crossing.camera = 1;
        crossing.thumbnailJpeg = QByteArray(3000, 'j');
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < events; ++i) {
            crossing.start = at("2024-03-05 08:00:00").addSecs(4 * i);
            crossing.end = crossing.start.addSecs(3);
            house.queueEventForServer(recording, crossing);
        }
        qInfo("%d events queued in %lld ms", events, clock.elapsed());
        QCOMPARE(insertRecording(house, "2024-03-06 06:00:00", 1), 0);
    }
    QVERIFY(QFileInfo(queueFile).size() < ServerWriteQueue::maxFileBytes);

    const QList<PendingWrite> waiting = ServerWriteQueue(queueFile).snapshot();
    QCOMPARE(waiting.size(), events + 2);
    QCOMPARE(waiting.first().kind, PendingWrite::Kind::Insert);
    QCOMPARE(waiting.last().kind, PendingWrite::Kind::Insert);
    QCOMPARE(waiting.last().wjmc, QStringLiteral("20240306060000_1.mpg"));
    QCOMPARE(waiting[1].event.thumbnailJpeg.size(), 3000);
    QVERIFY(waiting[events].event.thumbnailJpeg.isEmpty());
}

// The password lives in libpq's password file; the settings name the server
// and the role only, and nothing the program writes holds the password.
void CatalogueServerTest::passwordComesFromLibpqsFileNeverFromTheSettings()
{
    const QString database = freshDatabase(*server, PostgresServer::passwordRole());
    QVERIFY(!database.isEmpty());
    CatalogueSandbox sandbox;
    const QString settingsFile = sandbox.folder() + QStringLiteral("/Kamvist.ini");
    {
        TGlobal settings(settingsFile);
        settings.catalogue = serverCatalogue(*server, database, stationA);
        settings.catalogue.user = PostgresServer::passwordRole();
        settings.SaveSettings();
    }
    const CatalogueOptions options = TGlobal(settingsFile).catalogue;

    // Without the password file, the server refuses, and says why.
    qputenv("PGPASSFILE", QFile::encodeName(sandbox.folder() + QStringLiteral("/no-such-pgpass")));
    {
        Tdbhouse house;
        openWithoutWaiting(house, sandbox.folder(), options);
        QTRY_VERIFY_WITH_TIMEOUT(house.serverProblem().contains(QStringLiteral("password")), 10000);
        QCOMPARE(insertRecording(house, "2024-03-05 08:00:00", 1), 0);
    }

    const QString passwordFile = sandbox.folder() + QStringLiteral("/pgpass");
    {
        QFile file(passwordFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("*:*:%1:%2:%3\n")
                       .arg(database, PostgresServer::passwordRole(), PostgresServer::rolePassword())
                       .toUtf8());
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    qputenv("PGPASSFILE", QFile::encodeName(passwordFile));
    {
        Tdbhouse house;
        const bool reached = openOnServer(house, sandbox.folder(), options);
        const qint64 id = insertRecording(house, "2024-03-05 09:00:00", 1);
        qunsetenv("PGPASSFILE");
        QVERIFY2(reached, qPrintable(house.serverProblem()));
        QCOMPARE(house.queuedRows(), 0); // the row that waited is written
        QVERIFY(id > 0);
    }
    QCOMPARE(server->psql(database, QStringLiteral("select count(*) from avib")), QStringLiteral("2"));

    TGlobal(settingsFile).SaveSettings();
    QFile saved(settingsFile);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    QVERIFY2(text.contains("User=" + PostgresServer::passwordRole().toUtf8()), text);
    QVERIFY2(!text.contains(PostgresServer::rolePassword().toUtf8()), text);
}

QTEST_GUILESS_MAIN(CatalogueServerTest)
#include "tst_catalogue_server.moc"
