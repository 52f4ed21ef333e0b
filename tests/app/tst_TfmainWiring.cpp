// Monitoring and recording on the main window: the handlers reach their
// controllers, the buttons follow monitoring, the status line, auto start and
// the rotation's pause against the page switch.
#include "common/DateText.h"
#include "monitor/capture/CameraCapture.h"
#include "record/RecordingChannel.h"
#include "support/MainWindowFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace {

void addCameras(MainWindowFixture &f, int count)
{
    for (int i = 1; i <= count; ++i)
        f.cameras.addDevice(QString("Cam %1").arg(i));
}

void startMonitoring(MainWindowFixture &f, const QString &count)
{
    f.settings->strstsl = count;
    f.settings->strbcpathz = f.folder;
    f.window->show();
    f.window->FormActivate();
    f.window->BitBtn10->click();
}

void deliverFrames(MainWindowFixture &f, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        for (int camera = 1; camera <= 4; ++camera) {
            CameraCapture &c = f.window->capture(camera);
            if (c.isRunning())
                f.cameras.session(c.boundDeviceIndex())->deliverFrame(QColor::fromHsv(camera * 80, 200, 200));
        }
        QTest::qWait(33);
    }
}

int catalogueRowCount(MainWindowFixture &f)
{
    f.dbhouse->queryDateRange(QDateTime(QDate(2000, 1, 1), QTime()), QDateTime(QDate(2100, 1, 1), QTime()),
                              std::nullopt);
    int rows = 0;
    for (f.dbhouse->qwjcx.first(); !f.dbhouse->qwjcx.atEnd(); f.dbhouse->qwjcx.next())
        ++rows;
    f.dbhouse->qwjcx.close();
    return rows;
}

} // namespace

class TfmainWiringTest : public QObject
{
    Q_OBJECT
private slots:
    void buttonsAndStatusLineFollowMonitoring();
    void settingsButtonsShowTheDeviceDialog();
    void settingsMenuReopensCamerasOnlyWhileMonitoring();
    void settingsMenuAppliesANewCameraCountToRecording();
    void autoStartShowsItsErrors();
    void rotationKeepsMonitoringOn();
    void statusLineSaysWhatWaitsForTheCatalogueServer();
};

void TfmainWiringTest::buttonsAndStatusLineFollowMonitoring()
{
    MainWindowFixture f;
    addCameras(f, 2);
    startMonitoring(f, "2");
    QVERIFY(!f.window->BitBtn10->isEnabled() && f.window->BitBtn11->isEnabled());
    QCOMPARE(f.window->statusLineText(),
             QString("监控中    摄像头1录像: 20240312083005_1.mpg    摄像头2录像: 20240312083005_2.mpg"));
    f.window->BitBtn11->click();
    QVERIFY(f.window->BitBtn10->isEnabled() && !f.window->BitBtn11->isEnabled());
    QCOMPARE(f.window->statusLineText(), QString("监控已关闭"));
    f.settings->strsfbcsp = "0";
    f.window->BitBtn10->click();
    QCOMPARE(f.window->statusLineText(), QString("监控中    未录像"));
    QTRY_COMPARE(f.window->statusLine->text(), QString("监控中    未录像"));
    // A quality value that is not obeyed is said.
    f.settings->strqxd = "1000 -t 3";
    QCOMPARE(f.window->statusLineText(), QString("监控中    未录像    画质设置“1000 -t 3”无法识别，按 1000 kbit/s 录像"));
}

void TfmainWiringTest::settingsButtonsShowTheDeviceDialog()
{
    MainWindowFixture f;
    f.cameras.addDevice("A");
    f.cameras.addDevice("B");
    f.window->show();
    f.window->FormActivate();
    f.window->Button4Click();
    f.window->Button6Click(); // camera 4 has no device: nothing is shown
    QCOMPARE(f.propertyDialogsShown, QList<int>{1});
    QVERIFY(f.window->capture(2).isConnected());
    QVERIFY(!f.window->capture(2).isRunning());
}

void TfmainWiringTest::settingsMenuReopensCamerasOnlyWhileMonitoring()
{
    MainWindowFixture f;
    f.cameras.addDevice("A");
    f.cameras.addDevice("B");
    f.settings->strstsl = "2";
    f.window->show();
    f.window->FormActivate();

    f.window->Saveframes1Click();
    QVERIFY(!f.window->capture(1).isConnected()); // monitoring off: nothing opens

    f.window->BitBtn10Click();
    const int sessionsBefore = f.cameras.openSessionCount();
    f.window->Saveframes1Click();
    QVERIFY(f.window->monitoringOn());
    QCOMPARE(f.cameras.openSessionCount(), sessionsBefore + 2); // both cameras closed and opened again
    QVERIFY(f.window->capture(1).isRunning() && f.window->capture(2).isRunning());
}

