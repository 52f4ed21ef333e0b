#include "settings/TGlobal.h"
#include "settings/dialog/ExcludedAreaGeometry.h"
#include "settings/dialog/MotionSettingsControl.h"
#include "settings/ui/ExcludedAreaCanvas.h"
#include "settings/ui/ExcludedAreaEditor.h"
#include "settings/ui/MotionGroup.h"
#include "support/FakePrompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every edge within a pixel of the expected fraction of a 400-pixel-wide picture or more.
bool isNear(const QRectF &actual, const QRectF &expected)
{
    const double tolerance = 0.005;
    return qAbs(actual.left() - expected.left()) < tolerance && qAbs(actual.top() - expected.top()) < tolerance
        && qAbs(actual.right() - expected.right()) < tolerance && qAbs(actual.bottom() - expected.bottom()) < tolerance;
}

QString text(const QList<QRectF> &areas)
{
    QStringList pieces;
    for (const QRectF &area : areas)
        pieces << QString("(%1,%2 %3x%4)").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
    return pieces.join(' ');
}

// A motion group over a settings file in a sandbox, with stills on request.
struct GroupFixture
{
    explicit GroupFixture(const QByteArray &iniText = {})
    {
        if (!iniText.isEmpty()) {
            QFile file(iniPath);
            if (file.open(QIODevice::WriteOnly))
                file.write(iniText);
        }
        settings = std::make_unique<TGlobal>(iniPath);
        control = std::make_unique<MotionSettingsControl>(*settings, prompter);
        group = std::make_unique<MotionGroup>(*control, [this](int camera) {
            stillsAskedFor << camera;
            return still;
        });
        group->show();
    }

    template <typename Widget> Widget *child(const char *name) const { return group->findChild<Widget *>(name); }

    // Chooses the camera and opens its editor, laid out and shown.
    ExcludedAreaEditor *openEditor(int camera)
    {
        child<QComboBox>("motionCamera")->setCurrentIndex(camera - 1);
        QTest::mouseClick(child<QPushButton>("motionExcludedAreas"), Qt::LeftButton);
        auto *editor = group->findChild<ExcludedAreaEditor *>();
        if (editor && QTest::qWaitForWindowExposed(editor))
            return editor;
        return nullptr;
    }

    static ExcludedAreaCanvas *canvasOf(ExcludedAreaEditor *editor)
    {
        return editor->findChild<ExcludedAreaCanvas *>();
    }

    // The widget point at a fraction of the picture shown in the editor.
    static QPoint pointAt(ExcludedAreaEditor *editor, double x, double y)
    {
        const QRectF picture = canvasOf(editor)->geometryNow().pictureRect();
        return QPointF(picture.left() + x * picture.width(), picture.top() + y * picture.height()).toPoint();
    }

    static void drag(ExcludedAreaEditor *editor, QPointF fromFraction, QPointF toFraction)
    {
        ExcludedAreaCanvas *canvas = canvasOf(editor);
        const QPoint from = pointAt(editor, fromFraction.x(), fromFraction.y());
        const QPoint to = pointAt(editor, toFraction.x(), toFraction.y());
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas, (from + to) / 2);
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    }

    static void click(ExcludedAreaEditor *editor, double x, double y)
    {
        QTest::mouseClick(canvasOf(editor), Qt::LeftButton, {}, pointAt(editor, x, y));
    }

    static void press(ExcludedAreaEditor *editor, const char *button)
    {
        QTest::mouseClick(editor->findChild<QPushButton *>(button), Qt::LeftButton);
    }

    QTemporaryDir sandbox;
    QString iniPath = sandbox.filePath("Kamvist.ini");
    FakePrompter prompter;
    QImage still;
    QList<int> stillsAskedFor;
    std::unique_ptr<TGlobal> settings;
    std::unique_ptr<MotionSettingsControl> control;
    std::unique_ptr<MotionGroup> group;
};

} // namespace

class TestMotionGroup : public QObject
{
    Q_OBJECT

private slots:
    void switchAndSensitivityAreSavedAtOnce();
    void dragAddsAnAreaThatConfirmSaves();
    void cancelLeavesTheSettingsAsTheyWere();
    void clickSelectsTheTopmostAreaForRemoval();
    void aFullCameraTakesNoMoreAreas();
    void theStillIsShownOrAGreyStandIn();
    void refusedSaveKeepsTheSettingsAndSaysWhy();
};

