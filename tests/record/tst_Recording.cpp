// Recording: channel files and catalogue rows, recording control by the camera
// flags and the recording switch, rotation, failures the operator must hear of,
// and the disk space reclaim.
#include "common/DateText.h"
#include "monitor/capture/CameraCapture.h"
#include "record/RecordingChannel.h"
#include "record/encoder/RecordingEncoder.h"
#include "support/CatalogueLock.h"
#include "support/DeletionRuleCases.h"
#include "support/RecordingRig.h"

#include <QProcess>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <thread>
#include <QtTest>

namespace {

struct Row { qint64 iid; QString sj; QString drq; QString wjmc; QString strpath; qint64 wjid; };

QList<Row> catalogueRows(RecordingRig &f)
{
    QList<Row> rows;
    f.dbhouse.queryDateRange(QDateTime(QDate(2000, 1, 1), QTime()), QDateTime(QDate(2100, 1, 1), QTime()),
                              std::nullopt);
    CatalogueQuery &q = f.dbhouse.qwjcx;
    for (q.first(); !q.atEnd(); q.next())
        rows.append({q.integerField("iid"), q.textField("sj"), q.textField("drq"), q.textField("wjmc"),
                     q.textField("strpath"), q.integerField("wjid")});
    q.close();
    return rows;
}

// Feeds each running camera (and one coming back after a loss) a frame of its
// own colour about 30 times a second, for `ms` milliseconds.
void monitorFor(RecordingRig &f, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        for (int camera = 1; camera <= 4; ++camera) {
            CameraCapture &c = f.monitoring.capture(camera);
            if (c.boundDeviceIndex() < 0 || !(c.isRunning() || c.isReconnecting()))
                continue; // unplugged, or not open
            if (FakeCaptureSession *session = f.cameras.session(c.boundDeviceIndex()))
                session->deliverFrame(QColor::fromHsv(camera * 80, 200, 200));
        }
        QTest::qWait(33);
    }
}

void addCameras(RecordingRig &f, int count)
{
    f.addCameras(count);
}

void startMonitoring(RecordingRig &f, const QString &count)
{
    f.settings->strstsl = count;
    f.settings->strbcpathz = f.folder;
    f.start();
}

// What ffprobe reads of a recording: "codec WxH frames", or the error.
QString probe(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-select_streams", "v", "-count_frames", "-show_entries",
                              "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0", path});
    ffprobe.waitForFinished(30000);
    return QString::fromUtf8(ffprobe.readAllStandardOutput() + ffprobe.readAllStandardError()).trimmed();
}

// A camera thread feeding sessions 60 pictures a second, each picture a flat
// colour that spells its count, so a recording's frames can be read back in order.
class CountingCamera
{
public:
    explicit CountingCamera(QList<FakeCaptureSession *> sessions)
        : thread_([this, sessions] {
              for (int count = 0; feeding_; ++count) {
                  for (FakeCaptureSession *session : sessions)
                      session->deliverFrame(colourOf(count));
                  std::this_thread::sleep_for(std::chrono::microseconds(16667));
              }
          })
    {
    }
    ~CountingCamera() { stop(); }
    void stop()
    {
        feeding_ = false;
        if (thread_.joinable())
            thread_.join();
    }

    // 256 counts, then it starts again.
    static QColor colourOf(int count) { return QColor((count % 16) * 16 + 8, (count / 16 % 16) * 16 + 8, 128); }
    static int countOf(int red, int green) { return qBound(0, red / 16, 15) + 16 * qBound(0, green / 16, 15); }
    static int distance(int from, int to) { return (to - from + 256) % 256; }

    // The count of every frame of a recording, in order.
    static QList<int> countsIn(const QString &path)
    {
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-i", path, "-vf", "scale=16:12", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
        ffmpeg.waitForFinished(60000);
        const QByteArray pixels = ffmpeg.readAllStandardOutput();
        constexpr int frameBytes = 16 * 12 * 3;
        constexpr int centre = (6 * 16 + 8) * 3;
        QList<int> counts;
        for (qsizetype frame = 0; frame + frameBytes <= pixels.size(); frame += frameBytes)
            counts << countOf(quint8(pixels[frame + centre]), quint8(pixels[frame + centre + 1]));
        return counts;
    }

private:
    std::atomic<bool> feeding_{true};
    std::thread thread_;
};

// Picture N of a recording as a player shows it, or a null image.
QImage pictureOf(const QString &path, int frame, QSize size)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", path, "-vf", QString("select=eq(n\\,%1)").arg(frame), "-frames:v",
                            "1", "-f", "rawvideo", "-pix_fmt", "bgra", "-"});
    if (!ffmpeg.waitForFinished(30000))
        return {};
    const QByteArray pixels = ffmpeg.readAllStandardOutput();
    if (pixels.size() != size.width() * size.height() * 4)
        return {};
    return QImage(reinterpret_cast<const uchar *>(pixels.constData()), size.width(), size.height(),
                  QImage::Format_RGB32)
        .copy();
}

// Near-white pixels in the top-left corner, where the date and time go.
int stampPixels(const QImage &picture)
{
    int white = 0;
    for (int y = 0; y < picture.height() / 15; ++y)
        for (int x = 0; x < picture.width() * 2 / 5; ++x)
            white += QColor(picture.pixel(x, y)).lightness() > 150;
    return white;
}

int probedFrames(const QString &path)
{
    return probe(path).section(',', 3, 3).toInt();
}

} // namespace

