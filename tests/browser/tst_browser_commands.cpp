// The recording browser's commands over a catalogue of six recordings and their save folder.

#include "BrowserFixture.h"
#include "support/CatalogueLock.h"
#include "support/DeletionRuleCases.h"

#include "common/AppError.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

// Rows on three days; camera 2 on each of them.
const QStringList storedTimes = {"2024-03-04 23:59:59", "2024-03-05 00:00:00", "2024-03-05 08:30:00",
                                 "2024-03-05 10:10:10", "2024-03-05 23:59:59", "2024-03-06 00:00:00"};
// Paired by index with storedTimes: stored row i is recorded at storedTimes[i] by camera
// storedCameras[i]. The default one-day filter lists rows 1 to 4, cameras 1, 3, 2 and 3.
const QList<int> storedCameras = {2, 1, 3, 2, 3, 2};

// The file name that record() gives a stored row. For example, row 2 ("2024-03-05 08:30:00",
// camera 3) gives "20240305083000_3.mpg".
QString nameOf(int storedRow)
{
    return QDateTime::fromString(storedTimes.at(storedRow), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
               .toString(QStringLiteral("yyyyMMddHHmmss"))
        + QStringLiteral("_%1.mpg").arg(storedCameras.at(storedRow));
}

// Maps stored-row indexes to names in the order given, so an expected list reads as row numbers.
QStringList namesOf(const QList<int> &storedRows)
{
    QStringList names;
    for (int row : storedRows)
        names << nameOf(row);
    return names;
}

// Rows are recorded in this order, so it is also the catalogue's iid order and the save folder's
// name order.
const QList<int> allStored = {0, 1, 2, 3, 4, 5};

}  // namespace

class BrowserCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void query_data();
    void query();
    void commandsWithoutRowsDoNothing();
    void playAndOpenFolderUseSelectedRow();
    void deleteOne_data();
    void deleteOne();
    void deleteAll_data();
    void deleteAll();
    void rowsGoneUnderThePageAreDeletedQuietly();
    void databaseErrorEndsDeleteAllAtThatRow();
    void longDeleteAllShowsProgressAndStopsBetweenPairs();
    void onlyRecordingFilesAreDeleted_data();
    void onlyRecordingFilesAreDeleted();
    void liveRecordingKeepsItsFile();
    void rowIdsPast32BitsDeleteOnlyTheirRow();
    void gridCtrlDeleteRemovesOnlyTheRow_data();
    void gridCtrlDeleteRemovesOnlyTheRow();
    void datePicks_data();
    void datePicks();

private:
    void deleteTheOnlyListedRow(const RecordingRowFile &row);

    // Held in an optional so that init() can build, and cleanup() destroy, a whole fixture with
    // its temporary folder for each case; no case sees another's deletions.
    std::optional<BrowserFixture> f;
};

// Records the six rows in storedTimes order, each with its file in the save folder, before every
// case.
void BrowserCommandsTest::init()
{
    f.emplace();
    for (int row = 0; row < storedTimes.size(); ++row)
        f->record(storedTimes.at(row), storedCameras.at(row));
}

void BrowserCommandsTest::cleanup()
{
    QDir::setCurrent(QCoreApplication::applicationDirPath());  // a case works in the save folder
    // Destroys the browser, the catalogue and the temporary folder only after the working
    // directory has been moved back to the test binary's folder.
    f.reset();
}

