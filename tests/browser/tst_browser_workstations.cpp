// The browser on a catalogue two workstations share (a PostgreSQL server the
// test starts itself): workstation 站A browses; 站B recorded into a folder
// that is mounted here under another path, which 站A's settings map. Another
// workstation's recording plays and opens through the mapping and goes only
// with its file: a file out of reach, still being written or outside the
// mapping keeps its row, and the operator is told why. Its day plays in
// "录像回放" through the mapping too.
#include "catalogue/CatalogueBackends.h"

#include "browser/RecordingBrowser.h"
#include "catalogue/Tdbhouse.h"
#include "common/AppError.h"
#include "review/DayLoader.h"
#include "support/FakeDatePicker.h"
#include "support/FakeDesktopOpener.h"
#include "support/FakePrompter.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString theirFolder = QStringLiteral("/srv/kamvist-b/rec/"); // 站B's own save folder, never here

void writeFile(const QString &path, bool old = true)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("recording");
    file.flush(); // before the time is set, or the write at closing sets it again
    if (old)
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-600), QFileDevice::FileModificationTime));
}

} // namespace

class BrowserWorkstationsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listsEveryWorkstationOrOne();
    void otherWorkstationsRecordingPlaysThroughTheMapping();
    void otherWorkstationsRecordingGoesOnlyWithItsFile();
    void deleteAllKeepsWhatCannotGo();
    void deleteAllFromAProgramThatRecordedNothing();
    void dayOfAnotherWorkstationIsReadThroughTheMapping();

private:
    // Catalogues a recording of the workstation's: its row, and (for 站A, or
    // for 站B with `mountedFile`) its file as this machine sees it.
    QString record(Tdbhouse &house, const QString &time, int camera, bool withFile = true, bool oldFile = true);
    QStringList listed();
    QStringList warnings() const;

    std::unique_ptr<PostgresServer> server_;
    QTemporaryDir dir_;
    QString ourFolder_;     // 站A's save folder
    QString mountFolder_;   // 站B's folder as mounted here
    std::unique_ptr<Tdbhouse> houseA_;
    std::unique_ptr<Tdbhouse> houseB_;
    FakePrompter prompter_;
    FakeDesktopOpener desktop_;
    FakeDatePicker picker_;
    RecordingFilter filter_;
    std::optional<RecordingBrowser> browser_;
};

void BrowserWorkstationsTest::initTestCase()
{
    server_ = startTestServer();
    QVERIFY(server_);
}

void BrowserWorkstationsTest::init()
{
    QString why;
    const QString database = server_->createDatabase(&why);
    QVERIFY2(!database.isEmpty(), qPrintable(why));
    ourFolder_ = dir_.filePath(QStringLiteral("A/rec/"));
    mountFolder_ = dir_.filePath(QStringLiteral("mnt/B/"));
    QVERIFY(QDir().mkpath(ourFolder_) && QDir().mkpath(mountFolder_));

    CatalogueOptions optionsA = serverCatalogue(*server_, database, QStringLiteral("站A"));
    optionsA.pathMappings = {{QStringLiteral("站B"), theirFolder, mountFolder_}};
    houseA_ = std::make_unique<Tdbhouse>();
    QVERIFY(openOnServer(*houseA_, dir_.filePath(QStringLiteral("A")), optionsA));
    houseB_ = std::make_unique<Tdbhouse>();
    QVERIFY(openOnServer(*houseB_, dir_.filePath(QStringLiteral("B")),
                         serverCatalogue(*server_, database, QStringLiteral("站B"))));

    filter_ = {QStringLiteral("2026-12-01"), QStringLiteral("2026-12-01"), QStringLiteral("所有")};
    prompter_.shown.clear();
    desktop_.opened.clear();
    RecordingBrowserServices services;
    services.catalogue = houseA_.get();
    services.prompter = &prompter_;
    services.desktop = &desktop_;
    services.datePicker = &picker_;
    services.readFilter = [this] { return filter_; };
    services.fileRule = [this] { return RecordingFileRule({ourFolder_}, {}); };
    browser_.emplace(services);
}

