#include "IndexedRecording.h"

#include "common/FrameSlots.h"
#include "common/SteadyClock.h"
#include "playback/Player.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <memory>

extern "C" {
#include <libavutil/log.h>
}

namespace {

const QDateTime noon(QDate(2024, 1, 1), QTime(12, 0));

// What the window would see: every frame it took, as it took it.
struct Seen
{
    int index = -1;
    ShownFrame shown;
    qint64 receivedAfterMs = 0;
};

class Viewer
{
public:
    explicit Viewer(Player &player)
        : player_(player)
    {
        clock_.start();
        QObject::connect(&player, &Player::frameShown, &player, [this] {
            if (std::optional<ShownFrame> shown = player_.takeShownFrame())
                seen.append({pictureIndex(shown->frame->picture.image()), *shown, clock_.elapsed()});
        });
        QObject::connect(&player, &Player::stateChanged, &player, [this](PlayerState state) { states << state; });
        QObject::connect(&player, &Player::failed, &player, [this](const QString &reason) { failures << reason; });
        QObject::connect(&player, &Player::durationChanged, &player, [this](qint64 ms) { durations << ms; });
    }
    int lastIndex() const { return seen.isEmpty() ? -1 : seen.last().index; }
    void restartClock() { clock_.restart(); }

    QList<Seen> seen;
    QList<PlayerState> states;
    QStringList failures;
    QList<qint64> durations;

private:
    Player &player_;
    QElapsedTimer clock_;
};

void makeOld(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}

// When frame `index` of a stretch recorded from noon was recorded.
QDateTime recordedAt(int index)
{
    return noon.addMSecs((qint64(index) * 1000 + indexedFrameRate - 1) / indexedFrameRate);
}

} // namespace

class PlayerTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void playsConsecutiveFilesAsOneStretch();
    void seeksAndStepsWhilePaused();
    void speedsMoveTheClock();
    void growingRecordingPlaysToWithinASecondOfItsEnd();
    void unreadableFilesAreReportedAndPassedOver();
    void playersOnOneClockShowOneMoment_data();
    void playersOnOneClockShowOneMoment();

private:
    QTemporaryDir dir_;
    QString first_;  // frames 0 to 89, from noon
    QString second_; // frames 90 to 179, from 12:00:03
    QString whole_;  // frames 0 to 179 in one file, elsewhere
    QStringList grid_; // cameras 1 to 4: one minute each, camera N's from 12:00:0N
};

void PlayerTest::initTestCase()
{
    av_log_set_level(AV_LOG_FATAL); // broken files are read on purpose
    QVERIFY(dir_.isValid());
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("stretch")));
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("whole")));
    first_ = dir_.filePath(QStringLiteral("stretch/20240101120000_1.mpg"));
    second_ = dir_.filePath(QStringLiteral("stretch/20240101120003_1.mpg"));
    whole_ = dir_.filePath(QStringLiteral("whole/20240101120000_1.mpg"));
    QString error;
    QVERIFY2(writeIndexedRecording(first_, 0, 90, &error), qPrintable(error));
    QVERIFY2(writeIndexedRecording(second_, 90, 90, &error), qPrintable(error));
    QVERIFY2(writeIndexedRecording(whole_, 0, 180, &error), qPrintable(error));
    for (const QString &path : {first_, second_, whole_})
        makeOld(path);

    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("grid")));
    const QString minute = dir_.filePath(QStringLiteral("minute.mpg"));
    QVERIFY2(writeIndexedRecording(minute, 0, 60 * indexedFrameRate, &error, 300), qPrintable(error));
    for (int camera = 1; camera <= 4; ++camera) {
        grid_ << dir_.filePath(QString("grid/2024010112000%1_%1.mpg").arg(camera));
        QVERIFY(QFile::copy(minute, grid_.last()));
        makeOld(grid_.last());
    }
}