// Boundaries: a one-day range keeps 2024-03-05 00:00:00 and 23:59:59 but drops 2024-03-04 23:59:59
// and 2024-03-06 00:00:00. A from value with a time past midnight drops its whole day, so
// "2024-03-05 0:00:01" to 2024-03-06 lists only row 5, while a to value with a time still covers
// its whole day.
void BrowserCommandsTest::query_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("camera");
    QTest::addColumn<QStringList>("expected");

    // The list before each case holds all six rows; a field that stops the query leaves it so.
    QTest::newRow("one day, all cameras, oldest first") << "2024-03-05" << "2024-03-05" << "所有" << namesOf({1, 2, 3, 4});
    QTest::newRow("one day, camera 3") << "2024-03-05" << "2024-03-05" << "3" << namesOf({2, 4});
    QTest::newRow("both end days included, camera 2") << "2024-03-04" << "2024-03-06" << "2" << namesOf({0, 3, 5});
    QTest::newRow("camera without rows") << "2024-03-04" << "2024-03-06" << "4" << QStringList{};
    QTest::newRow("from after to") << "2024-03-06" << "2024-03-04" << "所有" << QStringList{};
    QTest::newRow("from with a time after midnight leaves out that day")
        << "2024-03-05 0:00:01" << "2024-03-06" << "所有" << namesOf({5});
    QTest::newRow("to with a time keeps its day") << "2024-03-05" << "2024-03-05 0:00:01" << "所有"
                                                  << namesOf({1, 2, 3, 4});
    QTest::newRow("empty from: no query, list kept") << "" << "2024-03-05" << "所有" << namesOf(allStored);
    QTest::newRow("empty to: no query, list kept") << "2024-03-05" << "" << "所有" << namesOf(allStored);
    // 2024-02-30 is no calendar date. The slash form and an hour of 25 are rejected the same way.
    QTest::newRow("from no date: no query, list kept") << "2024-02-30" << "2024-03-05" << "所有" << namesOf(allStored);
    QTest::newRow("from other date form: no query, list kept") << "2024/03/05" << "2024-03-05" << "所有"
                                                       << namesOf(allStored);
    QTest::newRow("to with a bad time: no query, list kept") << "2024-03-05" << "2024-03-05 25:00:00" << "所有"
                                                     << namesOf(allStored);
    QTest::newRow("blanks only: no query, list kept") << " " << "2024-03-05" << "3" << namesOf(allStored);
}

// Every case starts from a three-day query that lists all six rows, so a refused filter shows up
// as that list left unchanged. No case may show a message.
void BrowserCommandsTest::query()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, camera);
    QFETCH(QStringList, expected);

    f->setFilter("2024-03-04", "2024-03-06");
    f->browser->query();
    QCOMPARE(f->listedNames(), namesOf(allStored));

    f->setFilter(from, to, camera);
    f->browser->query();
    QCOMPARE(f->listedNames(), expected);
    QVERIFY(f->prompter.shown.isEmpty());
}

void BrowserCommandsTest::commandsWithoutRowsDoNothing()
{
    // Never queried: no result list. Then an empty one (from after to).
    for (const bool queried : {false, true}) {
        if (queried) {
            f->setFilter("2024-03-06", "2024-03-04");
            f->browser->query();
            QVERIFY(f->house.qwjcx.isOpen());
        }
        // Every question would be answered yes, so any command that did act here would delete,
        // open or ask something that the checks below catch.
        f->prompter.yesAnswers = {true, true, true};
        f->browser->playSelected();
        f->browser->openSelectedFolder();
        f->browser->deleteSelected();
        f->browser->deleteAllListed();
        f->browser->deleteCurrentRowOnly();
        QVERIFY(f->desktop.opened.isEmpty());
        QVERIFY(f->prompter.shown.isEmpty());
        QCOMPARE(f->catalogueNames(), namesOf(allStored));
        QCOMPARE(f->filesInSaveFolder().size(), storedTimes.size());
    }
}

void BrowserCommandsTest::playAndOpenFolderUseSelectedRow()
{
    f->browser->query();
    // Under the default filter, list row 2 (counted from 0) is stored row 3. Playing opens its
    // file, and the folder command opens the save folder itself.
    QVERIFY(f->house.qwjcx_s.setCurrentRow(2));
    f->browser->playSelected();
    f->browser->openSelectedFolder();
    QCOMPARE(f->desktop.opened, (QStringList{f->saveFolder + nameOf(3), f->saveFolder}));
}

// Under the default filter, list row 1 is stored row 2. The last case makes the from field invalid
// before deleting: the delete still happens, but the re-query is refused, so the list still names
// the deleted row.
void BrowserCommandsTest::deleteOne_data()
{
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<QString>("fromAfterDeletion");
    QTest::addColumn<QStringList>("expectedListed");

    QTest::newRow("yes: file and row go, list queried again")
        << true << "2024-03-05" << namesOf({1, 3, 4});
    QTest::newRow("no: nothing changes") << false << "2024-03-05" << namesOf({1, 2, 3, 4});
    QTest::newRow("yes, from field no date now: list kept as it was")
        << true << "2024-13-01" << namesOf({1, 2, 3, 4});
}

