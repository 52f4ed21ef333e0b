// Frame handling (stamp, slots, panes, enlarged view) and the pane layouts with zoom.
#include "common/PaneCodes.h"
#include "monitor/ui/DesignRectPanel.h"
#include "monitor/ui/DisplayArea.h"
#include "monitor/ui/ImageView.h"
#include "monitor/capture/CameraCapture.h"
#include "monitor/capture/SystemCaptureBackend.h"
#include "station/Station.h"
#include "support/MainWindowFixture.h"

#include <QPushButton>
#include <QSlider>
#include <QtTest>

namespace {

// Starts monitoring on `count` scripted cameras and feeds camera N one frame of colour.
void startWithCameras(MainWindowFixture &f, const QString &count, int devices)
{
    // Devices are added before show so that starting monitoring finds them. strstsl holds the
    // camera count as a string, and FormActivate comes before BitBtn10Click, the start button.
    for (int i = 0; i < devices; ++i)
        f.cameras.addDevice(QString("Cam %1").arg(i + 1));
    f.settings->strstsl = count;
    f.window->show();
    f.window->FormActivate();
    f.window->BitBtn10Click();
}

void deliver(MainWindowFixture &f, int camera, QColor colour)
{
    // Pushes the frame through the scripted session bound to this camera's device. Pixel (320,
    // 400) lies outside the top-left corner where the stamp lands.
    f.cameras.session(f.window->capture(camera).boundDeviceIndex())->deliverFrame(colour);
    // The frame slot has it at once; the camera's pane once the window has handled it.
    QCOMPARE(f.window->frameSlots().slot(camera).current().pixelColor(320, 400), colour);
    const int paneCode = PaneCodes::paneCodeFor(camera, f.settings->strstsl);
    QTRY_COMPARE(f.window->displayArea()->pane(paneCode)->picture().pixelColor(320, 400), colour);
}

// Looks for any pure white pixel in the top-left 60×20 area; a frame filled with one colour has
// none unless something was drawn there.
bool hasWhiteInCorner(const QImage &image)
{
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            if (image.pixelColor(x, y) == QColor(255, 255, 255))
                return true;
    return false;
}

} // namespace

class FramesAndLayoutTest : public QObject
{
    Q_OBJECT
private slots:
    void stampedFrameReachesSlotAndUnstampedFrameReachesPane();
    void panesFollowTheCameraCount_data();
    void panesFollowTheCameraCount();
    void enlargedViewGetsOnlyTheSelectedPanesCamera();
    void selectedPaneSurvivesALayoutChange();
    void enlargeWithoutSelectionDoesNothing();
    void zoomSliderAndResets();
    void layoutOutsideOneToFourOnlyHidesTheEnlargedView();
    void designRectanglesScaleWithThePanel();
    void virtualCameraFrameReachesSlotAndPane();
    void hiddenWindowConvertsNoPictureForShowing();
    void motionMarksTheMovingCamerasPane();
};

void FramesAndLayoutTest::stampedFrameReachesSlotAndUnstampedFrameReachesPane()
{
    MainWindowFixture f;
    // The slot holds a null image until a camera delivers.
    QVERIFY(f.window->frameSlots().slot(1).current().isNull()); // empty until the first frame
    startWithCameras(f, "1", 1);
    f.cameras.session(0)->deliverFrame(Qt::black);
    QTRY_VERIFY(!f.window->displayArea()->pane(1)->picture().isNull());
    const QImage slot = f.window->frameSlots().slot(1).current();
    // The slot's copy of a black frame carries the white stamp, and the pane's picture does not.
    QVERIFY(hasWhiteInCorner(slot));
    QVERIFY(!hasWhiteInCorner(f.window->displayArea()->pane(1)->picture()));
}

void FramesAndLayoutTest::panesFollowTheCameraCount_data()
{
    QTest::addColumn<QString>("count");
    // Each list gives the pane code per camera; for example, with two cameras camera 2 goes to
    // pane 22.
    QTest::addColumn<QList<int>>("paneOfCamera"); // cameras 1..4, 0 = none
    QTest::newRow("1") << "1" << QList<int>{1, 0, 0, 0};
    QTest::newRow("2") << "2" << QList<int>{21, 22, 0, 0};
    QTest::newRow("3: pane 44 stays empty") << "3" << QList<int>{41, 42, 43, 44};
    QTest::newRow("4") << "4" << QList<int>{41, 42, 43, 44};
}