void TestMotionGroup::switchAndSensitivityAreSavedAtOnce()
{
    GroupFixture f("[Motion]\nEnabled=0\nSensitivity=High\nExcluded3=0.1,0.1,0.2,0.2;0.5,0.5,0.1,0.1\n");
    auto *enabled = f.child<QCheckBox>("motionEnabled");
    auto *sensitivity = f.child<QComboBox>("motionSensitivity");
    QCOMPARE(enabled->text(), "启用移动侦测");
    QVERIFY(!enabled->isChecked());
    QCOMPARE(sensitivity->currentText(), "高");
    QCOMPARE(f.child<QPushButton>("motionExcludedAreas")->text(), "屏蔽区域…");

    QTest::mouseClick(enabled, Qt::LeftButton);
    QVERIFY(enabled->isChecked());
    QCOMPARE(TGlobal(f.iniPath).motion.enabled, true);

    sensitivity->setFocus();
    QTest::keyClick(sensitivity, Qt::Key_Up);
    QTest::keyClick(sensitivity, Qt::Key_Up);
    QCOMPARE(sensitivity->currentText(), "低");
    QCOMPARE(TGlobal(f.iniPath).motion.sensitivity, MotionSensitivity::Low);

    // The count shown is the chosen camera's.
    auto *cameras = f.child<QComboBox>("motionCamera");
    QCOMPARE(cameras->count(), 4);
    QCOMPARE(f.child<QLabel>("motionExcludedCount")->text(), "未设屏蔽区域");
    cameras->setFocus();
    QTest::keyClick(cameras, Qt::Key_Down);
    QTest::keyClick(cameras, Qt::Key_Down);
    QCOMPARE(cameras->currentText(), "摄像头3");
    QCOMPARE(f.child<QLabel>("motionExcludedCount")->text(), "已屏蔽 2 处");
    QVERIFY(f.prompter.shown.isEmpty());
}

void TestMotionGroup::dragAddsAnAreaThatConfirmSaves()
{
    GroupFixture f;
    f.still = QImage(640, 480, QImage::Format_RGB32);
    f.still.fill(Qt::darkGreen);
    ExcludedAreaEditor *editor = f.openEditor(2);
    QVERIFY(editor);
    QCOMPARE(editor->windowTitle(), "屏蔽区域 - 摄像头2");
    QCOMPARE(f.stillsAskedFor, QList<int>{2});

    GroupFixture::drag(editor, {0.6, 0.7}, {0.1, 0.2});
    QCOMPARE(editor->areas().size(), 1);
    QVERIFY2(isNear(editor->areas()[0], QRectF(0.1, 0.2, 0.5, 0.5)), qPrintable(text(editor->areas())));
    QVERIFY2(f.settings->motion == MotionOptions{}, "nothing is kept before 确定");

    GroupFixture::press(editor, "excludedAreaOk");
    QCOMPARE(f.settings->motion.excluded[1].size(), 1);
    QVERIFY(isNear(f.settings->motion.excluded[1][0], QRectF(0.1, 0.2, 0.5, 0.5)));
    QCOMPARE(TGlobal(f.iniPath).motion, f.settings->motion);
    QCOMPARE(f.child<QLabel>("motionExcludedCount")->text(), "已屏蔽 1 处");
    QTRY_VERIFY(!f.group->findChild<ExcludedAreaEditor *>());
}

void TestMotionGroup::cancelLeavesTheSettingsAsTheyWere()
{
    GroupFixture f("[Motion]\nExcluded1=0.1,0.1,0.2,0.2\n");
    const MotionOptions before = f.settings->motion;
    const QByteArray fileBefore = fileText(f.iniPath);
    ExcludedAreaEditor *editor = f.openEditor(1);
    QVERIFY(editor);

    GroupFixture::press(editor, "excludedAreaClear");
    GroupFixture::drag(editor, {0.5, 0.5}, {0.9, 0.9});
    QCOMPARE(editor->areas().size(), 1);
    GroupFixture::press(editor, "excludedAreaCancel");

    QCOMPARE(f.settings->motion, before);
    QCOMPARE(fileText(f.iniPath), fileBefore);
    QCOMPARE(f.child<QLabel>("motionExcludedCount")->text(), "已屏蔽 1 处");
    // Opened again, the editor starts from the kept areas.
    QTRY_VERIFY(!f.group->findChild<ExcludedAreaEditor *>());
    editor = f.openEditor(1);
    QVERIFY(editor);
    QCOMPARE(editor->areas(), before.excluded[0]);
}

void TestMotionGroup::clickSelectsTheTopmostAreaForRemoval()
{
    GroupFixture f("[Motion]\nExcluded4=0,0,0.5,0.5;0.25,0.25,0.5,0.5\n");
    ExcludedAreaEditor *editor = f.openEditor(4);
    QVERIFY(editor);
    auto *remove = editor->findChild<QPushButton *>("excludedAreaRemove");
    QVERIFY(!remove->isEnabled());

    GroupFixture::click(editor, 0.4, 0.4); // where both lie
    QVERIFY(remove->isEnabled());
    GroupFixture::click(editor, 0.9, 0.1); // where none lies
    QVERIFY(!remove->isEnabled());
    GroupFixture::click(editor, 0.4, 0.4);
    GroupFixture::press(editor, "excludedAreaRemove");
    QCOMPARE(editor->areas(), QList<QRectF>{QRectF(0, 0, 0.5, 0.5)});
    QVERIFY(!remove->isEnabled());

    GroupFixture::press(editor, "excludedAreaOk");
    QCOMPARE(TGlobal(f.iniPath).motion.excluded[3], QList<QRectF>{QRectF(0, 0, 0.5, 0.5)});
}