void BrowserCommandsTest::deleteOne()
{
    QFETCH(bool, answerYes);
    QFETCH(QString, fromAfterDeletion);
    QFETCH(QStringList, expectedListed);

    f->browser->query();
    QVERIFY(f->house.qwjcx_s.setCurrentRow(1));
    // Changed after the query and before the delete, because the re-query after a deletion reads
    // the filter again through readFilter.
    f->filter.fromText = fromAfterDeletion;
    f->prompter.yesAnswers = {answerYes};
    f->browser->deleteSelected();

    QCOMPARE(f->prompter.shown.size(), 1);
    QCOMPARE(f->prompter.shown.first().text, QStringLiteral("您确定要删除您选择的这条记录吗？"));
    QCOMPARE(f->prompter.shown.first().caption, QStringLiteral("询问"));
    QCOMPARE(f->listedNames(), expectedListed);
    QCOMPARE(f->catalogueNames().contains(nameOf(2)), !answerYes);
    QCOMPARE(QFile::exists(f->saveFolder + nameOf(2)), !answerYes);
    QCOMPARE(f->catalogueNames().size(), answerYes ? 5 : 6);
}

// expectedKept holds the stored rows outside the filter. For example, camera 2 over three days
// deletes rows 0, 3 and 5 and keeps 1, 2 and 4.
void BrowserCommandsTest::deleteAll_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("camera");
    QTest::addColumn<QList<int>>("expectedKept");

    QTest::newRow("one day, all cameras") << "2024-03-05" << "2024-03-05" << "所有" << QList<int>{0, 5};
    QTest::newRow("three days, camera 2 only") << "2024-03-04" << "2024-03-06" << "2" << QList<int>{1, 2, 4};
    QTest::newRow("one day, camera 3") << "2024-03-05" << "2024-03-05" << "3" << QList<int>{0, 1, 3, 5};
}

void BrowserCommandsTest::deleteAll()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, camera);
    QFETCH(QList<int>, expectedKept);

    f->setFilter(from, to, camera);
    f->browser->query();
    f->prompter.yesAnswers = {true};
    f->browser->deleteAllListed();

    QCOMPARE(f->prompter.shown.size(), 1);
    QCOMPARE(f->prompter.shown.first().text, QStringLiteral("您确定要删除所有视频监控文件和记录吗？"));
    QCOMPARE(f->prompter.shown.first().caption, QStringLiteral("询问"));
    // Rows and files must match one for one: the catalogue in iid order and the folder in name
    // order both equal the kept rows' names.
    QCOMPARE(f->catalogueNames(), namesOf(expectedKept));
    QCOMPARE(f->filesInSaveFolder(), namesOf(expectedKept));
    QCOMPARE(f->listedNames(), QStringList{});
    QCOMPARE(f->progress.begunWith, -1);  // short lists show no progress
}

void BrowserCommandsTest::rowsGoneUnderThePageAreDeletedQuietly()
{
    f->browser->query();
    QVERIFY(f->house.qwjcx_s.setCurrentRow(0));
    // The disk-space reclaim removes the oldest listed recording meanwhile.
    const qint64 iid = f->house.qwjcx.integerField(QStringLiteral("iid"));
    // Another deleter removes the file and row of list row 0 (stored row 1) after the query. The
    // list still shows that row because nothing has queried again.
    QVERIFY(QFile::remove(f->saveFolder + nameOf(1)));
    f->house.deleteById(f->house.qdel, iid);
    QCOMPARE(f->listedNames(), namesOf({1, 2, 3, 4}));

    // Play still opens the vanished path. The delete then asks its one question and shows no
    // error, and its re-query lists rows 2 to 4.
    f->browser->playSelected();
    QCOMPARE(f->desktop.opened, QStringList{f->saveFolder + nameOf(1)});
    f->prompter.yesAnswers = {true};
    f->browser->deleteSelected();
    QCOMPARE(f->prompter.shown.size(), 1);  // the question, no error
    QCOMPARE(f->listedNames(), namesOf({2, 3, 4}));
}

