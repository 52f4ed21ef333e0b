/*
 * Tests that Autostart writes its desktop entry to the machine-wide folder when it can and to the
 * user's folder otherwise, and that it removes the entry from both. Every test builds its folders
 * inside a QTemporaryDir, so no real autostart folder is touched. One data-driven test prepares
 * the machine folder as writable, missing, read-only or blocked by a plain file, then checks where
 * the entry lands. Other tests check the Exec value's quoting directly, then have
 * desktop-file-validate accept a written entry and read its Exec back as a desktop would, to
 * recover the exact path.
 */
#include "settings/dialog/Autostart.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An unreadable or absent file gives an empty array, so a missing entry fails the comparison
// instead of aborting the test.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Missing leaves the folder uncreated, so enable must create it; UnderAFile makes "etc" a plain
// file, so nothing beneath it can ever become a folder.
enum class MachineFolder { Writable, Missing, ReadOnly, UnderAFile };

} // namespace

// Registers the enum so it can be carried in QTest data columns and read with QFETCH.
Q_DECLARE_METATYPE(MachineFolder)

class TestAutostart : public QObject
{
    Q_OBJECT

private slots:
    void enableWritesMachineWideElseForTheUser_data();
    void enableWritesMachineWideElseForTheUser();
    void enableFailsWhenNoFolderTakesTheEntry();
    void disableRemovesTheEntryFromBothFolders();
    void execValueQuotesAndEscapesThePath_data();
    void execValueQuotesAndEscapesThePath();
    void writtenEntryPassesTheValidatorAndStartsThePath_data();
    void writtenEntryPassesTheValidatorAndStartsThePath();
};

void TestAutostart::enableWritesMachineWideElseForTheUser_data()
{
    QTest::addColumn<MachineFolder>("machineFolder");
    QTest::addColumn<bool>("machineWide");

    QTest::newRow("writable") << MachineFolder::Writable << true;
    QTest::newRow("missing, created") << MachineFolder::Missing << true;
    QTest::newRow("read-only") << MachineFolder::ReadOnly << false;
    QTest::newRow("cannot exist") << MachineFolder::UnderAFile << false;
}