// The dialog lowers the count to 1, then raises it to 2 again: camera 2's
// recording ends at once, then starts at once; the status line follows.
void TfmainWiringTest::settingsMenuAppliesANewCameraCountToRecording()
{
    MainWindowFixture f;
    QString nextCount = "1";
    f.services.showSettingsDialog = [&f, &nextCount](QWidget *) { f.settings->strstsl = nextCount; };
    f.makeWindow();
    addCameras(f, 2);
    startMonitoring(f, "2");
    QVERIFY(f.window->channel(2).isRecording());

    f.window->Saveframes1Click();
    QVERIFY(f.window->channel(1).isRecording());
    QVERIFY(!f.window->channel(2).isRecording());
    QCOMPARE(f.window->statusLine->text(), QString("监控中    摄像头1录像: 20240312083005_1.mpg"));

    nextCount = "2";
    f.clock.moment = f.clock.moment.addSecs(5);
    f.window->Saveframes1Click();
    QVERIFY(f.window->channel(2).isRecording());
    QCOMPARE(f.window->channel(2).outputPath(), f.folder + "20240312083010_2.mpg");
    QVERIFY(f.prompter.shown.isEmpty());
}

// Start at logon with no catalogue: monitoring starts, and the operator is told
// that nothing is being recorded.
void TfmainWiringTest::autoStartShowsItsErrors()
{
    MainWindowFixture f(false);
    addCameras(f, 1);
    f.settings->strqyjkz = "Y";
    f.settings->strstsl = "1";
    f.settings->strbcpathz = f.folder;
    f.window->Timer1->setInterval(10);
    f.window->show();
    QTRY_VERIFY(f.window->monitoringOn());
    QTRY_COMPARE(f.prompter.shown.size(), 1);
    QCOMPARE(f.prompter.shown[0].icon, Prompter::Icon::Critical);
    QVERIFY2(f.prompter.shown[0].text.contains(QStringLiteral("数据库")), qPrintable(f.prompter.shown[0].text));
    QVERIFY(!f.window->channel(1).isRecording());
}

// The rotation timer's tick: monitoring stays on, each camera goes on in a new
// file with a row of its own, and nobody is asked anything.
void TfmainWiringTest::rotationKeepsMonitoringOn()
{
    MainWindowFixture f;
    addCameras(f, 2);
    startMonitoring(f, "2");
    deliverFrames(f, 300);
    f.clock.moment = f.clock.moment.addSecs(100 * 60);
    f.window->TxstwoTimer();
    QVERIFY(f.window->Txstwo->isActive());
    QVERIFY(f.window->monitoringOn());
    QCOMPARE(f.window->channel(1).outputPath(), f.folder + "20240312101005_1.mpg");
    QCOMPARE(f.window->channel(2).outputPath(), f.folder + "20240312101005_2.mpg");
    deliverFrames(f, 300);
    QVERIFY(f.window->channel(1).isRecording() && f.window->channel(2).isRecording());
    QVERIFY(f.prompter.shown.isEmpty());
    QCOMPARE(catalogueRowCount(f), 4);
}

// On a catalogue server that cannot be reached, the status line says so and
// counts the rows, and the events when there are any, that wait for it.
void TfmainWiringTest::statusLineSaysWhatWaitsForTheCatalogueServer()
{
    MainWindowFixture f;
    CatalogueOptions nowhere;
    nowhere.backend = CatalogueOptions::Backend::PostgreSql;
    nowhere.host = f.folder + QStringLiteral("/no-server-here");
    nowhere.database = QStringLiteral("kamvist");
    nowhere.workstation = QStringLiteral("站A");
    f.dbhouse->setServerRetryIntervalMs(200);
    f.dbhouse->openCatalogue(f.folder, nowhere);
    QTRY_VERIFY(!f.dbhouse->serverReachable());
    const QString away = QStringLiteral("监控已关闭    录像目录服务器无法连接：");
    QCOMPARE(f.window->statusLineText(), away + QStringLiteral("0 条录像记录等待写入"));

    const QDateTime moment(QDate(2024, 3, 12), QTime(8, 30));
    const QString path = f.folder + QStringLiteral("/20240312083000_1.mpg");
    QCOMPARE(f.dbhouse->insertRecording(moment, QDateTime(moment.date(), QTime()), QStringLiteral("20240312083000_1.mpg"),
                                        path, 1),
             0);
    QCOMPARE(f.window->statusLineText(), away + QStringLiteral("1 条录像记录等待写入"));
    StoredEvent crossing;
    crossing.camera = 1;
    crossing.start = moment.addSecs(10);
    crossing.end = moment.addSecs(14);
    f.dbhouse->queueEventForServer(path, crossing);
    QCOMPARE(f.window->statusLineText(), away + QStringLiteral("1 条录像记录和 1 个事件等待写入"));
    QTRY_COMPARE(f.window->statusLine->text(), away + QStringLiteral("1 条录像记录和 1 个事件等待写入"));
}

QTEST_MAIN(TfmainWiringTest)
#include "tst_TfmainWiring.moc"
