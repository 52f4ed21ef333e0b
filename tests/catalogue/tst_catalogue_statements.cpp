// The four catalogue statements, the fixed result set and the grid model,
// on the local file and on a server.

#include "CatalogueBackends.h"

#include "common/AppError.h"

#include <QSet>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>

class CatalogueStatementsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void insertWritesValuesAsGiven();
    void dateRangeQuery_data();
    void dateRangeQuery();
    void oldestFive_data();
    void oldestFive();
    void deleteAllWhileWalkingVisitsEachRowOnce();
    void reclaimWalkSurvivesDeletesThroughQdel();
    void fieldReadsWithoutRowOrFieldRaise();
    void invalidDateParameterRaises();
    void failingStatementRaisesDriverText();
    void gridModelFollowsQuery();
    void motionColumnAndOnlyWithMotion();
    void recordingsOfDaysLeaveTheBrowsersListAlone();
    void removeCurrentRowDropsOnlyThatListedRow_data();
    void removeCurrentRowDropsOnlyThatListedRow();
    void rangeQueryUsesDayIndex_data();
    void rangeQueryUsesDayIndex();

private:
    // The rows as stored, "sj|drq|wjmc|strpath|wjid", read as another program would.
    QStringList storedRows() const;
    // The query plan of a statement on the server, its parameters put in.
    QString serverPlan(const CatalogueQuery &statement, const QString &workstation) const;

    // Started once for the whole run and shared by every test and backend row; only
    // cleanupTestCase releases it.
    std::unique_ptr<PostgresServer> server;
    // Rebuilt for every test in init and destroyed in cleanup, so no test sees rows left by an
    // earlier one.
    std::optional<CatalogueUnderTest> catalogue;
    // Opened on the catalogue in init, and reset before it in cleanup, the reverse of the order
    // init creates them in.
    std::optional<Tdbhouse> house;
};

// addBackendRows fills the global data, so QTest runs every test function once for each backend
// row, and init reads that row's backend with QFETCH_GLOBAL.
void CatalogueStatementsTest::initTestCase_data()
{
    addBackendRows();
}

void CatalogueStatementsTest::initTestCase()
{
    // The server is started even when the local file is the backend under test, since the global
    // rows share this one setup; a failure here fails the run's setup.
    server = startTestServer();
    QVERIFY2(server, "the tests' PostgreSQL server did not start");
}

void CatalogueStatementsTest::cleanupTestCase()
{
    server.reset();
}

void CatalogueStatementsTest::init()
{
    // The backend comes from the global data row that is running now.
    QFETCH_GLOBAL(CatalogueOptions::Backend, backend);
    catalogue.emplace();
    catalogue->backend = backend;
    house.emplace();
    QString why;
    // open writes its reason into why when it fails, and that text becomes the failure message.
    QVERIFY2(catalogue->open(*house, server.get(), &why), qPrintable(why));
    // Passes when the local connection is open or when the house works on the server; a local open
    // that left the connection closed fails here.
    QVERIFY(house->adoacccon.isOpen() || house->onServer());
}

void CatalogueStatementsTest::cleanup()
{
    // Destroying both objects here lets the next init emplace fresh ones.
    house.reset();
    catalogue.reset();
}

QStringList CatalogueStatementsTest::storedRows() const
{
    // Same five columns in the same order as the join below and the expected strings in
    // insertWritesValuesAsGiven.
    const QString columns = QStringLiteral("sj, drq, wjmc, strpath, wjid");
    if (catalogue->onServer()) {
        // On the server the rows come from psql as text, one line per row; SkipEmptyParts keeps a
        // trailing newline from adding an empty row, so an empty table gives an empty list.
        const QString rows = server->psql(catalogue->database,
                                          QStringLiteral("select %1 from avib order by iid").arg(columns));
        return rows.split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList rows;
    {
        // A separate connection named "check" opens the database file itself instead of the
        // house's connection, so the values are read back as stored.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(catalogue->sandbox.databasePath());
        // If the file cannot be opened, the result is an empty list, not a failure.
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("select %1 from avib order by iid").arg(columns));
            while (query.next()) {
                QStringList fields;
                // Five fields joined by '|', e.g. "2024-03-05 14:08:00|2024-03-05
                // 00:00:00|b.mpg|/r/b.mpg|1".
                for (int field = 0; field < 5; ++field)
                    fields << query.value(field).toString();
                rows << fields.join(u'|');
            }
        }
    }
    // The inner block has ended, so no QSqlDatabase or QSqlQuery still refers to "check" when it
    // is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return rows;
}

