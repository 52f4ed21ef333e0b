/*
 * Tests of RecordingEncoder's contract: library loading and the error without libraries, refusal
 * messages for bad options, that ClearTasks is refused while working, that Stop returns only once
 * the file is complete and its notices are sent, that paused time is left out, and how write
 * errors and unopenable paths are reported. A FailingSink injected through the output sink factory
 * imitates a full disk for one encoder while a second one keeps recording. After each test,
 * cleanup removes any library probe and reloads the libraries, so a test that unloads them or
 * fakes a failed check does not affect the next.
 */
#include "EncoderTestSupport.h"

#include "common/AppError.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>


namespace {

// Passes bytes to a real file until the budget is spent, then fails every
// write as a full disk would.
class FailingSink final : public OutputSink
{
public:
    // Only bytes passed to write count against the budget; seek and size go straight to the
    // wrapped sink.
    FailingSink(std::unique_ptr<OutputSink> file, qint64 budgetBytes)
        : file_(std::move(file)), budgetBytes_(budgetBytes) {}

    int write(const uint8_t *data, int sizeBytes) override
    {
        // A write larger than the remaining budget writes nothing and leaves the budget as it is,
        // so a later smaller write can still pass: with 200 bytes left, a 300-byte write fails and
        // a 150-byte one succeeds.
        if (sizeBytes > budgetBytes_)
            return -ENOSPC;
        budgetBytes_ -= sizeBytes;
        return file_->write(data, sizeBytes);
    }
    qint64 seek(qint64 offset, int whence) override { return file_->seek(offset, whence); }
    qint64 sizeBytes() override { return file_->sizeBytes(); }

private:
    std::unique_ptr<OutputSink> file_;
    qint64 budgetBytes_;
};

TerminateInfo terminateAt(const QSignalSpy &spy, int index)
{
    // The notice's first argument, read as a TerminateInfo.
    return spy.at(index).at(0).value<TerminateInfo>();
}

} // namespace

class FFEncoderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void loadFailureAndNotLoadedErrors();
    void refusedTasksSayWhy_data();
    void refusedTasksSayWhy();
    void clearTasksWhileWorkingFails();
    void stopReturnsWithTheFileFinished();
    void stopRightAfterStartRepeatedly();
    void pausedTimeIsLeftOut();
    void writeErrorEndsOnlyThatRecording();
    void unopenableFileIsReported();

private:
    QTemporaryDir dir_;
};

void FFEncoderTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    QString errorText;
    QVERIFY2(RecordingEncoder::loadLibraries(QStringLiteral("LibAV"), &errorText), qPrintable(errorText));
}

void FFEncoderTest::cleanup()
{
    // Runs after every test function; the probe is removed before reloading so the real libraries
    // are checked.
    RecordingEncoder::setLibraryProbe(nullptr);
    QString errorText;
    QVERIFY2(RecordingEncoder::loadLibraries(QStringLiteral("LibAV"), &errorText), qPrintable(errorText));
}

void FFEncoderTest::loadFailureAndNotLoadedErrors()
{
    // Unloading first makes the next loadLibraries actually run again, this time with the probe; a
    // probe that returns a non-empty list makes loading fail and the error text names the listed
    // items.
    RecordingEncoder::unloadLibraries();
    RecordingEncoder::setLibraryProbe([] { return QStringList{QStringLiteral("dvd muxer")}; });
    QString errorText;
    QVERIFY(!RecordingEncoder::loadLibraries(QStringLiteral("/opt/kamvist/LibAV"), &errorText));
    QVERIFY2(errorText.contains(QStringLiteral("dvd muxer")), qPrintable(errorText));
    QVERIFY(!RecordingEncoder::librariesLoaded());

    RecordingEncoder encoder;
    FrameInputAdapter adapter;
    // Without libraries AddTask throws an AppError instead of returning a negative index the way
    // it does for bad options.
    try {
        encoder.AddTask(adapter, channelInputOptions(QStringLiteral("640x480")));
        QFAIL("AddTask accepted a task without libraries");
    } catch (const AppError &error) {
        QCOMPARE(error.text(), QStringLiteral("FFmpeg libraries not loaded."));
    }

    // Removing the probe and loading again restores the loaded state for the rest of the test and
    // for cleanup.
    RecordingEncoder::setLibraryProbe(nullptr);
    QVERIFY(RecordingEncoder::loadLibraries(QStringLiteral("/opt/kamvist/LibAV"), &errorText));
    QVERIFY(RecordingEncoder::librariesLoaded());
}