class RecordingTest : public QObject
{
    Q_OBJECT
private slots:
    void openNamesTheFileAndWritesItsRow_data();
    void openNamesTheFileAndWritesItsRow();
    void relativeSaveFolderIsTakenAgainstTheProgramFolder();
    void linkPlantedUnderTheNextNameIsNotWrittenThrough();
    void monitoringRecordsEveryOpenedCameraIntoPlayableFiles();
    void onlyCamerasThatOpenedRecord();
    void recordingSwitchOffRecordsNothing_data();
    void recordingSwitchOffRecordsNothing();
    void rotationContinuesEachRecordingInANewFileWithoutAGap();
    void settingsMenuLeavesRecordingRunning();
    void changedCameraCountTakesEffectAtOnce_data();
    void changedCameraCountTakesEffectAtOnce();
    void oneFailedCameraDoesNotStopTheOthers();
    void busyCatalogueAtStartOnlyDelaysRecording();
    void saveFolderPulledAwayResumesInANewFile();
    void busyWindowRepeatsNoRecordedFrame();
    void catalogueFailureReachesTheOperatorAndSkipsTheEncoder();
    void libraryLoadFailureReachesTheOperator();
    void writeFailureWhileRecordingIsReported();
    void startFailuresAreReportedAfterTheStart();
    void qualityThatIsNotAPlainNumberIsNotObeyed_data();
    void qualityThatIsNotAPlainNumberIsNotObeyed();
    void qualityWithOptionsPastedInRecordsOn();
    void freeSpaceRoundsHalvesToEven_data();
    void freeSpaceRoundsHalvesToEven();
    void reclaimDeletesTheOldestFiveWhenLow_data();
    void reclaimDeletesTheOldestFiveWhenLow();
    void reclaimDeletesOnlyRecordingFiles_data();
    void reclaimDeletesOnlyRecordingFiles();
    void reclaimKeepsTheFilesCamerasRecordInto();
    void reclaimHandlesRowIdsPast32Bits();
    void lostCameraIsRecordedAsLostInTheSameFile();
    void rotationWhileMonitoringIsOffOnlyRestartsItsTimer();
};

void RecordingTest::openNamesTheFileAndWritesItsRow_data()
{
    QTest::addColumn<int>("camera");
    QTest::addColumn<QString>("saveFolder"); // relative to the sandbox
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("wjmc");
    QTest::newRow("camera 3") << 3 << "rec/" << "rec/20240312083005_3.mpg" << "20240312083005_3.mpg";
    QTest::newRow("camera 1") << 1 << "rec/" << "rec/20240312083005_1.mpg" << "20240312083005_1.mpg";
    // No trailing "/": the folder name runs into the digits, the file lands in the parent.
    QTest::newRow("folder without slash") << 1 << "rec" << "rec20240312083005_1.mpg" << "rec20240312083005_1.mpg";
}

void RecordingTest::openNamesTheFileAndWritesItsRow()
{
    QFETCH(int, camera);
    QFETCH(QString, saveFolder);
    QFETCH(QString, path);
    QFETCH(QString, wjmc);
    RecordingRig f;
    f.settings->strbcpathz = f.folder + saveFolder;
    RecordingChannel &channel = f.channel(camera);
    channel.btnOpenClick();
    QCOMPARE(channel.outputPath(), f.folder + path);
    QVERIFY(channel.panelState().startEnabled);
    const QList<Row> rows = catalogueRows(f);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].wjmc, wjmc);
    QCOMPARE(rows[0].strpath, f.folder + path);
    QCOMPARE(rows[0].wjid, camera);
    QCOMPARE(rows[0].sj, QString("2024-03-12 08:30:05"));
    QCOMPARE(rows[0].drq, QString("2024-03-12 00:00:00"));
    QCOMPARE(channel.outputOptions(),
             QString("-c:v libx264 -c:a libmp3lame -b:v 1000k -target pal-dvd -pix_fmt yuv420p -r 30/1 -s %1 -vsync -1")
                 .arg(camera == 4 ? "320x240" : "640x480"));
}

// Started from any folder, the program records into the same place, and the
// row holds the absolute path the reclaim can delete later.
void RecordingTest::relativeSaveFolderIsTakenAgainstTheProgramFolder()
{
    RecordingRig f;
    QTemporaryDir elsewhere;
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    f.settings->strbcpathz = "rec/";
    f.channel(2).btnOpenClick();
    QDir::setCurrent(QDir::rootPath());

    const QString expected = f.folder + "rec/20240312083005_2.mpg";
    QCOMPARE(f.channel(2).outputPath(), expected);
    QCOMPARE(catalogueRows(f).at(0).strpath, expected);
    QCOMPARE(f.recordingFolders.prefixes(), QStringList{f.folder + "rec/"});
    QCOMPARE(f.settings->strbcpathz, QString("rec/")); // the setting stays as written
}

// A link planted under the name the next recording will take: the recording
// refuses to start, the link's target keeps its bytes, and the operator hears why.
void RecordingTest::linkPlantedUnderTheNextNameIsNotWrittenThrough()
{
    RecordingRig f;
    addCameras(f, 1);
    const QString target = f.folder + "precious.txt";
    DeletionRuleCases::writeFile(target, "precious");
    const QString nextName = f.folder + "20240312083005_1.mpg";
    QVERIFY(QFile::link(target, nextName));

    startMonitoring(f, "1");
    QTRY_COMPARE(f.prompter.shown.size(), 1);
    QVERIFY2(f.prompter.shown[0].text.contains(QStringLiteral("文件已存在")) && f.prompter.shown[0].text.contains(nextName),
             qPrintable(f.prompter.shown[0].text));
    QVERIFY(!f.channel(1).isRecording());
    f.stop();
    QFile victim(target);
    QVERIFY(victim.open(QIODevice::ReadOnly));
    QCOMPARE(victim.readAll(), QByteArray("precious"));
    QVERIFY(QFileInfo(nextName).isSymLink());
}

