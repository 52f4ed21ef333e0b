// catalogue_bench [--rows N] [--minutes-per-row M] [--writers-seconds S]:
// the shared recording catalogue on a PostgreSQL server of its own, with the
// durable settings a real server has (every commit reaches the disk).
//
// The catalogue is filled with N rows (default 10,000,000) over four
// workstations and four cameras each, one row per camera every M minutes
// (default 10: ten times the rows of 100-minute files), the newest ending
// today. Then it prints:
//   - a one-week query to its first rows shown in the grid: all
//     workstations, one workstation, one workstation's camera;
//   - four workstations each writing a row a second through their own
//     program's writer while a browser queries, for S seconds (default 60):
//     every statement's time as the server measured it (its log, which also
//     notes any lock wait over 100 ms) and the browser's query times;
//   - "delete all" of the one workstation's camera for a week (about 1,000
//     listed rows) with their files.
// Asserts nothing.

#include "BrowserBenchRig.h"

#include "support/ServerCatalogue.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int workstations = 4;
constexpr int camerasEach = 4;
constexpr int repeats = 7;
constexpr qint64 rowsPerFillStatement = 1000000;

QTextStream out(stdout);

struct Options
{
    qint64 rows = 10000000;
    int minutesPerRow = 10;
    int writersSeconds = 60;
};

Options parse(const QStringList &arguments)
{
    Options options;
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--rows"))
            options.rows = arguments[i + 1].toLongLong();
        else if (arguments[i] == QLatin1String("--minutes-per-row"))
            options.minutesPerRow = arguments[i + 1].toInt();
        else if (arguments[i] == QLatin1String("--writers-seconds"))
            options.writersSeconds = arguments[i + 1].toInt();
    }
    return options;
}

QString workstationName(int number)
{
    return QStringLiteral("站%1").arg(number);
}

[[noreturn]] void fail(const QString &why)
{
    out << "catalogue_bench: " << why << "\n";
    out.flush();
    std::exit(1);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

double maximum(const QList<double> &values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.cbegin(), values.cend());
}

