// The program as a process: its exit codes, its one-line messages, and the
// settings file it leaves beside itself when it ends.
#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <QtTest>

class ProgramRunTest : public QObject
{
    Q_OBJECT
private slots:
    void signalEndsTheRunAndSavesSettings_data();
    void signalEndsTheRunAndSavesSettings();
    // Starts the copied program with no display, waits 1 s, then calls terminate(), which on Unix
    // sends SIGTERM. The program must still exit with code 0 and report the failed save on stderr
    // with the full path of the folder.
    void refusedSettingsWriteIsReportedAndExitIsNormal();
    void badOptionsExitWithCodeTwo_data();
    void badOptionsExitWithCodeTwo();
    void noDisplaySaysSoInOneLine();
    void secondStartShowsTheFirstAndTouchesNothing();
    void secondStartWithoutAnAnswerSaysTheProgramRuns();
    void helpNamesTheSettingsFileAndCatalogue();

private:
    // Every file in the sandbox with its size and contents, to see what a run touched.
    static QStringList snapshotOf(const QTemporaryDir &sandbox);
    // The program copied into a sandbox, so its settings file lands there.
    QString installCopy(const QTemporaryDir &sandbox) const;
    static QProcessEnvironment offscreen();
};

// Copies the built program (path from the KAMVIST_BINARY macro) to "Kamvist" inside the sandbox.
// It returns an empty string when QFile::copy fails, and each caller checks for that with QVERIFY
// before starting anything.
QString ProgramRunTest::installCopy(const QTemporaryDir &sandbox) const
{
    const QString copy = sandbox.filePath("Kamvist");
    if (!QFile::copy(KAMVIST_BINARY, copy))
        return {};
    return copy;
}

// Uses the full system environment with QT_QPA_PLATFORM forced to "offscreen", so the GUI program
// can start with no display; every other variable passes through unchanged.
QProcessEnvironment ProgramRunTest::offscreen()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

// One row per signal; all three rows expect the same outcome, a normal exit with code 0 and a
// saved settings file.
void ProgramRunTest::signalEndsTheRunAndSavesSettings_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void ProgramRunTest::signalEndsTheRunAndSavesSettings()
{
    QFETCH(int, signalNumber);
    QTemporaryDir sandbox;
    const QString program = installCopy(sandbox);
    QVERIFY(!program.isEmpty());
    // A hand-set value of a key the program does not use survives the run.
    QFile ini(sandbox.filePath("Kamvist.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // Seeds strw1 under [judge] with a hand-set 1024 and adds an [Other] section the program has
    // no key in.
    ini.write("[judge]\nstrw1=1024\n[Other]\nkeep=me\n");
    ini.close();

    QProcess process;
    process.setProcessEnvironment(offscreen());
    process.start(program, {});
    QVERIFY(process.waitForStarted());
    // Gives the program time to finish starting before the signal arrives; the checks below need a
    // normal exit with code 0, not the crash that QProcess reports when a signal's default action
    // ends a process.
    QTest::qWait(1500);
    ::kill(pid_t(process.processId()), signalNumber);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    QVERIFY(ini.open(QIODevice::ReadOnly));
    // SkipEmptyParts drops blank lines; section headers such as "[Other]" remain as lines without
    // '='.
    const QStringList lines = QString::fromUtf8(ini.readAll()).split('\n', Qt::SkipEmptyParts);
    const QStringList keys = {"server_name", "strdrive", "strw1", "strh1", "strkjqy", "strjrjk", "strzxh",
                              "strqpxs", "stremail", "strtell", "strqvklj", "strqyemail", "strgs", "strfbl",
                              "strysbl", "strjrmm", "strsfbj", "strsfbcsp", "strjp", "strstsl", "strbcpathz",
                              "strqxd", "strdelz", "strqyjkz"};
    QStringList written;
    // Collects key names in file order. For example, "strw1=1024" gives "strw1". The "keep" line
    // is left out, so only the program's own keys are compared.
    for (const QString &line : lines) {
        if (line.contains('=') && !line.startsWith("keep"))
            written << line.section('=', 0, 0);
    }
    // Keys already in the file keep their place; the others are appended in table order.
    QStringList expected = keys;
    expected.removeOne("strw1");
    expected.prepend("strw1");
    QCOMPARE(written, expected);
    // The hand-set 1024 is kept, not replaced by a default, while strqxd and strbcpathz (the
    // sandbox folder with a trailing '/') get their defaults.
    QVERIFY(lines.contains("strw1=1024"));
    QVERIFY(lines.contains("strqxd=1000"));
    QVERIFY(lines.contains("strbcpathz=" + QDir(sandbox.path()).absolutePath() + "/"));
    QVERIFY(lines.contains("[Other]") && lines.contains("keep=me"));
}

void ProgramRunTest::refusedSettingsWriteIsReportedAndExitIsNormal()
{
    QTemporaryDir sandbox;
    const QString program = installCopy(sandbox);
    QVERIFY(!program.isEmpty());
    // A folder where the settings file should be: every write is refused.
    QVERIFY(QDir(sandbox.path()).mkdir("Kamvist.ini"));

    QProcess process;
    process.setProcessEnvironment(offscreen());
    process.start(program, {});
    QVERIFY(process.waitForStarted());
    QTest::qWait(1000);
    process.terminate();
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), 0);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(errors.contains("Unable to write to " + sandbox.filePath("Kamvist.ini")), qPrintable(errors));
}