void RecordingTest::monitoringRecordsEveryOpenedCameraIntoPlayableFiles()
{
    RecordingRig f;
    addCameras(f, 4);
    startMonitoring(f, "4");
    for (int camera = 1; camera <= 4; ++camera)
        QVERIFY(f.channel(camera).isRecording());
    QVERIFY2(f.recording.recordingStatus().contains("摄像头4录像: 20240312083005_4.mpg"),
             qPrintable(f.recording.recordingStatus().join(", ")));
    monitorFor(f, 2000);
    f.stop();
    QVERIFY(f.prompter.shown.isEmpty());
    QVERIFY(f.recording.recordingStatus().isEmpty());

    const QList<Row> rows = catalogueRows(f);
    QCOMPARE(rows.size(), 4);
    for (const Row &row : rows) {
        QCOMPARE(row.strpath, f.folder + row.wjmc);
        QVERIFY(row.wjmc.endsWith(QString("_%1.mpg").arg(row.wjid)));
        QVERIFY(!f.channel(row.wjid).isRecording());
        const QString size = row.wjid == 4 ? "320,240" : "640,480";
        const QString probed = probe(row.strpath);
        QVERIFY2(probed.startsWith("mpeg2video," + size + ","), qPrintable(probed));
        QVERIFY2(qAbs(probedFrames(row.strpath) - 60) <= 8, qPrintable(probed));
        // The camera's picture, with the date and time in its corner.
        const QImage first = pictureOf(row.strpath, 45, row.wjid == 4 ? QSize(320, 240) : QSize(640, 480));
        QVERIFY(!first.isNull());
        const QColor expected = QColor::fromHsv(row.wjid * 80, 200, 200);
        const QColor centre = first.pixelColor(first.width() / 2, first.height() / 2);
        QVERIFY2(qAbs(centre.red() - expected.red()) + qAbs(centre.green() - expected.green())
                         + qAbs(centre.blue() - expected.blue()) < 30,
                 qPrintable(centre.name() + " for " + expected.name()));
        QVERIFY2(stampPixels(first) > 100, qPrintable(QString::number(stampPixels(first))));
    }
}

void RecordingTest::onlyCamerasThatOpenedRecord()
{
    RecordingRig f;
    addCameras(f, 3);
    f.cameras.setFailure(1, FakeCaptureBackend::Failure::AtRun);
    startMonitoring(f, "3");
    QVERIFY(f.monitoring.cameraOpened(1) && !f.monitoring.cameraOpened(2) && f.monitoring.cameraOpened(3));
    QVERIFY(f.channel(1).isRecording());
    QVERIFY(!f.channel(2).isRecording());
    QVERIFY(f.channel(3).isRecording());
    QVERIFY(!f.channel(4).isRecording());
    f.stop();
    QList<int> cameras;
    for (const Row &row : catalogueRows(f))
        cameras << row.wjid;
    QCOMPARE(cameras, (QList<int>{1, 3}));
}

void RecordingTest::recordingSwitchOffRecordsNothing_data()
{
    QTest::addColumn<QString>("strsfbcsp");
    QTest::addColumn<QString>("strstsl");
    QTest::newRow("switch 0") << "0" << "2";
    QTest::newRow("switch empty") << "" << "2";
    QTest::newRow("count outside 1-4") << "1" << "6";
}

void RecordingTest::recordingSwitchOffRecordsNothing()
{
    QFETCH(QString, strsfbcsp);
    QFETCH(QString, strstsl);
    RecordingRig f;
    addCameras(f, 2);
    f.settings->strsfbcsp = strsfbcsp;
    startMonitoring(f, strstsl);
    QVERIFY(f.monitoring.monitoringOn());
    for (int camera = 1; camera <= 4; ++camera)
        QVERIFY(!f.channel(camera).isRecording());
    QVERIFY(f.recording.recordingStatus().isEmpty());
    f.stop();
    QVERIFY(catalogueRows(f).isEmpty());
}

// The rotation: each recording continues in a new file, named and catalogued
// as a start does, while the cameras stay open and monitoring stays on; the
// last frame of the old file and the first of the new one are neighbours.
void RecordingTest::rotationContinuesEachRecordingInANewFileWithoutAGap()
{
    RecordingRig f;
    addCameras(f, 2);
    startMonitoring(f, "2");
    CountingCamera camera({f.cameras.session(f.monitoring.capture(1).boundDeviceIndex()),
                           f.cameras.session(f.monitoring.capture(2).boundDeviceIndex())});
    QTest::qWait(1000);
    const int sessionsBefore = f.cameras.openSessionCount();
    f.clock.moment = f.clock.moment.addSecs(100 * 60);
    f.rotation.tick();
    QVERIFY(f.monitoring.monitoringOn());
    QCOMPARE(f.cameras.openSessionCount(), sessionsBefore); // no camera closed and opened again
    QVERIFY(f.txstwo.isActive());
    QVERIFY(f.channel(1).isRecording() && f.channel(2).isRecording());
    QTest::qWait(1000);
    camera.stop();
    f.stop();
    QVERIFY(f.prompter.shown.isEmpty());

    const QList<Row> rows = catalogueRows(f);
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0].wjmc, QString("20240312083005_1.mpg"));
    QCOMPARE(rows[1].wjmc, QString("20240312083005_2.mpg"));
    QCOMPARE(rows[2].wjmc, QString("20240312101005_1.mpg"));
    QCOMPARE(rows[3].wjmc, QString("20240312101005_2.mpg"));
    for (int camera = 0; camera < 2; ++camera) {
        const QList<int> before = CountingCamera::countsIn(rows[camera].strpath);
        const QList<int> after = CountingCamera::countsIn(rows[camera + 2].strpath);
        QVERIFY2(before.size() >= 20 && after.size() >= 20, qPrintable(rows[camera].wjmc));
        // The source counts 60 a second, the recording takes 30: neighbours are about 2 apart.
        const int step = CountingCamera::distance(before.last(), after.first());
        QVERIFY2(step >= 1 && step <= 4, qPrintable(QString("%1 to %2").arg(before.last()).arg(after.first())));
    }
}