QString CatalogueStatementsTest::serverPlan(const CatalogueQuery &statement, const QString &workstation) const
{
    QString text = statement.text();
    // psql is given plain text, so each parameter is written into the statement as a literal; the
    // dates match the range rangeQueryUsesDayIndex queries.
    text.replace(QStringLiteral(":rq0"), QStringLiteral("'2024-03-04 00:00:00'"));
    text.replace(QStringLiteral(":rq1"), QStringLiteral("'2024-03-10 00:00:00'"));
    // Replacing a name the statement lacks changes nothing, so the camera-less statement passes
    // through untouched.
    text.replace(QStringLiteral(":wjid"), QStringLiteral("2"));
    text.replace(QStringLiteral(":workstation"), QLatin1Char('\'') + workstation + QLatin1Char('\''));
    // ":workstation" cannot match inside ":sameworkstation", so the two replacements do not
    // interfere.
    text.replace(QStringLiteral(":sameworkstation"), QLatin1Char('\'') + workstation + QLatin1Char('\''));
    // The "explain" output is the plan text that callers search for an index name.
    return server->psql(catalogue->database, QStringLiteral("explain ") + text);
}

void CatalogueStatementsTest::insertWritesValuesAsGiven()
{
    // The path holds non-ASCII characters, and the comparison below checks they are stored
    // unchanged.
    const qint64 first = house->insertRecording(at("2024-03-05 14:07:09"), day("2024-03-05"),
                                                QStringLiteral("20240305140709_3.mpg"),
                                                QStringLiteral("/home/雷/录像/20240305140709_3.mpg"), 3);
    const qint64 second = house->insertRecording(at("2024-03-05 14:08:00"), day("2024-03-05"), QStringLiteral("b.mpg"),
                                                 QStringLiteral("/r/b.mpg"), 1);
    QVERIFY(first > 0);
    // Ids rise in insert order, which the oldest-first tests rely on.
    QVERIFY(second > first);

    // Read back as another program sees them, as stored text.
    QCOMPARE(storedRows(), (QStringList{"2024-03-05 14:07:09|2024-03-05 00:00:00|20240305140709_3.mpg|"
                                        "/home/雷/录像/20240305140709_3.mpg|3",
                                        "2024-03-05 14:08:00|2024-03-05 00:00:00|b.mpg|/r/b.mpg|1"}));
    if (catalogue->onServer()) {
        // Each row carries the workstation that recorded it, and the ids given back are the rows' own.
        QCOMPARE(server->psql(catalogue->database, QStringLiteral("select iid, workstation from avib order by iid")),
                 QStringLiteral("%1|站A\n%2|站A").arg(first).arg(second));
        // The insert went straight to the server, so nothing is left waiting in the house's queue.
        QCOMPARE(house->queuedRows(), 0);
    } else {
        // The exact statement text is compared, newline and spaces included, so any change to its
        // layout fails this check.
        QCOMPARE(house->qins.text(), QStringLiteral("insert into avib(sj,drq,wjmc,strpath,wjid) \n"
                                                    " values(:sj,:drq,:wjmc,:strpath,:wjid)"));
    }
}

