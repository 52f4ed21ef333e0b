#include "common/AppError.h"
#include "common/LibraryLog.h"
#include "common/NetworkCamera.h"
#include "monitor/capture/NetworkCameraBackend.h"
#include "support/LoopbackCameraServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString secret = QStringLiteral("s3cr@t-Pw");

// One camera at that address, opened at 640x480 in the background as the program does.
struct OpenedCamera
{
    explicit OpenedCamera(const QString &url)
        : backend([url] { return QList<NetworkCamera>{{QStringLiteral("门口"), url}}; })
    {
        backend.deviceNames();
        session = backend.openSession(0, QSize(640, 480));
        QObject::connect(session.get(), &CaptureSession::frameReady, [this] {
            CapturedFrame frame = session->takeLatestFrame();
            if (!frame.image.isNull())
                ++frames;
            videoFormsOk = videoFormsOk && frame.video && frame.video->format == AV_PIX_FMT_YUV420P
                && frame.video->width == 640 && frame.image.size() == QSize(640, 480);
        });
    }

    NetworkCameraBackend backend;
    std::unique_ptr<CaptureSession> session;
    int frames = 0;
    bool videoFormsOk = true;
};

} // namespace

class NetworkCameraTest : public QObject
{
    Q_OBJECT
private slots:
    void addressKinds_data();
    void addressKinds();
    void refusedAddressNeverOpens_data();
    void refusedAddressNeverOpens();
    void passwordIsMaskedInEveryText_data();
    void passwordIsMaskedInEveryText();
    void libraryLogNeverShowsThePassword();
    void streamingCameraDeliversFrames_data();
    void streamingCameraDeliversFrames();
    void videoFilePlaysAtItsPaceAndLoops();
    void silentHostNeverHoldsUpTheCaller();
    void serverGoneEndsTheSession();
};

void NetworkCameraTest::addressKinds_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("kind");
    QTest::newRow("rtsp") << "rtsp://cam.local:554/stream1" << int(CameraSourceKind::Rtsp);
    QTest::newRow("RTSP upper case, spaces") << "  RTSP://10.0.0.2/live " << int(CameraSourceKind::Rtsp);
    QTest::newRow("http") << "http://10.0.0.3/video.mjpg" << int(CameraSourceKind::HttpMjpeg);
    QTest::newRow("https") << "https://10.0.0.3/video.mjpg" << int(CameraSourceKind::HttpMjpeg);
    QTest::newRow("absolute file") << "/srv/replays/door.mp4" << int(CameraSourceKind::VideoFile);
    QTest::newRow("file: scheme") << "file:///etc/passwd" << int(CameraSourceKind::Refused);
    QTest::newRow("relative file") << "door.mp4" << int(CameraSourceKind::Refused);
    QTest::newRow("climbing path") << "/srv/replays/../../etc/shadow" << int(CameraSourceKind::Refused);
    QTest::newRow("concat") << "concat:/a.mp4|/etc/passwd" << int(CameraSourceKind::Refused);
    QTest::newRow("pipe") << "pipe:0" << int(CameraSourceKind::Refused);
    QTest::newRow("subfile") << "subfile,,0,0,:/etc/passwd" << int(CameraSourceKind::Refused);
    QTest::newRow("ftp") << "ftp://host/x.mp4" << int(CameraSourceKind::Refused);
    QTest::newRow("data") << "data:video/mp4;base64,AAAA" << int(CameraSourceKind::Refused);
    QTest::newRow("empty") << "" << int(CameraSourceKind::Refused);
}

void NetworkCameraTest::addressKinds()
{
    QFETCH(QString, url);
    QFETCH(int, kind);
    QCOMPARE(int(cameraSourceKindOf(url)), kind);
}

void NetworkCameraTest::refusedAddressNeverOpens_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("file: scheme with a password") << "file://u:" + secret + "@/etc/passwd";
    QTest::newRow("ftp with a password") << "ftp://admin:" + secret + "@host/x.mp4";
    QTest::newRow("concat") << "concat:/a.mp4|/etc/passwd";
}

// Refused before any library sees it, saying why, without the password.
void NetworkCameraTest::refusedAddressNeverOpens()
{
    QFETCH(QString, url);
    NetworkCameraBackend backend([url] { return QList<NetworkCamera>{{QStringLiteral("x"), url}}; });
    backend.deviceNames();
    try {
        backend.openSession(0, QSize(640, 480));
        QFAIL("opened");
    } catch (const AppError &error) {
        QVERIFY2(error.text().startsWith(QStringLiteral("不支持的摄像头地址")), qPrintable(error.text()));
        QVERIFY2(!error.text().contains(secret), qPrintable(error.text()));
    }
}

