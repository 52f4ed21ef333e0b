#include "IndexedRecording.h"

#include "common/AppError.h"
#include "playback/RecordingReader.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <memory>
#include <random>

namespace {

// At 30 frames a second this is 10000 ms, the duration that aFinishedRecordingEnds expects.
constexpr int fixtureFrames = 300; // 10 s

// The time a frame begins, rounded up to the millisecond as the reader gives it.
qint64 startMsOf(int index)
{
    // Ceiling division: frame 1 gives (1000 + 29) / 30 = 34, frame 15 gives 500, frame 299 gives
    // 9967.
    return (qint64(index) * 1000 + indexedFrameRate - 1) / indexedFrameRate;
}

int indexOf(const ReadResult &result)
{
    // -2 keeps a non-frame result apart from pictureIndex's -1 for a picture whose blocks cannot
    // be read; either one fails a comparison with a real index.
    return result.status == ReadStatus::Frame && result.frame ? pictureIndex(result.frame->picture.image()) : -2;
}

bool containsChinese(const QString &text)
{
    // Code points U+4E00 to U+9FFF, the CJK Unified Ideographs block, are enough to tell a Chinese
    // reason from an English one; empty text gives false.
    for (const QChar c : text)
        if (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff)
            return true;
    return false;
}

// An old recording: untouched for an hour, so it is finished from the start.
void makeOld(const QString &path)
{
    // setFileTime needs an open file, and ReadWrite opens it without truncating its contents.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}

} // namespace

// Slots run in declaration order after initTestCase; the _data slots fill the rows for the slot
// that follows each of them.
class RecordingReaderTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void seekShowsTheFrameAtThatTime_data();
    void seekShowsTheFrameAtThatTime();
    void seeksInAnyOrderStayExact();
    void stepsAreExactAcrossIFrames();
    void aFinishedRecordingEnds();
    void growingRecordingIsNotYetUntilItStops();
    void refusedPaths_data();
    void refusedPaths();
    void brokenFilesFailClearly_data();
    void brokenFilesFailClearly();
    void damagedRecordingsPlayAsFarAsTheyCan();

private:
    // Returns an empty string when the file cannot be written in full; callers check for that.
    QString writeFile(const QString &name, const QByteArray &bytes);

    // Lives as long as the test object, so the fixture and every written file last through all the
    // tests.
    QTemporaryDir dir_;
    QString recording_;
};

void RecordingReaderTest::initTestCase()
{
    av_log_set_level(AV_LOG_FATAL); // damaged files are read on purpose
    QVERIFY(dir_.isValid());
    recording_ = dir_.filePath(QStringLiteral("20240101120000_1.mpg"));
    QString error;
    QVERIFY2(writeIndexedRecording(recording_, 0, fixtureFrames, &error), qPrintable(error));
    makeOld(recording_);

    // The fixture must be what the program records, or mid-GOP cases test nothing.
    QProcess probe;
    // With nw=1:nk=1 ffprobe prints bare values one per line: the format, then codec, width,
    // height and rate, then one picture type per frame.
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v", "-show_entries",
                                            "format=format_name:stream=codec_name,width,height,r_frame_rate:frame=pict_type",
                                            "-of", "default=nw=1:nk=1", recording_});
    // Fails here if ffprobe cannot be started or runs longer than a minute.
    QVERIFY(probe.waitForFinished(60000));
    const QString probed = QString::fromUtf8(probe.readAllStandardOutput());
    QVERIFY2(probed.contains(QLatin1String("mpeg2video\n640\n480\n30/1")), qPrintable(probed));
    QVERIFY(probed.contains(QLatin1String("\nmpeg\n")));
    // Only the per-frame lines are a lone I, P or B; joined, they give one letter per frame.
    const QString types = probed.split(u'\n').filter(QRegularExpression("^[IPB]$")).join(QString());
    QCOMPARE(types.size(), fixtureFrames);
    QCOMPARE(types.left(31), QStringLiteral("IPPPPPPPPPPPPPPIPPPPPPPPPPPPPPI"));
}

