#include "common/Clock.h"
#include "common/FrameSlots.h"
#include "motion/MotionWatch.h"

#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// A still, textured scene at 640x480, and the same scene with a dark,
// person-sized figure at x.
QImage scene(int figureX = -1000)
{
    static const QImage still = [] {
        QImage drawn(640, 480, QImage::Format_RGB32);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const int grey = int(120 + 40 * std::sin(x * 0.05) * std::cos(y * 0.03));
                drawn.setPixel(x, y, qRgb(grey, grey, grey + 10));
            }
        return drawn;
    }();
    if (figureX < -64)
        return still;
    QImage picture = still.copy();
    QPainter painter(&picture);
    painter.fillRect(QRect(figureX, 160, 64, 240), QColor(20, 20, 25));
    return picture;
}

SharedFrame noSignalFrame()
{
    auto frame = std::make_shared<CameraFrame>();
    QImage grey = scene().copy();
    grey.fill(Qt::darkGray);
    frame->picture = grey;
    frame->noSignal = true;
    return frame;
}

} // namespace

class MotionWatchTest : public QObject
{
    Q_OBJECT
private slots:
    void crossingIsOneEventAndLossIsNoMotion();
    void burntInTimeStampIsNoMotion();
};

// A camera at 30 frames a second: a still scene, a figure crossing it in
// 2 s, quiet, then the camera lost and back. One event with the crossing's
// times (within the analysis period and a busy machine's slack); the loss
// and return reported on their own, not as motion.
void MotionWatchTest::crossingIsOneEventAndLossIsNoMotion()
{
    FrameSlot slot;
    SystemClock clock;
    MotionWatch watch(3, slot, clock, {});
    QSignalSpy events(&watch, &MotionWatch::eventEnded);
    QSignalSpy changes(&watch, &MotionWatch::motionChanged);
    QSignalSpy lost(&watch, &MotionWatch::signalLost);
    QSignalSpy back(&watch, &MotionWatch::signalBack);

    const SharedFrame still = frameOfPicture(scene());
    QDateTime entered;
    QDateTime left;
    std::atomic<bool> done{false};
    std::thread camera([&] {
        const auto frameTime = std::chrono::milliseconds(33);
        for (int i = 0; i < 30; ++i, std::this_thread::sleep_for(frameTime))
            slot.publish(still);
        entered = QDateTime::currentDateTime();
        for (int i = 0; i <= 60; ++i, std::this_thread::sleep_for(frameTime))
            slot.publish(frameOfPicture(scene(-64 + i * (640 + 64) / 60)));
        left = QDateTime::currentDateTime();
        for (int i = 0; i < 180; ++i, std::this_thread::sleep_for(frameTime))
            slot.publish(still);
        for (int i = 0; i < 30; ++i, std::this_thread::sleep_for(frameTime))
            slot.publish(noSignalFrame());
        for (int i = 0; i < 30; ++i, std::this_thread::sleep_for(frameTime))
            slot.publish(still);
        done = true;
    });
    watch.start();
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    camera.join();
    QTest::qWait(300);
    watch.stop();

    QCOMPARE(events.size(), 1);
    const MotionEvent event = events[0][1].value<MotionEvent>();
    QVERIFY2(entered.msecsTo(event.start) >= 0 && entered.msecsTo(event.start) <= 500,
             qPrintable(QString::number(entered.msecsTo(event.start))));
    QVERIFY2(std::abs(left.msecsTo(event.end)) <= 500, qPrintable(QString::number(left.msecsTo(event.end))));
    QVERIFY(!event.thumbnail.isNull());
    QCOMPARE(lost.size(), 1);
    QCOMPARE(back.size(), 1);
    QVERIFY(lost[0][1].toDateTime() < back[0][1].toDateTime());
    // On at the crossing, off after the hold.
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes[0][1].toBool(), true);
    QCOMPARE(changes[1][1].toBool(), false);
    QVERIFY(watch.analysedCount() > 50);
    QVERIFY(watch.skippedCount() > 0); // 30 frames a second, ten analysed
}

// The recorded form carries the date and time, which changes every second;
// the watch reads that form, and the stamp's corner never counts, even at the
// highest sensitivity with the whole stamp coming and going on a small
// (320x240) picture, where the stamp is a large part of it.
void MotionWatchTest::burntInTimeStampIsNoMotion()
{
    FrameSlot slot;
    SystemClock clock;
    MotionWatch watch(1, slot, clock, {MotionSensitivity::High, {}});
    QSignalSpy changes(&watch, &MotionWatch::motionChanged);
    const QStringList times = {"2026-12-12 08:11:11", "", "2024-10-30 19:59:58", ""};
    const QImage small = scene().scaled(320, 240);
    std::atomic<bool> done{false};
    std::thread camera([&] {
        for (int i = 0; i < 90; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(33)))
            slot.publish(frameOfPicture(small, times[(i / 2) % times.size()]));
        done = true;
    });
    watch.start();
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    camera.join();
    watch.stop();
    QVERIFY(watch.analysedCount() > 20);
    QCOMPARE(changes.size(), 0);
}

QTEST_MAIN(MotionWatchTest)
#include "tst_MotionWatch.moc"
