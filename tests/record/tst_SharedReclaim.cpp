// The disk-space reclaim on a catalogue two workstations share (a PostgreSQL
// server the test starts itself): each workstation measures its own disk, so
// each deletes only its own oldest recordings, even when the other one's are
// older, and the other workstation's files and rows stay as they were.
#include "catalogue/CatalogueBackends.h"
#include "support/RecordingRig.h"

#include <QFile>
#include <QtTest>

class SharedReclaimTest : public QObject
{
    Q_OBJECT
private slots:
    void eachWorkstationReclaimsOnlyItsOwn();
};

namespace {

// Seven recordings of the rig's workstation on the day given, their files in its folder.
QStringList recordSeven(RecordingRig &rig, int day)
{
    QStringList files;
    for (int i = 0; i < 7; ++i) {
        const QDateTime moment(QDate(2024, 3, day), QTime(8, i));
        const QString name = moment.toString("yyyyMMddHHmmss") + "_1.mpg";
        QFile file(rig.folder + name);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        files << file.fileName();
        rig.dbhouse.insertRecording(moment, QDateTime(moment.date(), QTime()), name, file.fileName(), 1);
    }
    return files;
}

QList<bool> stillThere(const QStringList &files)
{
    QList<bool> there;
    for (const QString &file : files)
        there << QFile::exists(file);
    return there;
}

} // namespace

void SharedReclaimTest::eachWorkstationReclaimsOnlyItsOwn()
{
    std::unique_ptr<PostgresServer> server = startTestServer();
    QVERIFY(server);
    QString why;
    const QString database = server->createDatabase(&why);
    QVERIFY2(!database.isEmpty(), qPrintable(why));
    RecordingRig a(false);
    RecordingRig b(false);
    QVERIFY(openOnServer(a.dbhouse, a.folder, serverCatalogue(*server, database, QStringLiteral("站A"))));
    QVERIFY(openOnServer(b.dbhouse, b.folder, serverCatalogue(*server, database, QStringLiteral("站B"))));
    for (RecordingRig *rig : {&a, &b}) {
        rig->settings->strbcpathz = rig->folder;
        rig->settings->strdelz = "Y";
        rig->disk.bytes = 1; // full
    }
    // 站B's recordings are the older ones, by day and by row.
    const QStringList bFiles = recordSeven(b, 4);
    const QStringList aFiles = recordSeven(a, 5);
    QCOMPARE(aFiles.size(), 7);
    QCOMPARE(bFiles.size(), 7);

    a.reclaim.tick();
    const QList<bool> fiveGone{false, false, false, false, false, true, true};
    const QList<bool> allThere(7, true);
    QCOMPARE(stillThere(aFiles), fiveGone);
    QCOMPARE(stillThere(bFiles), allThere);
    QCOMPARE(server->psql(database, "select count(*) from avib where workstation = '站A'").trimmed(), QString("2"));
    QCOMPARE(server->psql(database, "select count(*) from avib where workstation = '站B'").trimmed(), QString("7"));
    QCOMPARE(a.disk.askedFor, a.folder);

    b.reclaim.tick();
    QCOMPARE(stillThere(bFiles), fiveGone);
    QCOMPARE(stillThere(aFiles), fiveGone);
    QCOMPARE(server->psql(database, "select count(*) from avib").trimmed(), QString("4"));
}

QTEST_GUILESS_MAIN(SharedReclaimTest)
#include "tst_SharedReclaim.moc"