void ProgramRunTest::badOptionsExitWithCodeTwo_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown option") << QStringList{"--bogus"};
    // A camera count the program refuses, as opposed to an unknown option; both must give exit
    // code 2.
    QTest::newRow("too many cameras") << QStringList{"--virtual-cameras", "9"};
}

void ProgramRunTest::badOptionsExitWithCodeTwo()
{
    QFETCH(QStringList, arguments);
    QProcess process;
    process.setProcessEnvironment(offscreen());
    process.start(KAMVIST_BINARY, arguments);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), 2);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    // After trimming, the error must be non-empty and a single line.
    QVERIFY2(!errors.isEmpty() && !errors.contains('\n'), qPrintable(errors));
}

// With all three variables removed, Qt has no platform to open. The program must exit with 1 and
// print one line that names xvfb-run; --help must still work without a display and exit with 0.
void ProgramRunTest::noDisplaySaysSoInOneLine()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(variable);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(KAMVIST_BINARY, {});
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), 1);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    QVERIFY2(errors.contains("xvfb-run") && !errors.contains('\n'), qPrintable(errors));

    // The same QProcess is started again, which is possible because the first run has finished.
    process.start(KAMVIST_BINARY, {"--help"});
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(process.readAllStandardOutput().contains("--virtual-cameras"));
}

// Builds one line per entry, "path size modified-ms sha256". Directories and unreadable files get
// an empty hash. Hidden, system and nested entries are included, and sorting makes the list
// independent of iteration order, so any change in bytes, size or modification time makes two
// snapshots differ.
QStringList ProgramRunTest::snapshotOf(const QTemporaryDir &sandbox)
{
    QStringList entries;
    QDirIterator it(sandbox.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        const QByteArray hash = it.fileInfo().isFile() && file.open(QIODevice::ReadOnly)
            ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()
            : QByteArray();
        entries << QString("%1 %2 %3 %4").arg(path).arg(it.fileInfo().size())
                       .arg(it.fileInfo().lastModified().toMSecsSinceEpoch()).arg(QString::fromLatin1(hash));
    }
    entries.sort();
    return entries;
}

// Two programs in one folder would write the same files: the second start
// asks the first to show its window and ends, writing nothing.
void ProgramRunTest::secondStartShowsTheFirstAndTouchesNothing()
{
    QTemporaryDir sandbox;
    const QString program = installCopy(sandbox);
    QVERIFY(!program.isEmpty());
    QProcess first;
    first.setProcessEnvironment(offscreen());
    first.start(program, {});
    QVERIFY(first.waitForStarted());
    // The socket file appearing shows the first instance is listening; QTRY_VERIFY polls up to its
    // default timeout.
    QTRY_VERIFY(QFile::exists(sandbox.filePath("Kamvist.socket")));
    // Lets the first instance finish its start-up writes, so a later difference in the snapshot
    // can only come from the second start.
    QTest::qWait(500);
    const QStringList before = snapshotOf(sandbox);

    QProcess second;
    second.setProcessEnvironment(offscreen());
    second.start(program, {});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitCode(), 0);
    const QString said = QString::fromLocal8Bit(second.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("程序已在运行")), qPrintable(said));
    QCOMPARE(snapshotOf(sandbox), before);
    // The second start must not have stopped the first one.
    QCOMPARE(first.state(), QProcess::Running);

    first.terminate();
    QVERIFY(first.waitForFinished(20000));
    QCOMPARE(first.exitCode(), 0);
}

// The lock is held but nobody answers (here the test holds it): the start says
// "程序已在运行" and writes nothing.
void ProgramRunTest::secondStartWithoutAnAnswerSaysTheProgramRuns()
{
    QTemporaryDir sandbox;
    const QString program = installCopy(sandbox);
    QVERIFY(!program.isEmpty());
    // The test creates and exclusively locks Kamvist.lock itself; with no first instance, no
    // socket answers the program.
    const int lock = ::open(QFile::encodeName(sandbox.filePath("Kamvist.lock")).constData(), O_RDONLY | O_CREAT, 0660);
    QVERIFY(lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0);
    const QStringList before = snapshotOf(sandbox);

    QProcess second;
    second.setProcessEnvironment(offscreen());
    second.start(program, {});
    QVERIFY(second.waitForStarted());
    QByteArray said;
    // readAllStandardError returns only the bytes not yet read, so they are added up across polls;
    // waits up to 20 s.
    QTRY_VERIFY_WITH_TIMEOUT((said += second.readAllStandardError()).contains("程序已在运行"), 20000);
    second.kill(); // the box waits for a click
    second.waitForFinished();
    ::close(lock);
    QCOMPARE(snapshotOf(sandbox), before);
}

// Runs without the offscreen environment. Both help lines must name paths beside the copied
// program, not beside the build.
void ProgramRunTest::helpNamesTheSettingsFileAndCatalogue()
{
    QTemporaryDir sandbox;
    const QString program = installCopy(sandbox);
    QProcess process;
    process.start(program, {"--help"});
    QVERIFY(process.waitForFinished(20000));
    const QString help = QString::fromLocal8Bit(process.readAllStandardOutput());
    QVERIFY2(help.contains("Settings: " + sandbox.filePath("Kamvist.ini")), qPrintable(help));
    QVERIFY2(help.contains("Catalogue: " + sandbox.filePath("dat/dzxcb.db")), qPrintable(help));
}

QTEST_GUILESS_MAIN(ProgramRunTest)
#include "tst_ProgramRun.moc"