// Given only the first file, the player finds the second in the folder and
// plays on into it: the numbers run on without a jump or a step back, each
// frame carries the time it was recorded, and the slot holds the very frame
// the mailbox gave.
void PlayerTest::playsConsecutiveFilesAsOneStretch()
{
    FrameSlot slot;
    Player player;
    player.setFrameSlot(&slot);
    Viewer viewer(player);
    player.open({first_});
    QTRY_COMPARE_WITH_TIMEOUT(viewer.lastIndex(), 0, 10000);
    QCOMPARE(player.stretchStart(), noon);
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(viewer.states.contains(PlayerState::Ended), 30000);

    QCOMPARE(viewer.lastIndex(), 179);
    bool sawEndOfFirst = false;
    bool sawStartOfSecond = false;
    for (qsizetype i = 0; i < viewer.seen.size(); ++i) {
        const Seen &seen = viewer.seen[i];
        QVERIFY(seen.index >= 0);
        if (i > 0) {
            const int step = seen.index - viewer.seen[i - 1].index;
            QVERIFY2(step > 0 && step <= 15, qPrintable(QStringLiteral("frame %1 after %2")
                                                            .arg(seen.index).arg(viewer.seen[i - 1].index)));
        }
        QCOMPARE(seen.shown.shownAt, recordedAt(seen.index));
        QCOMPARE(seen.shown.stretchMs, noon.msecsTo(recordedAt(seen.index)));
        QCOMPARE(seen.shown.recordingPath, seen.index < 90 ? first_ : second_);
        sawEndOfFirst = sawEndOfFirst || (seen.index >= 84 && seen.index < 90);
        sawStartOfSecond = sawStartOfSecond || (seen.index >= 90 && seen.index < 96);
    }
    QVERIFY(sawEndOfFirst && sawStartOfSecond);
    QCOMPARE(slot.frame(), player.lastShownFrame().frame);
    QVERIFY(!viewer.durations.isEmpty());
    QCOMPARE(viewer.durations.last(), qint64(6000));
    QVERIFY(viewer.failures.isEmpty());
}

void PlayerTest::seeksAndStepsWhilePaused()
{
    Player player;
    Viewer viewer(player);
    player.open({first_, second_}, {});
    QTRY_COMPARE_WITH_TIMEOUT(viewer.lastIndex(), 0, 10000);

    struct Command
    {
        const char *what;
        std::function<void()> run;
        int index;
    };
    const QList<Command> script{
        {"seek to 12:00:04.500", [&] { player.seek(noon.addMSecs(4500)); }, 135},
        {"step back", [&] { player.stepBack(); }, 134},
        {"seek to the first file's last frame", [&] { player.seek(noon.addMSecs(2990)); }, 89},
        {"step into the second file", [&] { player.stepForward(); }, 90},
        {"step back into the first", [&] { player.stepBack(); }, 89},
        {"step back across an I frame", [&] { player.stepBack(); }, 88},
        {"seek 1000 ms into the stretch", [&] { player.seek(qint64(1000)); }, 30},
        {"seek to the stretch's last frame", [&] { player.seek(noon.addMSecs(5999)); }, 179},
        {"seek to a time before it", [&] { player.seek(noon.addSecs(-60)); }, 0},
    };
    for (const Command &command : script) {
        command.run();
        QTRY_VERIFY2_WITH_TIMEOUT(viewer.lastIndex() == command.index,
                                  qPrintable(QStringLiteral("%1: frame %2").arg(command.what).arg(viewer.lastIndex())),
                                  10000);
    }
    // Nothing before the first frame or after the last: the frame stays.
    player.stepBack();
    player.seek(noon.addMSecs(5999));
    QTRY_COMPARE_WITH_TIMEOUT(viewer.lastIndex(), 179, 10000);
    const qsizetype shown = viewer.seen.size();
    player.stepForward();
    player.seek(noon.addSecs(60));
    QTest::qWait(300);
    QCOMPARE(viewer.seen.size(), shown);
    QCOMPARE(player.lastShownFrame().stretchMs, noon.msecsTo(recordedAt(179)));
    QVERIFY(viewer.failures.isEmpty());
}

