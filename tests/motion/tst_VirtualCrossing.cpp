/*
 * Runs a virtual camera backend through CameraCapture into a FrameSlot that a MotionWatch reads,
 * end to end. It checks that no motion change occurs in the first 1.5 s and that one event then
 * ends whose length is within a second of the crossing's scripted length.
 */
#include "common/Clock.h"
#include "common/FrameSlots.h"
#include "monitor/capture/CameraCapture.h"
#include "monitor/capture/VirtualCameraBackend.h"
#include "motion/MotionWatch.h"

#include <QSignalSpy>
#include <QtTest>

// The virtual cameras' still scene, read like any camera: quiet at first,
// then one crossing found as one motion event of about its length.
class VirtualCrossingTest : public QObject
{
    Q_OBJECT
private slots:
    void stillSceneShowsOneCrossing();
};

void VirtualCrossingTest::stillSceneShowsOneCrossing()
{
    VirtualCameraBackend backend(1);
    backend.setScene(VirtualCameraBackend::Scene::StillWithCrossing);
    CameraCapture capture(&backend);
    FrameSlot slot;
    // Each captured frame is published into the slot the watch reads from.
    capture.setFrameFinisher([&slot](CapturedFrame &frame) { slot.publish(frameOfPicture(frame.image.image())); });
    capture.selectInput(0, 0);
    capture.setSampleGrabbing(true);
    capture.connectDevice();
    capture.setCaptureSize(640, 480);
    capture.run();

    SystemClock clock;
    MotionWatch watch(1, slot, clock, {});
    QSignalSpy changes(&watch, &MotionWatch::motionChanged);
    QSignalSpy events(&watch, &MotionWatch::eventEnded);
    watch.start();
    const int crossingEnds = VirtualCameraBackend::crossingStartSeconds + VirtualCameraBackend::crossingSeconds;
    // This wait is shorter than the backend's crossing start delay, so only the still scene should
    // have been seen.
    QTest::qWait(1500);
    QCOMPARE(changes.size(), 0); // the still scene alone
    // The timeout allows for the crossing's end, the tracker's hold and 3 s of slack.
    QTRY_VERIFY_WITH_TIMEOUT(events.size() == 1, (crossingEnds + MotionEventTracker::holdSeconds + 3) * 1000);
    watch.stop();
    capture.disconnectDevice();

    const MotionEvent event = events[0][1].value<MotionEvent>();
    const qint64 lastedMs = event.start.msecsTo(event.end);
    // The event must last more than crossingSeconds-1 and at most crossingSeconds+1 seconds.
    QVERIFY2(lastedMs > (VirtualCameraBackend::crossingSeconds - 1) * 1000
                 && lastedMs <= (VirtualCameraBackend::crossingSeconds + 1) * 1000,
             qPrintable(QString::number(lastedMs)));
    QVERIFY(!event.thumbnail.isNull());
}

QTEST_MAIN(VirtualCrossingTest)
#include "tst_VirtualCrossing.moc"
