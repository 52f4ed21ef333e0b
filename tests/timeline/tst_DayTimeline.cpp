// A day drawn from the catalogue: recordings to scale, clipped to the day,
// cut where the camera's next file begins, missing files left out, events
// placed, and a moment found in its file.
#include "timeline/DayTimeline.h"
#include "timeline/TimelineScale.h"

#include <QtTest>

namespace {

const QDate day(2026, 12, 12);

// The day offset shifts to neighbouring days: -1 is the day before, 1 the day after, which is how
// midnight and end-of-day cases are built.
QDateTime at(const QString &time, int dayOffset = 0)
{
    return QDateTime(day.addDays(dayOffset), QTime::fromString(time, QStringLiteral("HH:mm:ss")));
}

// The path embeds start time and camera, so each sample file gets a distinct path, which the
// duration table uses as its key.
RecordedFile file(qint64 id, int camera, const QDateTime &start)
{
    return {id, camera, start, QStringLiteral("/rec/%1_%2.mpg").arg(start.toString("yyyyMMddHHmmss")).arg(camera)};
}

// The timeline works in milliseconds, so the 100 minutes used below are 6,000,000 ms.
constexpr qint64 minutes(int n) { return qint64(n) * 60'000; }

StoredEvent storedEvent(StoredEvent::Kind kind, const QDateTime &start, const QDateTime &end)
{
    StoredEvent stored;
    stored.kind = kind;
    stored.start = start;
    stored.end = end;
    return stored;
}

} // namespace

class DayTimelineTest : public QObject
{
    Q_OBJECT
private slots:
    void recordingsAreDrawnToScale();
    void eventsLieOnTheirCamerasRows();
    void momentIsFoundInItsFile();
    void scaleZoomsAboutThePointerAndStaysInTheDay();
    void marksFollowTheZoom_data();
    void marksFollowTheZoom();
};

void DayTimelineTest::recordingsAreDrawnToScale()
{
    const QList<RecordedFile> files = {
        file(1, 1, at("23:30:00", -1)),  // runs past midnight: from 00:00
        file(2, 1, at("01:10:00")),      // 100 minutes, then a gap
        file(3, 1, at("03:00:00")),      // longer than until the next: cut at 03:20
        file(4, 1, at("03:20:00")),
        file(5, 2, at("23:50:00")),      // runs past the day's end: to 24:00
        file(6, 3, at("08:00:00")),      // the file is gone: nothing
        file(7, 5, at("09:00:00")),      // no such camera
    };
    // files[5] has no entry, so the probe below returns nullopt and the timeline treats that file
    // as missing. files[6] does have a length, so only its camera keeps it off the rows.
    const QHash<QString, qint64> durations = {
        {files[0].path, minutes(100)}, {files[1].path, minutes(100)}, {files[2].path, minutes(40)},
        {files[3].path, minutes(10)},  {files[4].path, minutes(30)},  {files[6].path, minutes(5)},
    };
    // The last argument answers a file's length in ms by path, or nullopt when the file cannot be
    // read.
    const DayTimeline timeline(day, files, {}, [&](const QString &path) -> std::optional<qint64> {
        if (!durations.contains(path))
            return std::nullopt;
        return durations.value(path);
    });
    using K = TimelineStretch::Kind;
    // Each stretch holds kind, start, end and file id. File 1 runs 23:30 to 01:10 and is clipped
    // to 00:00. File 2 ends at 01:10 + 100 min = 02:50. File 3 would end at 03:40 but is cut at
    // file 4's start, 03:20. File 4 ends 10 minutes later, at 03:30.
    QCOMPARE(timeline.stretches(1, K::Recorded),
             (QList<TimelineStretch>{{K::Recorded, at("00:00:00"), at("01:10:00"), 1},
                                     {K::Recorded, at("01:10:00"), at("02:50:00"), 2},
                                     {K::Recorded, at("03:00:00"), at("03:20:00"), 3},
                                     {K::Recorded, at("03:20:00"), at("03:30:00"), 4}}));
    // File 5 would end at 00:20 the next day, so it stops at the next day's midnight.
    QCOMPARE(timeline.stretches(2, K::Recorded),
             (QList<TimelineStretch>{{K::Recorded, at("23:50:00"), at("00:00:00", 1), 5}}));
    QVERIFY(timeline.stretches(3, K::Recorded).isEmpty());
    // Camera 5's file has a length, yet no stretches come out for that camera.
    QVERIFY(timeline.stretches(5, K::Recorded).isEmpty());
}

void DayTimelineTest::eventsLieOnTheirCamerasRows()
{
    const QList<RecordedFile> files = {file(1, 2, at("10:00:00")), file(2, 4, at("10:00:00"))};
    using SK = StoredEvent::Kind;
    // Events are keyed by file id, not camera. Those of file 1 must land on camera 2's row and
    // those of file 2 on camera 4's row, each stretch carrying its file id.
    const QHash<qint64, QList<StoredEvent>> events = {
        {1, {storedEvent(SK::Motion, at("10:20:00"), at("10:20:06")), storedEvent(SK::Lost, at("10:05:00"), at("10:07:30"))}},
        {2, {storedEvent(SK::Motion, at("10:01:00"), at("10:01:00"))}}, // a moment still counts
    };
    // Every file lasts an hour here, so both files span 10:00 to 11:00 and cover all the events.
    const DayTimeline timeline(day, files, events, [](const QString &) { return std::optional<qint64>(minutes(60)); });
    using K = TimelineStretch::Kind;
    QCOMPARE(timeline.stretches(2, K::Motion), (QList<TimelineStretch>{{K::Motion, at("10:20:00"), at("10:20:06"), 1}}));
    QCOMPARE(timeline.stretches(2, K::Lost), (QList<TimelineStretch>{{K::Lost, at("10:05:00"), at("10:07:30"), 1}}));
    QCOMPARE(timeline.stretches(4, K::Motion), (QList<TimelineStretch>{{K::Motion, at("10:01:00"), at("10:01:00"), 2}}));
    // Camera 1 has no file, so no event reaches its row.
    QVERIFY(timeline.stretches(1, K::Motion).isEmpty());
}

void DayTimelineTest::momentIsFoundInItsFile()
{
    const QList<RecordedFile> files = {file(1, 1, at("23:30:00", -1)), file(2, 1, at("01:10:00"))};
    // Both files last 100 minutes: file 1 from 23:30 the day before to 01:10, and file 2 from
    // 01:10 to 02:50.
    const DayTimeline timeline(day, files, {}, [](const QString &) { return std::optional<qint64>(minutes(100)); });
    // Past midnight in the file of the day before: its offset counts from the file's start.
    QCOMPARE(timeline.momentAt(1, at("00:15:00")), (TimelineMoment{1, files[0].path, minutes(45)}));
    // At 01:10 file 1 ends and file 2 begins, and the moment goes to file 2 at offset 0.
    QCOMPARE(timeline.momentAt(1, at("01:10:00")), (TimelineMoment{2, files[1].path, 0}));
    // One second before file 2's end: 6,000,000 - 1,000 = 5,999,000 ms.
    QCOMPARE(timeline.momentAt(1, at("02:49:59")), (TimelineMoment{2, files[1].path, minutes(100) - 1000}));
    // The file's end itself belongs to no file, because the gap runs on to 03:00.
    QVERIFY(!timeline.momentAt(1, at("02:50:00"))); // the gap
    // Camera 2 has no files at all.
    QVERIFY(!timeline.momentAt(2, at("01:30:00")));
}

void DayTimelineTest::scaleZoomsAboutThePointerAndStaysInTheDay()
{
    // 1440 pixels over the 1440 minutes of a day.
    TimelineScale scale(at("00:00:00"), 1440); // a pixel a minute
    QCOMPARE(scale.momentAt(600), at("10:00:00"));
    // 12:00 is 720 minutes after the view start, so it sits at 720 px.
    QCOMPARE(scale.xOf(at("12:00:00")), 720.0);
    // A quarter of the day is six hours across 1440 px. The view start moves so that x 600 still
    // reads 10:00.
    scale.zoom(4, 600); // 10:00 stays under the pointer
    QCOMPARE(scale.spanMs(), TimelineScale::daySpanMs / 4);
    QCOMPARE(scale.momentAt(600), at("10:00:00"));
    // The span clamps to shortestSpanMs. Only hours and minutes are compared, since the instant
    // under x 600 may no longer be exactly 10:00:00.
    scale.zoom(1e6, 600); // no closer than a minute
    QCOMPARE(scale.spanMs(), TimelineScale::shortestSpanMs);
    QCOMPARE(scale.momentAt(600).toString("HH:mm"), QString("10:00"));
    // Zooming far out clamps the span to the whole day, and the view start to the day's beginning.
    scale.zoom(1e-6, 0); // no farther than the day, from its start
    QCOMPARE(scale.spanMs(), TimelineScale::daySpanMs);
    QCOMPARE(scale.viewStart(), at("00:00:00"));
    // Zooming 2 about x 0 gives a 12-hour view starting at 00:00. That view can start no later
    // than 12:00 and still end at midnight, which is where the large pan stops.
    scale.zoom(2, 0);
    scale.pan(-5000); // not before the day
    QCOMPARE(scale.viewStart(), at("00:00:00"));
    scale.pan(1e7); // nor past it
    QCOMPARE(scale.viewStart(), at("12:00:00"));
}

void DayTimelineTest::marksFollowTheZoom_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<qint64>("stepMs");
    QTest::addColumn<QString>("firstText");
    // At a width of 1200 px: the whole day puts 2 h marks 100 px apart. Zoom 4 shows 6 h, so 30
    // min marks are also 100 px apart. Zoom 1440 shows one minute, so 10 s marks are 200 px apart.
    // All three meet the 80 px floor checked below.
    QTest::newRow("whole day") << 1.0 << qint64(2 * 3'600'000) << "00:00";
    QTest::newRow("six hours") << 4.0 << qint64(30 * 60'000) << "00:00";
    // At this closeness the mark text gains seconds.
    QTest::newRow("a minute") << 1440.0 << qint64(10'000) << "00:00:00";
}

void DayTimelineTest::marksFollowTheZoom()
{
    QFETCH(double, zoom);
    QFETCH(qint64, stepMs);
    QFETCH(QString, firstText);
    // The scale is 1200 px wide, and zooming about x 0 keeps the view starting at 00:00, so the
    // first mark is midnight.
    TimelineScale scale(at("00:00:00"), 1200);
    scale.zoom(zoom, 0);
    const QList<QDateTime> marks = scale.marks();
    QVERIFY(marks.size() >= 2);
    QCOMPARE(marks[0].msecsTo(marks[1]), stepMs);
    QCOMPARE(scale.markText(marks[0]), firstText);
    QVERIFY(scale.xOf(marks[1]) - scale.xOf(marks[0]) >= 80);
}

QTEST_MAIN(DayTimelineTest)
#include "tst_DayTimeline.moc"