void FFEncoderTest::refusedTasksSayWhy_data()
{
    QTest::addColumn<QString>("inputOptions");
    QTest::addColumn<QString>("outputOptions");
    QTest::addColumn<QString>("namedInError");
    const QString input = channelInputOptions(QStringLiteral("640x480"));
    const QString output = channelOutputOptions(QStringLiteral("1000"), QStringLiteral("640x480"));
    // Each row names the word the error text must contain; the test accepts a refusal from either
    // AddTask or SetOutput.
    QTest::newRow("unknown input option") << input + " -loop 1" << output << "-loop";
    QTest::newRow("unknown output option") << input << output + " -preset fast" << "-preset";
    QTest::newRow("unknown encoder") << input << "-c:v nosuchcodec -f dvd" << "nosuchcodec";
    QTest::newRow("unknown container") << input << "-c:v mpeg2video -f nosuchmux" << "nosuchmux";
}

void FFEncoderTest::refusedTasksSayWhy()
{
    QFETCH(QString, inputOptions);
    QFETCH(QString, outputOptions);
    QFETCH(QString, namedInError);

    RecordingEncoder encoder;
    FrameInputAdapter adapter;
    const int taskIndex =
        encoder.AddTask(adapter, inputOptions);
    // result holds the value of whichever call refused, so the checks below cover both places.
    int result = taskIndex;
    if (taskIndex >= 0)
        result = encoder.SetOutput(taskIndex, dir_.filePath(QStringLiteral("refused.mpg")), outputOptions);
    QVERIFY(result < 0);
    QVERIFY2(encoder.lastErrorText().contains(namedInError), qPrintable(encoder.lastErrorText()));

    // As the channel does after a refused output: the task goes, nothing runs.
    encoder.RemoveTask(taskIndex);
    QCOMPARE(encoder.taskCount(), 0);
    // Start with no tasks throws, and the refused output file must never have been created.
    QVERIFY_THROWS_EXCEPTION(AppError, encoder.Start());
    QVERIFY(!encoder.isWorking());
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("refused.mpg"))));
}

void FFEncoderTest::clearTasksWhileWorkingFails()
{
    RecordingEncoder encoder;
    FrameInputAdapter adapter;
    const QString path = dir_.filePath(QStringLiteral("clear.mpg"));
    // The adapter has no frame source here; only the working state matters for this test.
    QVERIFY(startRecording(encoder, adapter, path, channelInputOptions(QStringLiteral("320x240")),
                           channelOutputOptions(QStringLiteral("1000"), QStringLiteral("320x240"))));
    QVERIFY(encoder.isWorking());
    try {
        encoder.ClearTasks();
        QFAIL("ClearTasks succeeded while working");
    } catch (const AppError &error) {
        QCOMPARE(error.text(), QStringLiteral("Cannot ClearTasks while working."));
    }
    encoder.Stop();
    QVERIFY(!encoder.isWorking());
    // Once Stop has returned, ClearTasks must succeed without throwing.
    encoder.ClearTasks();
}