// Rows go in on the server itself, a million per statement: slot s of
// stream k (workstation k / 4 + 1, camera k % 4 + 1) began at
// start + s * M minutes. Workstation 1 is this bench's own, its rows name
// files in its save folder; the others' lie where their programs put them.
void fill(const PostgresServer &server, const QString &database, const Options &options, const QDateTime &start,
          const QString &ownFolder)
{
    const int streams = workstations * camerasEach;
    QElapsedTimer clock;
    clock.start();
    for (qint64 first = 0; first < options.rows; first += rowsPerFillStatement) {
        const qint64 last = std::min(options.rows, first + rowsPerFillStatement) - 1;
        const QString sql = QStringLiteral(
            "insert into avib (sj, drq, wjmc, strpath, wjid, workstation) "
            "select to_char(t, 'YYYY-MM-DD HH24:MI:SS'), to_char(date_trunc('day', t), 'YYYY-MM-DD HH24:MI:SS'), "
            "  name, case when ws = 1 then '%1' else '/srv/kamvist/' || ws || '/rec/' end || name, cam, '站' || ws "
            "from (select t, ws, cam, to_char(t, 'YYYYMMDDHH24MISS') || '_' || cam || '.mpg' as name "
            "      from (select timestamp '%2' + (i / %3) * interval '%4 minutes' as t, "
            "                   (i % %3) / %5 + 1 as ws, (i % %3) % %5 + 1 as cam "
            "            from generate_series(%6::bigint, %7::bigint) as i) as slots) as rows")
                                .arg(ownFolder, start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                .arg(streams)
                                .arg(options.minutesPerRow)
                                .arg(camerasEach)
                                .arg(first)
                                .arg(last);
        QString why;
        server.psql(database, sql, &why, 30 * 60 * 1000);
        if (!why.isEmpty())
            fail(why);
        out << "  filled " << last + 1 << " rows, " << QString::number(clock.elapsed() / 1000.0, 'f', 0) << " s\n";
        out.flush();
    }
    QString why;
    server.psql(database, QStringLiteral("vacuum analyze avib"), &why, 30 * 60 * 1000);
    if (!why.isEmpty())
        fail(why);
}

std::unique_ptr<Tdbhouse> openWorkstation(const PostgresServer &server, const QString &database, int workstation,
                                          const QString &programFolder)
{
    QDir().mkpath(programFolder + QStringLiteral("/dat"));
    auto house = std::make_unique<Tdbhouse>();
    house->openCatalogue(programFolder, serverCatalogue(server, database, workstationName(workstation)));
    if (!QTest::qWaitFor([&] { return house->serverReachable(); }, 60000))
        fail(QStringLiteral("workstation %1 did not reach the server").arg(workstation));
    return house;
}

// Query, then paint the grid; the median and the slowest of the repeats.
void measureQuery(const char *what, BrowserBenchRig &rig, const RecordingFilter &wanted, Tdbhouse &house)
{
    QList<double> times;
    for (int run = 0; run < repeats; ++run)
        times << rig.timedQuery(wanted);
    out << "  " << qSetFieldWidth(36) << Qt::left << what << qSetFieldWidth(0) << house.qwjcx.rowCount()
        << " rows: first rows shown " << QString::number(median(times), 'f', 1) << " ms (slowest "
        << QString::number(maximum(times), 'f', 1) << " ms)\n";
    out.flush();
}

// The statements the server timed since offset in its log: their number,
// the slowest, how many over 100 ms, and any lock wait it noted.
void reportServerLog(const QString &logFile, qint64 offset)
{
    QFile log(logFile);
    if (!log.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read the server's log %1").arg(logFile));
    log.seek(offset);
    static const QRegularExpression duration(QStringLiteral("duration: ([0-9.]+) ms  (.*)$"));
    QList<double> times;
    QStringList slowest;
    double worst = 0;
    int lockWaits = 0;
    while (!log.atEnd()) {
        const QString line = QString::fromUtf8(log.readLine()).trimmed();
        if (line.contains(QLatin1String("still waiting for")))
            ++lockWaits;
        const QRegularExpressionMatch match = duration.match(line);
        if (!match.hasMatch())
            continue;
        const double ms = match.captured(1).toDouble();
        times << ms;
        if (ms >= worst) {
            worst = ms;
            slowest = {match.captured(2).left(90)};
        }
    }
    const qsizetype over = std::count_if(times.cbegin(), times.cend(), [](double ms) { return ms > 100; });
    std::sort(times.begin(), times.end());
    out << "  server: " << times.size() << " statements timed, median "
        << QString::number(times.isEmpty() ? 0 : times.at(times.size() / 2), 'f', 2) << " ms, 99th percentile "
        << QString::number(times.isEmpty() ? 0 : times.at(times.size() * 99 / 100), 'f', 2) << " ms, slowest "
        << QString::number(worst, 'f', 2) << " ms (" << slowest.value(0) << "), " << over
        << " over 100 ms, " << lockWaits << " lock waits over 100 ms\n";
}

}  // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Options options = parse(app.arguments());
    QTemporaryDir sandbox(QDir::tempPath() + QStringLiteral("/catalogue_bench-XXXXXX"));
    const QString folder = sandbox.path();
    const QString saveFolder = folder + QStringLiteral("/1/rec/");
    QDir().mkpath(saveFolder);

    // A server that keeps what it acknowledged, as a real one does; it logs
    // lock waits longer than 100 ms and, when asked, every statement's time.
    PostgresServer server;
    server.addSettings("fsync = on\nsynchronous_commit = on\nfull_page_writes = on\n"
                       "shared_buffers = 512MB\nmax_wal_size = 8GB\nmaintenance_work_mem = 256MB\n"
                       "log_lock_waits = on\ndeadlock_timeout = 100ms\nlog_line_prefix = '%m '\n");
    QString why;
    if (!server.start(&why))
        fail(why);
    const QString database = server.createDatabase(&why);
    if (database.isEmpty())
        fail(why);

    // The first workstation's program makes the schema; then the rows go in.
    std::vector<std::unique_ptr<Tdbhouse>> houses;
    houses.push_back(openWorkstation(server, database, 1, folder + QStringLiteral("/1")));
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 slotsPerCamera = options.rows / (workstations * camerasEach);
    const QDateTime start = QDateTime(now.date().addDays(1), QTime()).addSecs(-slotsPerCamera * options.minutesPerRow * 60);
    out << "catalogue: " << options.rows << " rows, one per camera every " << options.minutesPerRow << " minutes, "
        << workstations << " workstations x " << camerasEach << " cameras, from " << start.date().toString(Qt::ISODate)
        << " to " << now.date().toString(Qt::ISODate) << "\n";
    out.flush();
    QElapsedTimer fillClock;
    fillClock.start();
    fill(server, database, options, start, saveFolder);
    out << "  filled and analysed in " << QString::number(fillClock.elapsed() / 1000.0, 'f', 0) << " s\n";
    for (int number = 2; number <= workstations; ++number)
        houses.push_back(openWorkstation(server, database, number, folder + QStringLiteral("/%1").arg(number)));
    Tdbhouse &house = *houses.front();

    BrowserBenchRig rig(house, saveFolder);
    RecordingBrowser &browser = rig.browser;

    // The last whole week before today.
    const QString from = now.date().addDays(-7).toString(QStringLiteral("yyyy-MM-dd"));
    const QString to = now.date().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    const RecordingFilter allWeek{from, to, QStringLiteral("所有"), false, {}};
    const RecordingFilter oneWorkstation{from, to, QStringLiteral("所有"), false, workstationName(1)};
    const RecordingFilter oneCamera{from, to, QStringLiteral("1"), false, workstationName(1)};
    out << "one-week query (" << from << " .. " << to << "):\n";
    measureQuery("all workstations, all cameras", rig, allWeek, house);
    measureQuery("one workstation, all cameras", rig, oneWorkstation, house);
    measureQuery("one workstation, camera 1", rig, oneCamera, house);

    // Four writers, a row a second each, not in step; the browser queries
    // the week four times a second meanwhile.
    out << "four writers, a row a second each, for " << options.writersSeconds << " s while the browser queries:\n";
    out.flush();
    const qint64 logOffset = QFileInfo(server.logFile()).size();
    server.psql(QStringLiteral("postgres"),
                QStringLiteral("alter system set log_min_duration_statement = 0"), &why);
    server.psql(QStringLiteral("postgres"), QStringLiteral("select pg_reload_conf()"), &why);
    QTest::qWait(500);
    std::vector<std::unique_ptr<QTimer>> writers;
    int written = 0;
    for (int number = 0; number < workstations; ++number) {
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(1000);
        Tdbhouse *writer = houses[number].get();
        QObject::connect(timer.get(), &QTimer::timeout, [writer, number, &written, &folder] {
            const QDateTime moment = QDateTime::currentDateTime();
            const QString name = moment.toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QStringLiteral("_1.mpg");
            writer->insertRecording(moment, QDateTime(moment.date(), QTime()), name,
                                    folder + QStringLiteral("/%1/rec/").arg(number + 1) + name, 1);
            ++written;
        });
        QTimer::singleShot(250 * number, timer.get(), qOverload<>(&QTimer::start));
        writers.push_back(std::move(timer));
    }
    QList<double> browserTimes;
    QElapsedTimer phase;
    phase.start();
    int round = 0;
    while (phase.elapsed() < options.writersSeconds * 1000) {
        browserTimes << rig.timedQuery((round++ % 2 == 0) ? allWeek : oneWorkstation);
        QTest::qWait(250);
    }
    writers.clear();
    const bool drained = QTest::qWaitFor(
        [&] {
            return std::all_of(houses.cbegin(), houses.cend(), [](const auto &h) { return h->queuedRows() == 0; });
        },
        30000);
    server.psql(QStringLiteral("postgres"), QStringLiteral("alter system reset log_min_duration_statement"), &why);
    server.psql(QStringLiteral("postgres"), QStringLiteral("select pg_reload_conf()"), &why);
    const QString onServer = server.psql(
        database, QStringLiteral("select count(*) from avib where wjmc like '%' || to_char(now(), 'YYYYMMDD') || '%'"
                                 " and length(wjmc) > 20"));
    out << "  rows written " << written << ", on the server " << onServer << (drained ? "" : ", some still queued")
        << "\n";
    out << "  browser: " << browserTimes.size() << " queries, median " << QString::number(median(browserTimes), 'f', 1)
        << " ms, slowest " << QString::number(maximum(browserTimes), 'f', 1) << " ms\n";
    QTest::qWait(1000); // the log is written by the server's own process
    reportServerLog(server.logFile(), logOffset);

    // The files of the one camera's week, then "delete all" of its rows.
    rig.timedQuery(oneCamera);
    const int listed = house.qwjcx.rowCount();
    for (int row = 0; row < listed; ++row) {
        QFile file(house.qwjcx.valueAt(row, QStringLiteral("strpath")).toString());
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(64 * 1024, 'v')) != 64 * 1024)
            fail(QStringLiteral("cannot write %1").arg(file.fileName()));
    }
    QElapsedTimer clock;
    clock.start();
    browser.deleteAllListed();
    const double deleteMs = clock.nsecsElapsed() / 1e6;
    const qsizetype filesLeft = QDir(saveFolder).entryList(QDir::Files).size();
    browser.query();
    out << "delete all of " << listed << " listed recordings with their files: "
        << QString::number(deleteMs / 1000.0, 'f', 2) << " s (" << filesLeft << " files left, "
        << house.qwjcx.rowCount() << " rows listed after)\n";
    return 0;
}