void NetworkCameraTest::passwordIsMaskedInEveryText_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("masked");
    QTest::newRow("rtsp") << "rtsp://admin:" + secret + "@10.0.0.2:554/live"
                          << "rtsp://admin:***@10.0.0.2:554/live";
    QTest::newRow("http, no port") << "http://viewer:" + secret + "@cam/video.mjpg" << "http://viewer:***@cam/video.mjpg";
    QTest::newRow("no path") << "rtsp://a:" + secret + "@cam" << "rtsp://a:***@cam";
    QTest::newRow("user only") << "rtsp://admin@cam/live" << "rtsp://admin@cam/live";
    QTest::newRow("none") << "rtsp://cam/live" << "rtsp://cam/live";
    QTest::newRow("@ in the query") << "rtsp://cam/live?owner=a@b" << "rtsp://cam/live?owner=a@b";
}

// Every text the program makes of an address: the masked address itself, the
// device description, a failed open's reason, a library text quoting it.
void NetworkCameraTest::passwordIsMaskedInEveryText()
{
    QFETCH(QString, url);
    QFETCH(QString, masked);
    QCOMPARE(withPasswordMasked(url), masked);
    QVERIFY(!textWithPasswordMasked("failed: " + url + " / " + secret, url).contains(secret)
            || !url.contains(secret));

    // A port nobody listens on: the open fails at once, and says which camera.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    // The same address with its host and port replaced by that port on loopback.
    const qsizetype authority = url.indexOf("://") + 3;
    qsizetype pathStart = url.indexOf('/', authority);
    if (pathStart < 0)
        pathStart = url.size();
    const qsizetype hostStart = std::max(authority, url.lastIndexOf('@', pathStart - 1) + 1);
    const QString unreachable = url.left(hostStart) + QStringLiteral("127.0.0.1:%1").arg(port) + url.mid(pathStart);
    NetworkCameraBackend backend([unreachable] { return QList<NetworkCamera>{{QStringLiteral("门口"), unreachable}}; });
    backend.deviceNames();
    QVERIFY(!backend.deviceDescription(0).contains(secret));
    QVERIFY(backend.deviceDescription(0).contains(withPasswordMasked(unreachable)));
    std::unique_ptr<CaptureSession> session = backend.openSession(0, QSize(640, 480));
    QSignalSpy ended(session.get(), &CaptureSession::ended);
    QVERIFY(ended.wait(8000));
    const QString reason = ended.at(0).at(0).toString();
    QVERIFY2(!reason.contains(secret), qPrintable(reason));
    QVERIFY2(reason.contains(withPasswordMasked(unreachable)), qPrintable(reason));
}