void CatalogueStatementsTest::dateRangeQuery_data()
{
    QTest::addColumn<QDateTime>("rq0");
    QTest::addColumn<QDateTime>("rq1");
    QTest::addColumn<std::optional<int>>("wjid");
    QTest::addColumn<QStringList>("expectedNames");
    QTest::addColumn<std::optional<QString>>("workstation");

    // Empty optionals mean no filter: no camera clause and no workstation clause.
    const std::optional<int> allCameras;
    const std::optional<QString> anyWorkstation;
    // Rows at 00:00:00 and 23:59:59 of the day both fall on it, so the day's first and last second
    // are included.
    QTest::newRow("single day, all cameras")
        << day("2024-03-05") << day("2024-03-05") << allCameras
        << QStringList{"20240305000000_1.mpg", "20240305101010_2.mpg", "20240305235959_1.mpg"} << anyWorkstation;
    QTest::newRow("single day, camera 1")
        << day("2024-03-05") << day("2024-03-05") << std::optional<int>(1)
        << QStringList{"20240305000000_1.mpg", "20240305235959_1.mpg"} << anyWorkstation;
    QTest::newRow("single day, camera without rows")
        << day("2024-03-05") << day("2024-03-05") << std::optional<int>(4) << QStringList{} << anyWorkstation;
    // Both end days are inclusive: 03-04 through 03-06 for camera 2 returns all three camera-2
    // rows.
    QTest::newRow("both end days included")
        << day("2024-03-04") << day("2024-03-06") << std::optional<int>(2)
        << QStringList{"20240304235959_2.mpg", "20240305101010_2.mpg", "20240306000000_2.mpg"} << anyWorkstation;
    // A reversed range lists nothing rather than raising.
    QTest::newRow("from after to") << day("2024-03-06") << day("2024-03-04") << allCameras << QStringList{} << anyWorkstation;
    // Days are stored at midnight, so 2024-03-05 00:00:00 is below a start of 00:00:01; every
    // 03-05 row drops out, and only the 03-06 camera-2 row is left.
    QTest::newRow("from with a time after midnight excludes that day")
        << at("2024-03-05 00:00:01") << day("2024-03-06") << allCameras
        << QStringList{"20240306000000_2.mpg"} << anyWorkstation;
    // Every row is this workstation's (站A).
    QTest::newRow("this workstation named")
        << day("2024-03-05") << day("2024-03-05") << std::optional<int>(1)
        << QStringList{"20240305000000_1.mpg", "20240305235959_1.mpg"} << std::optional<QString>("站A");
    // Naming a workstation that recorded none of the rows lists nothing.
    QTest::newRow("another workstation")
        << day("2024-03-05") << day("2024-03-05") << allCameras << QStringList{} << std::optional<QString>("站B");
}

void CatalogueStatementsTest::dateRangeQuery()
{
    QFETCH(QDateTime, rq0);
    QFETCH(QDateTime, rq1);
    QFETCH(std::optional<int>, wjid);
    QFETCH(QStringList, expectedNames);
    QFETCH(std::optional<QString>, workstation);

    // insertAt names each file from its time and camera, e.g. "2024-03-05 00:00:00" with camera 1
    // gives "20240305000000_1.mpg".
    insertAt(*house, "2024-03-04 23:59:59", 2);
    insertAt(*house, "2024-03-05 00:00:00", 1);
    insertAt(*house, "2024-03-05 10:10:10", 2);
    insertAt(*house, "2024-03-05 23:59:59", 1);
    insertAt(*house, "2024-03-06 00:00:00", 2);

    // The false argument leaves out the narrowing to recordings with motion that
    // motionColumnAndOnlyWithMotion exercises.
    house->queryDateRange(rq0, rq1, wjid, false, workstation);
    QStringList names;
    for (house->qwjcx.first(); !house->qwjcx.atEnd(); house->qwjcx.next())
        names.append(house->qwjcx.textField(QStringLiteral("wjmc")));
    QCOMPARE(names, expectedNames);
    // rowCount must agree with the number of rows the walk visited.
    QCOMPARE(house->qwjcx.rowCount(), expectedNames.size());
    // The statement text is rebuilt on each call and holds the camera clause exactly when a camera
    // is given.
    QCOMPARE(house->qwjcx.text().contains(QStringLiteral("  and wjid= :wjid ")), wjid.has_value());
}

void CatalogueStatementsTest::oldestFive_data()
{
    QTest::addColumn<int>("rowsInTable");
    QTest::addColumn<int>("deletedBeforeQuery");
    QTest::addColumn<QList<int>>("expectedPositions");

    // With fewer than five rows, every row comes back.
    QTest::newRow("three rows") << 3 << 0 << QList<int>{0, 1, 2};
    QTest::newRow("seven rows") << 7 << 0 << QList<int>{0, 1, 2, 3, 4};
    // Deleting the two oldest moves the five-row window on to positions 2 through 6.
    QTest::newRow("seven rows, oldest two gone") << 7 << 2 << QList<int>{2, 3, 4, 5, 6};
    QTest::newRow("empty table") << 0 << 0 << QList<int>{};
}