void FramesAndLayoutTest::panesFollowTheCameraCount()
{
    QFETCH(QString, count);
    QFETCH(QList<int>, paneOfCamera);
    MainWindowFixture f;
    // Four devices are always added, but only the first `count` cameras get frames; settings
    // buttons are visible only up to that count.
    startWithCameras(f, count, 4);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    const int cameras = count.toInt();
    for (int camera = 1; camera <= cameras; ++camera)
        deliver(f, camera, colours[camera - 1]);
    for (int camera = 1; camera <= 4; ++camera) {
        const int code = paneOfCamera[camera - 1];
        QCOMPARE(PaneCodes::paneCodeFor(camera, count), code);
        if (camera <= cameras)
            QCOMPARE(f.window->displayArea()->pane(code)->picture().pixelColor(320, 400), colours[camera - 1]);
    }
    // With three cameras, camera 4 still maps to pane 44, and that pane stays empty.
    if (count == "3")
        QVERIFY(f.window->displayArea()->pane(44)->picture().isNull());
    for (int camera = 1; camera <= 4; ++camera)
        QCOMPARE(f.window->cameraSettingsButtons[camera - 1]->isVisible(), camera <= cameras);
}

void FramesAndLayoutTest::enlargedViewGetsOnlyTheSelectedPanesCamera()
{
    MainWindowFixture f;
    startWithCameras(f, "2", 2);
    DisplayArea *area = f.window->displayArea();
    // Pane 22 belongs to camera 2 in the two-pane layout, so camera 1's red frame leaves the
    // enlarged view null.
    f.window->selectPane(22);
    deliver(f, 1, Qt::red);
    QVERIFY(area->imgall->picture().isNull());
    deliver(f, 2, Qt::green);
    // Refreshed even while the enlarged view is hidden.
    QVERIFY(!area->enlargedShown());
    QCOMPARE(area->imgall->picture().pixelColor(320, 400), QColor(Qt::green));
    // The enlarged view gets the frame without the stamp, like the panes.
    QVERIFY(!hasWhiteInCorner(area->imgall->picture()));
    f.window->BitBtn17Click();
    QVERIFY(area->enlargedShown());
}

void FramesAndLayoutTest::selectedPaneSurvivesALayoutChange()
{
    MainWindowFixture f;
    startWithCameras(f, "4", 4);
    DisplayArea *area = f.window->displayArea();
    f.window->selectPane(43);
    // Switches to two cameras while pane 43 of the four-pane layout is selected.
    f.settings->strstsl = "2";
    f.window->BitBtn9Click();
    QCOMPARE(area->selectedPane(), 43);
    f.window->BitBtn17Click();
    QVERIFY(area->enlargedShown());
    deliver(f, 1, Qt::red);
    deliver(f, 2, Qt::green);
    // The selection is kept, but no camera maps to 43 in this layout, so the enlarged view gets
    // nothing.
    QVERIFY(area->imgall->picture().isNull()); // no pane of the two-pane layout is 43
    f.window->BitBtn9Click();
    QVERIFY(!area->enlargedShown());
    QCOMPARE(area->selectedPane(), 43);
}

void FramesAndLayoutTest::enlargeWithoutSelectionDoesNothing()
{
    MainWindowFixture f;
    f.window->show();
    DisplayArea *area = f.window->displayArea();
    // Without a selection, enlarging neither shows the view nor opens a prompt, as the last check
    // confirms.
    f.window->BitBtn17Click();
    QVERIFY(!area->enlargedShown());
    QTest::mouseClick(area->pane(1), Qt::LeftButton);
    QCOMPARE(area->selectedPane(), 1);
    f.window->BitBtn17Click();
    QVERIFY(area->enlargedShown());
    // SpeedButton10Click hides the enlarged view and resets the selection to 0, so enlarging again
    // does nothing.
    f.window->SpeedButton10Click();
    QVERIFY(!area->enlargedShown());
    QCOMPARE(area->selectedPane(), 0);
    f.window->BitBtn17Click();
    QVERIFY(!area->enlargedShown());
    QVERIFY(f.prompter.shown.isEmpty());
}