void BrowserWorkstationsTest::cleanup()
{
    browser_.reset();
    houseA_.reset();
    houseB_.reset();
    QDir(dir_.filePath(QStringLiteral("A"))).removeRecursively();
    QDir(dir_.filePath(QStringLiteral("B"))).removeRecursively();
    QDir(dir_.filePath(QStringLiteral("mnt"))).removeRecursively();
}

QString BrowserWorkstationsTest::record(Tdbhouse &house, const QString &time, int camera, bool withFile,
                                        bool oldFile)
{
    const QDateTime moment = QDateTime::fromString(QStringLiteral("2026-12-01 ") + time, "yyyy-MM-dd HH:mm:ss");
    const QString name = moment.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral("_%1.mpg").arg(camera);
    const bool ours = &house == houseA_.get();
    if (withFile)
        writeFile((ours ? ourFolder_ : mountFolder_) + name, oldFile);
    house.insertRecording(moment, QDateTime(moment.date(), QTime()), name, (ours ? ourFolder_ : theirFolder) + name,
                          camera);
    return name;
}

// The warnings shown after a deletion (the question before it is not one).
QStringList BrowserWorkstationsTest::warnings() const
{
    QStringList texts;
    for (const FakePrompter::Shown &shown : prompter_.shown)
        if (shown.icon == Prompter::Icon::Warning)
            texts << shown.text;
    return texts;
}

QStringList BrowserWorkstationsTest::listed()
{
    QStringList names;
    for (int row = 0; row < houseA_->qwjcx.rowCount(); ++row)
        names << houseA_->qwjcx.valueAt(row, QStringLiteral("wjmc")).toString();
    return names;
}

void BrowserWorkstationsTest::listsEveryWorkstationOrOne()
{
    const QString a = record(*houseA_, "08:00:00", 1);
    const QString b = record(*houseB_, "09:00:00", 1);
    browser_->query();
    QCOMPARE(listed(), QStringList({a, b}));
    filter_.workstation = QStringLiteral("站B");
    browser_->query();
    QCOMPARE(listed(), QStringList({b}));
    filter_.workstation = QStringLiteral("站A");
    browser_->query();
    QCOMPARE(listed(), QStringList({a}));
}

void BrowserWorkstationsTest::otherWorkstationsRecordingPlaysThroughTheMapping()
{
    const QString reachable = record(*houseB_, "09:00:00", 1);
    record(*houseB_, "10:00:00", 1, false); // its storage is not mounted here
    browser_->query();
    QVERIFY(houseA_->qwjcx.setCurrentRow(0));
    browser_->playSelected();
    QCOMPARE(desktop_.opened, QStringList({mountFolder_ + reachable}));
    QCOMPARE(browser_->selected()->path, mountFolder_ + reachable);
    browser_->openSelectedFolder();
    QCOMPARE(desktop_.opened.last(), mountFolder_);

    QVERIFY(houseA_->qwjcx.setCurrentRow(1));
    try {
        browser_->playSelected();
        QFAIL("played a file that is not there");
    } catch (const AppError &error) {
        QVERIFY2(error.text().contains(QStringLiteral("无法访问")) && error.text().contains(QStringLiteral("站B")),
                 qPrintable(error.text()));
    }
    QCOMPARE(desktop_.opened.size(), 2);
}