void CatalogueStatementsTest::oldestFive()
{
    QFETCH(int, rowsInTable);
    QFETCH(int, deletedBeforeQuery);
    QFETCH(QList<int>, expectedPositions);

    // Inserted out of time order: iid, not sj, decides what is oldest.
    for (int row = 0; row < rowsInTable; ++row)
        insertAt(*house, QStringLiteral("2024-03-%1 12:00:00").arg(20 - row, 2, 10, QLatin1Char('0')), 1);
    // The range is wide enough to list every row, and walkIds collects their ids in the
    // statement's order.
    house->queryDateRange(day("2000-01-01"), day("2100-01-01"), std::nullopt);
    const QList<int> insertedIds = walkIds(house->qwjcx);
    // The deletes go through qdel, the statement the reclaim walk uses.
    for (int row = 0; row < deletedBeforeQuery; ++row)
        house->deleteById(house->qdel, insertedIds.at(row));

    house->openOldestFive();
    QList<int> expectedIds;
    for (int position : expectedPositions)
        expectedIds.append(insertedIds.at(position));
    // The lists are compared in order, so the oldest-five statement must return its ids in the
    // expected sequence.
    QCOMPARE(walkIds(house->qyp), expectedIds);
}

void CatalogueStatementsTest::deleteAllWhileWalkingVisitsEachRowOnce()
{
    insertAt(*house, "2024-03-05 08:00:00", 1);
    insertAt(*house, "2024-03-05 09:00:00", 2);
    insertAt(*house, "2024-03-05 10:00:00", 1);
    insertAt(*house, "2024-03-06 10:00:00", 1);  // outside the listed day, must stay

    // Only the three 03-05 rows are listed; the 03-06 row is not.
    house->queryDateRange(day("2024-03-05"), day("2024-03-05"), std::nullopt);
    QList<int> visited;
    for (house->qwjcx.first(); !house->qwjcx.atEnd(); house->qwjcx.next()) {
        const qint64 iid = house->qwjcx.integerField(QStringLiteral("iid"));
        visited.append(iid);
        // Each row is deleted through qup while qwjcx is still walking the result.
        house->deleteById(house->qup, iid);
    }
    QCOMPARE(visited.size(), 3);
    // A set as large as the list means no id was visited twice, so the deletes neither repeat nor
    // skip listed rows.
    QCOMPARE(QSet<int>(visited.cbegin(), visited.cend()).size(), 3);

    house->queryDateRange(day("2024-03-05"), day("2024-03-05"), std::nullopt);
    QCOMPARE(house->qwjcx.rowCount(), 0);
    // After the deletes, the wide range finds only the 03-06 row.
    house->queryDateRange(day("2000-01-01"), day("2100-01-01"), std::nullopt);
    QCOMPARE(house->qwjcx.rowCount(), 1);
    house->qwjcx.first();
    // sj comes back as its stored text.
    QCOMPARE(house->qwjcx.textField(QStringLiteral("sj")), QStringLiteral("2024-03-06 10:00:00"));
}

void CatalogueStatementsTest::reclaimWalkSurvivesDeletesThroughQdel()
{
    // Seven rows at hours 00 to 06 of one day, so only two are left once the oldest five are gone.
    for (int row = 0; row < 7; ++row)
        insertAt(*house, QStringLiteral("2024-03-05 0%1:00:00").arg(row), 1);
    house->openOldestFive();
    QList<int> visited;
    // Each row is deleted through qdel while qyp is still walking; the walk must still yield all
    // five.
    for (house->qyp.first(); !house->qyp.atEnd(); house->qyp.next()) {
        visited.append(house->qyp.integerField(QStringLiteral("iid")));
        house->deleteById(house->qdel, visited.last());
    }
    // Closing before reopening lets openOldestFive run afresh.
    house->qyp.close();
    QCOMPARE(visited.size(), 5);

    house->openOldestFive();
    QCOMPARE(house->qyp.rowCount(), 2);
    // No first() call is made, so opening leaves the statement on its first row, and the rows left
    // have larger ids than any deleted.
    QVERIFY(house->qyp.integerField(QStringLiteral("iid")) > visited.last());
}

