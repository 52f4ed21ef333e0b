/*
 * End-to-end recording tests that run the real encoder and read the files back with ffprobe. The
 * first test encodes the same test pattern both with the ffmpeg command-line tool and through the
 * encoder, and compares the two files. The second requires a real-time recording to hold 30 frames
 * per wall-clock second, whatever its picture source does. The third kills a separate recording
 * process and requires the file it leaves to decode. initTestCase creates the shared temporary
 * directory and loads the libraries once, before any test runs.
 */
#include "EncoderTestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

// A lavfi source at the same size and rate as the channel options, so the tool's encode and the
// encoder's input start from the same pictures.
const QString testPattern = QStringLiteral("testsrc2=size=640x480:rate=30");
constexpr int referenceFrames = 600;  // 20 s at 30 frames a second

// Pictures decoded by the ffmpeg tool from a lavfi source, read one frame at
// a time from its standard output (on whatever thread asks).
class ToolDecodedPictures
{
public:
    // popen runs the command through the shell; ffmpeg writes frameCount frames as raw bgra, whose
    // byte order matches QImage::Format_RGB32 in memory on little-endian machines, so the bytes
    // are read straight into a picture.
    ToolDecodedPictures(const QString &lavfiSource, QSize frameSize, int frameCount)
        : frameSize_(frameSize)
    {
        const QString command = QStringLiteral("ffmpeg -v error -f lavfi -i %1 -frames:v %2 "
                                               "-f rawvideo -pix_fmt bgra -")
                                    .arg(lavfiSource)
                                    .arg(frameCount);
        // If popen fails, pipe_ stays null and isOpen reports it; the test checks this before any
        // read.
        pipe_.reset(popen(command.toLocal8Bit().constData(), "r"));
    }
    bool isOpen() const { return pipe_ != nullptr; }

    // The next picture; after the last one, the last one again.
    QImage next()
    {
        QImage picture(frameSize_, QImage::Format_RGB32);
        const size_t pictureBytes = size_t(picture.sizeInBytes());
        // Exactly one picture's bytes are read; at 640x480 that is 640 * 4 * 480 = 1228800. A
        // short read at the end of the stream leaves last_ unchanged, and before the first full
        // read last_ is a null image, which asFrames turns into no frame.
        if (std::fread(picture.bits(), 1, pictureBytes, pipe_.get()) == pictureBytes)
            last_ = picture;
        return last_;
    }

private:
    struct PipeClose {
        // A stream opened by popen must be closed with pclose, which also waits for ffmpeg to
        // exit.
        void operator()(FILE *pipe) const { pclose(pipe); }
    };
    QSize frameSize_;
    std::unique_ptr<FILE, PipeClose> pipe_;
    QImage last_;
};

QStringList outputArguments(const QString &options)
{
    // Splits on single spaces, so an option value cannot itself contain a space; the channel
    // option strings contain none.
    return options.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

class EncoderRecordingsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void matchesWhatTheCommandLineToolWrites();
    void realTimeRecordingKeepsWallClockLength_data();
    void realTimeRecordingKeepsWallClockLength();
    void killedProgramLeavesPlayableFile();

private:
    QTemporaryDir dir_;
};

void EncoderRecordingsTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    QString errorText;
    QVERIFY2(RecordingEncoder::loadLibraries(QStringLiteral("LibAV"), &errorText), qPrintable(errorText));
}

