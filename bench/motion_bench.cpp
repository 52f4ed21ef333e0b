// Motion detection on scenes drawn here with a known truth, each 640x480 at
// 30 frames a second and analysed ten times a second as the program does:
// a person-sized figure crossing, a small object, sensor noise, lights
// switched, sunset dimming, exposure jumps, blocky compression artefacts.
// Prints per scene the events found against the truth, the onset and end
// delays of the crossings, and the CPU of the analysis per camera.
// Then the program itself runs with four virtual cameras recording a still
// scene that a figure crosses every 10 s: the CPU of each camera's motion
// watch beside the recordings, and the events kept in the catalogue against
// the crossings shown.
//
//   motion_bench [--seconds N]     (N: the program part, default 60; under
//                                   xvfb-run, or with -platform offscreen)
#include "BenchProgram.h"
#include "ProcessStats.h"
#include "catalogue/Tdbhouse.h"
#include "common/CameraFrame.h"
#include "monitor/capture/VirtualCameraBackend.h"
#include "motion/GreyScaler.h"
#include "motion/MotionDetector.h"
#include "motion/MotionEventTracker.h"
#include "motion/MotionWatch.h"
#include "station/Station.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QPainter>
#include <QRandomGenerator>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

constexpr int analysedPerSecond = MotionWatch::analysedPerSecond;

// The time is counted for the calling thread only. main reads it just around the scaling,
// detection and tracking, so drawing a scene picture and making its YUV form are left out of the
// analysis cost.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

const QImage &stillScene()
{
    // The picture is drawn once, on the first call, and then shared by every scene. Callers that
    // paint on it call copy() first.
    static const QImage scene = [] {
        QImage drawn(640, 480, QImage::Format_RGB32);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                // Grey is 120, plus a sine-cosine ripple of ±40, plus 20 on alternate 64x48
                // checker squares. That gives 80 to 180, so the green -5 and blue +5 offsets stay
                // inside 0..255.
                const int grey = int(120 + 40 * std::sin(x * 0.05) * std::cos(y * 0.03) + ((x / 64 + y / 48) % 2) * 20);
                drawn.setPixel(x, y, qRgb(grey, grey - 5, grey + 5));
            }
        return drawn;
    }();
    return scene;
}

// Pictures change per pixel with noise: eight noise fields, taken in turn.
QImage withNoise(QImage picture, int frame, int amplitude)
{
    static std::vector<std::vector<int8_t>> fields;
    // The fields are drawn once with seed 7, so every run sees the same noise. The frame number
    // picks among them modulo the field count.
    if (fields.empty()) {
        QRandomGenerator random(7);
        for (int f = 0; f < 8; ++f) {
            std::vector<int8_t> field(640 * 480);
            for (int8_t &value : field)
                value = int8_t(int(random.bounded(17)) - 8);
            fields.push_back(std::move(field));
        }
    }
    const std::vector<int8_t> &field = fields[frame % fields.size()];
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // The index assumes rows of 640. The stored value is scaled by amplitude/8 with
            // integer division: at amplitude 6, a stored 8 becomes 6 and a stored -5 becomes -30/8
            // = -3.
            const int n = field[y * 640 + x] * amplitude / 8;
            const QRgb p = line[x];
            // One offset goes to all three channels. It is clamped, so a pixel near 0 or 255
            // saturates instead of wrapping.
            line[x] = qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n, 0, 255),
                           std::clamp(qBlue(p) + n, 0, 255));
        }
    }
    return picture;
}

QImage scaled(QImage picture, double gain, int add, bool leftBrighter)
{
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // With leftBrighter, the extra light falls from left to right: 80 at x = 0, 40 at x =
            // 320, and 0 at x = 639, on top of add.
            const int extra = add + (leftBrighter ? (640 - x) / 8 : 0);
            const QRgb p = line[x];
            // Gain applies before the extra: with gain 0.5 and extra 30, a channel of 100 becomes
            // 80.
            line[x] = qRgb(std::clamp(int(qRed(p) * gain) + extra, 0, 255),
                           std::clamp(int(qGreen(p) * gain) + extra, 0, 255),
                           std::clamp(int(qBlue(p) * gain) + extra, 0, 255));
        }
    }
    return picture;
}

struct Scene
{
    const char *name;
    int seconds;
    std::function<QImage(double t, int frame)> picture;
    // The number of pairs is the truth column. main pairs the i-th found event with the i-th pair
    // to print its onset and end delays.
    QList<std::pair<double, double>> crossings; // entering and leaving, seconds
};