// Slow play moves the stretch at a quarter of the wall clock; fast play never
// runs ahead of it and shows only some of the frames.
void PlayerTest::speedsMoveTheClock()
{
    Player player;
    Viewer viewer(player);
    player.open({whole_}, {});
    QTRY_COMPARE_WITH_TIMEOUT(viewer.lastIndex(), 0, 10000);

    player.setSpeed(0.25);
    QElapsedTimer played;
    played.start();
    player.play();
    QTest::qWait(1200);
    player.pause();
    const qint64 playedMs = played.elapsed();
    QTRY_COMPARE_WITH_TIMEOUT(player.state(), PlayerState::Paused, 5000);
    QTest::qWait(100);
    const qint64 reachedMs = player.lastShownFrame().stretchMs;
    QVERIFY2(reachedMs >= 100 && reachedMs <= playedMs / 4 + 100,
             qPrintable(QStringLiteral("%1 ms of the stretch in %2 ms").arg(reachedMs).arg(playedMs)));

    player.setSpeed(15); // taken as 16
    const qsizetype before = viewer.seen.size();
    viewer.restartClock();
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(viewer.states.contains(PlayerState::Ended), 20000);
    QCOMPARE(viewer.lastIndex(), 179);
    for (qsizetype i = before; i < viewer.seen.size(); ++i) {
        const Seen &seen = viewer.seen[i];
        QVERIFY2(seen.shown.stretchMs <= reachedMs + 16 * seen.receivedAfterMs + 100,
                 qPrintable(QStringLiteral("%1 ms of the stretch after %2 ms").arg(seen.shown.stretchMs)
                                .arg(seen.receivedAfterMs)));
    }
    QVERIFY2(viewer.seen.size() - before < 120, "fast play decoded its way through every frame on screen");
}

// The camera goes on writing while the recording plays live from its end:
// play keeps within a second of what is written, waits rather than ends,
// and when the file stops growing plays its last frame and ends.
void PlayerTest::growingRecordingPlaysToWithinASecondOfItsEnd()
{
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("live")));
    const QString live = dir_.filePath(QStringLiteral("live/20240101130000_1.mpg"));
    GrowingCopy copy(whole_, live, 6000, 100);
    copy.start();
    copy.waitUntilCopied(QFileInfo(whole_).size() / 6);

    Player player;
    player.setGrowthTimeoutMs(1500);
    Viewer viewer(player);
    player.open({live});
    player.seek(QDateTime(QDate(2024, 1, 1), QTime(13, 0)).addDays(1)); // its newest frame
    player.play();
    while (!copy.isDone()) {
        QTest::qWait(20);
        QVERIFY(!viewer.states.contains(PlayerState::Ended));
    }
    const int atCopied = viewer.lastIndex();
    QVERIFY2(atCopied >= 179 - indexedFrameRate, qPrintable(QStringLiteral("frame %1 of 179").arg(atCopied)));
    QVERIFY(viewer.states.contains(PlayerState::Waiting));

    QTRY_VERIFY_WITH_TIMEOUT(viewer.states.contains(PlayerState::Ended), 15000);
    QCOMPARE(viewer.lastIndex(), 179);
    for (qsizetype i = 1; i < viewer.seen.size(); ++i)
        QVERIFY(viewer.seen[i].index > viewer.seen[i - 1].index);
    QVERIFY(viewer.failures.isEmpty());
    QCOMPARE(viewer.durations.last(), qint64(6000));
}