void RecordingReaderTest::seekShowsTheFrameAtThatTime_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<int>("index");
    QTest::newRow("start") << qint64(0) << 0;
    // frameIndexAtMs(33) is 0 and startMsOf(1) is 34, so 33 is still frame 0 and 34 begins frame
    // 1.
    QTest::newRow("last millisecond of the first frame") << qint64(33) << 0;
    QTest::newRow("first millisecond of the second frame") << qint64(34) << 1;
    QTest::newRow("mid-GOP") << qint64(250) << 7;
    QTest::newRow("just before an I frame") << qint64(499) << 14;
    QTest::newRow("on an I frame") << qint64(500) << 15;
    QTest::newRow("just after an I frame") << qint64(534) << 16;
    QTest::newRow("last frame of a later GOP") << qint64(6490) << 194;
    // 8123 * 30 / 1000 = 243.69, so frame 243.
    QTest::newRow("deep into the file") << qint64(8123) << 243;
    QTest::newRow("last frame") << qint64(9999) << 299;
    // Times past the end, even the largest qint64, clamp to the last frame, and negative times
    // clamp to the first.
    QTest::newRow("past the end: the last frame") << qint64(60000) << 299;
    QTest::newRow("far past the end") << std::numeric_limits<qint64>::max() << 299;
    QTest::newRow("before the start: the first frame") << qint64(-5000) << 0;
}

// From a fresh reader and after a seek elsewhere, the frame shown is the one
// whose span holds the time, never the I frame before it.
void RecordingReaderTest::seekShowsTheFrameAtThatTime()
{
    QFETCH(qint64, ms);
    QFETCH(int, index);
    RecordingReader reader(recording_);
    // Three passes: a fresh reader, then after a seek ahead to 7000 ms, then after a seek back to
    // 100 ms, so most targets are reached both from a later and from an earlier position.
    for (const qint64 from : {qint64(-1), qint64(7000), qint64(100)}) {
        if (from >= 0)
            QCOMPARE(indexOf(reader.frameAt(from)), frameIndexAtMs(from));
        const ReadResult result = reader.frameAt(ms);
        QCOMPARE(indexOf(result), index);
        // The position is the frame's start, not the time asked: 250 ms gives startMsOf(7) = 234.
        QCOMPARE(result.positionMs, startMsOf(index));
        QCOMPARE(reader.positionMs(), startMsOf(index));
    }
}

// Random times both ways, near and far: each lands on its frame, and a
// frame's own position finds it again.
void RecordingReaderTest::seeksInAnyOrderStayExact()
{
    RecordingReader reader(recording_);
    // A fixed seed makes any failing sequence of seeks repeat.
    std::mt19937 random(20240101);
    // 0 to 9999 ms, every time inside the recording.
    std::uniform_int_distribution<qint64> anyTime(0, fixtureFrames * 1000 / indexedFrameRate - 1);
    for (int seek = 0; seek < 80; ++seek) {
        // Every fourth seek is a short hop from the current position: seek % 7 there runs 3, 0, 4,
        // 1, 5, 2, 6, so hops of 0 to 240 ms, a hop of 0 asking for the frame already shown.
        const qint64 ms = seek % 4 == 3 ? reader.positionMs() + 40 * (seek % 7) : anyTime(random);
        // A hop from near the end can pass 9999 ms; the reader then gives the last frame.
        const int expected = std::min(frameIndexAtMs(ms), fixtureFrames - 1);
        const ReadResult result = reader.frameAt(ms);
        QVERIFY2(indexOf(result) == expected, qPrintable(QStringLiteral("%1 ms: frame %2, expected %3")
                                                             .arg(ms).arg(indexOf(result)).arg(expected)));
        // Because startMsOf rounds up, a frame's own position lies inside its span; seeking there
        // must not land on the frame before.
        QCOMPARE(indexOf(reader.frameAt(result.positionMs)), expected);
    }
}

