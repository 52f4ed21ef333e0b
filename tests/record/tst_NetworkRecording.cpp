#include "monitor/capture/NetworkCameraBackend.h"
#include "support/LoopbackCameraServer.h"
#include "support/RecordingRig.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

namespace {

// Frames ffprobe counts in a recording, or -1.
int framesIn(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                              "stream=nb_read_frames", "-of", "csv=p=0", path});
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0)
        return -1;
    // "1128," and a line of side data: the first number is the count.
    const QRegularExpressionMatch count = QRegularExpression("^\\d+").match(ffprobe.readAllStandardOutput());
    return count.hasMatch() ? count.captured().toInt() : -1;
}

// The station recording camera 1 from a network camera at that address.
struct NetworkRecording
{
    explicit NetworkRecording(const QString &url)
        : backend([url] { return QList<NetworkCamera>{{QStringLiteral("门口"), url}}; })
    {
        rig.settings->strstsl = "1";
        rig.monitoring.refreshDevices();
    }

    NetworkCameraBackend backend;
    RecordingRig rig{true, &backend};
};

} // namespace

class NetworkRecordingTest : public QObject
{
    Q_OBJECT
private slots:
    void recordsThirtyFramesASecond_data();
    void recordsThirtyFramesASecond();
    void lostServerIsMarkedAndComesBackInTheSameFile();
    void silentHostNeverHoldsUpTheWindow();
};

void NetworkRecordingTest::recordsThirtyFramesASecond_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("RTSP camera") << int(LoopbackCameraServer::Kind::Rtsp);
    QTest::newRow("MJPEG camera") << int(LoopbackCameraServer::Kind::Mjpeg);
}

// 20 s from a camera on the network: a file that plays, 30 frames a second of
// the time it recorded, within 1 %.
void NetworkRecordingTest::recordsThirtyFramesASecond()
{
    QFETCH(int, kind);
    LoopbackCameraServer server(static_cast<LoopbackCameraServer::Kind>(kind));
    QVERIFY(server.start());
    NetworkRecording f(server.url());
    QElapsedTimer recorded;
    recorded.start();
    f.rig.start();
    QVERIFY(f.rig.channel(1).isRecording());
    QTRY_VERIFY_WITH_TIMEOUT(!f.rig.frameSlots.slot(1).current().isNull(), 8000);
    QTest::qWait(20000 - int(recorded.elapsed()));
    const double seconds = recorded.elapsed() / 1000.0;
    f.rig.stop();
    QVERIFY(f.rig.prompter.shown.isEmpty());

    const int frames = framesIn(f.rig.channel(1).outputPath());
    const double expected = 30 * seconds;
    QVERIFY2(std::abs(frames - expected) <= 0.01 * expected,
             qPrintable(QString("%1 frames in %2 s").arg(frames).arg(seconds)));
}

// The server killed while recording: the camera is marked lost and recorded
// as lost; started again, the camera comes back by itself into the same file.
void NetworkRecordingTest::lostServerIsMarkedAndComesBackInTheSameFile()
{
    LoopbackCameraServer server(LoopbackCameraServer::Kind::Rtsp);
    QVERIFY(server.start());
    NetworkRecording f(server.url());
    f.rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(!f.rig.frameSlots.slot(1).current().isNull(), 8000);
    const QString file = f.rig.channel(1).outputPath();
    QTest::qWait(1000);

    server.kill();
    QTRY_COMPARE_WITH_TIMEOUT(f.rig.monitoring.lostCameras(), QList<int>{1}, 6000);
    QVERIFY(f.rig.channel(1).isRecording());
    QTest::qWait(2000);

    QElapsedTimer back;
    back.start();
    QVERIFY(server.start());
    QTRY_VERIFY_WITH_TIMEOUT(f.rig.monitoring.lostCameras().isEmpty(), 10000);
    qInfo("restarted server to picture again: %lld ms", back.elapsed());
    QTest::qWait(1000);
    f.rig.stop();

    QCOMPARE(f.rig.channel(1).outputPath(), file);
    QVERIFY(f.rig.prompter.shown.isEmpty());
    QVERIFY2(framesIn(file) > 30 * 5, qPrintable(QString::number(framesIn(file))));
}

// A camera whose host takes the connection and never answers: starting and
// stopping monitoring return at once, the window's thread keeps handling
// events meanwhile, and the camera is shown and recorded as lost.
void NetworkRecordingTest::silentHostNeverHoldsUpTheWindow()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket *> held;
    connect(&silent, &QTcpServer::newConnection, this, [&] { held << silent.nextPendingConnection(); });
    NetworkRecording f(QStringLiteral("rtsp://127.0.0.1:%1/cam").arg(silent.serverPort()));

    QElapsedTimer command;
    command.start();
    f.rig.start();
    QVERIFY2(command.elapsed() < 500, qPrintable(QString::number(command.elapsed())));
    QVERIFY(f.rig.channel(1).isRecording());

    // The window's thread stays free: a timer due every 50 ms is never more than a little late.
    qint64 longestGap = 0;
    QElapsedTimer sinceLast;
    sinceLast.start();
    QTimer ticks;
    connect(&ticks, &QTimer::timeout, this, [&] {
        longestGap = std::max(longestGap, sinceLast.restart());
    });
    ticks.start(50);
    QTRY_COMPARE_WITH_TIMEOUT(f.rig.monitoring.lostCameras(), QList<int>{1}, 10000);
    QTest::qWait(3000); // reconnection attempts run meanwhile
    ticks.stop();
    QVERIFY2(longestGap < 500, qPrintable(QString::number(longestGap)));

    command.restart();
    f.rig.stop();
    QVERIFY2(command.elapsed() < 1000, qPrintable(QString::number(command.elapsed())));
    QVERIFY(f.rig.prompter.shown.isEmpty());
    QVERIFY(framesIn(f.rig.channel(1).outputPath()) > 0);
}

QTEST_MAIN(NetworkRecordingTest)
#include "tst_NetworkRecording.moc"