// The program with four virtual cameras recording the still scene with its
// crossings: each watch's thread CPU, and the events kept per camera.
void measureBesideRecording(QApplication &app, int seconds)
{
    // The sandbox directory and everything the program wrote into it are removed when the function
    // returns.
    QTemporaryDir sandbox;
    BenchProgram program(sandbox.path() + '/');
    program.cameras.virtualCameras().setScene(VirtualCameraBackend::Scene::StillWithCrossing);
    Station &station = program.window().station();
    program.window().BitBtn10Click();
    // The baseline is read after BitBtn10Click, so only the time spent in the event loop that
    // follows is measured.
    const double processCpuAtStart = ProcessStats::cpuSeconds();
    // The event loop runs for the requested seconds; the single-shot exit then ends exec.
    QTimer::singleShot(seconds * 1000, &app, [] { QCoreApplication::exit(0); });
    app.exec();
    const double processCpu = ProcessStats::cpuSeconds() - processCpuAtStart;
    const QList<CameraEventLog::WatchFigures> figures = station.events().watchFigures();
    program.window().BitBtn11Click();

    std::printf("\nthe program, 4 virtual cameras recording a still scene crossed every 10 s, %d s:\n", seconds);
    std::printf("process CPU (4 cameras monitored and recorded, motion watched): %.1f %% of one core\n",
                100.0 * processCpu / seconds);
    Tdbhouse &catalogue = *program.program->dbhouse;
    catalogue.queryDateRange(QDateTime(QDate(2000, 1, 1), QTime()), QDateTime(QDate(2100, 1, 1), QTime()),
                             std::nullopt);
    QMap<int, int> eventsOfCamera;
    // Each catalogue row from the date-range query leads by its iid to the stored events. Only
    // Motion events add to a camera's count.
    for (int row = 0; row < catalogue.qwjcx.rowCount(); ++row) {
        const qint64 id = catalogue.qwjcx.valueAt(row, "iid").toLongLong();
        for (const StoredEvent &event : catalogue.events.eventsOf(id))
            eventsOfCamera[event.camera] += event.kind == StoredEvent::Kind::Motion;
    }
    // A crossing begins 2 s into every 10 s of a camera's scene.
    const int crossingsShown = (seconds - 2 + 9) / 10;
    std::printf("%-8s %10s %9s %12s %8s  %s\n", "camera", "analysed/s", "skipped", "CPU % core", "events",
                "crossings shown");
    for (const CameraEventLog::WatchFigures &watch : figures)
        std::printf("%-8d %10.1f %9llu %12.2f %8d  about %d\n", watch.camera, double(watch.analysed) / seconds,
                    static_cast<unsigned long long>(watch.skipped), 100.0 * watch.cpuSeconds / seconds,
                    eventsOfCamera.value(watch.camera), crossingsShown);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int programSeconds = secondsOption(QApplication::arguments(), 60, 20);
    // Draws a 64x240 dark block whose left edge moves linearly from x = -64 at enter to x = 640 at
    // enter + duration. With duration 3 and 1.5 s in, it sits at x = -64 + 0.5 × 704 = 288.
    const auto figureAt = [](double t, double enter, double duration) {
        QImage picture = stillScene().copy();
        if (t >= enter && t <= enter + duration) {
            QPainter painter(&picture);
            painter.fillRect(QRect(int(-64 + (t - enter) / duration * (640 + 64)), 160, 64, 240), QColor(20, 20, 25));
        }
        return picture;
    };
    const QList<Scene> scenes = {
        {"person-sized figure crossing (x3)", 36,
         [&](double t, int frame) {
             // Picks the crossing by time: enter at 2 s before 12 s, at 14 s before 24 s,
             // otherwise at 26 s. These match the three truth pairs.
             const double enter = t < 12 ? 2 : t < 24 ? 14 : 26;
             return withNoise(figureAt(t, enter, 3), frame, 6);
         },
         {{2, 5}, {14, 17}, {26, 29}}},
        {"small object below the minimum area", 15,
         [](double t, int frame) {
             QImage picture = stillScene().copy();
             // An 8x8 black square moves 30 px a second from x = 40. The scene's truth is empty,
             // so any event from it counts as found without a crossing.
             QPainter(&picture).fillRect(QRect(int(40 + t * 30), 200, 8, 8), Qt::black);
             return withNoise(picture, frame, 6);
         },
         {}},
        {"sensor noise only", 15, [](double, int frame) { return withNoise(stillScene(), frame, 12); }, {}},
        {"lights switched on and off", 20,
         [](double t, int frame) {
             // int(t / 4) % 2 toggles every 4 s. The brighter, left-weighted lighting is on during
             // 4–8 s, 12–16 s, and so on.
             return withNoise(int(t / 4) % 2 ? scaled(stillScene(), 1.0, 30, true) : stillScene(), frame, 6);
         },
         {}},
        {"slow dimming, as at sunset", 30,
         [](double t, int frame) { return withNoise(scaled(stillScene(), std::max(0.3, 1.0 - t * 0.025), 0, false), frame, 6); },
         {}},
        {"exposure jumping", 18,
         [](double t, int frame) {
             // Gain switches between 1.3 and 1.0 every 3 s, so the whole picture jumps at once.
             return withNoise(int(t / 3) % 2 ? scaled(stillScene(), 1.3, 0, false) : stillScene(), frame, 6);
         },
         {}},
        {"compression artefacts of a low bit rate", 15,
         [](double, int frame) {
             QImage picture = stillScene().copy();
             // Seeding with the frame number changes the block pattern on every frame, yet repeats
             // it from run to run.
             QRandomGenerator blocks{quint32(frame)};
             for (int by = 0; by < 480; by += 8)
                 for (int bx = 0; bx < 640; bx += 8) {
                     // Each 8x8 block is shifted as a whole by -6..6 on every channel.
                     const int shift = int(blocks.bounded(13)) - 6;
                     for (int y = by; y < by + 8; ++y) {
                         auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
                         for (int x = bx; x < bx + 8; ++x)
                             line[x] = qRgb(std::clamp(qRed(line[x]) + shift, 0, 255),
                                            std::clamp(qGreen(line[x]) + shift, 0, 255),
                                            std::clamp(qBlue(line[x]) + shift, 0, 255));
                     }
                 }
             return withNoise(picture, frame, 3);
         },
         {}},
    };

    // These accumulate over all scenes, so the printed cost per picture is the mean across every
    // scene.
    double analysisSeconds = 0;
    int analysed = 0;
    std::printf("%-42s %6s %6s  %s\n", "scene", "truth", "found", "onset / end after leaving (s)");
    // Scene time t becomes a timestamp by adding t in milliseconds to this base. Event starts and
    // ends are measured back against it.
    const QDateTime t0(QDate(2026, 12, 12), QTime(22, 0));
    for (const Scene &scene : scenes) {
        // A fresh scaler, detector and tracker per scene keep any state from one scene out of the
        // next.
        GreyScaler scaler;
        MotionDetector detector;
        MotionEventTracker tracker;
        std::vector<uint8_t> grey;
        QList<MotionEvent> events;
        for (int frame = 0; frame < scene.seconds * analysedPerSecond; ++frame) {
            const double t = double(frame) / analysedPerSecond;
            const QImage picture = scene.picture(t, frame);
            // The camera's thread makes the YUV form once for every consumer; the watch reads its luma.
            const FramePtr recorded = yuvFrameOf(picture);
            // The YUV frame is made before timing starts, since the camera thread makes it once
            // for all consumers.
            const double before = threadCpuSeconds();
            scaler.scaleLuma(*recorded, grey);
            const MotionVerdict verdict = detector.analyse(grey.data(), GreyScaler::size.width(),
                                                           GreyScaler::size.height(), GreyScaler::size.width(),
                                                           1.0 / analysedPerSecond);
            // feed yields an event only when one ends. Ended events are collected in order of
            // ending.
            std::optional<MotionEvent> ended = tracker.feed(verdict, t0.addMSecs(qint64(t * 1000)), picture);
            analysisSeconds += threadCpuSeconds() - before;
            ++analysed;
            if (ended)
                events << *ended;
        }
        // An event still open when the scene's frames run out is closed by finish and counted as
        // found.
        if (auto open = tracker.finish())
            events << *open;
        QString delays;
        // Events and truth are paired by order, up to the shorter list, so one unmatched event
        // before a crossing shifts every later pairing. An event starting at 2.30 s for the
        // crossing entering at 2 s prints an onset of 0.30.
        for (int i = 0; i < std::min(events.size(), scene.crossings.size()); ++i)
            delays += QString(" %1/%2")
                          .arg(t0.msecsTo(events[i].start) / 1000.0 - scene.crossings[i].first, 0, 'f', 2)
                          .arg(t0.msecsTo(events[i].end) / 1000.0 - scene.crossings[i].second, 0, 'f', 2);
        std::printf("%-42s %6lld %6lld %s\n", scene.name, qlonglong(scene.crossings.size()), qlonglong(events.size()),
                    qPrintable(delays));
    }
    const double perFrameMs = 1000.0 * analysisSeconds / analysed;
    // Milliseconds per picture times pictures per second gives ms of CPU per second; dividing that
    // by 10 turns it into a percentage of one core. For example, 0.5 ms at 10 a second is 5 ms per
    // second, which prints 0.50.
    std::printf("analysis: %.3f ms per picture (scale 640x480 luma to 160x120, detect, track); at %d a second: %.2f %% "
                "of one core per camera\n",
                perFrameMs, analysedPerSecond, perFrameMs * analysedPerSecond / 10.0);

    // The program part runs after all scenes, on the same QApplication, for the --seconds value.
    measureBesideRecording(app, programSeconds);
    return 0;
}