void TestMotionGroup::aFullCameraTakesNoMoreAreas()
{
    QByteArrayList pieces;
    for (int i = 0; i < 32; ++i)
        pieces << QByteArray::number(i * 0.03) + ",0,0.02,0.1";
    GroupFixture f("[Motion]\nExcluded1=" + pieces.join(';') + "\n");
    ExcludedAreaEditor *editor = f.openEditor(1);
    QVERIFY(editor);

    GroupFixture::drag(editor, {0.2, 0.5}, {0.6, 0.9});
    QCOMPARE(editor->areas().size(), 32);
    QVERIFY(editor->findChild<QLabel *>("excludedAreaStatus")->text().contains("不能再添加"));

    GroupFixture::click(editor, 0.01, 0.05);
    GroupFixture::press(editor, "excludedAreaRemove");
    GroupFixture::drag(editor, {0.2, 0.5}, {0.6, 0.9});
    QCOMPARE(editor->areas().size(), 32);
    QVERIFY(isNear(editor->areas().last(), QRectF(0.2, 0.5, 0.4, 0.4)));
}

// Without a still (no function, or no picture yet) the editor shows a grey
// area with a note, and drawing works the same.
void TestMotionGroup::theStillIsShownOrAGreyStandIn()
{
    GroupFixture f;
    f.still = QImage(320, 240, QImage::Format_RGB32);
    f.still.fill(QColor(0, 0, 255));
    ExcludedAreaEditor *editor = f.openEditor(3);
    QVERIFY(editor);
    QImage shown = GroupFixture::canvasOf(editor)->grab().toImage();
    QCOMPARE(shown.pixelColor(GroupFixture::pointAt(editor, 0.05, 0.05)), QColor(0, 0, 255));
    GroupFixture::press(editor, "excludedAreaCancel");
    QTRY_VERIFY(!f.group->findChild<ExcludedAreaEditor *>());

    f.still = QImage();
    editor = f.openEditor(3);
    QVERIFY(editor);
    shown = GroupFixture::canvasOf(editor)->grab().toImage();
    QCOMPARE(shown.pixelColor(GroupFixture::pointAt(editor, 0.05, 0.05)), QColor(128, 128, 128));
    QCOMPARE(ExcludedAreaCanvas::noStillText(), "暂无画面（开启监控后可看到摄像头画面）");
    GroupFixture::drag(editor, {0.0, 0.0}, {0.5, 0.5});
    QVERIFY(isNear(editor->areas().value(0), QRectF(0, 0, 0.5, 0.5)));
    // Drawn over the picture, half see-through: neither the grey nor the edge colour.
    shown = GroupFixture::canvasOf(editor)->grab().toImage();
    const QColor drawn = shown.pixelColor(GroupFixture::pointAt(editor, 0.25, 0.25));
    QVERIFY2(drawn != QColor(128, 128, 128) && drawn.red() > drawn.blue(), qPrintable(drawn.name()));
    GroupFixture::press(editor, "excludedAreaCancel");

    GroupFixture noFunction;
    noFunction.group = std::make_unique<MotionGroup>(*noFunction.control, CameraStill());
    noFunction.group->show();
    editor = noFunction.openEditor(1);
    QVERIFY(editor);
    shown = GroupFixture::canvasOf(editor)->grab().toImage();
    QCOMPARE(shown.pixelColor(GroupFixture::pointAt(editor, 0.05, 0.05)), QColor(128, 128, 128));
}

void TestMotionGroup::refusedSaveKeepsTheSettingsAndSaysWhy()
{
    GroupFixture f("[Motion]\nSensitivity=Low\n");
    QVERIFY(QFile::setPermissions(f.iniPath, QFile::ReadOwner));
    QVERIFY(QFile::setPermissions(f.sandbox.path(), QFile::ReadOwner | QFile::ExeOwner));

    // On by default; the click to turn it off is refused, so it shows on again.
    QTest::mouseClick(f.child<QCheckBox>("motionEnabled"), Qt::LeftButton);
    QVERIFY(f.child<QCheckBox>("motionEnabled")->isChecked());
    QCOMPARE(f.settings->motion.enabled, true);
    QCOMPARE(f.prompter.shown.size(), 1);
    QCOMPARE(f.prompter.shown[0].text, "Unable to write to " + f.iniPath);
    QCOMPARE(f.prompter.shown[0].icon, Prompter::Icon::Critical);

    ExcludedAreaEditor *editor = f.openEditor(1);
    QVERIFY(editor);
    GroupFixture::drag(editor, {0.1, 0.1}, {0.5, 0.5});
    GroupFixture::press(editor, "excludedAreaOk");
    QVERIFY(f.settings->motion.excluded[0].isEmpty());
    QCOMPARE(f.child<QLabel>("motionExcludedCount")->text(), "未设屏蔽区域");
    QCOMPARE(f.prompter.shown.size(), 2);

    QVERIFY(QFile::setPermissions(f.sandbox.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(fileText(f.iniPath), QByteArray("[Motion]\nSensitivity=Low\n"));
}

QTEST_MAIN(TestMotionGroup)
#include "tst_MotionGroup.moc"