void RecordingTest::settingsMenuLeavesRecordingRunning()
{
    RecordingRig f;
    addCameras(f, 1);
    startMonitoring(f, "1");
    const QString file = f.channel(1).outputPath();
    monitorFor(f, 500);
    f.station.changeSettings([] {}); // the settings menu, its dialog closed unchanged
    QVERIFY(f.channel(1).isRecording());
    QCOMPARE(f.channel(1).outputPath(), file);
    monitorFor(f, 500);
    f.stop();
    QCOMPARE(catalogueRows(f).size(), 1);
    QVERIFY2(probedFrames(file) >= 20, qPrintable(probe(file)));
}

void RecordingTest::changedCameraCountTakesEffectAtOnce_data()
{
    QTest::addColumn<QString>("countBefore");
    QTest::addColumn<QString>("countAfter");
    QTest::newRow("2 to 1: camera 2 finishes its file") << "2" << "1";
    QTest::newRow("1 to 2: camera 2 starts recording") << "1" << "2";
}

// The recording channels run on through the settings dialog; after it, a
// camera no longer in use must not record its frozen picture for ever, and a
// camera newly in use must not wait up to 100 minutes for the next start.
void RecordingTest::changedCameraCountTakesEffectAtOnce()
{
    QFETCH(QString, countBefore);
    QFETCH(QString, countAfter);
    RecordingRig f;
    addCameras(f, 2);
    startMonitoring(f, countBefore);
    monitorFor(f, 700);
    const QString camera2File = f.channel(2).outputPath();

    runGuarded(f.prompter, [&] { f.station.changeSettings([&] { f.settings->strstsl = countAfter; }); });
    QVERIFY(f.prompter.shown.isEmpty());

    QVERIFY(f.channel(1).isRecording());
    QCOMPARE(f.channel(2).isRecording(), countAfter == "2");
    monitorFor(f, 700);
    if (countAfter == "1") {
        // Finished and playable, and its row kept.
        QVERIFY2(probedFrames(camera2File) >= 15, qPrintable(probe(camera2File)));
        QCOMPARE(catalogueRows(f).size(), 2);
    }
    f.stop();
    QVERIFY(!f.channel(1).isRecording() && !f.channel(2).isRecording());
    QCOMPARE(catalogueRows(f).size(), 2);
    for (const Row &row : catalogueRows(f))
        QVERIFY2(probedFrames(row.strpath) >= 15, qPrintable(probe(row.strpath)));
}

// A camera that cannot record (here: no recording channel) is named in the box;
// the others record all the same.
void RecordingTest::oneFailedCameraDoesNotStopTheOthers()
{
    RecordingRig f;
    addCameras(f, 3);
    f.recording.setChannel(1, nullptr);
    startMonitoring(f, "3");
    QCOMPARE(f.prompter.shown.size(), 1);
    QVERIFY2(f.prompter.shown[0].text.startsWith(QStringLiteral("摄像头1无法开始录像：")), qPrintable(f.prompter.shown[0].text));
    QVERIFY(f.channel(2).isRecording() && f.channel(3).isRecording());
    f.stop();
}

