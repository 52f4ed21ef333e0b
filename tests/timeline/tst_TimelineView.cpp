// The day's view driven by the mouse: a click picks the moment under it, a
// Shift-drag picks a stretch of the camera's row, the wheel zooms about the
// pointer, and what is drawn lies where the scale says.
#include "timeline/ui/TimelineView.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

const QDate day(2026, 12, 12);

QDateTime at(const QString &time)
{
    return QDateTime(day, QTime::fromString(time, QStringLiteral("HH:mm:ss")));
}

// Camera 2 has one file, id 1, from 12:00 lasting four hours, so 12:00 to 16:00. Its motion event
// runs from 14:00 to 14:30.
DayTimeline sampleDay()
{
    StoredEvent motion;
    motion.kind = StoredEvent::Kind::Motion;
    motion.start = at("14:00:00");
    motion.end = at("14:30:00");
    return DayTimeline(day, {{1, 2, at("12:00:00"), "/rec/a_2.mpg"}}, {{1, {motion}}},
                       [](const QString &) { return std::optional<qint64>(4 * 3'600'000); });
}

} // namespace

class TimelineViewTest : public QObject
{
    Q_OBJECT
private slots:
    void clickPicksTheMoment();
    void shiftDragPicksAStretchOfOneCamera();
    void wheelZoomsAboutThePointer();
    void stretchesAreDrawnWhereTheScaleSays();
};

void TimelineViewTest::clickPicksTheMoment()
{
    TimelineView view;
    // The row labels take labelWidth pixels, which leaves 1440 px for the day.
    view.resize(TimelineView::labelWidth + 1440, 200); // a pixel a minute
    view.setTimeline(sampleDay());
    QSignalSpy clicked(&view, &TimelineView::momentClicked);
    // pointOf gives the widget point of a camera's row at a time. 13:30 lies inside the recording.
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.pointOf(2, at("13:30:00")).toPoint());
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked[0][0].toDateTime(), at("13:30:00"));
}

void TimelineViewTest::shiftDragPicksAStretchOfOneCamera()
{
    TimelineView view;
    view.resize(TimelineView::labelWidth + 1440, 200);
    view.setTimeline(sampleDay());
    QSignalSpy selected(&view, &TimelineView::stretchSelected);
    QSignalSpy clicked(&view, &TimelineView::momentClicked);
    // Right to left: the stretch still runs forward.
    QTest::mousePress(&view, Qt::LeftButton, Qt::ShiftModifier, view.pointOf(2, at("15:00:00")).toPoint());
    QTest::mouseMove(&view, view.pointOf(2, at("14:00:00")).toPoint());
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::ShiftModifier, view.pointOf(2, at("13:00:00")).toPoint());
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected[0][0].toInt(), 2);
    QCOMPARE(selected[0][1].toDateTime(), at("13:00:00"));
    QCOMPARE(selected[0][2].toDateTime(), at("15:00:00"));
    // A Shift-drag must not also report a click.
    QCOMPARE(clicked.size(), 0);
}

void TimelineViewTest::wheelZoomsAboutThePointer()
{
    TimelineView view;
    view.resize(TimelineView::labelWidth + 1440, 200);
    view.setTimeline(sampleDay());
    const QPoint pointer = view.pointOf(1, at("09:00:00")).toPoint();
    // An angle delta of 240 is two of the usual 120-unit wheel steps. The expected span is the day
    // over 2.25, which is 1.5 times 1.5.
    QWheelEvent wheel(pointer, view.mapToGlobal(pointer), {}, QPoint(0, 240), Qt::NoButton, {}, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(&view, &wheel);
    QCOMPARE(view.scale().spanMs(), qint64(TimelineScale::daySpanMs / 2.25));
    // The scale's x starts after the labels, so the pointer's widget x loses labelWidth before
    // being turned into a time.
    QCOMPARE(view.scale().momentAt(pointer.x() - TimelineView::labelWidth).toString("HH:mm"), QString("09:00"));
}

void TimelineViewTest::stretchesAreDrawnWhereTheScaleSays()
{
    TimelineView view;
    view.resize(TimelineView::labelWidth + 1440, 200);
    view.setTimeline(sampleDay());
    // grab() renders the widget into a pixmap, so colours can be read with no window shown.
    const QImage drawn = view.grab().toImage();
    const auto colourAt = [&](int camera, const QString &time) {
        // Recording colour is read 12 px above the row point. The event colour below is read at
        // the point itself.
        return drawn.pixelColor(view.pointOf(camera, at(time)).toPoint() + QPoint(0, -12));
    };
    // Green is judged by thresholds on the channels, not by an exact colour.
    const auto isGreen = [](const QColor &c) { return c.green() > 130 && c.red() < 100; };
    QVERIFY(isGreen(colourAt(2, "12:30:00")));            // recorded
    QVERIFY(!isGreen(colourAt(2, "11:30:00")));           // nothing before it
    QVERIFY(!isGreen(colourAt(2, "16:30:00")));           // nor after its four hours
    QVERIFY(!isGreen(colourAt(1, "12:30:00")));           // another camera's row
    const QColor motion = drawn.pixelColor(view.pointOf(2, at("14:15:00")).toPoint());
    // At 14:15 the motion event is drawn over the recording, so the pixel reads red with little
    // blue.
    QVERIFY2(motion.red() > 200 && motion.blue() < 80, qPrintable(motion.name())); // the event over it
}

QTEST_MAIN(TimelineViewTest)
#include "tst_TimelineView.moc"