void EncoderRecordingsTest::matchesWhatTheCommandLineToolWrites()
{
    // Appending "-frames:v 600" makes both encoders stop on their own after 600 frames, so the two
    // files can be compared frame for frame.
    const QString options = channelOutputOptions(QStringLiteral("1000"), QStringLiteral("640x480"))
        + QStringLiteral(" -frames:v %1").arg(referenceFrames);
    const QString referencePath = dir_.filePath(QStringLiteral("tool.mpg"));
    const QString ourPath = dir_.filePath(QStringLiteral("ours.mpg"));

    // Both encodes run side by side, each on its own core.
    QProcess tool;
    tool.start(QStringLiteral("ffmpeg"),
               QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", testPattern}
                   + outputArguments(options) + QStringList{referencePath});

    ToolDecodedPictures pictures(testPattern, QSize(640, 480), referenceFrames);
    QVERIFY(pictures.isOpen());
    FrameInputAdapter adapter;
    // The lambda holds a reference to pictures; encoder and adapter are declared later, so they
    // are destroyed first and the reference stays valid while they can still call it.
    adapter.setFrameSource(asFrames([&pictures] { return pictures.next(); }));
    RecordingEncoder encoder;
    QSignalSpy terminateSpy(&encoder, &RecordingEncoder::terminated);
    // The input is not real-time, so the encoder takes pictures as fast as they are decoded and is
    // not paced to 20 s of wall time.
    QVERIFY(startRecording(encoder, adapter, ourPath,
                           channelInputOptions(QStringLiteral("640x480"), false), options));
    // The first notice ends task 0 and the second, with a negative taskIndex, ends the encoder as
    // a whole; both come without Stop once the frame limit is reached.
    QTRY_COMPARE_WITH_TIMEOUT(terminateSpy.count(), 2, 60000);
    QVERIFY(!terminateSpy.first().at(0).value<TerminateInfo>().exceptionRaised);
    // The tool may already have exited; otherwise it is given up to 60 s.
    QVERIFY(tool.state() == QProcess::NotRunning || tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 0);

    const ProbedVideo reference = probeVideo(referencePath);
    const ProbedVideo ours = probeVideo(ourPath);
    QVERIFY2(ours.errors.isEmpty(), qPrintable(ours.errors));
    QCOMPARE(reference.frameCount(), referenceFrames);
    QCOMPARE(ours.frameCount(), referenceFrames);
    QCOMPARE(ours.formatName, reference.formatName);
    QCOMPARE(ours.videoStreams, 1);
    QCOMPARE(ours.audioStreams, reference.audioStreams);
    QCOMPARE(ours.audioStreams, 0);
    QCOMPARE(ours.codecName, reference.codecName);
    QCOMPARE(ours.codecName, QStringLiteral("mpeg2video"));
    QCOMPARE(ours.width, reference.width);
    QCOMPARE(ours.height, reference.height);
    QCOMPARE(ours.frameRate, reference.frameRate);
    QCOMPARE(ours.frameRate, QStringLiteral("30/1"));
    QCOMPARE(ours.pixelFormat, reference.pixelFormat);
    QCOMPARE(ours.gopLength(), reference.gopLength());
    QCOMPARE(ours.gopLength(), 15);
    QVERIFY(!ours.pictureTypes.contains(QLatin1Char('B')));
    qInfo("overall bit rate: ours %lld bit/s, the tool's %lld bit/s", ours.bitRateBps,
          reference.bitRateBps);
    // For example, a reference rate of 1000000 bit/s accepts anything between 850000 and 1150000
    // bit/s; a reference rate of 0 makes the ratio infinite or NaN, which fails.
    const double bitRateRatio = double(ours.bitRateBps) / double(reference.bitRateBps);
    QVERIFY2(bitRateRatio > 0.85 && bitRateRatio < 1.15,
             qPrintable(QStringLiteral("ours %1 bit/s, the tool's %2 bit/s")
                            .arg(ours.bitRateBps)
                            .arg(reference.bitRateBps)));
}

void EncoderRecordingsTest::realTimeRecordingKeepsWallClockLength_data()
{
    using Source = std::function<QImage()>;
    QTest::addColumn<Source>("source");
    QTest::newRow("camera never delivers") << Source([] { return QImage(); });
    QTest::newRow("picture changes slowly") << Source([] {
        // Static, so the clock starts on the first call and keeps running across all later calls
        // of this row.
        static QElapsedTimer clock;
        if (!clock.isValid())
            clock.start();
        QImage picture(320, 240, QImage::Format_RGB32);
        // The integer division steps the hue every 400 ms, 40 degrees a step: at 1000 ms, 1000 /
        // 400 = 2 steps give hue 80.
        picture.fill(QColor::fromHsv(int(clock.elapsed() / 400 * 40) % 360, 255, 255));
        return picture;
    });
    QTest::newRow("source answers slowly") << Source([] {
        // At 90 ms a picture the source gives about 11 pictures a second, yet the file must still
        // hold 30 frames a second.
        std::this_thread::sleep_for(std::chrono::milliseconds(90));
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        return picture;
    });
}