void CatalogueStatementsTest::fieldReadsWithoutRowOrFieldRaise()
{
    house->queryDateRange(day("2024-03-05"), day("2024-03-05"), std::nullopt);
    QVERIFY(house->qwjcx.atEnd());
    // On an empty result, atEnd holds at once, and a field read raises AppError instead of
    // returning a default.
    QVERIFY_THROWS_EXCEPTION(AppError, house->qwjcx.integerField(QStringLiteral("iid")));

    insertAt(*house, "2024-03-05 08:00:00", 1);
    house->queryDateRange(day("2024-03-05"), day("2024-03-05"), std::nullopt);
    // The field name is matched without regard to case.
    QCOMPARE(house->qwjcx.textField(QStringLiteral("STRPATH")), QStringLiteral("/rec/20240305080000_1.mpg"));
    // This workstation's own row, reached where it was recorded.
    QCOMPARE(house->workstationOf(house->qwjcx), QStringLiteral("站A"));
    QCOMPARE(house->localPathOf(house->qwjcx), QStringLiteral("/rec/20240305080000_1.mpg"));
    // An unknown field name raises.
    QVERIFY_THROWS_EXCEPTION(AppError, house->qwjcx.textField(QStringLiteral("wjm")));
    // Reading text such as a file name as an integer raises.
    QVERIFY_THROWS_EXCEPTION(AppError, house->qwjcx.integerField(QStringLiteral("wjmc")));

    house->qwjcx.close();
    // Closing leaves the statement at its end, so field reads raise again.
    QVERIFY(house->qwjcx.atEnd());
    QVERIFY_THROWS_EXCEPTION(AppError, house->qwjcx.textField(QStringLiteral("wjmc")));
}

void CatalogueStatementsTest::invalidDateParameterRaises()
{
    // An invalid date is refused before the statement runs.
    QVERIFY_THROWS_EXCEPTION(AppError, house->queryDateRange(QDateTime(), day("2024-03-05"), std::nullopt));
    QVERIFY_THROWS_EXCEPTION(AppError, house->insertRecording(QDateTime(), QDateTime(), QStringLiteral("a.mpg"),
                                                              QStringLiteral("/r/a.mpg"), 1));
    house->queryDateRange(day("2000-01-01"), day("2100-01-01"), std::nullopt);
    // The wide range finds no row, so the refused insert wrote nothing.
    QCOMPARE(house->qwjcx.rowCount(), 0);
    QCOMPARE(house->queuedRows(), 0); // refused, not queued
}

void CatalogueStatementsTest::failingStatementRaisesDriverText()
{
    // A statement on the house's own connection, so its failure is checked against that connection
    // below.
    CatalogueQuery broken(house->adoacccon);
    broken.addLine(QStringLiteral("select * from no_such_table"));
    // Each backend words the error in its own way; the AppError must carry the driver's text.
    const QString driverText = catalogue->onServer() ? QStringLiteral("\"no_such_table\" does not exist")
                                                     : QStringLiteral("no such table");
    try {
        broken.open();
        QFAIL("a failing statement must raise");
    } catch (const AppError &error) {
        QVERIFY2(error.text().contains(driverText), qPrintable(error.text()));
    }
    // A failed open leaves the statement closed.
    QVERIFY(!broken.isOpen());
    // A refused statement is no lost connection: the next one runs on it.
    QVERIFY(house->adoacccon.isOpen());
    QVERIFY(house->serverReachable());
    // An insert after the failure must succeed and be visible to storedRows.
    insertAt(*house, "2024-03-05 08:00:00", 1);
    QCOMPARE(storedRows().size(), 1);
}