void TestAutostart::enableWritesMachineWideElseForTheUser()
{
    QTemporaryDir sandbox;
    QFETCH(MachineFolder, machineFolder);
    QString machine = sandbox.filePath("etc/xdg/autostart");
    switch (machineFolder) {
    case MachineFolder::Writable: QVERIFY(QDir().mkpath(machine)); break;
    case MachineFolder::Missing: break;
    case MachineFolder::ReadOnly:
        QVERIFY(QDir().mkpath(machine));
        // The owner has no write bit, so a non-root run cannot create the entry here and enable
        // has to fall back to the user folder.
        QVERIFY(QFile::setPermissions(machine, QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                   | QFileDevice::ReadOther | QFileDevice::ExeOther));
        break;
    case MachineFolder::UnderAFile: {
        // Opening for writing creates an empty file named "etc", which sits where the machine
        // path's first folder would be.
        QFile plainFile(sandbox.filePath("etc"));
        QVERIFY(plainFile.open(QIODevice::WriteOnly));
        break;
    }
    }
    const QString user = sandbox.filePath("home/.config/autostart");
    Autostart autostart({machine, user}, "/opt/kamvist/Kamvist");

    QVERIFY(autostart.enable());

    QFETCH(bool, machineWide);
    // Exactly one of the two folders must hold the entry, which is the one the row's machineWide
    // flag names.
    const QString written = QDir(machineWide ? machine : user).filePath("Kamvist.desktop");
    const QString notWritten = QDir(machineWide ? user : machine).filePath("Kamvist.desktop");
    QCOMPARE(readFile(written), Autostart::desktopEntryText("/opt/kamvist/Kamvist").toUtf8());
    QVERIFY(!QFile::exists(notWritten));
    QVERIFY(readFile(written).contains("\nExec=/opt/kamvist/Kamvist\n"));
    QVERIFY(readFile(written).startsWith("[Desktop Entry]\nType=Application\n"));
    // Other users' sessions read the machine-wide entry.
    QVERIFY(QFileInfo(written).permissions() & QFileDevice::ReadOther);
    // Gives back the write bit so QTemporaryDir can delete the sandbox; where the machine folder
    // was never made, the call simply returns false.
    QFile::setPermissions(machine, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestAutostart::enableFailsWhenNoFolderTakesTheEntry()
{
    QTemporaryDir sandbox;
    QFile plainFile(sandbox.filePath("plain"));
    QVERIFY(plainFile.open(QIODevice::WriteOnly));
    // Both folders lie under a plain file, so neither can be created and enable must report
    // failure.
    Autostart autostart({sandbox.filePath("plain/machine"), sandbox.filePath("plain/user")}, "/opt/k/Kamvist");

    QVERIFY(!autostart.enable());
}

void TestAutostart::disableRemovesTheEntryFromBothFolders()
{
    QTemporaryDir sandbox;
    const AutostartFolders folders{sandbox.filePath("machine"), sandbox.filePath("user")};
    for (const QString &folder : {folders.machineWide, folders.user}) {
        QVERIFY(QDir().mkpath(folder));
        QFile entry(QDir(folder).filePath("Kamvist.desktop"));
        QVERIFY(entry.open(QIODevice::WriteOnly));
    }
    // A second entry in the user folder checks that disable deletes only its own file.
    QFile neighbour(QDir(folders.user).filePath("other.desktop"));
    QVERIFY(neighbour.open(QIODevice::WriteOnly));
    Autostart autostart(folders, "/opt/k/Kamvist");

    QVERIFY(autostart.disable());

    QVERIFY(!QFile::exists(QDir(folders.machineWide).filePath("Kamvist.desktop")));
    QVERIFY(!QFile::exists(QDir(folders.user).filePath("Kamvist.desktop")));
    QVERIFY(neighbour.exists());
    // Nothing left to remove is no failure.
    QVERIFY(autostart.disable());
}

void TestAutostart::execValueQuotesAndEscapesThePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");

    QTest::newRow("plain") << "/opt/kamvist/Kamvist" << "/opt/kamvist/Kamvist";
    QTest::newRow("space") << "/opt/my cams/Kamvist" << "\"/opt/my cams/Kamvist\"";
    // In the C++ literal each backslash is doubled: the written text has two backslashes before
    // "$", one from the string escape and one from the quoting.
    QTest::newRow("dollar") << "/opt/a$b/Kamvist" << "\"/opt/a\\\\$b/Kamvist\"";
    QTest::newRow("double quote") << "/opt/a\"b/Kamvist" << "\"/opt/a\\\\\"b/Kamvist\"";
    QTest::newRow("backslash") << "/opt/a\\b/Kamvist" << "\"/opt/a\\\\\\\\b/Kamvist\"";
    // Without a space there are no quotes, so the only change is "%" doubled to "%%".
    QTest::newRow("percent") << "/opt/100%/Kamvist" << "/opt/100%%/Kamvist";
    QTest::newRow("Chinese") << "/opt/监控/Kamvist" << "/opt/监控/Kamvist";
}

void TestAutostart::execValueQuotesAndEscapesThePath()
{
    QFETCH(QString, path);
    QTEST(Autostart::execValue(path), "exec");
}

// Odd paths the program may be started from: the entry must be one the desktop's
// validator accepts, and its Exec, read back by the desktop-entry rules (string
// escapes, then quoting, then "%%"), must give the very same path.
void TestAutostart::writtenEntryPassesTheValidatorAndStartsThePath_data()
{
    QTest::addColumn<QString>("path");
    // These include "%u", "%%" and "%1", which must come back as literal text rather than being
    // read as field codes.
    for (const char *odd : {"/opt/100%/Kamvist", "/opt/my 100%/Kamvist", "/opt/%u/Kamvist", "/opt/a%%b/Kamvist",
                            "/opt/a$b/Kamvist", "/opt/a\"b/Kamvist", "/opt/a\\b/Kamvist", "/opt/a`b/Kamvist",
                            "/opt/a'b/Kamvist", "/opt/a;b/Kamvist", "/opt/a=b/Kamvist", "/opt/a#b/Kamvist",
                            "/opt/监控 %1/Kamvist"})
        QTest::newRow(odd) << QString::fromUtf8(odd);
}

void TestAutostart::writtenEntryPassesTheValidatorAndStartsThePath()
{
    QFETCH(QString, path);
    QTemporaryDir sandbox;
    Autostart autostart({sandbox.filePath("machine"), sandbox.filePath("user")}, path);
    QVERIFY(autostart.enable());
    // The sandbox's machine folder can be created, so the entry is expected there.
    const QString entry = sandbox.filePath("machine/Kamvist.desktop");

    QProcess validator;
    validator.start("desktop-file-validate", {entry});
    QVERIFY(validator.waitForFinished(30000));
    // The validator must exit 0 and print nothing on standard output; a failure message shows its
    // stderr and the entry text.
    QVERIFY2(validator.exitCode() == 0 && validator.readAll().isEmpty(),
             qPrintable(validator.readAllStandardError() + readFile(entry)));

    QString exec;
    for (const QString &line : QString::fromUtf8(readFile(entry)).split(u'\n')) {
        if (line.startsWith("Exec="))
            exec = line.mid(5);
    }
    // String escapes first.
    QString unescaped;
    // "\s", "\n" and "\t" become a space, newline and tab, and any other escaped character stands
    // for itself, so "\\" becomes "\".
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == u'\\' && i + 1 < exec.size()) {
            const QChar next = exec[++i];
            unescaped += next == u's' ? QChar(u' ') : next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
        } else {
            unescaped += exec[i];
        }
    }
    // Then the quoting: one argument, in double quotes or without any.
    QString argument;
    // A quoted value must be a single quoted argument; inside it a backslash only escapes a quote,
    // backtick, "$" or backslash, so "/opt/a\$b" gives "/opt/a$b".
    if (unescaped.startsWith(u'"')) {
        QVERIFY2(unescaped.endsWith(u'"') && unescaped.size() >= 2, qPrintable(unescaped));
        const QString inner = unescaped.mid(1, unescaped.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            if (inner[i] == u'\\' && i + 1 < inner.size() && QStringLiteral("\"`$\\").contains(inner[i + 1]))
                ++i;
            argument += inner[i];
        }
    } else {
        // An unquoted value with a space would split into two arguments.
        QVERIFY2(!unescaped.contains(u' '), qPrintable(unescaped));
        argument = unescaped;
    }
    // Then the field codes: only "%%" may appear, and it stands for "%".
    QString expanded;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        if (argument[i] == u'%') {
            // A "%" not followed by another "%" would be a field code and fails the test; for
            // example "/opt/100%%/Kamvist" expands to "/opt/100%/Kamvist".
            QVERIFY2(i + 1 < argument.size() && argument[i + 1] == u'%', qPrintable(argument));
            ++i;
        }
        expanded += argument[i];
    }
    QCOMPARE(expanded, path);
}

// No widgets are used, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_Autostart.moc"