void FFEncoderTest::stopReturnsWithTheFileFinished()
{
    RecordingEncoder encoder;
    FrameInputAdapter adapter;
    // The pictures are 800x600 while the options state 640x480.
    adapter.setFrameSource(asFrames(movingPicture(QSize(800, 600))));
    QSignalSpy progressSpy(&encoder, &RecordingEncoder::progress);
    QSignalSpy terminateSpy(&encoder, &RecordingEncoder::terminated);
    const QString path = dir_.filePath(QStringLiteral("stop.mpg"));
    QVERIFY(startRecording(encoder, adapter, path, channelInputOptions(QStringLiteral("640x480")),
                           channelOutputOptions(QStringLiteral("1000"), QStringLiteral("640x480"))));
    // 1.6 s at 30 frames a second is about 48 frames, which the file check below allows within 3.
    QTest::qWait(1600);
    encoder.Stop();

    // The notices came before Stop returned, nothing ran since, and the
    // file already holds every frame the final notice counts.
    QCOMPARE(terminateSpy.count(), 2);
    QCOMPARE(terminateAt(terminateSpy, 0).taskIndex, 0);
    QVERIFY(!terminateAt(terminateSpy, 0).exceptionRaised);
    QVERIFY(terminateAt(terminateSpy, 1).taskIndex < 0);
    QVERIFY(!encoder.isWorking());

    // At least three progress notices must arrive within the 1.6 s, with rising frame numbers.
    QVERIFY(progressSpy.count() >= 3);
    const auto last = progressSpy.last().at(0).value<ProgressInfo>();
    const auto first = progressSpy.first().at(0).value<ProgressInfo>();
    QVERIFY(first.frameNumber < last.frameNumber);
    QVERIFY(last.currentSizeBytes > 0);
    // The time follows the frame number at 30 frames a second: frame 48 gives 48 * 1000 / 30 =
    // 1600 ms, within 1 ms.
    QVERIFY(qAbs(last.currentTimeMs - last.frameNumber * 1000 / 30) <= 1);

    const ProbedVideo probed = probeVideo(path);
    QVERIFY2(probed.errors.isEmpty(), qPrintable(probed.errors));
    // The last notice's frame number must equal the frames in the file, so Stop returns only after
    // every counted frame is written.
    QCOMPARE(probed.frameCount(), last.frameNumber);
    QVERIFY(qAbs(probed.frameCount() - 48) <= 3);
}

void FFEncoderTest::stopRightAfterStartRepeatedly()
{
    RecordingEncoder encoder;
    FrameInputAdapter adapter;
    adapter.setFrameSource(asFrames(movingPicture(QSize(640, 480))));
    QSignalSpy progressSpy(&encoder, &RecordingEncoder::progress);
    // The same encoder and adapter are reused for three files, with Stop called right after Start;
    // the movingPicture counter keeps running across rounds.
    for (int round = 0; round < 3; ++round) {
        const QString path = dir_.filePath(QStringLiteral("quick%1.mpg").arg(round));
        // Clearing per round makes the last notice below belong to this round's file.
        progressSpy.clear();
        QVERIFY(startRecording(encoder, adapter, path, channelInputOptions(QStringLiteral("640x480")),
                               channelOutputOptions(QStringLiteral("1000"), QStringLiteral("640x480"))));
        encoder.Stop();
        QVERIFY(!encoder.isWorking());
        QVERIFY(!progressSpy.isEmpty());
        const ProbedVideo probed = probeVideo(path);
        QVERIFY2(probed.errors.isEmpty(), qPrintable(probed.errors));
        // Even an immediate Stop must leave a decodable file with at least one frame, matching the
        // last notice.
        QVERIFY(probed.frameCount() >= 1);
        QCOMPARE(probed.frameCount(), progressSpy.last().at(0).value<ProgressInfo>().frameNumber);
        QCOMPARE(probed.width, 640);
    }
}

void FFEncoderTest::pausedTimeIsLeftOut()
{
    RecordingEncoder encoder;
    FrameInputAdapter adapter;
    const QString path = dir_.filePath(QStringLiteral("paused.mpg"));
    QVERIFY(startRecording(encoder, adapter, path, channelInputOptions(QStringLiteral("320x240")),
                           channelOutputOptions(QStringLiteral("1000"), QStringLiteral("320x240"))));
    QTest::qWait(600);
    encoder.Pause();
    QTest::qWait(1500);
    encoder.Resume();
    QTest::qWait(600);
    encoder.Stop();
    // 1.2 s of recording, not 2.7 s of wall time.
    const ProbedVideo probed = probeVideo(path);
    // 600 ms before the pause and 600 ms after it give 1.2 s, or 36 frames at 30 a second, allowed
    // within 6.
    QVERIFY2(qAbs(probed.frameCount() - 36) <= 6, qPrintable(QString::number(probed.frameCount())));
}

