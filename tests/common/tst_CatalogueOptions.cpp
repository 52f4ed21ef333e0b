// A recording another workstation catalogued, reached through this one's
// path mappings.

#include "common/CatalogueOptions.h"

#include <QTest>

class CatalogueOptionsTest : public QObject
{
    Q_OBJECT
private slots:
    void workstationDefaultsToTheMachinesName();
    void pathOnThisWorkstation_data();
    void pathOnThisWorkstation();
};

void CatalogueOptionsTest::workstationDefaultsToTheMachinesName()
{
    CatalogueOptions options;
    QVERIFY(!options.workstationName().isEmpty());
    QCOMPARE(options.workstationName(), machineWorkstationName());
    options.workstation = QStringLiteral("收银台1");
    QCOMPARE(options.workstationName(), QStringLiteral("收银台1"));
}

void CatalogueOptionsTest::pathOnThisWorkstation_data()
{
    QTest::addColumn<QString>("workstation");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    QTest::newRow("this workstation's own path stays") << "收银台1" << "/srv/kamvist/a_1.mpg" << "/srv/kamvist/a_1.mpg";
    QTest::newRow("mapped folder") << "收银台2" << "/srv/kamvist/a_1.mpg" << "/mnt/counter2/a_1.mpg";
    QTest::newRow("the longest folder wins") << "收银台2" << "/srv/kamvist/cam3/a_3.mpg" << "/mnt/c3/a_3.mpg";
    QTest::newRow("a folder is no prefix of a longer name")
        << "收银台2" << "/srv/kamvist2/a_1.mpg" << "/srv/kamvist2/a_1.mpg";
    QTest::newRow("another workstation's mapping does not apply")
        << "仓库" << "/srv/kamvist/a_1.mpg" << "/srv/kamvist/a_1.mpg";
}

void CatalogueOptionsTest::pathOnThisWorkstation()
{
    QFETCH(QString, workstation);
    QFETCH(QString, path);
    CatalogueOptions options;
    options.workstation = QStringLiteral("收银台1");
    options.pathMappings = {{"收银台1", "/srv/kamvist/", "/never/"},
                            {"收银台2", "/srv/kamvist/", "/mnt/counter2/"},
                            {"收银台2", "/srv/kamvist/cam3/", "/mnt/c3/"},
                            {"仓库", "/data/", "/mnt/store/"}};
    QTEST(::pathOnThisWorkstation(options, workstation, path), "expected");
}

QTEST_GUILESS_MAIN(CatalogueOptionsTest)
#include "tst_CatalogueOptions.moc"
