// "录像回放" over a catalogue with two cameras' recordings whose frames carry
// their number: the day's timeline shows them, a click plays both from that
// moment, and a stretch chosen on camera 1 is exported off the window's
// thread to an MP4 of its length.
#include "CatalogueFixture.h"
#include "IndexedRecording.h"
#include "catalogue/Tdbhouse.h"
#include "monitor/ui/ImageView.h"
#include "review/ui/DayReviewWindow.h"
#include "review/ui/PlayerControls.h"
#include "timeline/ui/TimelineView.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

namespace {

const QDate reviewed(2026, 12, 12);

QDateTime moment(const QString &time)
{
    return QDateTime(reviewed, QTime::fromString(time, QStringLiteral("HH:mm:ss")));
}

} // namespace

class DayReviewWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void dayPlaysAndExports();
    void closingDuringAnExportLeavesNoFile();

private:
    CatalogueSandbox sandbox_;
    Tdbhouse catalogue_;
    QTemporaryDir recordings_;
};

// Two cameras' recordings of ten seconds from 10:00:00, catalogued.
void DayReviewWindowTest::initTestCase()
{
    sandbox_.makeCatalogue();
    catalogue_.openCatalogue(sandbox_.folder());
    for (int camera = 1; camera <= 2; ++camera) {
        const QString path = recordings_.filePath(QString("20261212100000_%1.mpg").arg(camera));
        QString error;
        QVERIFY2(writeIndexedRecording(path, 0, 300, &error), qPrintable(error));
        catalogue_.insertRecording(moment("10:00:00"), QDateTime(reviewed, QTime()), QFileInfo(path).fileName(), path,
                                   camera);
    }
}

void DayReviewWindowTest::dayPlaysAndExports()
{
    QString chosenTarget;
    DayReviewWindow window(catalogue_, recordings_.filePath("导出"), nullptr, [&](const QString &suggested) {
        chosenTarget = suggested;
        return suggested;
    });
    window.showDay(reviewed);
    window.show();
    // The files' lengths are read off the window's thread.
    QTRY_COMPARE(window.timeline()->timeline().stretches(2, TimelineStretch::Kind::Recorded).size(), 1);
    const QList<TimelineStretch> recorded = window.timeline()->timeline().stretches(2, TimelineStretch::Kind::Recorded);
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(recorded[0].start, moment("10:00:00"));
    QVERIFY(qAbs(recorded[0].start.msecsTo(recorded[0].end) - 10000) <= 40);

    window.playAt(moment("10:00:04"));
    // The first picture each shows is from that moment, not its file's first frame.
    QTRY_VERIFY(!window.view(1)->picture().isNull() && !window.view(2)->picture().isNull());
    QVERIFY(pictureIndex(window.view(1)->picture()) >= 120 && pictureIndex(window.view(2)->picture()) >= 120);
    QVERIFY(window.view(3)->picture().isNull()); // nothing recorded
    const int first = pictureIndex(window.view(1)->picture());
    QVERIFY2(first < 150, qPrintable(QString::number(first)));
    QVERIFY(qAbs(pictureIndex(window.view(2)->picture()) - first) <= 15);
    // They play on.
    QTRY_VERIFY_WITH_TIMEOUT(pictureIndex(window.view(1)->picture()) >= first + 15, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(pictureIndex(window.view(2)->picture()) >= first + 15, 3000);
    // A step pauses the grid and moves every camera to the next frame of one moment.
    emit window.controls()->stepForward();
    QTest::qWait(300); // settled
    QCOMPARE(pictureIndex(window.view(1)->picture()), pictureIndex(window.view(2)->picture()));
    const int stepped = pictureIndex(window.view(1)->picture());
    emit window.controls()->stepForward();
    QTRY_COMPARE(pictureIndex(window.view(1)->picture()), stepped + 1);
    QTRY_COMPARE(pictureIndex(window.view(2)->picture()), stepped + 1);
    emit window.controls()->stepBack();
    QTRY_COMPARE(pictureIndex(window.view(1)->picture()), stepped);
    QTRY_COMPARE(pictureIndex(window.view(2)->picture()), stepped);

    QSignalSpy finished(&window, &DayReviewWindow::exportFinished);
    emit window.timeline()->stretchSelected(1, moment("10:00:02"), moment("10:00:05"));
    QVERIFY(window.exportButton()->isEnabled());
    window.exportButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QVERIFY2(finished[0][0].toString().isEmpty(), qPrintable(finished[0][0].toString()));
    QCOMPARE(QFileInfo(chosenTarget).fileName(), QString("摄像头1_20261212_100002-100005.mp4"));
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                              "stream=nb_read_frames", "-of", "csv=p=0", chosenTarget});
    QVERIFY(ffprobe.waitForFinished(30000));
    const int frames = ffprobe.readAllStandardOutput().trimmed().toInt();
    QVERIFY2(qAbs(frames - 90) <= 1, qPrintable(QString::number(frames)));
    QVERIFY(window.statusText()->text().contains("已导出"));
}

// The window closed while its export runs: the export stops, and neither the
// clip nor its temporary file is left.
void DayReviewWindowTest::closingDuringAnExportLeavesNoFile()
{
    const QString target = recordings_.filePath("cut_short.mp4");
    auto *window = new DayReviewWindow(catalogue_, recordings_.filePath("导出"), nullptr,
                                       [&](const QString &) { return target; });
    window->showDay(reviewed);
    QTRY_COMPARE(window->timeline()->timeline().stretches(1, TimelineStretch::Kind::Recorded).size(), 1);
    emit window->timeline()->stretchSelected(1, moment("10:00:00"), moment("10:00:10"));
    window->exportButton()->click();
    QVERIFY(window->exporting());
    delete window;
    QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, 30000);
    QTest::qWait(100); // progress notices still queued find no window
    QVERIFY(!QFile::exists(target));
    QVERIFY(!QFile::exists(target + ".part"));
}

QTEST_MAIN(DayReviewWindowTest)
#include "tst_DayReviewWindow.moc"