void RecordingReaderTest::stepsAreExactAcrossIFrames()
{
    RecordingReader reader(recording_);
    ReadResult result = reader.frameAt(7000);
    QCOMPARE(indexOf(result), 210);

    // The frame as the views and the encoders take it, converted once.
    const SharedFrame frame = result.frame;
    QCOMPARE(frame->picture.image().format(), QImage::Format_RGB32);
    QCOMPARE(frame->picture.image().size(), indexedFrameSize);
    QVERIFY(frame->recorded);
    QCOMPARE(frame->recorded->format, int(AV_PIX_FMT_YUV420P));
    QCOMPARE(QSize(frame->recorded->width, frame->recorded->height), indexedFrameSize);
    QVERIFY(frame->stampText.isEmpty());
    QCOMPARE(frame->capturedAtNs, qint64(0));
    // 7010 ms is still frame 210, so the reader hands back the same shared frame instead of
    // decoding and converting again.
    QCOMPARE(reader.frameAt(7010).frame, frame); // the same frame, not converted again

    for (int index = 209; index >= 180; --index)
        QCOMPARE(indexOf(reader.previousFrame()), index);
    for (int index = 181; index <= 240; ++index)
        QCOMPARE(indexOf(reader.nextFrame()), index);

    QCOMPARE(indexOf(reader.frameAt(40)), 1);
    QCOMPARE(indexOf(reader.previousFrame()), 0);
    // At frame 0 there is nothing earlier: End, and the position stays at 0, since the next step
    // gives frame 1.
    QCOMPARE(reader.previousFrame().status, ReadStatus::End);
    QCOMPARE(reader.positionMs(), qint64(0));
    QCOMPARE(indexOf(reader.nextFrame()), 1);
}

void RecordingReaderTest::aFinishedRecordingEnds()
{
    RecordingReader reader(recording_);
    QVERIFY(!reader.isGrowing());
    QCOMPARE(reader.durationSoFarMs(), qint64(10000));
    // 1000 / 30 in whole milliseconds.
    QCOMPARE(reader.frameIntervalMs(), qint64(33));
    // 9950 ms gives 298.5, so frame 298.
    QCOMPARE(indexOf(reader.frameAt(9950)), 298);
    QCOMPARE(indexOf(reader.nextFrame()), 299);
    QCOMPARE(reader.nextFrame().status, ReadStatus::End);
    QVERIFY(reader.reachedEnd());
    // End repeats, and stepping back still works after it.
    QCOMPARE(reader.nextFrame().status, ReadStatus::End);
    QCOMPARE(indexOf(reader.previousFrame()), 298);
}