void FFEncoderTest::writeErrorEndsOnlyThatRecording()
{
    const QString failingPath = dir_.filePath(QStringLiteral("diskfull.mpg"));
    const QString otherPath = dir_.filePath(QStringLiteral("neighbour.mpg"));
    FrameInputAdapter adapter;
    adapter.setFrameSource(asFrames(movingPicture(QSize(640, 480))));

    // The neighbour shares the adapter, and so the picture source, with the failing encoder, and
    // records at 320x240 in real time.
    RecordingEncoder neighbour;
    QVERIFY(startRecording(neighbour, adapter, otherPath, channelInputOptions(QStringLiteral("320x240")),
                           channelOutputOptions(QStringLiteral("1000"), QStringLiteral("320x240"))));

    RecordingEncoder failing;
    // The factory returns nullptr when FileSink::create fails, leaving its error text as it was
    // set.
    failing.setOutputSinkFactory([](const QString &path, QString *errorText) -> std::unique_ptr<OutputSink> {
        std::unique_ptr<OutputSink> file = FileSink::create(path, errorText);
        if (!file)
            return nullptr;
        // The budget is 300 * 1024 = 307200 bytes; at 2700 kbit/s and with unpaced input it is
        // used up quickly.
        return std::make_unique<FailingSink>(std::move(file), 300 * 1024);
    });
    QSignalSpy terminateSpy(&failing, &RecordingEncoder::terminated);
    QVERIFY(startRecording(failing, adapter, failingPath, channelInputOptions(QStringLiteral("640x480"), false),
                           channelOutputOptions(QStringLiteral("2700"), QStringLiteral("640x480"))));
    // The failing task must end by itself within 20 s, again with one notice for task 0 and one
    // for the encoder as a whole.
    QTRY_COMPARE_WITH_TIMEOUT(terminateSpy.count(), 2, 20000);

    const TerminateInfo ending = terminateAt(terminateSpy, 0);
    QCOMPARE(ending.taskIndex, 0);
    QVERIFY(ending.exceptionRaised);
    // The message must name the file and the system text for ENOSPC.
    QVERIFY2(ending.exceptionMessage.contains(failingPath), qPrintable(ending.exceptionMessage));
    QVERIFY2(ending.exceptionMessage.contains(QStringLiteral("No space left on device")),
             qPrintable(ending.exceptionMessage));
    QVERIFY(terminateAt(terminateSpy, 1).taskIndex < 0);
    QVERIFY(!terminateAt(terminateSpy, 1).exceptionRaised);
    QVERIFY(!failing.isWorking());

    const ProbedVideo written = probeVideo(failingPath);
    // Refused writes never reach the file, so it stays within the budget yet still holds at least
    // 10 decodable mpeg2video frames.
    QVERIFY(QFileInfo(failingPath).size() <= 300 * 1024);
    QVERIFY2(written.frameCount() >= 10, qPrintable(QString::number(written.frameCount())));
    QCOMPARE(written.codecName, QStringLiteral("mpeg2video"));

    // The neighbour must still be recording after the failure, and its file must decode without
    // errors.
    QVERIFY(neighbour.isWorking());
    neighbour.Stop();
    const ProbedVideo other = probeVideo(otherPath);
    QVERIFY2(other.errors.isEmpty(), qPrintable(other.errors));
    QVERIFY(other.frameCount() > 0);
}

void FFEncoderTest::unopenableFileIsReported()
{
    RecordingEncoder encoder;
    FrameInputAdapter adapter;
    QSignalSpy terminateSpy(&encoder, &RecordingEncoder::terminated);
    // The folder does not exist; opening happens only after Start, so startRecording still
    // succeeds.
    const QString path = dir_.filePath(QStringLiteral("no/such/folder/x.mpg"));
    QVERIFY(startRecording(encoder, adapter, path, channelInputOptions(QStringLiteral("320x240")),
                           channelOutputOptions(QStringLiteral("1000"), QStringLiteral("320x240"))));
    // The failure arrives through terminated within 5 s, with a message naming the path and the
    // system text for ENOENT.
    QTRY_COMPARE_WITH_TIMEOUT(terminateSpy.count(), 2, 5000);
    const TerminateInfo ending = terminateAt(terminateSpy, 0);
    QVERIFY(ending.exceptionRaised);
    QVERIFY2(ending.exceptionMessage.contains(path), qPrintable(ending.exceptionMessage));
    QVERIFY2(ending.exceptionMessage.contains(QStringLiteral("No such file or directory")),
             qPrintable(ending.exceptionMessage));
    QVERIFY(!encoder.isWorking());
}

QTEST_GUILESS_MAIN(FFEncoderTest)
#include "tst_ffencoder.moc"