// The grid's last column counts each recording's motion events (lost
// stretches are not motion), and the list can be narrowed to recordings that
// have any; a catalogue that never had an event lists nothing then and stays as it was.
void CatalogueStatementsTest::motionColumnAndOnlyWithMotion()
{
    insertAt(*house, "2024-03-05 08:00:00", 1);
    insertAt(*house, "2024-03-05 09:00:00", 2);
    insertAt(*house, "2024-03-05 10:00:00", 3);
    RecordingListModel &model = house->qwjcx_s;
    // Lists each row as "camera:motion count"; a recording without motion shows an empty count,
    // e.g. "1:".
    auto listed = [&] {
        QStringList rows;
        for (int row = 0; row < model.rowCount(); ++row)
            rows << model.data(model.index(row, RecordingListModel::CameraColumn)).toString() + ":" +
                        model.data(model.index(row, RecordingListModel::MotionColumn)).toString();
        return rows;
    };
    // Before any event exists, narrowing to motion lists nothing.
    house->queryDateRange(day("2024-03-05"), day("2024-03-05"), std::nullopt, true);
    QVERIFY(listed().isEmpty());
    // Locally, the events table does not exist until the first event is added.
    QCOMPARE(house->events.anyTable(), catalogue->onServer()); // the server's schema has the table from the start

    auto event = [&](qint64 recording, StoredEvent::Kind kind) {
        StoredEvent stored;
        stored.recording = recording;
        stored.kind = kind;
        // Only the recording and the kind matter to the count; the time is the same for all.
        stored.start = stored.end = day("2024-03-05");
        house->events.add(stored);
    };
    // Recording 2 gets two motion events and one lost one; recording 3 gets only a lost one, so it
    // counts as having none.
    event(2, StoredEvent::Kind::Motion);
    event(2, StoredEvent::Kind::Motion);
    event(2, StoredEvent::Kind::Lost);
    event(3, StoredEvent::Kind::Lost);
    house->queryDateRange(day("2024-03-05"), day("2024-03-05"), std::nullopt);
    QCOMPARE(listed(), (QStringList{"1:", "2:2", "3:"}));
    house->queryDateRange(day("2024-03-05"), day("2024-03-05"), std::nullopt, true);
    QCOMPARE(listed(), (QStringList{"2:2"}));
    // Camera 3's only recording has just a lost event, so narrowing to motion leaves it out.
    house->queryDateRange(day("2024-03-05"), day("2024-03-05"), 3, true);
    QVERIFY(listed().isEmpty());
}

// The timeline's read of a day and the day before, in time order, on a
// statement of its own: the browser's list and current row stay.
void CatalogueStatementsTest::recordingsOfDaysLeaveTheBrowsersListAlone()
{
    insertAt(*house, "2024-03-05 09:00:00", 2);
    insertAt(*house, "2024-03-04 23:30:00", 1);
    insertAt(*house, "2024-03-05 08:00:00", 3);
    insertAt(*house, "2024-03-06 00:10:00", 1);
    house->queryDateRange(day("2024-03-05"), day("2024-03-05"), std::nullopt);
    // This current row must still be 1 after the timeline read.
    house->qwjcx.setCurrentRow(1);
    const QList<RecordedFile> files = house->recordingsOfDays(QDate(2024, 3, 4), QDate(2024, 3, 5));
    QStringList seen;
    for (const RecordedFile &file : files)
        seen << QString("%1 %2 %3").arg(file.id).arg(file.camera).arg(file.start.toString("dd HH:mm"));
    // The order follows start time, not id: id 2 at 04 23:30 comes before ids 3 and 1, and the
    // 03-06 row is outside both days.
    QCOMPARE(seen, (QStringList{"2 1 04 23:30", "3 3 05 08:00", "1 2 05 09:00"}));
    QCOMPARE(files[0].path, QString("/rec/20240304233000_1.mpg"));
    // The browser's statement still holds its two 03-05 rows.
    QCOMPARE(house->qwjcx.rowCount(), 2);
    QCOMPARE(house->qwjcx.currentRow(), 1);
}

