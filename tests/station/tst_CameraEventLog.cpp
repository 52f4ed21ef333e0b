// The station watches its cameras for motion while monitoring and keeps what
// it finds beside the recordings: one event per crossing with the row of the
// recording it falls in, events split at the rotation, closed at a stop, lost
// stretches of their own, and nothing at all with detection switched off.

#include "support/RecordingRig.h"

#include "support/ServerCatalogue.h"

#include "catalogue/ServerWriteQueue.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// A clock that runs from a fixed moment: the watches read it on their own threads.
class RunningClock final : public Clock
{
public:
    RunningClock() { started_.start(); }
    QDateTime now() const override { return start_.addMSecs(started_.elapsed()); }
    QDateTime start() const { return start_; }

private:
    const QDateTime start_{QDate(2026, 12, 12), QTime(21, 0, 0)};
    QElapsedTimer started_;
};

// A still grey scene; from `from` to `until` (ms) a dark person-sized figure crosses it.
QImage sceneAt(qint64 ms, qint64 from, qint64 until)
{
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor(150, 150, 150));
    if (ms >= from && ms < until) {
        QPainter painter(&picture);
        const int x = int(-120 + (640 + 120) * (ms - from) / (until - from));
        painter.fillRect(QRect(x, 160, 120, 240), QColor(30, 30, 40));
    }
    return picture;
}

// Feeds camera 1 thirty pictures a second from a thread of its own, as a camera does.
class SceneFeed
{
public:
    SceneFeed(FakeCaptureSession *session, std::function<QImage(qint64)> scene)
        : thread_([this, session, scene] {
              QElapsedTimer clock;
              clock.start();
              while (feeding_) {
                  session->deliverFrame(scene(clock.elapsed()));
                  std::this_thread::sleep_for(std::chrono::milliseconds(33));
              }
          })
    {
    }
    ~SceneFeed() { finish(); }
    void finish()
    {
        feeding_ = false;
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::atomic<bool> feeding_{true};
    std::thread thread_;
};

// Made before the rig, whose station keeps the clock.
struct RunningClockFirst
{
    RunningClock running;
};

struct EventRig : RunningClockFirst, RecordingRig
{
    EventRig() : RecordingRig(true, nullptr, &running)
    {
        settings->strstsl = "1";
        addCameras(1);
    }
    FakeCaptureSession *session() { return cameras.session(monitoring.capture(1).boundDeviceIndex()); }
    QList<StoredEvent> eventsOfRow(qint64 row) { return dbhouse.events.eventsOf(row); }
    qint64 seconds(const QDateTime &moment) const { return running.start().msecsTo(moment); }
};

} // namespace

class CameraEventLogTest : public QObject
{
    Q_OBJECT
private slots:
    void crossingIsOneEventOfItsRecording();
    void rotationAndStopCloseTheEventGoingOn();
    void lostCameraIsAStretchOfItsOwn();
    void detectionSwitchedOffKeepsNothing();
    void eventsOfARowThatWaitsForTheServerWaitWithIt();
    void eventWhileTheServerIsAwayReachesItsRowLater();
};

// A figure crossing for 2 s: one event with its times, its strongest moment's
// picture and the recording's row; the pane's marker goes on and off once.
void CameraEventLogTest::crossingIsOneEventOfItsRecording()
{
    EventRig f;
    QSignalSpy marker(&f.station.events(), &CameraEventLog::motionChanged);
    f.start();
    QVERIFY(f.channel(1).isRecording());
    const qint64 row = f.channel(1).catalogueRow();
    QVERIFY(row > 0);
    const qint64 feedStart = f.seconds(f.running.now());
    SceneFeed feed(f.session(), [](qint64 ms) { return sceneAt(ms, 1500, 3500); });
    // The event is written open when the figure appears, and finished after the hold time.
    QTRY_COMPARE_WITH_TIMEOUT(f.eventsOfRow(row).size(), 1, 3000);
    QVERIFY(f.eventsOfRow(row).at(0).open);
    QTRY_VERIFY_WITH_TIMEOUT(!f.eventsOfRow(row).at(0).open, 8000);
    feed.finish();
    f.stop();

    const QList<StoredEvent> events = f.eventsOfRow(row);
    QCOMPARE(events.size(), 1);
    const StoredEvent &event = events[0];
    QCOMPARE(event.kind, StoredEvent::Kind::Motion);
    QCOMPARE(event.camera, 1);
    const qint64 startMs = f.seconds(event.start) - feedStart;
    const qint64 endMs = f.seconds(event.end) - feedStart;
    QVERIFY2(startMs >= 1400 && startMs <= 1900, qPrintable(QString::number(startMs)));
    QVERIFY2(endMs >= 3200 && endMs <= 3800, qPrintable(QString::number(endMs)));
    QVERIFY(event.peakShare > 0.02);
    const QImage thumbnail = QImage::fromData(event.thumbnailJpeg, "JPG");
    QCOMPARE(thumbnail.size(), QSize(160, 120));
    // The strongest moment shows the figure: a dark part in a grey scene.
    int darkPixels = 0;
    for (int y = 0; y < thumbnail.height(); ++y)
        for (int x = 0; x < thumbnail.width(); ++x)
            darkPixels += qGray(thumbnail.pixel(x, y)) < 80;
    QVERIFY2(darkPixels > 500, qPrintable(QString::number(darkPixels)));
    QCOMPARE(f.dbhouse.events.motionCounts({row}), (QHash<qint64, int>{{row, 1}}));

    QCOMPARE(marker.size(), 2);
    QCOMPARE(marker[0], (QVariantList{1, true}));
    QCOMPARE(marker[1], (QVariantList{1, false}));
}

