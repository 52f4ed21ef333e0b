// Clip export speed: a 640x480 recording made here (MPEG-2 program stream at
// 30 frames a second, as the program records) exported whole to H.264 MP4,
// on one core. Prints the clip's length, the export's wall and CPU time, and
// its speed as a multiple of real time (target: 8x or more).
//
//   export_bench [--seconds N]     (N: the recording's length, default 120)
#include "ProcessStats.h"
#include "clips/ClipExporter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = secondsOption(QCoreApplication::arguments(), 120, 10);
    QTemporaryDir folder;
    const QString recording = folder.filePath("20261212100000_1.mpg");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=640x480:rate=30", "-t",
                            QString::number(seconds), "-an", "-b:v", "2000k", "-target", "pal-dvd", "-pix_fmt",
                            "yuv420p", "-r", "30/1", "-s", "640x480", recording});
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "could not make the recording\n");
        return 1;
    }
    const double cpuAtStart = ProcessStats::cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    const QString failure =
        ClipExporter::exportClip({{recording, 0, qint64(seconds) * 1000}}, folder.filePath("clip.mp4"));
    const double wallSeconds = wall.nsecsElapsed() / 1e9;
    const double cpuSeconds = ProcessStats::cpuSeconds() - cpuAtStart;
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(failure));
        return 1;
    }
    std::printf("exported %d s of 640x480 at 30/s to H.264 MP4: wall %.2f s, CPU %.2f s\n", seconds, wallSeconds,
                cpuSeconds);
    std::printf("speed: %.1fx real time by the clock, %.1fx per core by CPU time (target >= 8x on one core)\n",
                seconds / wallSeconds, seconds / cpuSeconds);
    return 0;
}
