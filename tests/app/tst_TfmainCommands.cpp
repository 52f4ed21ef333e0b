// The main window's snapshot, query-page and settings commands reach their
// subsystems: one scenario per subsystem through the window's own controls.
#include "browser/ui/EventStrip.h"
#include "review/ui/PlayerWindow.h"
#include "catalogue/Tdbhouse.h"
#include "monitor/ui/DisplayArea.h"
#include "snapshot/ui/SnapshotGallery.h"
#include "support/FakeDatePicker.h"
#include "support/MainWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QBuffer>
#include <QtTest>

namespace {

// Recordings of cameras 1 and 2 at the fixture's moment: (empty) files in its
// folder and their catalogue rows. Their paths; fewer when a file cannot be made.
QStringList catalogueTwoRecordings(MainWindowFixture &f)
{
    const QDateTime day = f.clock.moment;
    QStringList files;
    for (int camera = 1; camera <= 2; ++camera) {
        const QString name = day.toString("yyyyMMddHHmmss") + QString("_%1.mpg").arg(camera);
        QFile file(f.folder + name);
        if (!file.open(QIODevice::WriteOnly))
            break;
        files << file.fileName();
        f.dbhouse->insertRecording(day, QDateTime(day.date(), QTime()), name, file.fileName(), camera);
    }
    return files;
}

} // namespace

class TfmainCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void snapshotsOfTheSelectedPane();
    void queryPlayAndDeleteOnTheQueryPage();
    void datePickerFillsTheFromDateAndMovesOn();
    void settingsMenuShowsTheDialog();
    void queryClickAfterTypingADateLands();
    void eventsOfTheSelectedRecordingPlayOnDoubleClick();
};

void TfmainCommandsTest::snapshotsOfTheSelectedPane()
{
    MainWindowFixture f;
    Tfmain &w = *f.window;
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    w.frameSlots().slot(2).publish(picture);
    f.settings->strbcpathz = f.folder;
    QVERIFY(QDir(f.folder).mkdir("zpjpg"));

    w.BitBtn15->click(); // no pane selected: nothing
    QCOMPARE(w.ImageEnMView1->count(), 0);
    w.selectPane(42);
    w.BitBtn15->click();
    QCOMPARE(w.ImageEnMView1->count(), 1);
    QCOMPARE(QImage(f.folder + "zpjpg/20240312083005.bmp").size(), QSize(64, 48));

    // "返回" in the enlarged view clears the selection, so "抓拍" does nothing.
    w.BitBtn17Click();
    w.Panel2->SpeedButton10->click();
    w.BitBtn15->click();
    QCOMPARE(w.ImageEnMView1->count(), 1);

    // No snapshot folder: the entry stays and the operator reads why.
    f.settings->strbcpathz = f.folder + "other/";
    w.selectPane(22);
    w.BitBtn15->click();
    QCOMPARE(w.ImageEnMView1->count(), 2);
    QCOMPARE(f.prompter.shown.size(), 1);
    QVERIFY2(f.prompter.shown[0].text.contains(f.folder + "other/zpjpg/"), qPrintable(f.prompter.shown[0].text));

    w.BitBtn16->click();
    QCOMPARE(f.desktop.opened, QStringList{f.folder + "other/zpjpg"});
    QTest::mouseDClick(w.ImageEnMView1->viewport(), Qt::LeftButton);
    QCOMPARE(w.ImageEnMView1->count(), 0);
}

void TfmainCommandsTest::queryPlayAndDeleteOnTheQueryPage()
{
    MainWindowFixture f;
    f.window->show();
    const QDateTime day = f.clock.moment;
    const QStringList files = catalogueTwoRecordings(f);
    QCOMPARE(files.size(), 2);

    f.window->pg1->setCurrentWidget(f.window->TabSheet2);
    QCOMPARE(f.window->DBGrid1->model()->rowCount(), 2);
    // The four, the motion events, and the workstation, hidden on the local catalogue.
    QCOMPARE(f.window->DBGrid1->model()->columnCount(), 6);
    QVERIFY(f.window->DBGrid1->isColumnHidden(RecordingListModel::WorkstationColumn));

    f.window->ComboBox3->setCurrentText("2");
    f.window->SpeedButton12->click();
    QCOMPARE(f.window->DBGrid1->model()->rowCount(), 1);
    f.window->SpeedButton6->click();
    QCOMPARE(f.desktop.opened, QStringList{files[1]});

    f.prompter.yesAnswers = {true};
    f.window->SpeedButton8->click();
    QCOMPARE(f.prompter.shown.last().caption, QString("询问"));
    QVERIFY(!QFile::exists(files[1]));
    QVERIFY(QFile::exists(files[0]));
    QCOMPARE(f.window->DBGrid1->model()->rowCount(), 0);
}

void TfmainCommandsTest::datePickerFillsTheFromDateAndMovesOn()
{
    MainWindowFixture f;
    FakeDatePicker picker;
    picker.answer = QDate(2024, 2, 29);
    f.services.datePicker = &picker;
    f.makeWindow();
    f.window->show();
    f.window->pg1->setCurrentWidget(f.window->TabSheet2);
    f.window->activateWindow();
    f.window->Edit9->setFocus();
    QTRY_VERIFY(f.window->BitBtn13->isVisible());
    f.window->BitBtn13->click();
    QCOMPARE(picker.shown, 1);
    QCOMPARE(f.window->Edit9->text(), QString("2024-02-29"));
    QTRY_VERIFY(f.window->Edit10->hasFocus());
    QVERIFY(f.window->BitBtn14->isVisible());
}