// Motion that goes on across the rotation is one event in each file; the one
// going on at the stop is closed by the stop, and none is left open.
void CameraEventLogTest::rotationAndStopCloseTheEventGoingOn()
{
    EventRig f;
    f.start();
    const qint64 firstRow = f.channel(1).catalogueRow();
    SceneFeed feed(f.session(), [](qint64 ms) { return sceneAt(ms % 1500, 0, 1500); });
    QTRY_COMPARE_WITH_TIMEOUT(f.eventsOfRow(firstRow).size(), 1, 3000);
    QTest::qWait(1000);
    f.rotation.tick();
    const qint64 secondRow = f.channel(1).catalogueRow();
    QVERIFY(secondRow > firstRow);
    QTRY_COMPARE_WITH_TIMEOUT(f.eventsOfRow(secondRow).size(), 1, 3000);
    QTest::qWait(1000);
    feed.finish();
    f.stop();

    const QList<StoredEvent> first = f.eventsOfRow(firstRow);
    const QList<StoredEvent> second = f.eventsOfRow(secondRow);
    QCOMPARE(first.size(), 1);
    QCOMPARE(second.size(), 1);
    QVERIFY(!first[0].open);
    QVERIFY(!second[0].open);
    QVERIFY(first[0].end > first[0].start);
    QVERIFY(second[0].start >= first[0].end);
    QVERIFY(second[0].end > second[0].start);
}

// A camera that fails: its "no signal" picture is no motion, and the stretch
// it was lost for is kept as an event of its own, closed by the stop.
void CameraEventLogTest::lostCameraIsAStretchOfItsOwn()
{
    EventRig f;
    f.cameras.setFrameIntervalMs(0);
    f.start();
    const qint64 row = f.channel(1).catalogueRow();
    SceneFeed feed(f.session(), [](qint64) { return sceneAt(0, 1, 1); });
    QTest::qWait(1000);
    feed.finish();
    const QDateTime lostFrom = f.running.now();
    f.session()->failWhileRunning();
    QTRY_VERIFY_WITH_TIMEOUT(!f.eventsOfRow(row).isEmpty(), 3000);
    QVERIFY(f.eventsOfRow(row).at(0).open);
    QTest::qWait(1000);
    f.stop();

    const QList<StoredEvent> events = f.eventsOfRow(row);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].kind, StoredEvent::Kind::Lost);
    QVERIFY(!events[0].open);
    QVERIFY2(qAbs(lostFrom.msecsTo(events[0].start)) < 500, qPrintable(events[0].start.toString()));
    QVERIFY(events[0].start.msecsTo(events[0].end) >= 900);
    QVERIFY(f.dbhouse.events.motionCounts({row}).isEmpty());
}

// Detection off: monitoring and recording as ever, and no event is kept.
void CameraEventLogTest::detectionSwitchedOffKeepsNothing()
{
    EventRig f;
    f.settings->motion.enabled = false;
    f.start();
    const qint64 row = f.channel(1).catalogueRow();
    SceneFeed feed(f.session(), [](qint64 ms) { return sceneAt(ms, 200, 1200); });
    QTest::qWait(1500);
    feed.finish();
    f.stop();
    QVERIFY(!f.station.events().watching());
    QVERIFY(f.eventsOfRow(row).isEmpty());
}

