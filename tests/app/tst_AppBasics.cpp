// Program options and the fixed date and time text.
#include "common/DateText.h"
#include "app/ChineseTranslation.h"
#include "app/ProgramOptions.h"

#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// Data-driven QtTest cases: each *_data slot adds rows, and the matching slot runs once per row,
// reading the row with QFETCH.
class AppBasicsTest : public QObject
{
    Q_OBJECT
private slots:
    void options_data();
    void options();
    void qtOptionsAreLeftToQt();
    void dateTimeText_data();
    void dateTimeText();
    void readingDateText_data();
    void readingDateText();
    void standardButtonsReadInChinese();
};

// The rows show 1..4 virtual cameras accepted in both the spaced and the = form, while 0, 5, a
// non-number and a missing value are rejected. Any unknown option or bare word also fails; help
// and still-scene are plain flags.
void AppBasicsTest::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("virtualCameras");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("fails");
    QTest::newRow("none") << QStringList{} << 0 << false << false;
    QTest::newRow("four") << QStringList{"--virtual-cameras", "4"} << 4 << false << false;
    QTest::newRow("with =") << QStringList{"--virtual-cameras=2"} << 2 << false << false;
    QTest::newRow("still scene") << QStringList{"--virtual-cameras", "4", "--still-scene"} << 4 << false << false;
    QTest::newRow("help") << QStringList{"--help"} << 0 << true << false;
    QTest::newRow("zero") << QStringList{"--virtual-cameras", "0"} << 0 << false << true;
    QTest::newRow("five") << QStringList{"--virtual-cameras", "5"} << 0 << false << true;
    QTest::newRow("not a number") << QStringList{"--virtual-cameras", "two"} << 0 << false << true;
    QTest::newRow("missing number") << QStringList{"--virtual-cameras"} << 0 << false << true;
    QTest::newRow("unknown") << QStringList{"--record-all"} << 0 << false << true;
    QTest::newRow("stray word") << QStringList{"cameras"} << 0 << false << true;
}

void AppBasicsTest::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, virtualCameras);
    QFETCH(bool, help);
    QFETCH(bool, fails);
    const ProgramOptions options = ProgramOptions::parse(arguments);
    // A failure is any non-empty error, which must fit on one line. The parsed values are compared
    // only for rows expected to succeed, and stillScene must match whether the flag appears in the
    // arguments.
    QCOMPARE(!options.error.isEmpty(), fails);
    QVERIFY(!options.error.contains('\n'));
    if (!fails) {
        QCOMPARE(options.virtualCameras, virtualCameras);
        QCOMPARE(options.showHelp, help);
        QCOMPARE(options.stillScene, arguments.contains("--still-scene"));
    }
}

void AppBasicsTest::qtOptionsAreLeftToQt()
{
    // parseCommandLine, unlike parse, lets Qt's own single-dash options and their values pass
    // through, yet still rejects an unknown double-dash option.
    const ProgramOptions options = ProgramOptions::parseCommandLine(
        {"-platform", "offscreen", "--virtual-cameras", "3", "-style", "fusion", "-reverse"});
    QVERIFY(options.error.isEmpty());
    QCOMPARE(options.virtualCameras, 3);
    QVERIFY(!ProgramOptions::parseCommandLine({"-platform", "offscreen", "--verbose"}).error.isEmpty());
}

void AppBasicsTest::dateTimeText_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("text");
    // Exact midnight is written as the date alone; otherwise the hour has no leading zero, while
    // minutes and seconds keep two digits.
    QTest::newRow("midnight: the date alone") << QDateTime(QDate(2026, 1, 5), QTime(0, 0, 0)) << "2026-01-05";
    QTest::newRow("one second later") << QDateTime(QDate(2026, 1, 5), QTime(0, 0, 1)) << "2026-01-05 0:00:01";
    QTest::newRow("morning, no leading zero") << QDateTime(QDate(2024, 3, 12), QTime(8, 30, 5)) << "2024-03-12 8:30:05";
    QTest::newRow("evening") << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)) << "2024-12-31 23:59:59";
}

void AppBasicsTest::dateTimeText()
{
    QFETCH(QDateTime, moment);
    QFETCH(QString, text);
    QCOMPARE(DateText::fromDateTime(moment), text);
}

void AppBasicsTest::readingDateText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("moment");
    QTest::newRow("date") << "2024-03-12" << QDateTime(QDate(2024, 3, 12), QTime(0, 0));
    QTest::newRow("date and time") << "2024-03-12 8:30:05" << QDateTime(QDate(2024, 3, 12), QTime(8, 30, 5));
    // Any text that cannot be read gives an invalid QDateTime, compared here against a
    // default-constructed one.
    QTest::newRow("not a date") << "12.03.2024" << QDateTime();
    QTest::newRow("no such day") << "2024-02-30" << QDateTime();
    QTest::newRow("bad time") << "2024-03-12 25:00:00" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
    // Reading is looser than writing: one-digit months, days and hours, a time without seconds and
    // surrounding blanks are all accepted. The year still needs four digits, and a time needs
    // minutes.
    QTest::newRow("one-digit month and day") << "2026-5-1" << QDateTime(QDate(2026, 5, 1), QTime(0, 0));
    QTest::newRow("one-digit day") << "2026-12-1" << QDateTime(QDate(2026, 12, 1), QTime(0, 0));
    QTest::newRow("time without seconds") << "2026-5-1 8:00" << QDateTime(QDate(2026, 5, 1), QTime(8, 0));
    QTest::newRow("two-digit hour") << "2026-05-01 08:00" << QDateTime(QDate(2026, 5, 1), QTime(8, 0));
    QTest::newRow("blanks around") << "  2026-05-01  " << QDateTime(QDate(2026, 5, 1), QTime(0, 0));
    QTest::newRow("two-digit year") << "26-5-1" << QDateTime();
    QTest::newRow("month 13") << "2026-13-1" << QDateTime();
    QTest::newRow("hour only") << "2026-5-1 8" << QDateTime();
    QTest::newRow("minute 60") << "2026-5-1 8:60" << QDateTime();
}

void AppBasicsTest::readingDateText()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, moment);
    QCOMPARE(DateText::toDateTime(text), moment);
}

void AppBasicsTest::standardButtonsReadInChinese()
{
    // Uses the application instance that QTEST_MAIN creates, and the call must report success
    // before any button text is compared.
    QVERIFY(installQtChineseTranslation(*QCoreApplication::instance()));
    QMessageBox box(QMessageBox::Question, "询问", "?", QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok
                                                      | QMessageBox::Cancel);
    // Yes and No carry their keyboard accelerator in the text; OK and Cancel have none.
    QCOMPARE(box.button(QMessageBox::Yes)->text(), QString("是(&Y)"));
    QCOMPARE(box.button(QMessageBox::No)->text(), QString("否(&N)"));
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QString("确定"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QString("取消"));
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(AppBasicsTest)
#include "tst_AppBasics.moc"