void CatalogueStatementsTest::gridModelFollowsQuery()
{
    RecordingListModel &model = house->qwjcx_s;
    QStringList titles;
    for (int column = 0; column < model.columnCount(); ++column)
        titles << model.headerData(column, Qt::Horizontal).toString();
    // The six column titles are compared in order, so moving a column breaks this check.
    QCOMPARE(titles, (QStringList{"摄像头号", "文件名", "时间", "监控文件存放目录", "移动事件", "工作站"}));
    QCOMPARE(model.rowCount(), 0);

    insertAt(*house, "2024-03-05 08:00:00", 1);
    insertAt(*house, "2024-03-05 09:00:00", 2);
    // The spy records each full reset the query causes in the model.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    house->queryDateRange(day("2024-03-05"), day("2024-03-05"), std::nullopt);
    QVERIFY(!resets.isEmpty());
    QCOMPARE(model.rowCount(), 2);
    // Each cell of the second row: the time in the program's "yyyy-MM-dd H:mm:ss" form.
    QStringList cells;
    for (int column = 0; column < model.columnCount(); ++column)
        cells << model.data(model.index(1, column)).toString();
    // On the local file the workstation column is empty; on the server it holds the recording
    // workstation.
    const QString recordedBy = catalogue->onServer() ? QStringLiteral("站A") : QString();
    QCOMPARE(cells,
             (QStringList{"2", "20240305090000_2.mpg", "2024-03-05 9:00:00", "/rec/20240305090000_2.mpg", "", recordedBy}));

    // Selecting a grid row moves the statement's current row, and back.
    QSignalSpy rowMoves(&house->qwjcx, &CatalogueQuery::currentRowChanged);
    // Selecting a valid row returns true and emits currentRowChanged once.
    QVERIFY(model.setCurrentRow(1));
    QCOMPARE(rowMoves.size(), 1);
    QCOMPARE(house->qwjcx.textField(QStringLiteral("wjmc")), QStringLiteral("20240305090000_2.mpg"));
    // Rows past the end or below zero are refused and leave the current row at 1.
    QVERIFY(!model.setCurrentRow(2));
    QVERIFY(!model.setCurrentRow(-1));
    QCOMPARE(house->qwjcx.currentRow(), 1);
    house->qwjcx.first();
    // first() also emits the change, with row 0 as its argument.
    QCOMPARE(rowMoves.last().at(0).toInt(), 0);

    // Rows deleted underneath stay listed until the query runs again.
    house->deleteById(house->qup, house->qwjcx.integerField(QStringLiteral("iid")));
    QCOMPARE(model.rowCount(), 2);
    resets.clear();
    house->queryDateRange(day("2024-03-05"), day("2024-03-05"), std::nullopt);
    QVERIFY(!resets.isEmpty());
    // After requerying, only the 09:00 file is left.
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.data(model.index(0, RecordingListModel::FileNameColumn)).toString(),
             QStringLiteral("20240305090000_2.mpg"));

    resets.clear();
    // Closing the statement resets the model to zero rows.
    house->qwjcx.close();
    QVERIFY(!resets.isEmpty());
    QCOMPARE(model.rowCount(), 0);
}

void CatalogueStatementsTest::removeCurrentRowDropsOnlyThatListedRow_data()
{
    QTest::addColumn<int>("listedRows");
    QTest::addColumn<int>("removedRow");
    QTest::addColumn<QStringList>("expectedLeft");
    QTest::addColumn<int>("expectedCurrent");

    // Removing row 1 of 3 makes the former row 2 current at index 1.
    QTest::newRow("middle row: the next becomes current")
        << 3 << 1 << QStringList{"20240305080000_1.mpg", "20240305100000_1.mpg"} << 1;
    // Removing the last row makes the new last row, index 1, current.
    QTest::newRow("last row: the new last becomes current")
        << 3 << 2 << QStringList{"20240305080000_1.mpg", "20240305090000_1.mpg"} << 1;
    // Removing the only row leaves the current row at 0 and the statement at its end.
    QTest::newRow("only row: the list is empty") << 1 << 0 << QStringList{} << 0;
}

void CatalogueStatementsTest::removeCurrentRowDropsOnlyThatListedRow()
{
    QFETCH(int, listedRows);
    QFETCH(int, removedRow);
    QFETCH(QStringList, expectedLeft);
    QFETCH(int, expectedCurrent);

    for (int row = 0; row < listedRows; ++row)
        insertAt(*house, QStringLiteral("2024-03-05 %1:00:00").arg(8 + row, 2, 10, QLatin1Char('0')), 1);
    house->queryDateRange(day("2024-03-05"), day("2024-03-05"), std::nullopt);
    // setCurrentRow on the statement returns true for a row that is listed.
    QVERIFY(house->qwjcx.setCurrentRow(removedRow));

    QSignalSpy removals(&house->qwjcx_s, &QAbstractItemModel::rowsRemoved);
    house->qwjcx.removeCurrentRow();
    QCOMPARE(removals.size(), 1);
    // rowsRemoved passes parent, first and last; argument 1 is the first row removed.
    QCOMPARE(removals.first().at(1).toInt(), removedRow);

    QStringList left;
    for (int row = 0; row < house->qwjcx_s.rowCount(); ++row)
        left << house->qwjcx_s.data(house->qwjcx_s.index(row, RecordingListModel::FileNameColumn)).toString();
    QCOMPARE(left, expectedLeft);
    QCOMPARE(house->qwjcx.currentRow(), expectedCurrent);
    QCOMPARE(house->qwjcx.atEnd(), expectedLeft.isEmpty());

    // The table itself is untouched: deleting the row is the caller's statement.
    house->queryDateRange(day("2024-03-05"), day("2024-03-05"), std::nullopt);
    // Requerying returns every row, because removeCurrentRow changes only the listed rows.
    QCOMPARE(house->qwjcx.rowCount(), listedRows);
}

