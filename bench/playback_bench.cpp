// Seek latency of the recording reader: random seeks into one long
// recording made as the program records (MPEG-2 program stream, 640x480, 30
// frames a second, an I frame every 15, 1000 kbit/s), each timed from the
// request to the converted picture, each checked against the number the frame
// carries. Target: p95 <= 150 ms. Also: the cost of a frame played on, and
// how long a player's stop takes while it plays at 16x.
//
//   playback_bench [--minutes N] [--kbps N] [--seeks N] [--keep-file PATH]
//
// A real recording is 100 minutes; 10 minutes (the default) already puts
// every seek far from the file's start, and the seek cost does not grow with
// the file's length (a binary search over time stamps, then one GOP).

#include "IndexedRecording.h"

#include "playback/Player.h"
#include "playback/RecordingReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <random>
#include <thread>

namespace {

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5));
    return values[index];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    av_log_set_level(AV_LOG_ERROR);
    int minutes = 10;
    int seeks = 200;
    int kbps = 1000;
    QString keepPath;
    const QStringList arguments = app.arguments();
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--minutes"))
            minutes = std::max(1, arguments[i + 1].toInt());
        else if (arguments[i] == QLatin1String("--kbps"))
            kbps = std::max(100, arguments[i + 1].toInt());
        else if (arguments[i] == QLatin1String("--seeks"))
            seeks = std::max(1, arguments[i + 1].toInt());
        else if (arguments[i] == QLatin1String("--keep-file"))
            keepPath = arguments[i + 1];
    }
    std::printf("command: %s\n", qPrintable(arguments.join(u' ')));

    QTemporaryDir dir;
    const QString path = keepPath.isEmpty() ? dir.filePath(QStringLiteral("20240101120000_1.mpg")) : keepPath;
    const int frames = minutes * 60 * indexedFrameRate;
    if (!QFileInfo::exists(path)) {
        QElapsedTimer made;
        made.start();
        QString error;
        if (!writeIndexedRecording(path, 0, frames, &error, kbps)) {
            std::fprintf(stderr, "cannot make the recording: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("recording: %d min, %d frames at %d kbit/s, made in %.1f s\n", minutes, frames, kbps,
                    made.elapsed() / 1000.0);
    }
    std::printf("file: %s, %.1f MB\n", qPrintable(path), QFileInfo(path).size() / 1e6);

    QElapsedTimer timer;
    timer.start();
    RecordingReader reader(path);
    reader.markFinished();
    const double openMs = timer.nsecsElapsed() / 1e6;
    const qint64 durationMs = reader.durationSoFarMs();
    std::printf("open: %.1f ms, duration %.1f s\n", openMs, durationMs / 1000.0);

    std::mt19937 random(1);
    std::uniform_int_distribution<qint64> anyTime(0, durationMs - 1);
    std::vector<double> latencies;
    int wrong = 0;
    for (int seek = 0; seek < seeks; ++seek) {
        const qint64 ms = anyTime(random);
        timer.restart();
        const ReadResult result = reader.frameAt(ms);
        latencies.push_back(timer.nsecsElapsed() / 1e6);
        const int expected = std::min(frameIndexAtMs(ms), frames - 1);
        if (result.status != ReadStatus::Frame || pictureIndex(result.frame->picture) != expected)
            ++wrong;
    }
    const double p95 = percentile(latencies, 0.95);
    std::printf("seek latency over %d random seeks: p50 %.1f ms, p95 %.1f ms, max %.1f ms (target p95 <= 150 ms: %s)\n",
                seeks, percentile(latencies, 0.5), p95, *std::max_element(latencies.begin(), latencies.end()),
                p95 <= 150 ? "met" : "MISSED");
    std::printf("frames not the one at the time asked for: %d of %d\n", wrong, seeks);

    reader.frameAt(durationMs / 2);
    timer.restart();
    const int played = 300;
    for (int i = 0; i < played; ++i)
        reader.nextFrame();
    std::printf("playing on: %.2f ms a frame (decode and convert)\n", timer.nsecsElapsed() / 1e6 / played);

    std::vector<double> stops;
    for (int run = 0; run < 10; ++run) {
        Player player;
        player.open({path}, {});
        player.seek(qint64(run) * durationMs / 10);
        player.setSpeed(16);
        player.play();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        timer.restart();
        player.stop();
        stops.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("player stop while playing at 16x: max %.1f ms over %zu stops (target < 1000 ms)\n",
                *std::max_element(stops.begin(), stops.end()), stops.size());
    return 0;
}
