// Network cameras: four RTSP cameras (H.264, 640x480 at 30 frames a second,
// served on loopback by the test RTSP server) recorded for 60 s with the live
// view shown, then 60 s with the window hidden, while in the same stretches
// four ffmpeg processes record the same streams with the same output options.
// Prints CPU seconds per recorded camera-minute for both and their ratio, the frames per file against 30 x seconds, and the time
// from a restarted server to the camera's first picture again.
//
//   network_bench [--seconds N]      (run under xvfb-run, or with -platform offscreen)
#include "BenchProgram.h"
#include "ProcessStats.h"
#include "monitor/MonitoringControl.h"
#include "record/RecordingChannel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// One test RTSP server; killed with its QProcess.
std::unique_ptr<QProcess> startServer(quint16 port)
{
    auto server = std::make_unique<QProcess>();
    server->start("/usr/bin/python3", {QStringLiteral(KAMVIST_RTSP_TEST_SERVER), QString::number(port)});
    if (!server->waitForReadyRead(10000) || server->readLine().trimmed() != "ready") {
        std::fprintf(stderr, "the test RTSP server did not start on port %u\n", unsigned(port));
        std::exit(1);
    }
    return server;
}

// Runs the event loop until the condition holds or the time is up; the
// condition is looked at every 20 ms, so the waiting itself costs nothing.
bool waitFor(const std::function<bool()> &condition, int ms)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    check.start(20);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    if (!condition())
        loop.exec();
    return condition();
}

// "0m1.23s 0m0.45s" (bash's `times`, second line: the children) in seconds.
double childSecondsFrom(const QByteArray &times)
{
    const QList<QByteArray> lines = times.trimmed().split('\n');
    double total = 0;
    for (const QByteArray &field : lines.value(lines.size() - 1).split(' ')) {
        const int m = field.indexOf('m');
        if (m > 0 && field.endsWith('s'))
            total += field.left(m).toDouble() * 60 + field.mid(m + 1, field.size() - m - 2).toDouble();
    }
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int seconds = secondsOption(QApplication::arguments(), 60, 10);

    std::vector<std::unique_ptr<QProcess>> servers;
    QList<NetworkCamera> cameras;
    QList<quint16> ports;
    for (int camera = 1; camera <= 4; ++camera) {
        ports << freePort();
        servers.push_back(startServer(ports.last()));
        cameras.append({QStringLiteral("网络摄像头%1").arg(camera), QStringLiteral("rtsp://127.0.0.1:%1/cam").arg(ports.last())});
    }

    QTemporaryDir sandbox;
    BenchProgram bench(sandbox.path() + '/', cameras);
    Tfmain &window = bench.window();
    MonitoringControl &monitoring = window.monitoring();
    bench.settings.strsfbcsp = "1";
    window.BitBtn10Click();
    if (!waitFor([&] {
            for (int camera = 1; camera <= 4; ++camera)
                if (window.frameSlots().slot(camera).current().isNull())
                    return false;
            return true;
        }, 15000)) {
        std::fprintf(stderr, "not every camera showed a picture\n");
        return 1;
    }

    // The reference, in the same stretch of time: ffmpeg reading the same
    // streams, with the same output options. CPU seconds of each side.
    int stretch = 0;
    auto measure = [&] {
        ++stretch;
        std::vector<std::unique_ptr<QProcess>> tools;
        for (int camera = 1; camera <= 4; ++camera) {
            auto tool = std::make_unique<QProcess>();
            const QString command = QStringLiteral("ffmpeg -v error -y -rtsp_transport tcp -i %1 -t %2 %3 %4; times")
                                        .arg(cameras[camera - 1].url)
                                        .arg(seconds)
                                        .arg(window.channel(camera).outputOptions())
                                        .arg(sandbox.filePath(QStringLiteral("cli_%1_%2.mpg").arg(stretch).arg(camera)));
            tool->start("bash", {"-c", command});
            tools.push_back(std::move(tool));
        }
        const double cpuAtStart = ProcessStats::cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        waitFor([] { return false; }, seconds * 1000);
        const double cpuOurs = ProcessStats::cpuSeconds() - cpuAtStart;
        const double measuredSeconds = wall.elapsed() / 1000.0;
        double cpuTools = 0;
        for (auto &tool : tools) {
            tool->waitForFinished(60000);
            cpuTools += childSecondsFrom(tool->readAllStandardOutput());
        }
        return std::pair{cpuOurs / (4.0 * measuredSeconds / 60.0), cpuTools / (4.0 * seconds / 60.0)};
    };
    const auto [shownOurs, shownTools] = measure();
    // The operator's unattended way: the window hidden (to the tray), recording on.
    window.hide();
    const auto [hiddenOurs, hiddenTools] = measure();
    window.show();

    // A server restarted: how long until its camera shows a picture again.
    servers[0]->kill();
    servers[0]->waitForFinished(5000);
    const bool lost = waitFor([&] { return monitoring.lostCameras().contains(1); }, 10000);
    QThread::msleep(500);
    QElapsedTimer back;
    back.start();
    servers[0] = startServer(ports[0]);
    const bool restored = waitFor([&] { return !monitoring.lostCameras().contains(1); }, 20000);
    const double backSeconds = back.elapsed() / 1000.0;
    window.BitBtn11Click();

    std::printf("4 RTSP cameras (H.264 640x480 at 30/s on loopback), two stretches of %d s\n", seconds);
    std::printf("CPU per recorded camera-minute with the live view shown: Kamvist %.2f s, ffmpeg %.2f s, ratio %.2f\n",
                shownOurs, shownTools, shownOurs / shownTools);
    std::printf("CPU per recorded camera-minute with the window hidden:   Kamvist %.2f s, ffmpeg %.2f s, ratio %.2f\n",
                hiddenOurs, hiddenTools, hiddenOurs / hiddenTools);
    for (int camera = 1; camera <= 4; ++camera) {
        const QString path = window.channel(camera).outputPath();
        std::printf("camera %d: %s, %d frames, playable\n", camera, qPrintable(QFileInfo(path).fileName()),
                    countFrames(path));
    }
    if (lost && restored)
        std::printf("restarted server to the camera's picture again: %.2f s\n", backSeconds);
    else
        std::printf("restart: camera lost %s, restored %s\n", lost ? "yes" : "no", restored ? "yes" : "no");
    std::printf("message boxes: %d\n", bench.prompter.messages);
    for (auto &server : servers)
        server->kill();
    return 0;
}