void EncoderRecordingsTest::realTimeRecordingKeepsWallClockLength()
{
    QFETCH(std::function<QImage()>, source);
    const QString path = dir_.filePath(QStringLiteral("paced-%1.mpg").arg(QTest::currentDataTag()));
    FrameInputAdapter adapter;
    adapter.setFrameSource(asFrames(source));
    RecordingEncoder encoder;
    QElapsedTimer wallClock;
    // The clock starts before startRecording, so start-up time counts as part of the wall time.
    wallClock.start();
    QVERIFY(startRecording(encoder, adapter, path, channelInputOptions(QStringLiteral("640x480")),
                           channelOutputOptions(QStringLiteral("1000"), QStringLiteral("640x480"))));
    QTest::qWait(4000);
    // Measured before Stop, so the time Stop takes is not counted.
    const double wallSec = wallClock.elapsed() / 1000.0;
    encoder.Stop();

    const ProbedVideo probed = probeVideo(path);
    QVERIFY2(probed.errors.isEmpty(), qPrintable(probed.errors));
    // With wallSec 4.02 the expected count is 120.6 and the allowed deviation is 1.206, so 120 and
    // 121 frames pass and 122 fails.
    const double expectedFrames = 30 * wallSec;
    QVERIFY2(qAbs(probed.frameCount() - expectedFrames) <= 0.01 * expectedFrames,
             qPrintable(QStringLiteral("%1 frames in %2 s").arg(probed.frameCount()).arg(wallSec)));
    // The container's reported duration must also lie within half a second of the wall time.
    QVERIFY2(qAbs(probed.durationSec - wallSec) <= 0.5,
             qPrintable(QStringLiteral("%1 s long after %2 s").arg(probed.durationSec).arg(wallSec)));
}

void EncoderRecordingsTest::killedProgramLeavesPlayableFile()
{
    const QString path = dir_.filePath(QStringLiteral("killed.mpg"));
    QProcess recorder;
    // RECORD_HELPER_PATH is a build-time macro naming the helper program, which records in real
    // time until it is killed.
    recorder.start(QStringLiteral(RECORD_HELPER_PATH), {path});
    QVERIFY(recorder.waitForStarted());
    QByteArray output;
    // Output keeps accumulating; the helper prints "recording" only once startRecording has
    // succeeded, and that must happen within 5 s.
    QTRY_VERIFY_WITH_TIMEOUT((output += recorder.readAllStandardOutput()).contains("recording"), 5000);
    QTest::qWait(4000);
    output += recorder.readAllStandardOutput();
    // The lines are "recording" followed by frame numbers, so the last line is the newest progress
    // notice; without any notice it is "recording", toInt gives 0 and the check below fails.
    const QList<QByteArray> reported = output.trimmed().split('\n');
    const int framesReported = reported.last().toInt();
    recorder.kill();  // SIGKILL: no trailer, no clean-up
    QVERIFY(recorder.waitForFinished(5000));
    // A kill gives CrashExit, so the helper had no chance to finish the file itself.
    QCOMPARE(recorder.exitStatus(), QProcess::CrashExit);

    const ProbedVideo probed = probeVideo(path);
    QCOMPARE(probed.codecName, QStringLiteral("mpeg2video"));
    // At most the last two seconds may be missing.
    QVERIFY2(framesReported >= 90, qPrintable(QString::number(framesReported)));
    // 60 frames is two seconds at 30 frames a second.
    QVERIFY2(probed.frameCount() >= framesReported - 60,
             qPrintable(QStringLiteral("%1 of %2 frames").arg(probed.frameCount()).arg(framesReported)));
}

QTEST_GUILESS_MAIN(EncoderRecordingsTest)
#include "tst_encoder_recordings.moc"