void BrowserCommandsTest::databaseErrorEndsDeleteAllAtThatRow()
{
    // The catalogue refuses to delete camera 3's rows.
    {
        // A second connection adds a trigger that aborts any delete of a row whose wjid is 3,
        // which is how camera 3's rows are refused.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("trigger"));
        db.setDatabaseName(Tdbhouse::catalogueFilePath(f->dir.path()));
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral(
            "create trigger refuse before delete on avib when old.wjid = 3 begin select raise(abort, 'refused'); end")));
    }
    // The QSqlDatabase handle is scoped to the block above, so none remains when the connection is
    // removed, as Qt requires.
    QSqlDatabase::removeDatabase(QStringLiteral("trigger"));

    // Listed rows 1 to 4 belong to cameras 1, 3, 2 and 3: the first is deleted, the second is
    // refused, and the error ends the walk, leaving rows 3 and 4.
    f->browser->query();
    f->prompter.yesAnswers = {true};
    try {
        f->browser->deleteAllListed();
        QFAIL("the refused delete must reach the caller");
    } catch (const AppError &error) {
        QVERIFY2(error.text().contains(QStringLiteral("refused")), qPrintable(error.text()));
    }
    // Camera 1's row (first) went; the walk ended at camera 3's, the rows after it stay.
    QCOMPARE(f->catalogueNames(), namesOf({0, 2, 3, 4, 5}));
    QVERIFY(!QFile::exists(f->saveFolder + nameOf(1)));
    QVERIFY(QFile::exists(f->saveFolder + nameOf(3)));
    QVERIFY(QFile::exists(f->saveFolder + nameOf(4)));
    // No re-query: the list still shows the rows as listed, on the failing row.
    QCOMPARE(f->listedNames(), namesOf({1, 2, 3, 4}));
    QCOMPARE(f->house.qwjcx.currentRow(), 1);
}

void BrowserCommandsTest::longDeleteAllShowsProgressAndStopsBetweenPairs()
{
    const int rows = RecordingBrowser::rowsForProgress;
    f->house.adoacccon.database().transaction();
    // Enough rows to reach the progress threshold, one minute apart on 2024-04-01 inside one
    // transaction. For example, row 75 gets "2024-04-01 01:15:00".
    for (int row = 0; row < rows; ++row)
        f->record(QStringLiteral("2024-04-01 %1:%2:00").arg(row / 60, 2, 10, QLatin1Char('0')).arg(row % 60, 2, 10,
                                                                                                  QLatin1Char('0')),
                  1);
    f->house.adoacccon.database().commit();

    f->setFilter("2024-04-01", "2024-04-01");
    f->browser->query();

    // A database error ends the walk and the progress with it.
    f->house.adoacccon.close();
    // Closing the connection and pointing it at a file that is not there makes the first delete
    // throw. Progress must still have begun with the full count and ended once.
    f->house.adoacccon.setDatabaseFile(f->dir.path() + QStringLiteral("/gone.db"));
    f->prompter.yesAnswers = {true};
    QVERIFY_THROWS_EXCEPTION(AppError, f->browser->deleteAllListed());
    QCOMPARE(f->progress.begunWith, rows);
    QCOMPARE(f->progress.ended, 1);

    // Reopens the real catalogue and starts a fresh fake that asks to stop once 120 rows are
    // reported done.
    f->house.openCatalogue(f->dir.path());
    f->progress = FakeProgress();
    f->progress.stopAfterRows = 120;
    // Another program writes whenever the progress shows: the catalogue is never held meanwhile.
    QStringList lockedAt;
    // Records each reported row count at which catalogueWritableByOthers finds the catalogue file
    // not writable from outside.
    f->progress.onAdvance = [this, &lockedAt](int doneRows) {
        if (!catalogueWritableByOthers(Tdbhouse::catalogueFilePath(f->dir.path())))
            lockedAt << QString::number(doneRows);
    };
    f->browser->query();
    QCOMPARE(f->house.qwjcx.rowCount(), rows);
    f->prompter.yesAnswers = {true};
    f->browser->deleteAllListed();

    QCOMPARE(f->progress.begunWith, rows);
    QCOMPARE(f->progress.ended, 1);
    // The stop is seen when the progress shows, after each commit of 100 pairs:
    // 200 files and rows gone, the rest listed again.
    QCOMPARE(f->progress.lastDone, 200);
    QCOMPARE(f->house.qwjcx.rowCount(), rows - 200);
    // The six stored rows lie outside the 2024-04-01 filter, so both counts include them
    // untouched.
    QCOMPARE(f->catalogueNames().size(), storedTimes.size() + rows - 200);
    QCOMPARE(f->filesInSaveFolder().size(), storedTimes.size() + rows - 200);
    QVERIFY2(lockedAt.isEmpty(), qPrintable("catalogue locked at rows " + lockedAt.join(", ")));
}