// The recording is written a burst at a time while it is read: the end is
// "not yet", the length follows the file, every frame comes once and in
// order, and only when the file stops growing does its end become an end.
void RecordingReaderTest::growingRecordingIsNotYetUntilItStops()
{
    const QString growing = dir_.filePath(QStringLiteral("20240101130000_2.mpg"));
    const qint64 totalBytes = QFileInfo(recording_).size();
    // The copy takes 3 s in bursts 50 ms apart; reading starts once a quarter of the bytes are
    // there.
    GrowingCopy copy(recording_, growing, 3000, 50);
    copy.start();
    copy.waitUntilCopied(totalBytes / 4);

    RecordingReader reader(growing);
    // With a minute's timeout the pauses between bursts are never taken as the end; once the copy
    // is done it drops to 300 ms so the end comes soon.
    reader.setGrowthTimeoutMs(60000);
    QVERIFY(reader.isGrowing());
    QList<int> indices;
    QList<qint64> durations;
    int notYet = 0;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const ReadResult result = reader.nextFrame();
        if (result.status == ReadStatus::Frame) {
            indices << indexOf(result);
            continue;
        }
        // Before the copy is done, anything but a frame must be NotYet.
        QVERIFY2(result.status == ReadStatus::NotYet || copy.isDone(), "an end before the file stopped growing");
        if (result.status == ReadStatus::End)
            break;
        QCOMPARE(result.status, ReadStatus::NotYet);
        ++notYet;
        // Sampled only at NotYet; these lengths must never shrink, and the first must come from
        // the part-written file.
        durations << reader.durationSoFarMs();
        if (copy.isDone())
            reader.setGrowthTimeoutMs(300); // it has stopped growing now
        QVERIFY2(waited.elapsed() < 60000, "the growing file never ended");
        QTest::qWait(20);
    }
    copy.join();

    QVERIFY(notYet > 0);
    QCOMPARE(indices.size(), fixtureFrames);
    for (int index = 0; index < fixtureFrames; ++index)
        QCOMPARE(indices[index], index);
    QVERIFY(std::is_sorted(durations.cbegin(), durations.cend()));
    QVERIFY2(durations.first() < 9000, qPrintable(QString::number(durations.first())));
    QCOMPARE(reader.durationSoFarMs(), qint64(10000));

    // A file the caller knows to be finished ends at once, however young.
    RecordingReader finished(growing);
    // The copy has only just finished, so the file is still young and counted as growing.
    QVERIFY(finished.isGrowing());
    // Its last packet may be a frame cut off mid-write, so it waits.
    QCOMPARE(indexOf(finished.frameAt(9990)), 298);
    QCOMPARE(finished.nextFrame().status, ReadStatus::NotYet);
    finished.markFinished();
    QCOMPARE(indexOf(finished.nextFrame()), 299);
    QCOMPARE(finished.nextFrame().status, ReadStatus::End);
}

void RecordingReaderTest::refusedPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    // sub exists so the path through ".." leads to the real recording and is refused for its form,
    // not as missing.
    QDir(dir_.path()).mkdir(QStringLiteral("sub"));
    const QString name = QFileInfo(recording_).fileName();
    QTest::newRow("relative") << name << QStringLiteral("不是绝对路径");
    QTest::newRow("relative with ..") << QStringLiteral("../") + name << QStringLiteral("不是绝对路径");
    QTest::newRow("absolute through ..") << dir_.filePath(QStringLiteral("sub/../") + name)
                                         << QStringLiteral("\"..\"");
    QTest::newRow("absolute through .") << dir_.filePath(QStringLiteral("./") + name) << QStringLiteral("\"..\"");
    // URLs and protocol prefixes count as not absolute paths.
    QTest::newRow("file URL") << QStringLiteral("file://") + recording_ << QStringLiteral("不是绝对路径");
    QTest::newRow("http URL") << QStringLiteral("http://127.0.0.1/") + name << QStringLiteral("不是绝对路径");
    QTest::newRow("protocol prefix") << QStringLiteral("concat:") + recording_ << QStringLiteral("不是绝对路径");
    QTest::newRow("folder") << dir_.path() << QStringLiteral("不是普通文件");
    QTest::newRow("missing") << dir_.filePath(QStringLiteral("missing.mpg")) << QStringLiteral("文件不存在");
    QTest::newRow("empty") << QString() << QStringLiteral("没有给出文件");
}

void RecordingReaderTest::refusedPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    // The constructor must throw; the text starts with a common prefix and the path, then holds
    // the row's reason.
    try {
        RecordingReader reader(path);
        QFAIL("opened");
    } catch (const AppError &error) {
        QVERIFY2(error.text().startsWith(QStringLiteral("无法打开录像文件 ") + path), qPrintable(error.text()));
        QVERIFY2(error.text().contains(reason), qPrintable(error.text()));
    }
}

QString RecordingReaderTest::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = dir_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {};
    file.close();
    // Made old so the reader treats it as finished rather than waiting for it to grow.
    makeOld(path);
    return path;
}