void FramesAndLayoutTest::zoomSliderAndResets()
{
    MainWindowFixture f;
    f.window->show();
    DisplayArea *area = f.window->displayArea();
    area->TrackBar1->setValue(250);
    QCOMPARE(area->imgall->zoomPercent(), 250);
    // SpeedButton11 resets only the enlarged view's zoom to 100, and the slider keeps 250.
    f.window->SpeedButton11Click();
    QCOMPARE(area->imgall->zoomPercent(), 100);
    QCOMPARE(area->TrackBar1->value(), 250);
    area->TrackBar1->setValue(240);
    QCOMPARE(area->imgall->zoomPercent(), 240);
    // The slider allows zoom from 1 to 300 percent.
    QCOMPARE(area->TrackBar1->minimum(), 1);
    QCOMPARE(area->TrackBar1->maximum(), 300);

    // The wheel zooms a view only while it has the focus, which a click gives it.
    ImageView *pane = area->pane(1);
    // A vertical angle delta of 120 is one wheel notch; once the view has focus, it raises the
    // zoom by 10, from 100 to 110.
    QWheelEvent wheel(QPointF(5, 5), pane->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(pane, &wheel);
    QCOMPARE(pane->zoomPercent(), 100);
    f.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.window));
    QTest::mouseClick(pane, Qt::LeftButton);
    QVERIFY(pane->hasFocus());
    QCoreApplication::sendEvent(pane, &wheel);
    QCOMPARE(pane->zoomPercent(), 110);

    // BitBtn18 resets every view to 100 and leaves the slider at 240.
    f.window->BitBtn18Click();
    QCOMPARE(pane->zoomPercent(), 100);
    QCOMPARE(area->imgall->zoomPercent(), 100);
    QCOMPARE(area->TrackBar1->value(), 240);
}

void FramesAndLayoutTest::layoutOutsideOneToFourOnlyHidesTheEnlargedView()
{
    MainWindowFixture f;
    f.settings->strstsl = "4";
    f.window->show();
    DisplayArea *area = f.window->displayArea();
    f.window->selectPane(41);
    f.window->BitBtn17Click();
    // A count of "7" is outside 1 to 4; applying it hides the enlarged view, while the four-pane
    // layout and the fourth settings button stay.
    f.settings->strstsl = "7";
    f.window->BitBtn9Click();
    QVERIFY(!area->enlargedShown());
    QVERIFY(area->p4->isVisible());
    QVERIFY(f.window->cameraSettingsButtons[3]->isVisible());
}

void FramesAndLayoutTest::designRectanglesScaleWithThePanel()
{
    // The arguments are the rectangle, the panel size it was laid out for, and the current panel
    // size. Equal sizes return the rectangle unchanged; doubling 997×626 to 1994×1252 doubles each
    // value, for example 495→990 and 292→584.
    QCOMPARE(DesignRectPanel::scaled(QRect(9, 9, 486, 613), QSize(998, 632), QSize(998, 632)),
             QRect(9, 9, 486, 613));
    QCOMPARE(DesignRectPanel::scaled(QRect(495, 326, 484, 292), QSize(997, 626), QSize(1994, 1252)),
             QRect(990, 652, 968, 584));
}

namespace {
// Starts monitoring one virtual camera, the program's own test pattern.
void startWithVirtualCamera(MainWindowFixture &f, SystemCaptureBackend &virtualCameras, bool motion = true)
{
    // The virtual backend is set before makeWindow() so the rebuilt window captures from it;
    // `motion` switches motion detection on or off.
    f.services.captureBackend = &virtualCameras;
    f.makeWindow();
    f.settings->strstsl = "1";
    f.settings->motion.enabled = motion;
    f.window->show();
    f.window->FormActivate();
    f.window->BitBtn10Click();
}
} // namespace