void BrowserCommandsTest::onlyRecordingFilesAreDeleted_data()
{
    DeletionRuleCases::addRows();
}

// Every row goes; its file only when the program recorded it.
void BrowserCommandsTest::onlyRecordingFilesAreDeleted()
{
    QFETCH(DeletionRuleCases::Case, rowCase);
    QFETCH(bool, fileDeleted);
    const QString root = f->dir.path() + u'/';
    // The fixture's fileRule reads recordingFolders.prefixes() on each call, so folders remembered
    // here take part in the delete below.
    DeletionRuleCases::rememberEarlierFolders(f->recordingFolders, root);
    const DeletionRuleCases::PlantedRow planted = DeletionRuleCases::plant(rowCase, root);

    deleteTheOnlyListedRow(planted.row);

    QCOMPARE(f->house.qwjcx.rowCount(), 0);
    // The planted row is the only one on 2024-03-10, so all six stored rows must remain.
    QCOMPARE(f->catalogueNames(), namesOf(allStored));
    DeletionRuleCases::verifyFiles(planted, root, fileDeleted);
}

// The file a camera records into right now stays; its row goes.
void BrowserCommandsTest::liveRecordingKeepsItsFile()
{
    const QString path = f->saveFolder + "20240310083005_4.mpg";
    // The file is written before its path is marked live, because the fixture's rule uses
    // canonicalFilePath(), which is empty for a missing file.
    BrowserFixture::writeFile(path);
    f->livePaths.insert(path);
    deleteTheOnlyListedRow({path, QFileInfo(path).fileName(), 4});
    QCOMPARE(f->house.qwjcx.rowCount(), 0);
    QVERIFY(QFile::exists(path));
}

// Row 4294967297 is not row 1: deleting it leaves every other row, row 1 included.
void BrowserCommandsTest::rowIdsPast32BitsDeleteOnlyTheirRow()
{
    const QString path = f->saveFolder + "20240310083005_1.mpg";
    BrowserFixture::writeFile(path);
    QSqlQuery insert(f->house.adoacccon.database());
    // 4294967297 is 2^32 + 1, so its low 32 bits read 1. The row is inserted with plain SQL to set
    // that iid directly.
    QVERIFY(insert.exec(QString("insert into avib (iid, sj, drq, wjmc, strpath, wjid) values (4294967297, "
                                "'2024-03-10 08:30:05', '2024-03-10 00:00:00', '20240310083005_1.mpg', '%1', 1)")
                            .arg(path)));
    f->setFilter("2024-03-10", "2024-03-10");
    f->browser->query();
    // The listed id must come back whole as a 64-bit value before the delete is tried.
    QCOMPARE(f->house.qwjcx.integerField(QStringLiteral("iid")), qint64(4294967297));
    f->prompter.yesAnswers = {true};
    f->browser->deleteSelected();
    QCOMPARE(f->catalogueNames(), namesOf(allStored));
    QVERIFY(!QFile::exists(path));
}