// The catalogue server cannot be reached, so the recording's row waits: a
// crossing and a lost stretch wait behind it, ended and named by the
// recording's path, in the order they happened.
void CameraEventLogTest::eventsOfARowThatWaitsForTheServerWaitWithIt()
{
    EventRig f;
    f.cameras.setFrameIntervalMs(0);
    CatalogueOptions nowhere;
    nowhere.backend = CatalogueOptions::Backend::PostgreSql;
    nowhere.host = f.folder + QStringLiteral("/no-server-here");
    nowhere.database = QStringLiteral("kamvist");
    nowhere.workstation = QStringLiteral("站A");
    f.dbhouse.setServerRetryIntervalMs(200);
    f.dbhouse.openCatalogue(f.folder, nowhere);
    f.start();
    QVERIFY(f.channel(1).isRecording());
    QCOMPARE(f.channel(1).catalogueRow(), 0);
    const QString recording = f.channel(1).outputPath();

    SceneFeed feed(f.session(), [](qint64 ms) { return sceneAt(ms, 500, 2500); });
    QTest::qWait(4500); // the crossing and the hold time after it
    feed.finish();
    f.session()->failWhileRunning();
    QTest::qWait(3000);
    f.stop();

    const QList<PendingWrite> waiting = ServerWriteQueue(Tdbhouse::serverQueueFilePath(f.folder)).snapshot();
    QCOMPARE(waiting.size(), 3);
    QCOMPARE(waiting[0].kind, PendingWrite::Kind::Insert);
    QCOMPARE(waiting[0].strpath, recording);
    QCOMPARE(f.dbhouse.queuedRows(), 1);
    const StoredEvent &crossing = waiting[1].event;
    const StoredEvent &lost = waiting[2].event;
    for (const PendingWrite &event : {waiting[1], waiting[2]}) {
        QCOMPARE(event.kind, PendingWrite::Kind::Event);
        QCOMPARE(event.strpath, recording);
        QCOMPARE(event.workstation, QStringLiteral("站A"));
        QCOMPARE(event.event.camera, 1);
        QVERIFY(!event.event.open);
        QVERIFY(event.event.end > event.event.start);
    }
    QCOMPARE(crossing.kind, StoredEvent::Kind::Motion);
    QVERIFY(!QImage::fromData(crossing.thumbnailJpeg, "JPG").isNull());
    QVERIFY2(crossing.start.msecsTo(crossing.end) >= 1500, qPrintable(crossing.end.toString()));
    QCOMPARE(lost.kind, StoredEvent::Kind::Lost);
    QVERIFY(lost.start >= crossing.end);
}

// The catalogue server goes away while the camera records into a file whose
// row it has: a crossing meanwhile waits behind the rows and is hung on that
// row once the server is back.
void CameraEventLogTest::eventWhileTheServerIsAwayReachesItsRowLater()
{
    PostgresServer server;
    QString why;
    QVERIFY2(server.start(&why), qPrintable(why));
    const QString database = server.createDatabase(&why);
    QVERIFY2(!database.isEmpty(), qPrintable(why));
    EventRig f;
    f.dbhouse.setServerRetryIntervalMs(200);
    f.dbhouse.openCatalogue(f.folder, serverCatalogue(server, database, QStringLiteral("站A")));
    QTRY_VERIFY_WITH_TIMEOUT(f.dbhouse.serverReachable(), 20000);
    f.start();
    const qint64 row = f.channel(1).catalogueRow();
    QVERIFY(row > 0);

    QVERIFY2(server.stop(&why), qPrintable(why));
    SceneFeed feed(f.session(), [](qint64 ms) { return sceneAt(ms, 500, 2500); });
    QTest::qWait(4500); // the crossing and the hold time after it
    feed.finish();
    f.stop();
    QVERIFY(QFileInfo::exists(Tdbhouse::serverQueueFilePath(f.folder)));

    QVERIFY2(server.start(&why), qPrintable(why));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(Tdbhouse::serverQueueFilePath(f.folder)), 20000);
    const QList<StoredEvent> events = f.eventsOfRow(row);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].kind, StoredEvent::Kind::Motion);
    QVERIFY(!events[0].open);
    QVERIFY2(events[0].start.msecsTo(events[0].end) >= 1500, qPrintable(events[0].end.toString()));
    QVERIFY(!QImage::fromData(events[0].thumbnailJpeg, "JPG").isNull());
}

QTEST_MAIN(CameraEventLogTest)
#include "tst_CameraEventLog.moc"