void CatalogueStatementsTest::rangeQueryUsesDayIndex_data()
{
    QTest::addColumn<std::optional<int>>("wjid");
    QTest::newRow("all cameras") << std::optional<int>();
    QTest::newRow("one camera") << std::optional<int>(2);
}

void CatalogueStatementsTest::rangeQueryUsesDayIndex()
{
    QFETCH(std::optional<int>, wjid);
    if (catalogue->onServer()) {
        // Two years of four workstations' recordings: the planner takes the
        // indexes only where they pay, so this is the size at which it shows.
        // This workstation (站A) reclaims, so only its newest rows are left.
        QString why;
        // n runs 1 to 200000 in 5-minute steps from 2023-01-01 and sets the camera to 1 + n % 4;
        // rows above 190000 belong to 站A, the rest to '站' followed by n % 3, so n = 7 gives camera
        // 4 and 站1.
        server->psql(catalogue->database,
                     QStringLiteral("insert into avib(sj,drq,wjmc,strpath,wjid,workstation)"
                                    " select to_char(t, 'YYYY-MM-DD HH24:MI:SS'), to_char(t, 'YYYY-MM-DD 00:00:00'),"
                                    " 'x.mpg', '/rec/' || n, 1 + n % 4,"
                                    " case when n > 190000 then '站A' else '站' || (n % 3) end"
                                    " from generate_series(1, 200000) as n,"
                                    " lateral (select timestamp '2023-01-01' + n * interval '5 minutes') as moment(t);"
                                    " analyze avib"),
                     &why);
        // psql writes any error into why, so an empty why means the insert and the analyze
        // succeeded.
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // The range plan is checked both without a workstation and with 站1.
        for (const std::optional<QString> &workstation : {std::optional<QString>(), std::optional<QString>("站1")}) {
            house->queryDateRange(day("2024-03-04"), day("2024-03-10"), wjid, false, workstation);
            // serverPlan writes 站1 into both workstation parameters, whatever the statement was
            // built with.
            const QString rangePlan = serverPlan(house->qwjcx, QStringLiteral("站1"));
            QVERIFY2(rangePlan.contains(QStringLiteral("avib_drq")), qPrintable(rangePlan));
        }
        house->openOldestFive();
        // The oldest-five plan is taken with this house's own workstation and must use the
        // workstation and iid index.
        const QString oldestPlan = serverPlan(house->qyp, house->workstation());
        QVERIFY2(oldestPlan.contains(QStringLiteral("avib_workstation_iid")), qPrintable(oldestPlan));
        // The server rows end here, so the local checks below run only on the file.
        return;
    }
    house->queryDateRange(day("2024-03-04"), day("2024-03-10"), wjid);

    QSqlQuery plan(house->adoacccon.database());
    // SQLite's "explain query plan" is prepared on the same connection with the same text, so its
    // plan is the one the statement gets.
    QVERIFY(plan.prepare(QStringLiteral("explain query plan ") + house->qwjcx.text()));
    plan.bindValue(QStringLiteral(":rq0"), QStringLiteral("2024-03-04 00:00:00"));
    plan.bindValue(QStringLiteral(":rq1"), QStringLiteral("2024-03-10 00:00:00"));
    // :wjid is bound only when a camera is given, since only then does the text contain it.
    if (wjid)
        plan.bindValue(QStringLiteral(":wjid"), *wjid);
    QVERIFY2(plan.exec(), qPrintable(plan.lastError().text()));
    QStringList steps;
    while (plan.next())
        steps << plan.value(QStringLiteral("detail")).toString();
    // One of the joined steps must name the avib_drq index.
    QVERIFY2(steps.join(' ').contains(QStringLiteral("USING INDEX avib_drq")), qPrintable(steps.join(" | ")));
}

// QTEST_GUILESS_MAIN builds a QCoreApplication, with no GUI, before running the tests.
QTEST_GUILESS_MAIN(CatalogueStatementsTest)
#include "tst_catalogue_statements.moc"