void RecordingReaderTest::brokenFilesFailClearly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QFile source(recording_);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray recording = source.readAll();
    const QString notVideo = QStringLiteral("不是可以播放的视频文件");
    QTest::newRow("empty") << "empty.mpg" << QByteArray() << QStringLiteral("文件是空的");
    QTest::newRow("text") << "notes.mpg" << QByteArray("这不是视频。\nNot a video either.\n").repeated(200) << notVideo;
    // An empty reason is contained in any text, so this row checks only the path and the Chinese.
    QTest::newRow("only the first pack of a recording") << "head.mpg" << recording.left(2048) << QString();
    // 200000 copies of one byte value.
    QTest::newRow("noise") << "noise.mpg" << QByteArray(200000, '\x5a') << notVideo;
    // A playlist would make the demuxer open the files it names.
    QTest::newRow("playlist naming the recording")
        << "list.m3u8"
        << QByteArray("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + recording_.toUtf8() + "\n#EXT-X-ENDLIST\n")
        << QStringLiteral("不支持的文件格式");
}

// Opening fails, or the first read does, with a reason in Chinese; nothing crashes.
void RecordingReaderTest::brokenFilesFailClearly()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString path = writeFile(name, bytes);
    QVERIFY(!path.isEmpty());
    QString failure;
    try {
        RecordingReader reader(path);
        // When opening succeeds, the first read must fail, and the read after it must not give a
        // frame.
        const ReadResult result = reader.frameAt(0);
        QCOMPARE(result.status, ReadStatus::Failed);
        failure = result.errorText;
        QCOMPARE(reader.nextFrame().status == ReadStatus::Frame, false);
    } catch (const AppError &error) {
        failure = error.text();
    }
    QVERIFY2(failure.contains(path) && containsChinese(failure), qPrintable(failure));
    QVERIFY2(failure.contains(reason), qPrintable(failure));
}

// A recording cut off half way (a crash while writing), and one with a
// stretch of its middle wiped: each plays what is left, in order, to an end.
void RecordingReaderTest::damagedRecordingsPlayAsFarAsTheyCan()
{
    QFile source(recording_);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray recording = source.readAll();

    // Cut at half the size plus 777 bytes.
    const QString cut = writeFile(QStringLiteral("20240101140000_3.mpg"), recording.left(recording.size() / 2 + 777));
    RecordingReader truncated(cut);
    // A time past what survives gives the last frame left and marks the end; the duration then
    // runs to where the next frame would begin.
    const ReadResult last = truncated.frameAt(9000);
    QVERIFY(truncated.reachedEnd());
    QVERIFY2(indexOf(last) > 100 && indexOf(last) < 200, qPrintable(QString::number(indexOf(last))));
    QCOMPARE(truncated.durationSoFarMs(), startMsOf(indexOf(last) + 1));
    QCOMPARE(truncated.nextFrame().status, ReadStatus::End);
    // After the end the reader can still seek back: 1000 ms is frame 30.
    QCOMPARE(indexOf(truncated.frameAt(1000)), 30);

    QByteArray wiped = recording;
    // 40000 zero bytes from a third of the way in.
    wiped.replace(wiped.size() / 3, 40000, QByteArray(40000, '\0'));
    RecordingReader damaged(writeFile(QStringLiteral("20240101150000_4.mpg"), wiped));
    int previous = -1;
    int frames = 0;
    for (ReadResult result = damaged.nextFrame(); result.status == ReadStatus::Frame; result = damaged.nextFrame()) {
        const int index = indexOf(result);
        if (index >= 0) { // a picture repaired from a lost reference may be unreadable
            QVERIFY2(index > previous, qPrintable(QStringLiteral("%1 after %2").arg(index).arg(previous)));
            previous = index;
        }
        // A guard against a loop that never ends: no more frames than the fixture holds.
        QVERIFY(++frames <= fixtureFrames);
    }
    // Play reaches the fixture's last frame despite the wiped stretch.
    QCOMPARE(previous, fixtureFrames - 1);
    QVERIFY(frames > fixtureFrames / 2);
    // 9500 * 30 / 1000 = 285.
    QCOMPARE(indexOf(damaged.frameAt(9500)), 285);
}

// Runs the tests with a QCoreApplication, no GUI.
QTEST_GUILESS_MAIN(RecordingReaderTest)
#include "tst_RecordingReader.moc"