void FramesAndLayoutTest::virtualCameraFrameReachesSlotAndPane()
{
    MainWindowFixture f;
    SystemCaptureBackend virtualCameras(1);
    startWithVirtualCamera(f, virtualCameras);
    QVERIFY(f.window->cameraOpened(1));
    // The first frame from the test pattern may take a while, hence the 10 s wait; it arrives at
    // 640×480 with the stamp.
    QTRY_VERIFY_WITH_TIMEOUT(!f.window->frameSlots().slot(1).current().isNull(), 10000);
    const QImage slot = f.window->frameSlots().slot(1).current();
    QCOMPARE(slot.size(), QSize(640, 480));
    QVERIFY(hasWhiteInCorner(slot));
    QTRY_VERIFY(!f.window->displayArea()->pane(1)->picture().isNull());
    // Stopping monitoring disconnects the camera's capture.
    f.window->BitBtn11Click();
    QVERIFY(!f.window->capture(1).isConnected());
}

// With the window hidden (in the tray, the unattended way) a camera's frames
// are recorded without ever being converted for showing; shown again, the
// pane's paint converts them. (Motion detection converts the one picture an
// event's thumbnail is made of; the moving test pattern would be one long
// event, so it is off here.)
void FramesAndLayoutTest::hiddenWindowConvertsNoPictureForShowing()
{
    MainWindowFixture f;
    SystemCaptureBackend virtualCameras(1);
    startWithVirtualCamera(f, virtualCameras, false);
    QTRY_VERIFY_WITH_TIMEOUT(!f.window->displayArea()->pane(1)->picture().isNull(), 10000);

    f.window->hide();
    // The frame counter at the moment of hiding is the reference for which frames count as
    // delivered while hidden.
    const quint64 hiddenAt = f.window->frameSlots().slot(1).frameWithCount().second;
    QList<SharedFrame> whileHidden;
    const auto collectedTen = [&] {
        // Only frames more than one count past the hide are taken, leaving a margin of one frame
        // after the hide. A frame equal to the last one collected is skipped, so ten distinct
        // frames are gathered within 10 s.
        const std::pair<SharedFrame, quint64> latest = f.window->frameSlots().slot(1).frameWithCount();
        if (latest.second > hiddenAt + 1 && (whileHidden.isEmpty() || whileHidden.back() != latest.first))
            whileHidden.append(latest.first);
        return whileHidden.size() >= 10;
    };
    QTRY_VERIFY_WITH_TIMEOUT(collectedTen(), 10000);
    for (const SharedFrame &frame : std::as_const(whileHidden))
        QVERIFY(!frame->picture.isConverted());

    f.window->show();
    // Once the window is shown again, painting the pane converts the latest frame within 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(f.window->frameSlots().slot(1).frame()->picture.isConverted(), 5000);
    f.window->BitBtn11Click();
}

namespace {
// Red pixels of a view showing a grey picture: the motion badge's.
int redPixels(ImageView *view)
{
    // Counts strongly red pixels (red above 150, green and blue below 80). A grey picture has
    // none, so any found belong to the motion badge.
    const QImage shown = view->grab().toImage();
    int red = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 80 && c.blue() < 80;
        }
    return red;
}
} // namespace

// The camera that sees motion carries the badge on its pane, drawn over its
// picture; the other camera's pane does not, and the badge goes when the motion ends.
void FramesAndLayoutTest::motionMarksTheMovingCamerasPane()
{
    MainWindowFixture f;
    startWithCameras(f, "2", 2);
    deliver(f, 1, Qt::gray);
    deliver(f, 2, Qt::gray);
    ImageView *paneOne = f.window->displayArea()->pane(21);
    ImageView *paneTwo = f.window->displayArea()->pane(22);
    // Emits the station's motion signal directly for camera 2 and delivers one more frame before
    // checking. Only pane 22 shows the badge, with more than 50 red pixels.
    emit f.window->station().events().motionChanged(2, true);
    deliver(f, 2, Qt::gray);
    QVERIFY(paneTwo->motionMarkerShown());
    QVERIFY(!paneOne->motionMarkerShown());
    QVERIFY(redPixels(paneTwo) > 50);
    QCOMPARE(redPixels(paneOne), 0);
    // The badge is checked as gone right after the signal, with no new frame delivered.
    emit f.window->station().events().motionChanged(2, false);
    QVERIFY(!paneTwo->motionMarkerShown());
    QCOMPARE(redPixels(paneTwo), 0);
}
QTEST_MAIN(FramesAndLayoutTest)
#include "tst_TfmainFramesAndLayout.moc"