// FFmpeg's own lines on standard error, when one quotes a listed camera's address.
void NetworkCameraTest::libraryLogNeverShowsThePassword()
{
    const QString url = "rtsp://admin:" + secret + "@10.9.9.9/live";
    NetworkCameraBackend backend([url] { return QList<NetworkCamera>{{QStringLiteral("门口"), url}}; });
    backend.deviceNames();

    QTemporaryDir folder;
    const QByteArray logPath = QFile::encodeName(folder.filePath("stderr.txt"));
    std::fflush(stderr);
    const int savedError = ::dup(2);
    const int logFile = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(logFile, 2);
    av_log(nullptr, AV_LOG_ERROR, "method DESCRIBE failed for %s\n", url.toUtf8().constData());
    std::fflush(stderr);
    ::dup2(savedError, 2);
    ::close(savedError);
    ::close(logFile);

    QFile log(folder.filePath("stderr.txt"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray written = log.readAll();
    QVERIFY2(written.contains("method DESCRIBE failed for rtsp://admin:***@10.9.9.9/live"), written.constData());
    QVERIFY(!written.contains(secret.toUtf8()));
}

void NetworkCameraTest::streamingCameraDeliversFrames_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("RTSP, H.264") << int(LoopbackCameraServer::Kind::Rtsp);
    QTest::newRow("HTTP MJPEG") << int(LoopbackCameraServer::Kind::Mjpeg);
}

// 30 pictures a second from the server, each in both forms at the chosen size.
void NetworkCameraTest::streamingCameraDeliversFrames()
{
    QFETCH(int, kind);
    LoopbackCameraServer server(static_cast<LoopbackCameraServer::Kind>(kind));
    QVERIFY(server.start());
    OpenedCamera camera(server.url());
    QTRY_VERIFY_WITH_TIMEOUT(camera.frames > 0, 8000);
    const int first = camera.frames;
    QTest::qWait(3000);
    // 90 sent; a busy machine may let the window take fewer of them (the recordings' count is tested elsewhere).
    QVERIFY2(camera.frames - first >= 60, qPrintable(QString::number(camera.frames - first)));
    QVERIFY(camera.videoFormsOk);
    QElapsedTimer stopping;
    stopping.start();
    camera.session->stop();
    QVERIFY2(stopping.elapsed() < 1000, qPrintable(QString::number(stopping.elapsed())));
}

void NetworkCameraTest::videoFilePlaysAtItsPaceAndLoops()
{
    QTemporaryDir folder;
    const QString file = folder.filePath("door.mp4");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-frames:v", "25",
                            "-c:v", "mpeg4", file});
    QVERIFY(ffmpeg.waitForFinished(30000));
    OpenedCamera camera(file);
    QTRY_VERIFY_WITH_TIMEOUT(camera.frames > 0, 5000);
    const int first = camera.frames;
    QTest::qWait(3000);
    // One second of file played three times over, at 25 a second, scaled to 640x480.
    const int played = camera.frames - first;
    QVERIFY2(played >= 65 && played <= 85, qPrintable(QString::number(played)));
    QVERIFY(camera.videoFormsOk);
}

// A host that takes the connection and never answers: the open does not hold
// up the caller, ends the session after the open timeout, and a stop meanwhile is quick.
void NetworkCameraTest::silentHostNeverHoldsUpTheCaller()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket *> held;
    connect(&silent, &QTcpServer::newConnection, this, [&] { held << silent.nextPendingConnection(); });
    const QString url = QStringLiteral("rtsp://127.0.0.1:%1/cam").arg(silent.serverPort());

    QElapsedTimer opening;
    opening.start();
    {
        OpenedCamera camera(url);
        // Far less than the open timeout: the open goes on in the background.
        QVERIFY2(opening.elapsed() < 1000, qPrintable(QString::number(opening.elapsed())));
        QSignalSpy ended(camera.session.get(), &CaptureSession::ended);
        QVERIFY(ended.wait(NetworkCameraBackend::openTimeoutMs + 3000));
        QVERIFY(opening.elapsed() >= NetworkCameraBackend::openTimeoutMs - 500);
    }
    OpenedCamera again(url);
    QTest::qWait(500);
    QElapsedTimer stopping;
    stopping.start();
    again.session->stop();
    QVERIFY2(stopping.elapsed() < 1000, qPrintable(QString::number(stopping.elapsed())));
    QCOMPARE(again.frames, 0);
}

// The server killed mid-stream: the session ends soon after the read timeout.
void NetworkCameraTest::serverGoneEndsTheSession()
{
    LoopbackCameraServer server(LoopbackCameraServer::Kind::Rtsp, "viewer:" + secret);
    QVERIFY(server.start());
    // The settings dialog's "测试": one picture, at the size asked for.
    QString failure;
    const QImage first = NetworkCameraBackend::firstPicture({"门口", server.url()}, QSize(320, 240), &failure);
    QVERIFY2(!first.isNull(), qPrintable(failure));
    QCOMPARE(first.size(), QSize(320, 240));

    OpenedCamera camera(server.url());
    QTRY_VERIFY_WITH_TIMEOUT(camera.frames > 10, 8000);
    QSignalSpy ended(camera.session.get(), &CaptureSession::ended);
    QElapsedTimer gone;
    gone.start();
    server.kill();
    QVERIFY(ended.wait(NetworkCameraBackend::readTimeoutMs + 3000));
    QVERIFY2(gone.elapsed() < NetworkCameraBackend::readTimeoutMs + 2000, qPrintable(QString::number(gone.elapsed())));

    // With the server gone, "测试" says why, without the password.
    QVERIFY(NetworkCameraBackend::firstPicture({"门口", server.url()}, QSize(320, 240), &failure).isNull());
    QVERIFY2(failure.contains(withPasswordMasked(server.url())) && !failure.contains(secret), qPrintable(failure));
}

QTEST_MAIN(NetworkCameraTest)
#include "NetworkCameraTest.moc"