void BrowserWorkstationsTest::otherWorkstationsRecordingGoesOnlyWithItsFile()
{
    struct Case
    {
        const char *what;
        bool withFile;
        bool oldFile;
        bool goes;
        const char *said;
    };
    const QList<Case> cases = {
        {"reachable and finished", true, true, true, ""},
        {"not mounted here", false, true, false, "无法访问"},
        {"written a moment ago", true, false, false, "仍在写入"},
    };
    for (const Case &c : cases) {
        prompter_.shown.clear();
        const QString name = record(*houseB_, "09:00:00", 2, c.withFile, c.oldFile);
        browser_->query();
        QVERIFY(houseA_->qwjcx.setCurrentRow(0));
        prompter_.yesAnswers = {true};
        browser_->deleteSelected();
        QCOMPARE(listed().contains(name), !c.goes);
        QCOMPARE(QFile::exists(mountFolder_ + name), c.withFile && !c.goes);
        if (c.goes) {
            QVERIFY2(warnings().isEmpty(), c.what);
        } else {
            QVERIFY2(warnings().size() == 1 && warnings()[0].contains(QString::fromUtf8(c.said)), c.what);
        }
        // The next case starts from an empty list: 站B's own program removes what it recorded.
        QSqlQuery clear(houseB_->adoacccon.database());
        QVERIFY(clear.exec(QStringLiteral("delete from avib")));
        QFile::remove(mountFolder_ + name);
    }

    // A row naming a file outside what 站B's mapping reaches: the file stays, and the row.
    const QString planted = dir_.filePath(QStringLiteral("elsewhere.mpg"));
    writeFile(planted);
    houseB_->insertRecording(QDateTime(QDate(2026, 12, 1), QTime(9, 0)), QDateTime(QDate(2026, 12, 1), QTime()),
                             QStringLiteral("elsewhere.mpg"), planted, 1);
    browser_->query();
    QVERIFY(houseA_->qwjcx.setCurrentRow(0));
    prompter_.yesAnswers = {true};
    browser_->deleteSelected();
    QVERIFY(QFile::exists(planted));
    QCOMPARE(listed(), QStringList({QStringLiteral("elsewhere.mpg")}));
}

void BrowserWorkstationsTest::deleteAllKeepsWhatCannotGo()
{
    const QString ours = record(*houseA_, "08:00:00", 1);
    const QString theirs = record(*houseB_, "09:00:00", 1);
    const QString unmounted = record(*houseB_, "10:00:00", 1, false);
    const QString fresh = record(*houseB_, "11:00:00", 1, true, false);
    browser_->query();
    prompter_.yesAnswers = {true};
    browser_->deleteAllListed();
    QCOMPARE(listed(), QStringList({unmounted, fresh}));
    QVERIFY(!QFile::exists(ourFolder_ + ours));
    QVERIFY(!QFile::exists(mountFolder_ + theirs));
    QVERIFY(QFile::exists(mountFolder_ + fresh));
    QCOMPARE(warnings().size(), 1);
    QVERIFY2(warnings()[0].startsWith(QStringLiteral("2 条")), qPrintable(warnings()[0]));
    // The rows went from the server too, not only from the list on screen.
    browser_->query();
    QCOMPARE(listed(), QStringList({unmounted, fresh}));
}

// A program that has written no row itself yet (just started, or only
// browsing) deletes several rows in one transaction: every one goes.
void BrowserWorkstationsTest::deleteAllFromAProgramThatRecordedNothing()
{
    record(*houseB_, "08:00:00", 1);
    record(*houseB_, "09:00:00", 2);
    record(*houseB_, "10:00:00", 3);
    browser_->query();
    QCOMPARE(listed().size(), 3);
    prompter_.yesAnswers = {true};
    browser_->deleteAllListed();
    QCOMPARE(warnings(), QStringList());
    browser_->query();
    QCOMPARE(listed(), QStringList());
    QCOMPARE(QDir(mountFolder_).entryList(QDir::Files), QStringList());
}

// "录像回放" shows one workstation's cameras: this one's, or another's with
// its recordings reached here through the mapping.
void BrowserWorkstationsTest::dayOfAnotherWorkstationIsReadThroughTheMapping()
{
    const QString ours = record(*houseA_, "08:00:00", 1);
    const QString theirs = record(*houseB_, "09:00:00", 2);
    const auto pathsOf = [](const DayRecords &records) {
        QStringList paths;
        for (const RecordedFile &file : records.files)
            paths << QStringLiteral("%1|%2").arg(file.camera).arg(file.path);
        return paths;
    };
    const QDate day(2026, 12, 1);
    QCOMPARE(pathsOf(readDay(*houseA_, day)), QStringList{"1|" + ourFolder_ + ours});
    QCOMPARE(pathsOf(readDay(*houseA_, day, QStringLiteral("站A"))), QStringList{"1|" + ourFolder_ + ours});
    QCOMPARE(pathsOf(readDay(*houseA_, day, QStringLiteral("站B"))), QStringList{"2|" + mountFolder_ + theirs});
}

QTEST_GUILESS_MAIN(BrowserWorkstationsTest)
#include "tst_browser_workstations.moc"
