// What the catalogue tool does for the package's scripts, which run it as root
// in folders the operators can write: a new catalogue gets its mode from the
// umask, recording paths move to a new prefix, and symbolic links are refused.

#include "CatalogueFixture.h"

#include "catalogue/CataloguePathMove.h"
#include "common/AppError.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <functional>
#include <sys/stat.h>

namespace {

// Runs statements on the catalogue at path through a connection of its own.
QStringList query(const QString &path, const QString &statement)
{
    // Returns each result row as its fields joined by '|', with NULL for SQL nulls; on failure it
    // returns one row holding the error text, so an empty list means a statement without result
    // rows succeeded.
    QStringList rows;
    {
        // The connection lives in this inner block so that db and q are destroyed before
        // removeDatabase drops the "tool-test" connection name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tool-test"));
        db.setDatabaseName(path);
        if (!db.open())
            return {QStringLiteral("cannot open")};
        QSqlQuery q(db);
        if (!q.exec(statement))
            return {q.lastError().text()};
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < q.record().count(); ++i)
                fields << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
            rows << fields.join(u'|');
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("tool-test"));
    return rows;
}

QString sqlText(const QString &text)
{
    // A null QString becomes SQL null; any other text is quoted with inner quotes doubled, so
    // o'rec becomes 'o''rec'.
    return text.isNull() ? QStringLiteral("null") : u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// The text of the AppError action raises, or empty when none.
QString failureOf(const std::function<void()> &action)
{
    // Only AppError is caught; any other exception escapes and fails the test.
    try {
        action();
    } catch (const AppError &error) {
        return error.text();
    }
    return {};
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // An unreadable file yields empty bytes, so comparing contents before and after still shows
    // whether the tool wrote through a link.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class CatalogueToolTest : public QObject
{
    Q_OBJECT

private slots:
    void movesOnlyPathsUnderThePrefix_data();
    void movesOnlyPathsUnderThePrefix();
    void movingPathsNeverCreatesACatalogue();
    void refusesSymbolicLinks_data();
    void refusesSymbolicLinks();
    void newCatalogueTakesItsModeFromTheUmask_data();
    void newCatalogueTakesItsModeFromTheUmask();
};

void CatalogueToolTest::movesOnlyPathsUnderThePrefix_data()
{
    QTest::addColumn<QString>("oldPrefix");
    QTest::addColumn<QString>("newPrefix");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    const QString from = QStringLiteral("/opt/kamvist/");
    const QString to = QStringLiteral("/var/lib/kamvist/");
    QTest::newRow("in the folder") << from << to << "/opt/kamvist/20240501080000_1.mpg"
                                   << "/var/lib/kamvist/20240501080000_1.mpg";
    QTest::newRow("in a folder below") << from << to << "/opt/kamvist/录像 1/20240501080000_1.mpg"
                                       << "/var/lib/kamvist/录像 1/20240501080000_1.mpg";
    // The prefix must match with its trailing slash, so the bare folder name without the slash
    // stays unmoved.
    QTest::newRow("the folder itself") << from << to << "/opt/kamvist/" << "/var/lib/kamvist/";
    QTest::newRow("without the slash") << from << to << "/opt/kamvist" << "/opt/kamvist";
    QTest::newRow("a longer name") << from << to << "/opt/kamvist2/a.mpg" << "/opt/kamvist2/a.mpg";
    // The prefix is matched only at the start of the path, and case-sensitively as the next row
    // shows.
    QTest::newRow("further in") << from << to << "/srv/opt/kamvist/a.mpg" << "/srv/opt/kamvist/a.mpg";
    QTest::newRow("other case") << from << to << "/OPT/KAMVIST/a.mpg" << "/OPT/KAMVIST/a.mpg";
    // A null path stays null and is not counted as moved.
    QTest::newRow("no path") << from << to << QString() << QString();
    // As a LIKE pattern, "/srv/rec_1%/" would match "/srv/recX1YZ/" (_ takes X, % takes YZ), so
    // this row requires the tool to compare the prefix literally.
    QTest::newRow("like wildcards in the prefix") << "/srv/rec_1%/" << to << "/srv/recX1YZ/a.mpg"
                                                  << "/srv/recX1YZ/a.mpg";
    // The quote must not break the statement: "/srv/o'rec/a.mpg" becomes "/var/lib/kamvist/a.mpg".
    QTest::newRow("quote in the prefix") << "/srv/o'rec/" << to << "/srv/o'rec/a.mpg" << "/var/lib/kamvist/a.mpg";
}

void CatalogueToolTest::movesOnlyPathsUnderThePrefix()
{
    QFETCH(QString, oldPrefix);
    QFETCH(QString, newPrefix);
    QFETCH(QString, before);
    QFETCH(QString, after);

    CatalogueSandbox sandbox;
    sandbox.makeCatalogue();
    const QString path = sandbox.databasePath();
    // This is how query renders the whole row from select *; only the path field, %1, changes.
    const QString row = QStringLiteral("7|2024-05-01 08:00:00|2024-05-01 00:00:00|20240501080000_1.mpg|%1|3");
    QVERIFY(query(path, QStringLiteral("insert into avib values (7, '2024-05-01 08:00:00', '2024-05-01 00:00:00',"
                                       " '20240501080000_1.mpg', %1, 3)").arg(sqlText(before)))
                .isEmpty());

    int moved = -1;
    // moved starts at -1 so a failure before assignment cannot pass as a count; one row moves
    // exactly when before and after differ.
    QCOMPARE(failureOf([&] { moved = moveCataloguePaths(path, oldPrefix, newPrefix); }), QString());
    QCOMPARE(moved, before == after ? 0 : 1);
    QCOMPARE(query(path, QStringLiteral("select * from avib")),
             QStringList{row.arg(after.isNull() ? QStringLiteral("NULL") : after)});
}

void CatalogueToolTest::movingPathsNeverCreatesACatalogue()
{
    CatalogueSandbox sandbox;
    // No catalogue is made here; the tool must fail naming the path and must not leave a new file
    // behind.
    const QString path = sandbox.folder() + QStringLiteral("/dzxcb.db");
    const QString failure = failureOf([&] { moveCataloguePaths(path, "/opt/kamvist/", "/var/lib/kamvist/"); });
    QVERIFY2(failure.contains(path), qPrintable(failure));
    QVERIFY(!QFile::exists(path));
}

void CatalogueToolTest::refusesSymbolicLinks_data()
{
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("link");      // made in the sandbox
    QTest::addColumn<QString>("linkTarget"); // in the sandbox
    QTest::addColumn<QString>("catalogue"); // what the tool is given, in the sandbox

    // Each link case runs once for creating a catalogue and once for moving paths.
    for (const bool create : {true, false}) {
        const char *operation = create ? "make: " : "move paths: ";
        QTest::addRow("%slink to a catalogue", operation)
            << create << "dat/dzxcb.db" << "real/dat/dzxcb.db" << "dat/dzxcb.db";
        QTest::addRow("%sdangling link", operation) << create << "dat/dzxcb.db" << "nowhere.db" << "dat/dzxcb.db";
        // When dat itself is a link, creation targets a new file inside it and moving targets the
        // existing catalogue reached through it.
        QTest::addRow("%sfolder is a link", operation) << create << "dat" << "real/dat"
                                                       << (create ? "dat/new.db" : "dat/dzxcb.db");
    }
}

void CatalogueToolTest::refusesSymbolicLinks()
{
    QFETCH(bool, create);
    QFETCH(QString, link);
    QFETCH(QString, linkTarget);
    QFETCH(QString, catalogue);

    CatalogueSandbox sandbox;
    const QString folder = sandbox.folder() + u'/';
    const QString real = folder + QStringLiteral("real/dat/dzxcb.db");
    // The real catalogue holds one row and its bytes are kept, to prove later that nothing was
    // written through the link.
    QVERIFY(createCatalogueFile(real));
    QVERIFY(query(real, QStringLiteral("insert into avib (strpath) values ('/opt/kamvist/a.mpg')")).isEmpty());
    const QByteArray realBytes = contents(real);
    // When the link is dat itself, the folder must not exist first, or QFile::link could not
    // create the link there.
    if (link != QLatin1String("dat"))
        QVERIFY(QDir().mkpath(folder + QStringLiteral("dat")));
    QVERIFY(QFile::link(folder + linkTarget, folder + link));

    const QString failure = failureOf([&] {
        if (create)
            createCatalogueFile(folder + catalogue);
        else
            moveCataloguePaths(folder + catalogue, "/opt/kamvist/", "/var/lib/kamvist/");
    });
    // The refusal must name the link itself, not its target.
    QVERIFY2(failure.contains(folder + link) && failure.contains(QStringLiteral("符号链接")), qPrintable(failure));
    QCOMPARE(contents(real), realBytes);
    QVERIFY(!QFile::exists(folder + QStringLiteral("nowhere.db")));
    // Neither the dangling target nor any extra file may have been created.
    QCOMPARE(QDir(folder + QStringLiteral("real/dat")).entryList(QDir::Files), QStringList{"dzxcb.db"});
}

void CatalogueToolTest::newCatalogueTakesItsModeFromTheUmask_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("mode");
    // Each expected mode is 0666 with the mask's bits cleared: 0666 & ~007 gives 0660.
    QTest::newRow("group shares") << 007 << 0660;
    QTest::newRow("others read") << 022 << 0644;
    QTest::newRow("private") << 077 << 0600;
}

void CatalogueToolTest::newCatalogueTakesItsModeFromTheUmask()
{
    QFETCH(int, mask);
    QFETCH(int, mode);
    CatalogueSandbox sandbox;
    // The umask is process-wide, so it is restored right after the call and before QVERIFY can
    // return early and leave it changed.
    const mode_t previous = ::umask(mode_t(mask));
    const bool made = createCatalogueFile(sandbox.databasePath());
    ::umask(previous);
    QVERIFY(made);
    struct stat file {};
    QCOMPARE(::stat(QFile::encodeName(sandbox.databasePath()).constData(), &file), 0);
    // Only the permission bits are compared; the file-type bits of st_mode are masked off.
    QCOMPARE(int(file.st_mode & 07777), mode);
    // A new catalogue already has an empty avib table.
    QCOMPARE(query(sandbox.databasePath(), QStringLiteral("select count(*) from avib")), QStringList{"0"});
}

QTEST_GUILESS_MAIN(CatalogueToolTest)
#include "tst_catalogue_tool.moc"