// Another program holds the catalogue locked for 8 s as monitoring starts: the
// start waits a few seconds, says so once, and each camera records as soon as a
// retry gets its row in, in one file with one row, without another box.
void RecordingTest::busyCatalogueAtStartOnlyDelaysRecording()
{
    RecordingRig f;
    addCameras(f, 2);
    QProcess locker;
    locker.start("sqlite3", {Tdbhouse::catalogueFilePath(f.folder)});
    QVERIFY(locker.waitForStarted());
    locker.write("begin exclusive;\n");
    QTRY_VERIFY(!catalogueWritableByOthers(Tdbhouse::catalogueFilePath(f.folder)));
    QElapsedTimer sinceStart;
    sinceStart.start();
    QTimer::singleShot(8000, &locker, [&locker] { locker.write("commit;\n.quit\n"); });

    startMonitoring(f, "2");
    QCOMPARE(f.prompter.shown.size(), 1);
    QVERIFY2(f.prompter.shown[0].text.contains(QStringLiteral("锁定")), qPrintable(f.prompter.shown[0].text));
    QVERIFY(!f.recording.notRecordingReason(1).isEmpty() && !f.recording.notRecordingReason(2).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(f.channel(1).isRecording() && f.channel(2).isRecording(), 16000);
    QVERIFY2(sinceStart.elapsed() <= 15000, qPrintable(QString::number(sinceStart.elapsed())));
    QVERIFY(f.recording.notRecordingReason(1).isEmpty());
    monitorFor(f, 700);
    f.stop();
    locker.waitForFinished();

    QCOMPARE(f.prompter.shown.size(), 1);
    const QList<Row> rows = catalogueRows(f);
    QCOMPARE(rows.size(), 2);
    QStringList files = QDir(f.folder).entryList({"*.mpg"}, QDir::Files);
    QCOMPARE(files.size(), 2);
    for (const Row &row : rows)
        QVERIFY2(probedFrames(row.strpath) > 0, qPrintable(probe(row.strpath)));
}

// The save folder removed while recording: the recording is not left writing
// into a deleted file; once the folder is back it resumes in a new file.
void RecordingTest::saveFolderPulledAwayResumesInANewFile()
{
    RecordingRig f;
    addCameras(f, 1);
    const QString saveFolder = f.folder + "rec/";
    QVERIFY(QDir().mkpath(saveFolder));
    f.settings->strstsl = "1";
    f.settings->strbcpathz = saveFolder;
    f.start();
    monitorFor(f, 1500); // frames flow: the file is known to be in place
    const QString first = f.channel(1).outputPath();

    QVERIFY(QDir(saveFolder).removeRecursively());
    f.clock.moment = f.clock.moment.addSecs(30);
    QElapsedTimer pulled;
    pulled.start();
    // Noticed at the next retry round, which cannot start a file without the folder.
    while (pulled.elapsed() < RecordingControl::retryIntervalMs + 2000 && f.channel(1).isRecording())
        monitorFor(f, 200);
    QVERIFY(!f.channel(1).isRecording());
    QVERIFY2(!f.recording.notRecordingReason(1).isEmpty(), "the status line must say why");
    QVERIFY(f.prompter.shown.isEmpty()); // retries show no box

    QVERIFY(QDir().mkpath(saveFolder));
    QElapsedTimer back;
    back.start();
    while (back.elapsed() < 15000 && !f.channel(1).isRecording())
        monitorFor(f, 200);
    QVERIFY(f.channel(1).isRecording());
    QVERIFY(f.channel(1).outputPath() != first);
    monitorFor(f, 1000);
    f.stop();
    QVERIFY2(probedFrames(f.channel(1).outputPath()) > 0, qPrintable(probe(f.channel(1).outputPath())));
    // Rows of retries that found no folder went with their starts: the first
    // recording's and the resumed one's are left.
    QCOMPARE(catalogueRows(f).size(), 2);
    QVERIFY(f.prompter.shown.isEmpty());
}

// The window's thread busy for 2 s (an encoder join, a catalogue statement, a
// device rescan): the camera's frames still reach the recording, none repeated.
void RecordingTest::busyWindowRepeatsNoRecordedFrame()
{
    RecordingRig f;
    addCameras(f, 1);
    startMonitoring(f, "1");
    FakeCaptureSession *session = f.cameras.session(f.monitoring.capture(1).boundDeviceIndex());
    QVERIFY(session);
    // A camera thread, faster than the recording's 30 frames a second, each frame another colour.
    std::atomic<bool> feeding{true};
    std::thread camera([&feeding, session] {
        for (int frame = 0; feeding; ++frame) {
            session->deliverFrame(QColor(frame * 37 % 256, frame * 91 % 256, frame * 53 % 256));
            std::this_thread::sleep_for(std::chrono::milliseconds(12));
        }
    });
    QTest::qWait(1000);
    const quint64 repeatedBefore = f.channel(1).repeatedFrameCount();
    QThread::msleep(2000); // the GUI thread handles nothing meanwhile
    QTest::qWait(1000);
    const quint64 repeatedDuring = f.channel(1).repeatedFrameCount() - repeatedBefore;
    feeding = false;
    camera.join();
    f.stop();

    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", f.channel(1).outputPath(), "-f", "framemd5", "-"});
    QVERIFY(ffmpeg.waitForFinished(60000));
    QStringList hashes;
    for (const QByteArray &line : ffmpeg.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#'))
            hashes << QString::fromLatin1(line).section(',', -1).trimmed();
    }
    QVERIFY2(hashes.size() >= 90, qPrintable(QString::number(hashes.size())));
    int repeated = 0;
    for (int i = 1; i < hashes.size(); ++i)
        repeated += hashes[i] == hashes[i - 1];
    // Frames recorded through the window's thread would repeat about 60 times
    // (2 s at 30 a second). A loaded machine that starves the camera or encoder
    // thread now and then repeats a few; the margin keeps that from failing.
    QVERIFY2(repeated <= 20, qPrintable(QString("%1 of %2 frames repeat the one before").arg(repeated).arg(hashes.size())));
    // The channel counts the same over the 3 s of feeding after the first
    // second: what it took twice, and the camera's extra frames it let go.
    QVERIFY2(repeatedDuring <= 20, qPrintable(QString::number(repeatedDuring)));
    QVERIFY(f.channel(1).skippedFrameCount() > 0); // the camera sends faster than 30 a second
}

void RecordingTest::catalogueFailureReachesTheOperatorAndSkipsTheEncoder()
{
    RecordingRig f(false); // no catalogue file beside the program
    addCameras(f, 1);
    startMonitoring(f, "1");
    QVERIFY(f.monitoring.monitoringOn());
    QVERIFY(f.monitoring.capture(1).isRunning()); // monitoring works without the catalogue
    QVERIFY(!f.channel(1).isRecording());
    QCOMPARE(f.prompter.shown.size(), 1);
    QCOMPARE(f.prompter.shown[0].icon, Prompter::Icon::Critical);
    QVERIFY2(f.prompter.shown[0].text.contains("dzxcb.db"), qPrintable(f.prompter.shown[0].text));
}

void RecordingTest::libraryLoadFailureReachesTheOperator()
{
    RecordingEncoder::unloadLibraries();
    RecordingEncoder::setLibraryProbe([] { return QStringList{"mpeg2video encoder"}; });
    RecordingRig f;
    addCameras(f, 2);
    startMonitoring(f, "2");
    RecordingEncoder::setLibraryProbe(nullptr);
    RecordingEncoder::unloadLibraries();

    QVERIFY(f.monitoring.monitoringOn());
    QVERIFY(catalogueRows(f).isEmpty());
    QCOMPARE(f.prompter.shown.size(), 1);
    // One box, naming each camera that could not record.
    QCOMPARE(f.prompter.shown[0].text,
             QString("摄像头1无法开始录像：FFmpeg libraries not loaded.\n"
                     "摄像头2无法开始录像：FFmpeg libraries not loaded."));
}

void RecordingTest::writeFailureWhileRecordingIsReported()
{
    RecordingRig f;
    addCameras(f, 2);
    // Camera 2's disk "fills up" after 200 kB.
    class FullDisk final : public OutputSink
    {
    public:
        explicit FullDisk(std::unique_ptr<OutputSink> file) : file_(std::move(file)) {}
        int write(const uint8_t *data, int size) override
        {
            if (written_ + size > 200000)
                return -ENOSPC;
            written_ += size;
            return file_->write(data, size);
        }
        qint64 seek(qint64 offset, int whence) override { return file_->seek(offset, whence); }
        qint64 sizeBytes() override { return file_->sizeBytes(); }

    private:
        std::unique_ptr<OutputSink> file_;
        qint64 written_ = 0;
    };
    f.channel(2).FFEncoder.setOutputSinkFactory([](const QString &path, QString *error) {
        std::unique_ptr<OutputSink> file = FileSink::create(path, error);
        return file ? std::unique_ptr<OutputSink>(new FullDisk(std::move(file))) : nullptr;
    });
    startMonitoring(f, "2");
    QTRY_VERIFY_WITH_TIMEOUT(!f.channel(2).isRecording(), 20000);
    QTRY_COMPARE(f.prompter.shown.size(), 1);
    const QString expected = QStringLiteral("录像文件 %1 写入中断: ").arg(f.channel(2).outputPath());
    QVERIFY2(f.prompter.shown[0].text.startsWith(expected), qPrintable(f.prompter.shown[0].text));
    QVERIFY2(f.prompter.shown[0].text.contains("No space left"), qPrintable(f.prompter.shown[0].text));
    QCOMPARE(f.prompter.shown[0].icon, Prompter::Icon::Warning);
    QVERIFY(f.channel(1).isRecording()); // the other camera goes on
    f.stop();
    const QString failed = f.channel(2).outputPath();
    QVERIFY2(probedFrames(failed) > 0, qPrintable(probe(failed)));
}

void RecordingTest::startFailuresAreReportedAfterTheStart()
{
    RecordingRig f;
    addCameras(f, 2);
    // The disk refuses every new file: each start fails.
    for (int camera = 1; camera <= 2; ++camera) {
        f.channel(camera).FFEncoder.setOutputSinkFactory([](const QString &, QString *error) {
            *error = "refused by the disk";
            return std::unique_ptr<OutputSink>();
        });
    }
    startMonitoring(f, "2");
    QVERIFY(f.monitoring.monitoringOn());
    // The boxes wait until the start has gone through every camera.
    QVERIFY(f.prompter.shown.isEmpty());
    QTRY_COMPARE(f.prompter.shown.size(), 2);
    QStringList texts = {f.prompter.shown[0].text, f.prompter.shown[1].text};
    texts.sort();
    QVERIFY2(texts[0].contains("_1.mpg") && texts[0].contains("refused by the disk"), qPrintable(texts[0]));
    QVERIFY2(texts[1].contains("_2.mpg"), qPrintable(texts[1]));
    QCOMPARE(f.prompter.shown[0].icon, Prompter::Icon::Warning);
    f.stop();

    // A save folder that does not exist: the file cannot be made, and that is said too.
    f.prompter.shown.clear();
    for (int camera = 1; camera <= 2; ++camera)
        f.channel(camera).FFEncoder.setOutputSinkFactory(FileSink::create);
    f.settings->strbcpathz = f.folder + "missing/";
    f.start();
    QTRY_COMPARE(f.prompter.shown.size(), 2);
    QVERIFY2(f.prompter.shown[0].text.startsWith(QStringLiteral("录像文件 %1missing/").arg(f.folder)),
             qPrintable(f.prompter.shown[0].text));
    QVERIFY2(f.prompter.shown[0].text.contains(QStringLiteral("无法开始录像")), qPrintable(f.prompter.shown[0].text));
    QVERIFY(!f.channel(1).isRecording() && !f.channel(2).isRecording());
    f.stop();
}

void RecordingTest::qualityThatIsNotAPlainNumberIsNotObeyed_data()
{
    QTest::addColumn<QString>("strqxd");
    QTest::addColumn<QString>("bitRate");
    QTest::newRow("1000") << "1000" << "1000k";
    QTest::newRow("2500") << "2500" << "2500k";
    QTest::newRow("stop after 3 s pasted in") << "1000 -t 3 -b:v 1000" << "1000k";
    QTest::newRow("frame limit pasted in") << "-frames:v 10" << "1000k";
    QTest::newRow("a word") << "fast" << "1000k";
    QTest::newRow("empty") << "" << "1000k";
    QTest::newRow("zero") << "0" << "1000k";
    QTest::newRow("exponent") << "1e3" << "1000k";
    QTest::newRow("trailing newline") << "1000\n" << "1000k";
}

void RecordingTest::qualityThatIsNotAPlainNumberIsNotObeyed()
{
    QFETCH(QString, strqxd);
    QFETCH(QString, bitRate);
    RecordingRig f;
    f.settings->strqxd = strqxd;
    const QString options = f.channel(1).outputOptions();
    QVERIFY2(options.startsWith("-c:v libx264 -c:a libmp3lame -b:v " + bitRate + " -target pal-dvd"), qPrintable(options));
    QCOMPARE(options.count(" -b:v "), 1);
}

// "1000 -t 1" pasted into the options used to end each recording after a second.
void RecordingTest::qualityWithOptionsPastedInRecordsOn()
{
    RecordingRig f;
    addCameras(f, 1);
    f.settings->strqxd = "1000 -t 1";
    startMonitoring(f, "1");
    monitorFor(f, 2500);
    QVERIFY(f.channel(1).isRecording());
    f.stop();
    QVERIFY(f.prompter.shown.isEmpty());
    QVERIFY2(probedFrames(f.channel(1).outputPath()) > 45, qPrintable(probe(f.channel(1).outputPath())));
}

void RecordingTest::freeSpaceRoundsHalvesToEven_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<double>("gib");
    const qint64 gib = qint64(1) << 30;
    QTest::newRow("2.04") << qint64(2.04 * gib) << 2.0;
    QTest::newRow("2.06") << qint64(2.06 * gib) << 2.1;
    QTest::newRow("exactly 2") << 2 * gib << 2.0;
    QTest::newRow("2.25: half to even, down") << qint64(2.25 * gib) << 2.2;
    QTest::newRow("2.75: half to even, up") << qint64(2.75 * gib) << 2.8;
}