// A stretch whose middle file is not a recording: play reports it in
// Chinese, passes over it and plays the next one; a stretch of nothing
// readable reports and shows nothing, and play does not crash.
void PlayerTest::unreadableFilesAreReportedAndPassedOver()
{
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("broken")));
    const QString broken = dir_.filePath(QStringLiteral("broken/20240101120003_1.mpg"));
    {
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("不是录像\n").repeated(500));
    }
    makeOld(broken);
    const QString after = dir_.filePath(QStringLiteral("broken/20240101120006_1.mpg"));
    QVERIFY(QFile::copy(second_, after));
    makeOld(after);

    Player player;
    Viewer viewer(player);
    player.open({first_, broken, after}, {});
    QTRY_COMPARE_WITH_TIMEOUT(viewer.lastIndex(), 0, 10000);
    player.setSpeed(4);
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(viewer.states.contains(PlayerState::Ended), 20000);
    QCOMPARE(viewer.lastIndex(), 179);
    QCOMPARE(viewer.failures.size(), 1);
    QVERIFY2(viewer.failures[0].startsWith(QStringLiteral("无法打开录像文件 ") + broken),
             qPrintable(viewer.failures[0]));

    Player nothing;
    Viewer none(nothing);
    nothing.open({broken}, {});
    QTRY_COMPARE_WITH_TIMEOUT(none.failures.size(), 1, 10000);
    nothing.play();
    QTRY_VERIFY_WITH_TIMEOUT(none.states.contains(PlayerState::Ended), 10000);
    QVERIFY(none.seen.isEmpty());
}


void PlayerTest::playersOnOneClockShowOneMoment_data()
{
    QTest::addColumn<double>("speed");
    QTest::newRow("1x") << 1.0;
    QTest::newRow("8x") << 8.0;
}

// Four cameras' players following one clock, as the review grid plays them:
// for every moment of the clock that all four showed, their frames were
// recorded within one frame's time of each other and of that moment, before
// and after a seek of all four. With a clock each, at 8x they would be a
// shown frame (eight recorded frames) apart.
void PlayerTest::playersOnOneClockShowOneMoment()
{
    QFETCH(double, speed);
    auto clock = std::make_shared<MomentClock>();
    clock->setSpeed(speed, 0);
    std::array<std::unique_ptr<Player>, 4> players;
    for (int camera = 1; camera <= 4; ++camera) {
        players[camera - 1] = std::make_unique<Player>();
        players[camera - 1]->setMomentClock(clock);
        players[camera - 1]->open({grid_[camera - 1]});
    }
    // Every clock moment each player showed, with the time its frame was recorded.
    std::array<QHash<qint64, qint64>, 4> shownFor;
    const auto playFrom = [&](const QDateTime &moment, int forMs) {
        clock->setRunning(false, steadyNowNs());
        clock->set(moment.toMSecsSinceEpoch(), steadyNowNs());
        for (auto &player : players) {
            player->seek(moment);
            player->play();
        }
        clock->setRunning(true, steadyNowNs());
        QElapsedTimer played;
        played.start();
        while (played.elapsed() < forMs) {
            for (int i = 0; i < 4; ++i) {
                const ShownFrame shown = players[i]->lastShownFrame();
                if (shown.frame && shown.momentMs != 0)
                    shownFor[i].insert(shown.momentMs, shown.shownAt.toMSecsSinceEpoch());
            }
            QTest::qWait(5);
        }
    };
    playFrom(noon.addSecs(5), 3000);
    playFrom(noon.addSecs(8), 3000); // a seek of all four, as a click on the timeline
    for (auto &player : players)
        player->stop();

    const qint64 frameMs = 1000 / indexedFrameRate + 1;
    int common = 0;
    for (auto moment = shownFor[0].cbegin(); moment != shownFor[0].cend(); ++moment) {
        qint64 earliest = moment.value();
        qint64 latest = moment.value();
        bool inAll = true;
        for (int i = 1; i < 4 && inAll; ++i) {
            inAll = shownFor[i].contains(moment.key());
            earliest = std::min(earliest, shownFor[i].value(moment.key()));
            latest = std::max(latest, shownFor[i].value(moment.key()));
        }
        if (!inAll)
            continue;
        ++common;
        QVERIFY2(latest - earliest < frameMs, qPrintable(QString("%1 ms apart").arg(latest - earliest)));
        QVERIFY2(earliest <= moment.key() && moment.key() - latest < frameMs,
                 qPrintable(QString("moment %1, frames %2 to %3").arg(moment.key()).arg(earliest).arg(latest)));
    }
    // Six seconds at a tick of 30 ms: most ticks are seen by all four.
    QVERIFY2(common >= 100, qPrintable(QString("%1 moments shown by all four").arg(common)));
}

QTEST_GUILESS_MAIN(PlayerTest)
#include "tst_Player.moc"
