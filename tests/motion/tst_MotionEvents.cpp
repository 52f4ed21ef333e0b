/*
 * Tests MotionEventTracker with scripted verdicts, one per tenth of a second, each fed with a
 * solid frame whose hue is its index. Events are collected as feed() reports them ending, plus any
 * still open at finish(). The checks cover merging across short pauses, splitting across long
 * ones, and closing an open event at its last motion.
 */
#include "motion/MotionEventTracker.h"

#include <QtTest>

namespace {

// Verdict i is stamped t0 plus i*100 ms.
const QDateTime t0(QDate(2026, 12, 12), QTime(22, 0, 0));

MotionVerdict moving(double share)
{
    MotionVerdict verdict;
    verdict.motion = true;
    verdict.changedShare = share;
    return verdict;
}

QImage filled(QColor colour)
{
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// Verdicts ten a second: motion (with its share) or quiet, by tenth of a second.
QList<MotionEvent> track(const QList<double> &shares)
{
    MotionEventTracker tracker;
    QList<MotionEvent> events;
    for (int i = 0; i < shares.size(); ++i) {
        // A share of zero or less gives a default verdict, standing for a quiet tenth.
        const MotionVerdict verdict = shares[i] > 0 ? moving(shares[i]) : MotionVerdict{};
        // The hue lets a thumbnail pixel reveal which verdict's frame it came from. Index 42, for
        // instance, gives hue 42.
        const QColor colour = QColor::fromHsv(i % 360, 200, 200);
        if (auto ended = tracker.feed(verdict, t0.addMSecs(i * 100), filled(colour)))
            events << *ended;
    }
    if (auto open = tracker.finish())
        events << *open;
    return events;
}

QList<double> quiet(int tenths)
{
    return QList<double>(tenths, 0.0);
}

} // namespace

class MotionEventsTest : public QObject
{
    Q_OBJECT
private slots:
    void pausesShorterThanTheHoldAreOneEvent();
    void pausesLongerThanTheHoldSplit();
    void openEventIsClosedAtTheEnd();
};

void MotionEventsTest::pausesShorterThanTheHoldAreOneEvent()
{
    // Motion 1.0-2.0 s, a pause of 2 s, motion 4.0-4.5 s peaking at 4.2 s, then quiet.
    QList<double> shares = quiet(10) + QList<double>(10, 0.05) + quiet(20) + QList<double>{0.05, 0.1, 0.3, 0.2, 0.1}
        + quiet(60);
    const QList<MotionEvent> events = track(shares);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].start, t0.addMSecs(1000));
    // Motion runs on indices 10–19 and 40–44. The end is the last moving index, 44, at 4400 ms,
    // not the time quiet began.
    QCOMPARE(events[0].end, t0.addMSecs(4400));
    QCOMPARE(events[0].peakShare, 0.3);
    QCOMPARE(events[0].strongestAt, t0.addMSecs(4200));
    QCOMPARE(events[0].thumbnail.size(), MotionEventTracker::thumbnailSize);
    // Index 42 holds the 0.3 peak, so the thumbnail must come from that frame's hue.
    QCOMPARE(events[0].thumbnail.pixel(80, 60), QColor::fromHsv(42, 200, 200).rgb()); // the strongest moment
}

void MotionEventsTest::pausesLongerThanTheHoldSplit()
{
    // The hold in tenths of a second, matching the one-verdict-per-tenth script.
    const int hold = MotionEventTracker::holdSeconds * 10;
    const QList<MotionEvent> events =
        track(QList<double>(5, 0.05) + quiet(hold + 5) + QList<double>(5, 0.05) + quiet(hold + 5));
    QCOMPARE(events.size(), 2);
    QCOMPARE(events[0].end, t0.addMSecs(400));
    // The second burst begins at index 5+hold+5.
    QCOMPARE(events[1].start, t0.addMSecs((5 + hold + 5) * 100));
}

// A stop or a lost camera ends the event with its last motion, never leaving it open.
void MotionEventsTest::openEventIsClosedAtTheEnd()
{
    const QList<MotionEvent> events = track(quiet(3) + QList<double>(4, 0.05));
    QCOMPARE(events.size(), 1);
    // Indices 3–6 move, so the last motion is at 600 ms.
    QCOMPARE(events[0].end, t0.addMSecs(600));
    MotionEventTracker idle;
    // A tracker never fed has no open event to return.
    QVERIFY(!idle.finish());
}

QTEST_MAIN(MotionEventsTest)
#include "tst_MotionEvents.moc"