// Plants one row on 2024-03-10, a day no stored row uses, lists that day alone and confirms its
// deletion. Callers check the row and the file afterwards.
void BrowserCommandsTest::deleteTheOnlyListedRow(const RecordingRowFile &row)
{
    const QDateTime moment(QDate(2024, 3, 10), QTime(8, 30, 5));
    f->house.insertRecording(moment, QDateTime(moment.date(), QTime(0, 0)), row.name, row.path, row.camera);
    f->setFilter("2024-03-10", "2024-03-10");
    f->browser->query();
    QCOMPARE(f->house.qwjcx.rowCount(), 1);
    f->prompter.yesAnswers = {true};
    f->browser->deleteSelected();
}

void BrowserCommandsTest::gridCtrlDeleteRemovesOnlyTheRow_data()
{
    QTest::addColumn<bool>("answerYes");
    QTest::newRow("confirmed") << true;
    QTest::newRow("declined") << false;
}

void BrowserCommandsTest::gridCtrlDeleteRemovesOnlyTheRow()
{
    QFETCH(bool, answerYes);
    f->browser->query();
    QVERIFY(f->house.qwjcx_s.setCurrentRow(1));
    // A row catalogued after the query: it appears only when the query runs again.
    f->record("2024-03-05 23:59:59", 4);
    f->prompter.yesAnswers = {answerYes};
    // This command asks with the caption 确认 and drops the row from the list without a re-query, so
    // the row recorded above stays unlisted. The file stays either way.
    f->browser->deleteCurrentRowOnly();

    QCOMPARE(f->prompter.shown.size(), 1);
    QCOMPARE(f->prompter.shown.first().caption, QStringLiteral("确认"));
    QCOMPARE(f->listedNames(), answerYes ? namesOf({1, 3, 4}) : namesOf({1, 2, 3, 4}));
    QCOMPARE(f->catalogueNames().contains(nameOf(2)), !answerYes);
    QVERIFY(QFile::exists(f->saveFolder + nameOf(2)));
    // The row after the deleted one is the current one.
    QCOMPARE(f->house.qwjcx.textField(QStringLiteral("wjmc")), answerYes ? nameOf(3) : nameOf(2));
}

// Only a from-date pick moves the focus on, to the to field. Closing the picker without OK leaves
// the field text unset.
void BrowserCommandsTest::datePicks_data()
{
    QTest::addColumn<bool>("fromField");
    QTest::addColumn<std::optional<QDate>>("picked");
    QTest::addColumn<std::optional<QString>>("expectedText");
    QTest::addColumn<bool>("expectedFocusToEdit10");

    const std::optional<QDate> nothing;
    const std::optional<QString> noText;
    QTest::newRow("from-date picked") << true << std::optional<QDate>(QDate(2024, 2, 9))
                                      << std::optional<QString>("2024-02-09") << true;
    QTest::newRow("from-date closed without OK") << true << nothing << noText << false;
    QTest::newRow("to-date picked") << false << std::optional<QDate>(QDate(2023, 12, 31))
                                    << std::optional<QString>("2023-12-31") << false;
    QTest::newRow("to-date closed without OK") << false << nothing << noText << false;
}

void BrowserCommandsTest::datePicks()
{
    QFETCH(bool, fromField);
    QFETCH(std::optional<QDate>, picked);
    QFETCH(std::optional<QString>, expectedText);
    QFETCH(bool, expectedFocusToEdit10);

    // The ">>>" button shows while its field has the focus, and stays while it takes the focus itself.
    QVERIFY(f->browser->pickerButtonVisibleOnEnter());
    QVERIFY(f->browser->pickerButtonVisibleOnExit(true));
    QVERIFY(!f->browser->pickerButtonVisibleOnExit(false));

    // An empty answer means the picker was closed without OK.
    f->picker.answer = picked;
    const DatePickOutcome outcome = fromField ? f->browser->pickFromDate() : f->browser->pickToDate();
    QCOMPARE(f->picker.shown, 1);
    QCOMPARE(outcome.fieldText, expectedText);
    QCOMPARE(outcome.moveFocusToToField, expectedFocusToEdit10);
    // The picker button is hidden after every pick, whether or not a date came back.
    QVERIFY(!outcome.buttonVisible);
}

QTEST_GUILESS_MAIN(BrowserCommandsTest)
#include "tst_browser_commands.moc"