void TfmainCommandsTest::settingsMenuShowsTheDialog()
{
    MainWindowFixture f;
    f.window->Saveframes1->trigger();
    QCOMPARE(f.settingsDialogsShown, 1);
}

// Typing a date, then pressing "查询" with the mouse at a human pace: nothing in
// the bar moves between press and release, so the click lands and the list
// shows the typed day.
void TfmainCommandsTest::queryClickAfterTypingADateLands()
{
    MainWindowFixture f;
    f.window->show();
    f.dbhouse->insertRecording(QDateTime(QDate(2024, 3, 10), QTime(8, 0)), QDateTime(QDate(2024, 3, 10), QTime()),
                               "20240310080000_1.mpg", f.folder + "20240310080000_1.mpg", 1);
    f.window->pg1->setCurrentWidget(f.window->TabSheet2);
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(f.window));
    f.window->Edit9->setFocus();
    QTRY_VERIFY(f.window->Edit9->hasFocus());
    f.window->Edit9->selectAll();
    QTest::keyClicks(f.window->Edit9, "2024-03-10");
    QTRY_VERIFY(f.window->BitBtn13->isVisible());
    QCOMPARE(f.window->DBGrid1->model()->rowCount(), 0);

    QPushButton *query = f.window->SpeedButton12;
    const QPoint pressedAt = query->mapTo(f.window, query->rect().center());
    const QRect before = query->geometry();
    QTest::mousePress(query, Qt::LeftButton, {}, query->rect().center());
    QTest::qWait(150);
    QCOMPARE(query->geometry(), before);
    QWidget *under = f.window->childAt(pressedAt);
    QTest::mouseRelease(under ? under : f.window, Qt::LeftButton, {},
                        (under ? under : f.window)->mapFrom(f.window, pressedAt));
    QCOMPARE(f.window->DBGrid1->model()->rowCount(), 1);
    QVERIFY(f.window->Edit9->hasFocus()); // the bar's buttons take no focus
    QVERIFY(f.window->BitBtn13->isVisible());
}

// The strip under the list shows the selected recording's events with their
// pictures and times; a double-click plays that recording in the program's player. The box narrows
// the list to recordings with motion.
void TfmainCommandsTest::eventsOfTheSelectedRecordingPlayOnDoubleClick()
{
    MainWindowFixture f;
    f.window->show();
    const QDateTime day = f.clock.moment;
    const QStringList files = catalogueTwoRecordings(f);
    QCOMPARE(files.size(), 2);
    QImage thumbnail(160, 120, QImage::Format_RGB32);
    thumbnail.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    thumbnail.save(&buffer, "JPG");
    StoredEvent motion;
    motion.camera = 2;
    motion.recording = 2;
    motion.start = day.addSecs(65);
    motion.end = day.addSecs(71);
    motion.thumbnailJpeg = jpeg;
    StoredEvent lost = motion;
    lost.kind = StoredEvent::Kind::Lost;
    lost.start = day.addSecs(300);
    lost.end = day.addSecs(330);
    f.dbhouse->events.add(motion);
    f.dbhouse->events.add(lost);

    f.window->pg1->setCurrentWidget(f.window->TabSheet2);
    f.window->SpeedButton12->click();
    QCOMPARE(f.window->DBGrid1->model()->rowCount(), 2);
    f.window->DBGrid1->selectRow(1);
    QTRY_COMPARE(f.window->eventStrip->count(), 2);
    QCOMPARE(f.window->eventStrip->item(0)->text(), QString("08:31:10（6秒）"));
    QCOMPARE(f.window->eventStrip->item(1)->text(), QString("无信号 08:35:05（30秒）"));
    QVERIFY(f.window->eventsTitle->text().contains("2 个"));
    const QImage shown = f.window->eventStrip->item(0)->icon().pixmap(160, 120).toImage();
    QVERIFY(qAbs(shown.pixelColor(80, 60).green() - QColor(Qt::darkGreen).green()) < 20);

    // The program's own player opens on that recording; its file is missing here, which it says.
    const QRect tile = f.window->eventStrip->visualItemRect(f.window->eventStrip->item(0));
    QTest::mouseDClick(f.window->eventStrip->viewport(), Qt::LeftButton, {}, tile.center());
    PlayerWindow *player = f.window->findChild<PlayerWindow *>();
    QVERIFY(player);
    QVERIFY(player->windowTitle().contains(QFileInfo(files[1]).fileName()));
    QTRY_VERIFY(player->failureText()->isVisible());
    QVERIFY(f.desktop.opened.isEmpty());
    player->close();

    f.window->DBGrid1->selectRow(0);
    QTRY_COMPARE(f.window->eventStrip->count(), 0);
    QVERIFY(f.window->eventsTitle->text().contains("没有事件"));

    f.window->motionOnlyBox->setChecked(true);
    f.window->SpeedButton12->click();
    QCOMPARE(f.window->DBGrid1->model()->rowCount(), 1);
    QCOMPARE(f.window->DBGrid1->model()->index(0, 0).data().toString(), QString("2"));
    QCOMPARE(f.window->DBGrid1->model()->index(0, 4).data().toString(), QString("1"));
}

QTEST_MAIN(TfmainCommandsTest)
#include "tst_TfmainCommands.moc"
