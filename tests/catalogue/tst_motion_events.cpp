// Motion events beside the recording rows, on the local file and on a server.

#include "CatalogueBackends.h"
#include "catalogue/MotionEventStore.h"

#include <QProcess>
#include <QtTest>

namespace {

QDateTime moment(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

StoredEvent storedEvent(qint64 recording, StoredEvent::Kind kind, const QString &start, const QString &end)
{
    StoredEvent stored;
    stored.camera = 2;
    stored.recording = recording;
    stored.kind = kind;
    stored.start = moment(start);
    stored.end = moment(end);
    stored.peakShare = 0.125;
    stored.thumbnailJpeg = QByteArray("\xff\xd8 thumbnail of ", 16) + start.toUtf8();
    return stored;
}

// The table names of the catalogue file, as another program sees them.
QStringList tablesOf(const QString &path)
{
    QProcess sqlite;
    sqlite.start("sqlite3", {path, "select name from sqlite_master where type='table' order by name"});
    sqlite.waitForFinished(10000);
    return QString::fromUtf8(sqlite.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class MotionEventStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { addBackendRows(); }
    void initTestCase();
    void cleanupTestCase() { server.reset(); }
    void init();
    void catalogueWithoutEventsStaysAsItIs();
    void eventsAreKeptPerRecordingAndGoWithIt();
    void deletingARowDeletesItsEvents();
    void openEventIsFinishedOrClosedAtTheNextStart();

private:
    // Opens house on this test's catalogue.
    void open(Tdbhouse &house)
    {
        QString why;
        QVERIFY2(catalogue->open(house, server.get(), &why), qPrintable(why));
    }

    std::unique_ptr<PostgresServer> server;
    std::optional<CatalogueUnderTest> catalogue;
};

void MotionEventStoreTest::initTestCase()
{
    server = startTestServer();
    QVERIFY2(server, "the tests' PostgreSQL server did not start");
}

void MotionEventStoreTest::init()
{
    QFETCH_GLOBAL(CatalogueOptions::Backend, backend);
    catalogue.emplace();
    catalogue->backend = backend;
}

// A catalogue file that never had an event stays as it was; on a server the
// schema has the table from the start.
void MotionEventStoreTest::catalogueWithoutEventsStaysAsItIs()
{
    Tdbhouse house;
    open(house);
    const QStringList before = catalogue->onServer() ? QStringList() : tablesOf(catalogue->sandbox.databasePath());
    MotionEventStore store(house.adoacccon);
    QVERIFY(store.eventsOf(1).isEmpty());
    QVERIFY(store.motionCounts({1, 2}).isEmpty());
    store.deleteEventsOf(1);
    QCOMPARE(store.anyTable(), catalogue->onServer());
    if (!catalogue->onServer()) {
        QCOMPARE(tablesOf(catalogue->sandbox.databasePath()), before);
        QVERIFY(!before.contains("motion_events"));
    }
}

void MotionEventStoreTest::eventsAreKeptPerRecordingAndGoWithIt()
{
    Tdbhouse house;
    open(house);
    MotionEventStore store(house.adoacccon);
    using Kind = StoredEvent::Kind;
    const StoredEvent later = storedEvent(7, Kind::Motion, "2026-12-12 22:10:05.250", "2026-12-12 22:10:09.900");
    const StoredEvent lost = storedEvent(7, Kind::Lost, "2026-12-12 22:05:00.000", "2026-12-12 22:06:30.500");
    const StoredEvent earlier = storedEvent(7, Kind::Motion, "2026-12-12 22:01:00.125", "2026-12-12 22:01:04.000");
    const StoredEvent other = storedEvent(8, Kind::Motion, "2026-12-12 23:00:00.000", "2026-12-12 23:00:02.000");
    for (const StoredEvent &stored : {later, lost, earlier, other})
        QVERIFY(store.add(stored) > 0);

    QList<StoredEvent> events = store.eventsOf(7);
    for (StoredEvent &stored : events)
        stored.id = 0;
    QCOMPARE(events, (QList<StoredEvent>{earlier, lost, later})); // oldest first, to the millisecond
    // Lost stretches are shown, not counted as motion.
    QCOMPARE(store.motionCounts({7, 8, 9}), (QHash<qint64, int>{{7, 2}, {8, 1}}));
    // Only listed rows are counted, whether the ids lie close together or far apart.
    QCOMPARE(store.motionCounts({7, 9}), (QHash<qint64, int>{{7, 2}}));
    QCOMPARE(store.motionCounts({9, 8, 123456789}), (QHash<qint64, int>{{8, 1}}));

    store.deleteEventsOf(7);
    QVERIFY(store.eventsOf(7).isEmpty());
    QCOMPARE(store.eventsOf(8).size(), 1);
    if (!catalogue->onServer())
        QVERIFY(tablesOf(catalogue->sandbox.databasePath()).contains("avib")); // the recordings' table as it was
}

// The browser and the reclaim delete rows by id: the events go with them.
void MotionEventStoreTest::deletingARowDeletesItsEvents()
{
    Tdbhouse house;
    open(house);
    insertAt(house, "2026-12-12 22:00:00", 2);
    insertAt(house, "2026-12-12 23:00:00", 2);
    house.events.add(storedEvent(1, StoredEvent::Kind::Motion, "2026-12-12 22:01:00.000", "2026-12-12 22:01:04.000"));
    house.events.add(storedEvent(2, StoredEvent::Kind::Motion, "2026-12-12 23:01:00.000", "2026-12-12 23:01:04.000"));
    house.deleteById(house.qdel, 1);
    QVERIFY(house.events.eventsOf(1).isEmpty());
    QCOMPARE(house.events.eventsOf(2).size(), 1);
}

// An event is written when it begins; it is finished when it ends, and one a
// crash left open is closed by the next run, as it was last written.
void MotionEventStoreTest::openEventIsFinishedOrClosedAtTheNextStart()
{
    StoredEvent finished = storedEvent(3, StoredEvent::Kind::Motion, "2026-12-12 22:01:00.000", "2026-12-12 22:01:00.000");
    finished.open = true;
    StoredEvent crashed = storedEvent(3, StoredEvent::Kind::Lost, "2026-12-12 22:02:00.000", "2026-12-12 22:02:00.000");
    crashed.open = true;
    {
        Tdbhouse house;
        open(house);
        for (const char *moment : {"2026-12-12 21:00:00", "2026-12-12 21:30:00", "2026-12-12 22:00:00"})
            insertAt(house, moment, 2); // the events are of recording 3
        const qint64 id = house.events.add(finished);
        house.events.add(crashed);
        finished.end = moment("2026-12-12 22:01:07.500");
        finished.peakShare = 0.5;
        finished.thumbnailJpeg = "strongest";
        finished.open = false;
        house.events.finish(id, finished);
    } // the program ends without closing the lost stretch

    Tdbhouse house;
    open(house);
    QCOMPARE(house.events.eventsOf(3).at(1).open, true);
    house.events.closeOpenEvents();
    QList<StoredEvent> events = house.events.eventsOf(3);
    for (StoredEvent &stored : events)
        stored.id = 0;
    crashed.open = false;
    QCOMPARE(events, (QList<StoredEvent>{finished, crashed}));
}

QTEST_GUILESS_MAIN(MotionEventStoreTest)
#include "tst_motion_events.moc"