void RecordingTest::freeSpaceRoundsHalvesToEven()
{
    QFETCH(qint64, bytes);
    QFETCH(double, gib);
    QCOMPARE(DiskReclaim::roundedFreeGiB(bytes), gib);
}

void RecordingTest::reclaimDeletesTheOldestFiveWhenLow_data()
{
    QTest::addColumn<qint64>("freeBytes");
    QTest::addColumn<QString>("strdelz");
    QTest::addColumn<int>("recordings");
    QTest::addColumn<int>("deleted");
    const qint64 gib = qint64(1) << 30;
    QTest::newRow("2.04 GiB: five go") << qint64(2.04 * gib) << "Y" << 7 << 5;
    QTest::newRow("exactly 2 GiB: five go") << 2 * gib << "Y" << 7 << 5;
    QTest::newRow("2.06 GiB: nothing") << qint64(2.06 * gib) << "Y" << 7 << 0;
    QTest::newRow("three rows: all three go") << qint64(1) << "Y" << 3 << 3;
    QTest::newRow("switched off") << qint64(1) << "N" << 7 << 0;
    QTest::newRow("free space unknown") << qint64(-1) << "Y" << 7 << 0;
}

void RecordingTest::reclaimDeletesTheOldestFiveWhenLow()
{
    QFETCH(qint64, freeBytes);
    QFETCH(QString, strdelz);
    QFETCH(int, recordings);
    QFETCH(int, deleted);
    RecordingRig f;
    f.settings->strbcpathz = f.folder;
    f.settings->strdelz = strdelz;
    f.disk.bytes = freeBytes;
    QStringList files;
    for (int i = 0; i < recordings; ++i) {
        // Cameras and times out of order: only the row order decides.
        const QString name = QString("202403%1").arg(20 - i, 2, 10, QChar('0')) + QString("083005_%1.mpg").arg(4 - i % 4);
        QFile file(f.folder + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        files << file.fileName();
        f.dbhouse.insertRecording(f.clock.moment, QDateTime(f.clock.moment.date(), QTime()), name,
                                   file.fileName(), 4 - i % 4);
    }
    f.reclaim.tick();
    QVERIFY(f.typdel.isActive());
    for (int i = 0; i < recordings; ++i)
        QCOMPARE(QFile::exists(files[i]), i >= deleted);
    const QList<Row> rows = catalogueRows(f);
    QCOMPARE(rows.size(), recordings - deleted);
    if (!rows.isEmpty())
        QCOMPARE(rows.first().strpath, files[deleted]);
    if (strdelz == "Y")
        QCOMPARE(f.disk.askedFor, f.folder);
}

void RecordingTest::reclaimDeletesOnlyRecordingFiles_data()
{
    DeletionRuleCases::addRows();
}

// Every row goes; its file only when the program recorded it.
void RecordingTest::reclaimDeletesOnlyRecordingFiles()
{
    QFETCH(DeletionRuleCases::Case, rowCase);
    QFETCH(bool, fileDeleted);
    RecordingRig f;
    f.settings->strbcpathz = DeletionRuleCases::saveFolderIn(f.folder);
    DeletionRuleCases::rememberEarlierFolders(f.recordingFolders, f.folder);
    const DeletionRuleCases::PlantedRow planted = DeletionRuleCases::plant(rowCase, f.folder);
    f.dbhouse.insertRecording(f.clock.moment, QDateTime(f.clock.moment.date(), QTime()), planted.row.name,
                              planted.row.path, planted.row.camera);
    f.disk.bytes = 0;
    f.reclaim.tick();
    QVERIFY(catalogueRows(f).isEmpty());
    DeletionRuleCases::verifyFiles(planted, f.folder, fileDeleted);
}

// A long-lived catalogue's ids pass 2^31: the oldest five still go, rows and
// files, and the next tick takes the next ones instead of sticking.
void RecordingTest::reclaimHandlesRowIdsPast32Bits()
{
    RecordingRig f;
    f.disk.bytes = 0;
    const qint64 firstId = (qint64(1) << 32) + 1;
    QStringList files;
    for (int i = 0; i < 7; ++i) {
        const QString name = QString("2024031208%1_1.mpg").arg(i, 4, 10, QChar('0'));
        files << f.folder + name;
        QVERIFY(QFile(files.last()).open(QIODevice::WriteOnly));
        QSqlQuery insert(f.dbhouse.adoacccon.database());
        QVERIFY(insert.exec(QString("insert into avib (iid, sj, drq, wjmc, strpath, wjid) values "
                                    "(%1, '2024-03-12 08:00:00', '2024-03-12 00:00:00', '%2', '%3', 1)")
                                .arg(firstId + i).arg(name, files.last())));
    }
    f.reclaim.tick();
    QList<qint64> ids;
    for (const Row &row : catalogueRows(f))
        ids << row.iid;
    QCOMPARE(ids, (QList<qint64>{firstId + 5, firstId + 6}));
    for (int i = 0; i < 7; ++i)
        QCOMPARE(QFile::exists(files[i]), i >= 5);
    f.reclaim.tick();
    QVERIFY(catalogueRows(f).isEmpty());
}

// The five oldest rows include the files the cameras are recording into right
// now: those files stay and play to the end, only their rows go.
void RecordingTest::reclaimKeepsTheFilesCamerasRecordInto()
{
    RecordingRig f;
    addCameras(f, 4);
    const QString older = f.folder + "20240311083005_1.mpg";
    QVERIFY(QFile(older).open(QIODevice::WriteOnly));
    f.dbhouse.insertRecording(f.clock.moment.addDays(-1), QDateTime(f.clock.moment.date().addDays(-1), QTime()),
                               QFileInfo(older).fileName(), older, 1);
    startMonitoring(f, "4");
    monitorFor(f, 700);
    QStringList live;
    QList<qint64> sizes;
    for (int camera = 1; camera <= 4; ++camera) {
        QVERIFY(f.channel(camera).isRecording());
        live << f.channel(camera).outputPath();
    }
    QCOMPARE(catalogueRows(f).size(), 5);

    f.disk.bytes = 0;
    f.reclaim.tick();
    QVERIFY(!QFile::exists(older));
    QVERIFY(catalogueRows(f).isEmpty());
    for (const QString &path : live) {
        QVERIFY2(QFile::exists(path), qPrintable(path));
        sizes << QFileInfo(path).size();
    }
    monitorFor(f, 1500);
    f.stop();
    for (int i = 0; i < live.size(); ++i) {
        QVERIFY2(QFileInfo(live[i]).size() > sizes[i], qPrintable(live[i]));
        QVERIFY2(probedFrames(live[i]) >= 45, qPrintable(live[i] + ": " + probe(live[i])));
    }
}

void RecordingTest::rotationWhileMonitoringIsOffOnlyRestartsItsTimer()
{
    RecordingRig f;
    addCameras(f, 1);
    f.rotation.tick();
    QVERIFY(f.txstwo.isActive());
    QCOMPARE(f.txstwo.interval(), 100 * 60 * 1000);
    QVERIFY(!f.monitoring.monitoringOn());
    QVERIFY(catalogueRows(f).isEmpty());
}

namespace {

// One frame of a recording at a moment, decoded by the ffmpeg tool.
QImage frameAt(const QString &path, double seconds, const QString &scratch)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-ss", QString::number(seconds), "-i", path, "-frames:v", "1", "-y", scratch});
    ffmpeg.waitForFinished(30000);
    return QImage(scratch);
}

// Red letters across the middle: the "no signal" marker.
bool showsNoSignal(const QImage &picture)
{
    for (int y = picture.height() * 2 / 5; y < picture.height() * 3 / 5; ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.red() > 150 && c.red() > c.green() + 60 && c.red() > c.blue() + 30)
                return true;
        }
    return false;
}

} // namespace

