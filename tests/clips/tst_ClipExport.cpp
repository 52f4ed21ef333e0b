// A stretch across two recordings becomes one MP4 that ffprobe reads: the
// chosen length to the frame, the first file's pictures then the second's
// with none lost or doubled at the boundary; a cancel or a bad piece leaves no
// file, and an existing file is never overwritten.
#include "clips/ClipExporter.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A recording as the program writes one (MPEG-2 program stream, 30 frames a
// second), of one colour, with a moving test picture to give the encoder work.
QString makeRecording(const QTemporaryDir &folder, const QString &name, const QString &colour, int seconds)
{
    const QString path = folder.filePath(name);
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                            QString("testsrc2=size=640x480:rate=30,lutrgb=%1=val*0.2")
                                .arg(colour == "red" ? "b" : "r"),
                            "-t", QString::number(seconds), "-an", "-b:v", "2000k", "-target", "pal-dvd", "-pix_fmt",
                            "yuv420p", "-r", "30/1", "-s", "640x480", path});
    ffmpeg.waitForFinished(60000);
    return ffmpeg.exitCode() == 0 ? path : QString();
}

// Every frame of a file, shrunk to one pixel's average colour.
QList<QColor> frameColours(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", path, "-vf", "scale=1:1:flags=area", "-f", "rawvideo", "-pix_fmt",
                            "rgb24", "-"});
    ffmpeg.waitForFinished(60000);
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    QList<QColor> colours;
    for (qsizetype at = 0; at + 3 <= bytes.size(); at += 3)
        colours << QColor(uchar(bytes[at]), uchar(bytes[at + 1]), uchar(bytes[at + 2]));
    return colours;
}

QString probe(const QString &path, const QString &entries)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries", entries, "-of", "csv=p=0", path});
    ffprobe.waitForFinished(60000);
    return QString::fromUtf8(ffprobe.readAllStandardOutput() + ffprobe.readAllStandardError()).trimmed();
}

bool reddish(const QColor &c) { return c.red() > c.blue() + 40; }
bool bluish(const QColor &c) { return c.blue() > c.red() + 40; }

} // namespace

class ClipExportTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void stretchAcrossTwoFilesIsOneClip();
    void cancelOrFailureLeavesNoFile_data();
    void cancelOrFailureLeavesNoFile();
    void existingFileIsNeverOverwritten();

private:
    QTemporaryDir folder_;
    QString first_;
    QString second_;
};

void ClipExportTest::initTestCase()
{
    first_ = makeRecording(folder_, "20261212100000_1.mpg", "red", 6);
    second_ = makeRecording(folder_, "20261212100006_1.mpg", "blue", 4);
    QVERIFY(!first_.isEmpty() && !second_.isEmpty());
}

void ClipExportTest::stretchAcrossTwoFilesIsOneClip()
{
    const QString target = folder_.filePath("clip.mp4");
    qint64 lastDone = -1;
    qint64 total = 0;
    bool forward = true;
    const QString failure = ClipExporter::exportClip({{first_, 2000, 6000}, {second_, 0, 3000}}, target,
                                                     [&](qint64 done, qint64 all) {
                                                         forward = forward && done >= lastDone;
                                                         lastDone = done;
                                                         total = all;
                                                         return true;
                                                     });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(!QFile::exists(target + ".part"));
    QCOMPARE(probe(target, "stream=codec_name,width,height"), QString("h264,640,480"));
    const QList<QColor> colours = frameColours(target);
    QVERIFY2(qAbs(colours.size() - 210) <= 1, qPrintable(QString::number(colours.size()))); // 4 s + 3 s at 30
    const double seconds = probe(target, "format=duration").toDouble();
    QVERIFY2(qAbs(seconds - 7.0) <= 1.0 / 30 + 0.001, qPrintable(QString::number(seconds)));
    // The boundary: the first file's last picture, then the second's first.
    QVERIFY(reddish(colours[0]));
    QVERIFY(reddish(colours[119]));
    QVERIFY(bluish(colours[120]));
    QVERIFY(bluish(colours.last()));
    QCOMPARE(total, qint64(7000));
    QVERIFY(forward);
    QVERIFY(lastDone > 6500);
}

void ClipExportTest::cancelOrFailureLeavesNoFile_data()
{
    QTest::addColumn<QString>("piece");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("cancelled midway") << "first" << true;
    QTest::newRow("missing recording") << "missing" << false;
    QTest::newRow("not a recording") << "text" << false;
    QTest::newRow("relative path") << "relative" << false;
}

void ClipExportTest::cancelOrFailureLeavesNoFile()
{
    QFETCH(QString, piece);
    QFETCH(bool, cancel);
    QFile text(folder_.filePath("notes_1.mpg"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a recording\n");
    text.close();
    const QHash<QString, QString> paths = {{"first", first_},
                                           {"missing", folder_.filePath("gone_1.mpg")},
                                           {"text", text.fileName()},
                                           {"relative", "20261212100000_1.mpg"}};
    const QString target = folder_.filePath(QString("clip_%1.mp4").arg(QTest::currentDataTag()).replace(' ', '_'));
    int calls = 0;
    const QString failure = ClipExporter::exportClip({{paths[piece], 0, 5000}}, target,
                                                     [&](qint64, qint64) { return !cancel || ++calls < 20; });
    QVERIFY(!failure.isEmpty());
    if (cancel)
        QCOMPARE(failure, ClipExporter::cancelledText);
    QVERIFY(!QFile::exists(target));
    QVERIFY(!QFile::exists(target + ".part"));
}

void ClipExportTest::existingFileIsNeverOverwritten()
{
    const QString target = folder_.filePath("kept.mp4");
    QFile existing(target);
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("the operator's own file");
    existing.close();
    QVERIFY(!ClipExporter::exportClip({{first_, 0, 1000}}, target).isEmpty());
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("the operator's own file"));
}

QTEST_MAIN(ClipExportTest)
#include "tst_ClipExport.moc"
