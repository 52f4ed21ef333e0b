#include "settings/TGlobal.h"
#include "settings/dialog/NetworkCameraList.h"
#include "settings/ui/NetworkCameraGroup.h"
#include "support/FakePrompter.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString secret = QStringLiteral("pw-9981");

QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct GroupFixture
{
    GroupFixture(NetworkCameraTest test = {}) : group(list, std::move(test))
    {
        group.show();
    }

    template <typename Widget> Widget *child(const char *name) { return group.findChild<Widget *>(name); }

    void add(const QString &name, const QString &address)
    {
        child<QLineEdit>("networkCameraName")->setText(name);
        child<QLineEdit>("networkCameraAddress")->setText(address);
        QTest::mouseClick(child<QPushButton>("networkCameraAdd"), Qt::LeftButton);
    }

    QStringList shownRows()
    {
        QStringList rows;
        for (int i = 0; i < child<QListWidget>("networkCameraList")->count(); ++i)
            rows << child<QListWidget>("networkCameraList")->item(i)->text();
        return rows;
    }

    QTemporaryDir sandbox;
    QString iniPath = sandbox.filePath("Kamvist.ini");
    TGlobal settings{iniPath};
    FakePrompter prompter;
    NetworkCameraList list{settings, prompter};
    NetworkCameraGroup group;
};

} // namespace

class NetworkCameraGroupTest : public QObject
{
    Q_OBJECT
private slots:
    void addedCameraIsSavedAndShownMasked();
    void refusedEntryChangesNothing_data();
    void refusedEntryChangesNothing();
    void renameAndRemoveAreSavedAtOnce();
    void testShowsThePictureOrTheReason();
};

void NetworkCameraGroupTest::addedCameraIsSavedAndShownMasked()
{
    GroupFixture f;
    f.add("门口", "rtsp://admin:" + secret + "@10.0.0.2/live");
    QVERIFY(f.prompter.shown.isEmpty());
    QCOMPARE(f.shownRows(), QStringList{"门口  rtsp://admin:***@10.0.0.2/live"});
    // The typed address with its password does not stay on the screen.
    QVERIFY(f.child<QLineEdit>("networkCameraAddress")->text().isEmpty());
    QCOMPARE(TGlobal(f.iniPath).networkCameras, (QList<NetworkCamera>{{"门口", "rtsp://admin:" + secret + "@10.0.0.2/live"}}));
}

void NetworkCameraGroupTest::refusedEntryChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no name") << "" << "rtsp://10.0.0.2/live" << "请填写网络摄像头的名称";
    QTest::newRow("no address") << "门口" << "  " << "请填写网络摄像头的地址";
    QTest::newRow("forbidden scheme") << "门口" << "ftp://u:" + secret + "@h/x.mp4"
                                      << "不支持的摄像头地址：ftp://u:***@h/x.mp4（可用 rtsp://、http://、https:// 或视频文件的完整路径）";
    QTest::newRow("relative file") << "门口" << "door.mp4"
                                   << "不支持的摄像头地址：door.mp4（可用 rtsp://、http://、https:// 或视频文件的完整路径）";
}

void NetworkCameraGroupTest::refusedEntryChangesNothing()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, reason);
    GroupFixture f;
    f.add(name, address);
    QCOMPARE(f.prompter.shown.size(), 1);
    QCOMPARE(f.prompter.shown[0].text, reason);
    QVERIFY(f.shownRows().isEmpty());
    QVERIFY(f.settings.networkCameras.isEmpty());
    QVERIFY(!QFile::exists(f.iniPath));
}

void NetworkCameraGroupTest::renameAndRemoveAreSavedAtOnce()
{
    GroupFixture f;
    f.add("门口", "rtsp://10.0.0.2/live");
    f.add("仓库", "http://10.0.0.3/v.mjpg");
    auto *list = f.child<QListWidget>("networkCameraList");
    list->setCurrentRow(0);
    QCOMPARE(f.child<QLineEdit>("networkCameraName")->text(), QString("门口"));
    f.child<QLineEdit>("networkCameraName")->setText("前门");
    QTest::mouseClick(f.child<QPushButton>("networkCameraRename"), Qt::LeftButton);
    QCOMPARE(TGlobal(f.iniPath).networkCameras[0].name, QString("前门"));

    list->setCurrentRow(0);
    QTest::mouseClick(f.child<QPushButton>("networkCameraRemove"), Qt::LeftButton);
    QCOMPARE(f.shownRows(), QStringList{"仓库  http://10.0.0.3/v.mjpg"});
    QCOMPARE(TGlobal(f.iniPath).networkCameras, (QList<NetworkCamera>{{"仓库", "http://10.0.0.3/v.mjpg"}}));
    QVERIFY(!fileText(f.iniPath).contains("10.0.0.2"));
    QVERIFY(f.prompter.shown.isEmpty());
}

// "测试" runs off the window's thread and shows what came back.
void NetworkCameraGroupTest::testShowsThePictureOrTheReason()
{
    std::atomic<bool> answer{true};
    GroupFixture f([&answer](const NetworkCamera &camera, QString *failure) {
        QThread::msleep(300);
        if (answer) {
            QImage picture(640, 480, QImage::Format_RGB32);
            picture.fill(Qt::green);
            return picture;
        }
        *failure = "无法打开视频设备 " + withPasswordMasked(camera.url) + "：Connection refused";
        return QImage();
    });
    f.add("门口", "rtsp://admin:" + secret + "@10.0.0.2/live");
    auto *testButton = f.child<QPushButton>("networkCameraTest");
    auto *result = f.child<QLabel>("networkCameraTestResult");
    QVERIFY(testButton->isEnabled());
    QTest::mouseClick(testButton, Qt::LeftButton);
    QCOMPARE(result->text(), QString("正在连接…"));
    QVERIFY(!testButton->isEnabled());
    QTRY_VERIFY(!result->pixmap().isNull());
    QCOMPARE(result->pixmap().toImage().pixelColor(40, 40), QColor(Qt::green));
    QTRY_VERIFY(testButton->isEnabled());

    answer = false;
    QTest::mouseClick(testButton, Qt::LeftButton);
    QTRY_VERIFY(result->text().startsWith("连接失败："));
    QCOMPARE(result->text(), "连接失败：无法打开视频设备 rtsp://admin:***@10.0.0.2/live：Connection refused");
}

QTEST_MAIN(NetworkCameraGroupTest)
#include "tst_NetworkCameraGroup.moc"