// Camera 3 unplugged and plugged in again while four cameras record: its file
// goes on at its pace with the loss marked, and it continues in the same file.
void RecordingTest::lostCameraIsRecordedAsLostInTheSameFile()
{
    RecordingRig f;
    addCameras(f, 4);
    f.monitoring.setRetryIntervalMs(200);
    startMonitoring(f, "4");
    const QString file3 = f.channel(3).outputPath();
    monitorFor(f, 1000);
    const QString identity = f.monitoring.capture(3).boundDeviceIdentity();
    f.cameras.unplug(f.monitoring.capture(3).boundDeviceIndex());
    QTRY_COMPARE(f.monitoring.lostCameras(), QList<int>{3});
    monitorFor(f, 1500);
    f.cameras.replug(identity);
    QTRY_VERIFY(f.monitoring.capture(3).isReconnecting());
    monitorFor(f, 300);
    QTRY_VERIFY(f.monitoring.lostCameras().isEmpty());
    monitorFor(f, 700);
    QCOMPARE(f.channel(3).outputPath(), file3);
    QVERIFY(f.channel(3).isRecording());
    f.stop();
    QVERIFY(f.prompter.shown.isEmpty());

    const int frames1 = probedFrames(f.channel(1).outputPath());
    const int frames3 = probedFrames(file3);
    QVERIFY2(qAbs(frames3 - frames1) <= 6, qPrintable(QString("%1 against %2").arg(frames3).arg(frames1)));
    const QString scratch = f.folder + "frame.png";
    // Every tenth of a second of camera 3's file: a picture, then the marked loss, then pictures again.
    QString timeline;
    for (double t = 0; t < frames3 / 30.0; t += 0.1)
        timeline += showsNoSignal(frameAt(file3, t, scratch)) ? 'X' : '.';
    QVERIFY2(QRegularExpression("^\\.{3,}X{10,}\\.{3,}$").match(timeline).hasMatch(), qPrintable(timeline));
    QVERIFY(!showsNoSignal(frameAt(f.channel(2).outputPath(), 1.8, scratch)));
}

QTEST_MAIN(RecordingTest)
#include "tst_Recording.moc"
