// Seek latency of the recording reader: random seeks into one long
// recording made as the program records (MPEG-2 program stream, 640x480, 30
// frames a second, an I frame every 15, 1000 kbit/s), each timed from the
// request to the converted picture, each checked against the number the frame
// carries. Target: p95 <= 150 ms. Also: the cost of a frame played on, and
// how long a player's stop takes while it plays at 16x. Then four players
// as the day review's grid runs them (one clock for the four): how far apart
// the frames are that they show for one moment of the clock, and how far
// apart what they show is at any instant (sampled every 10 ms, which also
// catches the few milliseconds in which some have taken the next tick and
// others not), at 1x, at 8x and after a seek of all four; and their CPU at 1x
// against four ffmpeg processes decoding the same file in real time into the
// same picture format.
//
//   playback_bench [--minutes N] [--kbps N] [--seeks N] [--grid-seconds N] [--keep-file PATH]
//
// A real recording is 100 minutes; 10 minutes (the default) already puts
// every seek far from the file's start, and the seek cost does not grow with
// the file's length (a binary search over time stamps, then one GOP).

#include "IndexedRecording.h"

#include "common/SteadyClock.h"
#include "playback/MomentClock.h"
#include "playback/Player.h"
#include "playback/RecordingReader.h"

#include "ProcessStats.h"

#include <QCoreApplication>
#include <QProcess>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <memory>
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

// Four players on the recording following one clock, started at `fromMs` at
// `speed`, for `seconds` with a seek of all four halfway. Prints how far
// apart (in recorded frames) the frames are that the four show for the same
// moment of the clock, and what they show at any instant. Returns the CPU
// seconds the process used.
double measureGrid(const QString &path, qint64 fromMs, double speed, int seconds)
{
    auto clock = std::make_shared<MomentClock>();
    clock->setSpeed(speed, steadyNowNs());
    std::array<std::unique_ptr<Player>, 4> players;
    for (auto &player : players) {
        player = std::make_unique<Player>();
        player->setMomentClock(clock);
        player->open({path}, {});
    }
    const QDateTime start = players[0]->stretchStart();
    const auto playFrom = [&](qint64 stretchMs) {
        clock->setRunning(false, steadyNowNs());
        clock->set(start.addMSecs(stretchMs).toMSecsSinceEpoch(), steadyNowNs());
        for (auto &player : players) {
            player->seek(stretchMs);
            player->play();
        }
        clock->setRunning(true, steadyNowNs());
    };
    playFrom(fromMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the seeks land
    const double cpuAtStart = ProcessStats::cpuSeconds();
    std::vector<double> instantSpreads;
    std::array<std::map<qint64, qint64>, 4> shownFor; // clock moment -> the shown frame's stretch time
    auto sample = [&] {
        qint64 least = std::numeric_limits<qint64>::max();
        qint64 most = std::numeric_limits<qint64>::min();
        for (size_t i = 0; i < players.size(); ++i) {
            const ShownFrame shown = players[i]->lastShownFrame();
            least = std::min(least, shown.stretchMs);
            most = std::max(most, shown.stretchMs);
            if (shown.momentMs != 0)
                shownFor[i][shown.momentMs] = shown.stretchMs;
        }
        instantSpreads.push_back(double(most - least) * indexedFrameRate / 1000.0);
    };
    QElapsedTimer wall;
    wall.start();
    bool soughtAgain = false;
    while (wall.elapsed() < seconds * 1000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!soughtAgain && wall.elapsed() > seconds * 500) {
            soughtAgain = true; // all four to another moment, as a click on the timeline does
            playFrom(fromMs / 2);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        sample();
    }
    const double cpu = ProcessStats::cpuSeconds() - cpuAtStart;
    for (auto &player : players)
        player->stop();

    std::vector<double> momentSpreads;
    for (const auto &[moment, stretchMs] : shownFor[0]) {
        qint64 least = stretchMs;
        qint64 most = stretchMs;
        bool inAll = true;
        for (size_t i = 1; i < shownFor.size() && inAll; ++i) {
            const auto found = shownFor[i].find(moment);
            inAll = found != shownFor[i].end();
            if (inAll) {
                least = std::min(least, found->second);
                most = std::max(most, found->second);
            }
        }
        if (inAll)
            momentSpreads.push_back(double(most - least) * indexedFrameRate / 1000.0);
    }
    if (momentSpreads.empty())
        momentSpreads.push_back(std::numeric_limits<double>::infinity());
    std::printf("grid of 4 at %gx for %d s (a seek of all four halfway), in recorded frames apart:\n"
                "  for one moment of the clock (%zu moments shown by all four): max %.1f (target: within one frame)\n"
                "  at any instant, sampled every 10 ms: max %.1f, p95 %.1f\n",
                speed, seconds, momentSpreads.size(), *std::max_element(momentSpreads.begin(), momentSpreads.end()),
                *std::max_element(instantSpreads.begin(), instantSpreads.end()), percentile(instantSpreads, 0.95));
    return cpu;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    av_log_set_level(AV_LOG_ERROR);
    int minutes = 10;
    int seeks = 200;
    int kbps = 1000;
    int gridSeconds = 60;
    QString keepPath;
    const QStringList arguments = app.arguments();
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--minutes"))
            minutes = std::max(1, arguments[i + 1].toInt());
        else if (arguments[i] == QLatin1String("--kbps"))
            kbps = std::max(100, arguments[i + 1].toInt());
        else if (arguments[i] == QLatin1String("--seeks"))
            seeks = std::max(1, arguments[i + 1].toInt());
        else if (arguments[i] == QLatin1String("--grid-seconds"))
            gridSeconds = std::max(4, arguments[i + 1].toInt());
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
        if (result.status != ReadStatus::Frame || pictureIndex(result.frame->picture.image()) != expected)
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

    const double gridCpu = measureGrid(path, durationMs / 4, 1.0, gridSeconds);
    measureGrid(path, durationMs / 4, 8.0, gridSeconds);
    // The reference: four ffmpeg processes decoding the same file in real time to the same picture format.
    const double childrenAtStart = ProcessStats::childrenCpuSeconds();
    std::vector<std::unique_ptr<QProcess>> references;
    for (int i = 0; i < 4; ++i) {
        auto reference = std::make_unique<QProcess>();
        reference->start("ffmpeg", {"-v", "error", "-re", "-ss", QString::number(durationMs / 4000), "-i", path, "-t",
                                    QString::number(gridSeconds), "-pix_fmt", "bgra", "-f", "null", "-"});
        references.push_back(std::move(reference));
    }
    for (auto &reference : references)
        reference->waitForFinished(gridSeconds * 1000 + 60000);
    const double referenceCpu = ProcessStats::childrenCpuSeconds() - childrenAtStart;
    std::printf("grid of 4 at 1x: %.1f %% of a core; 4 ffmpeg decoding in real time: %.1f %%; ratio %.2f "
                "(target <= 1.5)\n",
                100 * gridCpu / gridSeconds, 100 * referenceCpu / gridSeconds, gridCpu / referenceCpu);
    return 0;
}
