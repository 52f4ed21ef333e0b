// Two workstations, one catalogue: two copies of the program in folders of
// their own, each recording a virtual camera, both pointed at one PostgreSQL
// server the test starts itself. Both workstations' rows arrive; then the
// server goes away for 30 s while both go on (each started once more and
// ended meanwhile, so the rows also wait through program ends); once it is
// back, every recording file of either workstation has exactly one row,
// carrying its workstation, in the order the files were made.
#include "support/PostgresServer.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

QProcessEnvironment offscreen()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

} // namespace

class TwoWorkstationsTest : public QObject
{
    Q_OBJECT
private slots:
    void bothRecordIntoOneServerThroughAnOutage();

private:
    struct Workstation
    {
        QString name;
        QString folder;
        std::unique_ptr<QProcess> process;
    };
    bool install(Workstation &station, const QString &database, QString *why);
    static bool start(Workstation &station);
    static bool end(Workstation &station);
    // The recordings in the workstation's folder, oldest first (their names sort by time).
    static QStringList recordingsOf(const Workstation &station);
    // "workstation|strpath" of every row, in iid order.
    QStringList rows(const QString &database);

    std::unique_ptr<PostgresServer> server_;
    QTemporaryDir sandbox_;
};

bool TwoWorkstationsTest::install(Workstation &station, const QString &database, QString *why)
{
    station.folder = sandbox_.filePath(station.name);
    if (!QDir().mkpath(station.folder) || !QFile::copy(KAMVIST_BINARY, station.folder + "/Kamvist")) {
        *why = "cannot copy the program into " + station.folder;
        return false;
    }
    QFile ini(station.folder + "/Kamvist.ini");
    if (!ini.open(QIODevice::WriteOnly)) {
        *why = ini.errorString();
        return false;
    }
    // One camera, monitored and recorded from the start, into the program's folder.
    ini.write(QStringLiteral("[Judge]\nstrstsl=1\nstrqyjkz=Y\nstrsfbcsp=1\nstrbcpathz=%1/\n"
                             "[Motion]\nEnabled=0\n"
                             "[Catalogue]\nBackend=postgresql\nHost=%2\nPort=%3\nDatabase=%4\nUser=%5\n"
                             "Workstation=%6\n")
                  .arg(station.folder, server_->socketFolder())
                  .arg(server_->port())
                  .arg(database, PostgresServer::testRole(), station.name)
                  .toUtf8());
    return true;
}

bool TwoWorkstationsTest::start(Workstation &station)
{
    station.process = std::make_unique<QProcess>();
    station.process->setProcessEnvironment(offscreen());
    station.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    station.process->start(station.folder + "/Kamvist", {"--virtual-cameras", "1"});
    return station.process->waitForStarted();
}

bool TwoWorkstationsTest::end(Workstation &station)
{
    ::kill(pid_t(station.process->processId()), SIGTERM);
    const bool ended = station.process->waitForFinished(30000) && station.process->exitCode() == 0;
    station.process.reset();
    return ended;
}

QStringList TwoWorkstationsTest::recordingsOf(const Workstation &station)
{
    QStringList paths;
    for (const QString &name : QDir(station.folder).entryList({"*.mpg"}, QDir::Files, QDir::Name))
        paths << station.folder + "/" + name;
    return paths;
}

QStringList TwoWorkstationsTest::rows(const QString &database)
{
    QString why;
    const QString out = server_->psql(database, "select workstation || '|' || strpath from avib order by iid", &why);
    return out.split('\n', Qt::SkipEmptyParts);
}

void TwoWorkstationsTest::bothRecordIntoOneServerThroughAnOutage()
{
    server_ = std::make_unique<PostgresServer>();
    QString why;
    QVERIFY2(server_->start(&why), qPrintable(why));
    const QString database = server_->createDatabase(&why);
    QVERIFY2(!database.isEmpty(), qPrintable(why));
    Workstation a{QStringLiteral("站A"), {}, {}};
    Workstation b{QStringLiteral("站B"), {}, {}};
    QVERIFY2(install(a, database, &why) && install(b, database, &why), qPrintable(why));

    // Both record (monitoring starts 3 s after the window shows); both rows arrive.
    QVERIFY(start(a) && start(b));
    QTRY_VERIFY_WITH_TIMEOUT(rows(database).size() == 2, 30000);
    QTest::qWait(2000);

    // The server goes away. Both programs end and start again meanwhile: the
    // new recordings' rows wait in each one's queue, through its end.
    QElapsedTimer outage;
    outage.start();
    QVERIFY2(server_->stop(&why), qPrintable(why));
    QVERIFY(end(a) && end(b));
    QVERIFY(start(a) && start(b));
    QTRY_VERIFY_WITH_TIMEOUT(recordingsOf(a).size() == 2 && recordingsOf(b).size() == 2, 30000);
    QTest::qWait(2000);
    QVERIFY(end(a) && end(b));
    QVERIFY(start(a) && start(b));
    QTRY_VERIFY_WITH_TIMEOUT(recordingsOf(a).size() == 3 && recordingsOf(b).size() == 3, 30000);
    QTest::qWait(std::max<qint64>(0, 30000 - outage.elapsed()));

    // Back: the waiting rows are written, then the programs go on as before.
    QVERIFY2(server_->start(&why), qPrintable(why));
    QTRY_VERIFY_WITH_TIMEOUT(rows(database).size() == 6, 60000);
    QVERIFY(end(a) && end(b));

    QStringList expected;
    QStringList found = rows(database);
    for (const Workstation *station : {&a, &b}) {
        QStringList mine;
        for (const QString &row : std::as_const(found))
            if (row.startsWith(station->name + "|"))
                mine << row.section('|', 1);
        // Each file has one row, and the rows came in the order of the files.
        QCOMPARE(mine, recordingsOf(*station));
    }
    QCOMPARE(found.size(), 6);
    QCOMPARE(QSet<QString>(found.cbegin(), found.cend()).size(), 6);
    // Nothing waits any more.
    QVERIFY(!QFile::exists(a.folder + "/dat/catalogue-queue.jsonl")
            || QFile(a.folder + "/dat/catalogue-queue.jsonl").size() == 0);
}

QTEST_GUILESS_MAIN(TwoWorkstationsTest)
#include "tst_TwoWorkstations.moc"
