#include "common/AppError.h"
#include "settings/TGlobal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The keys in the order the settings file holds them.
const QStringList keyOrder = {
    "server_name", "strdrive", "strw1", "strh1", "strkjqy", "strjrjk", "strzxh", "strqpxs",
    "stremail", "strtell", "strqvklj", "strqyemail", "strgs", "strfbl", "strysbl", "strjrmm",
    "strsfbj", "strsfbcsp", "strjp", "strstsl", "strbcpathz", "strqxd", "strdelz", "strqyjkz"};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// True when every line occurs in text, each after the one before it.
bool containsInOrder(const QByteArray &text, const QList<QByteArray> &lines)
{
    qsizetype from = 0;
    for (const QByteArray &line : lines) {
        const qsizetype at = text.indexOf(line, from);
        if (at < 0)
            return false;
        from = at + line.size();
    }
    return true;
}

// Passes reads and writes to the disk but refuses one chosen write, the way
// a disk that fills up in the middle of a save would.
class RefusingStorage final : public IniStorage
{
public:
    explicit RefusingStorage(int refusedWriteNumber) : writesLeft_(refusedWriteNumber - 1) {}

    std::optional<QByteArray> readAll(const QString &path) const override
    {
        return disk_.readAll(path);
    }

    void writeAll(const QString &path, const QByteArray &bytes) override
    {
        ++writes;
        if (writesLeft_-- == 0)
            throw AppError("Unable to write to " + path);
        disk_.writeAll(path, bytes);
    }

    int writes = 0;

private:
    DiskIniStorage disk_;
    int writesLeft_;
};

enum class Refusal { PathIsFolder, PathInsideFile, ReadOnlyFile, ReadOnlyFolder };

} // namespace

Q_DECLARE_METATYPE(Refusal)
Q_DECLARE_METATYPE(MotionSensitivity)
Q_DECLARE_METATYPE(CatalogueOptions)

class TestTGlobal : public QObject
{
    Q_OBJECT

private slots:
    void firstRunGivesDefaultsAndSaveWritesAllKeys();
    void lowercaseSectionIsReadAndUpdatedInPlace();
    void handSetValuesSurviveARun();
    void foreignContentSurvivesASave();
    void badInputIsReadAsFarAsPossible_data();
    void badInputIsReadAsFarAsPossible();
    void refusedWriteNamesTheFile_data();
    void refusedWriteNamesTheFile();
    void saveWritesTheFileOnce();
    void saveKeepsPermissionsAndLinks();
    void iniFileNameFor_data();
    void iniFileNameFor();
    void iniFileNameInTheProgramFolder();
    void linkInASharedFolderIsRefused();
    void networkCamerasRoundTripAndRemovedOnesLeaveNoAddress();
    void othersNeverReadTheSavedFile();
    void motionOptionsRoundTripInTheirOwnSection();
    void tamperedMotionValuesAreReadSafely_data();
    void tamperedMotionValuesAreReadSafely();
    void catalogueOptionsRoundTripInTheirOwnSection();
    void tamperedCatalogueValuesAreClippedOrDropped_data();
    void tamperedCatalogueValuesAreClippedOrDropped();
    void passwordTypedIntoTheCatalogueSectionIsNeverKept();

private:
    QTemporaryDir sandbox_;
};

void TestTGlobal::firstRunGivesDefaultsAndSaveWritesAllKeys()
{
    const QString path = sandbox_.filePath("first/Kamvist.ini");
    QVERIFY(QDir().mkpath(sandbox_.filePath("first")));

    TGlobal settings(path);
    QCOMPARE(settings.IniFileName, path);
    QCOMPARE(settings.server_name, QString("127.0.0.1"));
    QCOMPARE(settings.strstsl, QString("1"));
    QCOMPARE(settings.strbcpathz, QString());
    QVERIFY2(!QFile::exists(path), "loading must not create the file");

    settings.SaveSettings();
    const QByteArray expected =
        "[Judge]\n"
        "server_name=127.0.0.1\nstrdrive=\nstrw1=640\nstrh1=480\nstrkjqy=0\nstrjrjk=1\n"
        "strzxh=0\nstrqpxs=0\nstremail=\nstrtell=\nstrqvklj=\nstrqyemail=0\nstrgs=msvc\n"
        "strfbl=1\nstrysbl=10\nstrjrmm=\nstrsfbj=0\nstrsfbcsp=1\nstrjp=0\nstrstsl=1\n"
        "strbcpathz=\nstrqxd=1000\nstrdelz=Y\nstrqyjkz=N\n";
    QCOMPARE(readFile(path), expected);

    // The same order as an independent list, so a reordered table shows here too.
    QList<QByteArray> keyLines;
    for (const QString &key : keyOrder)
        keyLines << "\n" + key.toUtf8() + "=";
    QVERIFY(containsInOrder(readFile(path), keyLines));
}

void TestTGlobal::lowercaseSectionIsReadAndUpdatedInPlace()
{
    const QString path = sandbox_.filePath("lower.ini");
    writeFile(path, "[judge]\nstrstsl=3\nforeign=x\n");

    TGlobal settings(path);
    QCOMPARE(settings.strstsl, QString("3"));
    settings.strstsl = "4";
    settings.SaveSettings();

    const QByteArray saved = readFile(path);
    QVERIFY2(saved.startsWith("[judge]\nstrstsl=4\nforeign=x\nserver_name=127.0.0.1\n"), saved);
    QCOMPARE(saved.count('['), 1);
    QCOMPARE(TGlobal(path).strstsl, QString("4"));
}

void TestTGlobal::handSetValuesSurviveARun()
{
    const QString path = sandbox_.filePath("hand.ini");
    writeFile(path, "[Judge]\nstrh1=720\nstrw1=1280\nstrdrive=/media/cams/\n");

    TGlobal settings(path);
    QCOMPARE(settings.strw1, QString("1280"));
    QCOMPARE(settings.strh1, QString("720"));
    QCOMPARE(settings.strdrive, QString("/media/cams/"));
    settings.SaveSettings();

    const QByteArray saved = readFile(path);
    QVERIFY2(saved.startsWith("[Judge]\nstrh1=720\nstrw1=1280\nstrdrive=/media/cams/\n"), saved);
    QCOMPARE(saved.count("strw1="), 1);
    QCOMPARE(saved.count("strh1="), 1);
    QCOMPARE(saved.count("strdrive="), 1);
}

void TestTGlobal::foreignContentSurvivesASave()
{
    const QString path = sandbox_.filePath("foreign.ini");
    writeFile(path,
              "; written by hand\n[Other]\nfoo=bar\n\n[judge]\n# note\nmykey=1\nstrstsl=2\n"
              "\n[Last]\nz=9\n");

    TGlobal settings(path);
    settings.strqxd = "2700";
    settings.SaveSettings();

    const QByteArray saved = readFile(path);
    QVERIFY2(containsInOrder(saved, {"; written by hand\n[Other]\nfoo=bar\n\n[judge]\n# note\n"
                                     "mykey=1\nstrstsl=2\nserver_name=",
                                     "strqxd=2700\n", "strqyjkz=N\n\n[Last]\nz=9\n"}),
             saved);
    QVERIFY(saved.endsWith("[Last]\nz=9\n"));
}

void TestTGlobal::badInputIsReadAsFarAsPossible_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expectedStrstsl");
    QTest::addColumn<QList<QByteArray>>("foreignParts");

    QByteArray garbage;
    for (int i = 0; i < 8192; ++i)
        garbage += char((i * 131 + 7) % 256);
    QTest::newRow("binary garbage") << garbage << "1" << QList<QByteArray>{garbage};

    QTest::newRow("empty file") << QByteArray() << "1" << QList<QByteArray>{};
    QTest::newRow("no section")
        << QByteArray("strstsl=3\nstrqxd=1500\n") << "1"
        << QList<QByteArray>{"strstsl=3\nstrqxd=1500\n"};
    QTest::newRow("duplicate keys")
        << QByteArray("[judge]\nstrstsl=2\nstrstsl=4\n") << "2"
        << QList<QByteArray>{"\nstrstsl=4\n"};

    const QByteArray longLine(1024 * 1024, 'x');
    QTest::newRow("1 MB line")
        << longLine + "\n[judge]\nstrstsl=3\n" << "3" << QList<QByteArray>{longLine + "\n"};
    QTest::newRow("CRLF")
        << QByteArray("[judge]\r\nstrstsl=3\r\n; note\r\n") << "3"
        << QList<QByteArray>{"[judge]\r\n", "; note\r\n", "strqyjkz=N\r\n"};
    QTest::newRow("UTF-8 BOM")
        << QByteArray("\xEF\xBB\xBF[judge]\nstrstsl=3\n") << "3"
        << QList<QByteArray>{"\xEF\xBB\xBF[judge]\n"};
    QTest::newRow("invalid UTF-8")
        << QByteArray("[judge]\n\xC3\x28junk=\xFF\xFE\nstrstsl=2\n") << "2"
        << QList<QByteArray>{"\n\xC3\x28junk=\xFF\xFE\n"};
}

void TestTGlobal::badInputIsReadAsFarAsPossible()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expectedStrstsl);
    QFETCH(QList<QByteArray>, foreignParts);

    const QString path = sandbox_.filePath("bad.ini");
    writeFile(path, content);

    TGlobal settings(path);
    QCOMPARE(settings.strstsl, expectedStrstsl);
    QCOMPARE(settings.strdelz, QString("Y"));
    settings.strqxd = "2000";
    settings.SaveSettings();

    const QByteArray saved = readFile(path);
    QVERIFY(saved.startsWith(content.left(content.indexOf('\n') + 1)));
    QVERIFY(containsInOrder(saved, foreignParts));

    const TGlobal reloaded(path);
    QCOMPARE(reloaded.strqxd, QString("2000"));
    QCOMPARE(reloaded.strstsl, expectedStrstsl);
}

void TestTGlobal::refusedWriteNamesTheFile_data()
{
    QTest::addColumn<Refusal>("refusal");

    QTest::newRow("path is a folder") << Refusal::PathIsFolder;
    QTest::newRow("path inside a file") << Refusal::PathInsideFile;
    QTest::newRow("read-only file") << Refusal::ReadOnlyFile;
    QTest::newRow("read-only folder") << Refusal::ReadOnlyFolder;
}

void TestTGlobal::refusedWriteNamesTheFile()
{
    QFETCH(Refusal, refusal);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray original = "[judge]\nstrstsl=3\n";
    QString path = dir.filePath("Kamvist.ini");
    switch (refusal) {
    case Refusal::PathIsFolder:
        QVERIFY(QDir(dir.path()).mkdir("Kamvist.ini"));
        break;
    case Refusal::PathInsideFile:
        writeFile(dir.filePath("plain"), original);
        path = dir.filePath("plain/Kamvist.ini");
        break;
    case Refusal::ReadOnlyFile:
        writeFile(path, original);
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        break;
    case Refusal::ReadOnlyFolder:
        writeFile(path, original);
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        break;
    }
    const QStringList entriesBefore = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden);

    TGlobal settings(path);
    settings.server_name = "10.0.0.1";
    try {
        settings.SaveSettings();
        QFAIL("the save was not refused");
    } catch (const AppError &error) {
        QCOMPARE(error.text(), "Unable to write to " + path);
    }

    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden), entriesBefore);
    if (refusal == Refusal::ReadOnlyFile || refusal == Refusal::ReadOnlyFolder)
        QCOMPARE(readFile(path), original);
    QCOMPARE(settings.server_name, QString("10.0.0.1"));
}

// A save writes the file once, however big it is; a refused write leaves
// every byte as it was.
void TestTGlobal::saveWritesTheFileOnce()
{
    const QString path = sandbox_.filePath("once.ini");
    QByteArray original = "[Judge]\n";
    for (const QString &key : keyOrder)
        original += key.toUtf8() + "=old\n";
    original += "[Foreign]\n" + QByteArray(2 * 1024 * 1024, 'x') + "=1\n";
    writeFile(path, original);

    auto refusing = std::make_shared<RefusingStorage>(1);
    TGlobal refused(path, refusing);
    refused.server_name = refused.strqyjkz = "new";
    QVERIFY_THROWS_EXCEPTION(AppError, refused.SaveSettings());
    QCOMPARE(refusing->writes, 1);
    QCOMPARE(readFile(path), original);

    auto counting = std::make_shared<RefusingStorage>(-1);
    TGlobal settings(path, counting);
    settings.server_name = settings.strqyjkz = "new";
    settings.SaveSettings();
    QCOMPARE(counting->writes, 1);
    QByteArray expected = original;
    expected.replace("server_name=old", "server_name=new").replace("strqyjkz=old", "strqyjkz=new");
    QCOMPARE(readFile(path), expected);
}

void TestTGlobal::saveKeepsPermissionsAndLinks()
{
    const QString target = sandbox_.filePath("target.ini");
    const QString link = sandbox_.filePath("link.ini");
    writeFile(target, "[judge]\nstrstsl=2\n");
    const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(target, permissions));
    QVERIFY(QFile::link(target, link));

    TGlobal settings(link);
    QCOMPARE(settings.strstsl, QString("2"));
    settings.strstsl = "3";
    settings.SaveSettings();

    QVERIFY(QFileInfo(link).isSymLink());
    // The "User" flags mirror the owner's for the process that owns the file.
    const QFile::Permissions userFlags = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    QCOMPARE(QFileInfo(target).permissions() & ~userFlags, permissions);
    QCOMPARE(TGlobal(target).strstsl, QString("3"));
}

void TestTGlobal::iniFileNameFor_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no extension") << "/opt/kamvist/Kamvist" << "/opt/kamvist/Kamvist.ini";
    QTest::newRow(".exe") << "/cams/Kamvist.exe" << "/cams/Kamvist.ini";
    QTest::newRow("long extension") << "/cams/Kamvist.x86_64" << "/cams/Kamvist.ini";
    QTest::newRow("short extension") << "/cams/Kamvist.b" << "/cams/Kamvist.ini";
    QTest::newRow("only the last extension") << "/cams/kam.vist.bin" << "/cams/kam.vist.ini";
    QTest::newRow("dot in the folder only") << "/opt/kam.d/Kamvist" << "/opt/kam.d/Kamvist.ini";
    QTest::newRow("hidden file") << "/cams/.kamvist" << "/cams/.kamvist.ini";
    QTest::newRow("root folder") << "/Kamvist" << "/Kamvist.ini";
    QTest::newRow("Chinese names") << "/录像/监控.exe" << "/录像/监控.ini";
}

void TestTGlobal::iniFileNameFor()
{
    QFETCH(QString, executable);
    QFETCH(QString, expected);
    QCOMPARE(TGlobal::iniFileNameFor(executable), expected);
}

// The installed program keeps its settings in its state folder, under the executable's name.
void TestTGlobal::iniFileNameInTheProgramFolder()
{
    QCOMPARE(TGlobal::iniFileNameFor("/opt/kamvist/Kamvist", "/var/lib/kamvist/"),
             QString("/var/lib/kamvist/Kamvist.ini"));
    QCOMPARE(TGlobal::iniFileNameFor("/cams/Kamvist.exe", "/cams/"), QString("/cams/Kamvist.ini"));
}

// A settings file that is a link in a folder others can write may have been
// planted to make this user's program write elsewhere: it is neither read nor
// written, the refusal says why, and the link's target keeps its bytes.
void TestTGlobal::linkInASharedFolderIsRefused()
{
    const QString shared = sandbox_.filePath("shared");
    QVERIFY(QDir().mkdir(shared));
    QVERIFY(QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                              | QFile::WriteGroup | QFile::ExeGroup));
    const QString target = sandbox_.filePath("profile.sh");
    writeFile(target, "echo hello\n");
    const QString path = shared + "/Kamvist.ini";

    TGlobal before(path); // made before the link was planted
    QVERIFY(QFile::link(target, path));
    QVERIFY_THROWS_EXCEPTION(AppError, TGlobal{path});
    try {
        before.SaveSettings();
        QFAIL("the save must be refused");
    } catch (const AppError &error) {
        QVERIFY2(error.text().contains(path) && error.text().contains(QStringLiteral("符号链接")),
                 qPrintable(error.text()));
    }
    QCOMPARE(readFile(target), QByteArray("echo hello\n"));
    QVERIFY(QFileInfo(path).isSymLink());
}

// The section is read back as written; a camera removed leaves neither its
// name nor its address (with its password) in the file; a tampered count is
// bounded and entries without an address are skipped.
void TestTGlobal::networkCamerasRoundTripAndRemovedOnesLeaveNoAddress()
{
    const QString path = sandbox_.filePath("network.ini");
    {
        TGlobal settings(path);
        settings.networkCameras = {{"门口", "rtsp://admin:pw1@10.0.0.2/live"}, {"仓库", "http://10.0.0.3/v.mjpg"}};
        settings.SaveSettings();
    }
    TGlobal settings(path);
    QCOMPARE(settings.networkCameras.size(), 2);
    QCOMPARE(settings.networkCameras[0], (NetworkCamera{"门口", "rtsp://admin:pw1@10.0.0.2/live"}));
    QCOMPARE(settings.networkCameras[1], (NetworkCamera{"仓库", "http://10.0.0.3/v.mjpg"}));
    settings.networkCameras.removeFirst();
    settings.SaveSettings();
    QVERIFY(!readFile(path).contains("pw1"));
    QCOMPARE(TGlobal(path).networkCameras, (QList<NetworkCamera>{{"仓库", "http://10.0.0.3/v.mjpg"}}));

    writeFile(path, "[NetworkCameras]\nCount=999999\nName1=\nUrl1=/srv/a.mp4\nName2=x\nUrl2=\n");
    const TGlobal tampered(path);
    QCOMPARE(tampered.networkCameras, (QList<NetworkCamera>{{"网络摄像头1", "/srv/a.mp4"}}));
}

// The settings file may hold a network camera's password: whatever mode it
// had, a save leaves nothing for others.
void TestTGlobal::othersNeverReadTheSavedFile()
{
    const QString path = sandbox_.filePath("private.ini");
    writeFile(path, "[judge]\nstrstsl=2\n");
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    TGlobal(path).SaveSettings();
    QCOMPARE(QFile::permissions(path) & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther), QFile::Permissions());
    QVERIFY(QFile::permissions(path) & QFile::ReadGroup);

    const QString fresh = sandbox_.filePath("fresh.ini");
    TGlobal(fresh).SaveSettings();
    QCOMPARE(QFile::permissions(fresh) & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther), QFile::Permissions());
}

// Motion options live in [Motion], beside the other sections; a file that
// never had the section gets none while the options stay at their defaults,
// and once it has one, defaults set again are written over what it said.
void TestTGlobal::motionOptionsRoundTripInTheirOwnSection()
{
    const QString path = sandbox_.filePath("motion.ini");
    writeFile(path, "[judge]\nstrstsl=2\n[Other]\nfoo=bar\n");
    {
        TGlobal settings(path);
        QCOMPARE(settings.motion, MotionOptions{});
        settings.SaveSettings();
        QVERIFY(!readFile(path).contains("[Motion]"));

        settings.motion.enabled = false;
        settings.motion.sensitivity = MotionSensitivity::High;
        settings.motion.excluded[0] = {QRectF(0.1, 0.2, 0.3, 0.4), QRectF(0.5, 0.5, 0.25, 0.25)};
        settings.motion.excluded[3] = {QRectF(0, 0, 1, 1)};
        settings.SaveSettings();
    }
    const QByteArray saved = readFile(path);
    QVERIFY2(saved.startsWith("[judge]\nstrstsl=2\n"), saved);
    QVERIFY2(saved.endsWith("[Other]\nfoo=bar\n\n[Motion]\nEnabled=0\nSensitivity=High\n"
                            "Excluded1=0.1,0.2,0.3,0.4;0.5,0.5,0.25,0.25\nExcluded2=\nExcluded3=\n"
                            "Excluded4=0,0,1,1\n"),
             saved);

    TGlobal settings(path);
    QCOMPARE(settings.motion.enabled, false);
    QCOMPARE(settings.motion.sensitivity, MotionSensitivity::High);
    QCOMPARE(settings.motion.excluded[0], (QList<QRectF>{QRectF(0.1, 0.2, 0.3, 0.4), QRectF(0.5, 0.5, 0.25, 0.25)}));
    QCOMPARE(settings.motion.excluded[3], QList<QRectF>{QRectF(0, 0, 1, 1)});
    QCOMPARE(settings.motion.settingsOf(4).excluded, QList<QRectF>{QRectF(0, 0, 1, 1)});

    settings.motion = MotionOptions{};
    settings.SaveSettings();
    QVERIFY2(readFile(path).endsWith("[Motion]\nEnabled=1\nSensitivity=Medium\n"
                                     "Excluded1=\nExcluded2=\nExcluded3=\nExcluded4=\n"),
             readFile(path));
    QCOMPARE(TGlobal(path).motion, MotionOptions{});
}

void TestTGlobal::tamperedMotionValuesAreReadSafely_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<MotionSensitivity>("sensitivity");
    QTest::addColumn<QList<QRectF>>("excluded1");
    QTest::addColumn<QByteArray>("savedExcluded1");

    const auto medium = MotionSensitivity::Medium;
    const QList<QRectF> none;
    QTest::newRow("off, low, in any case")
        << QByteArray("Enabled=0\nSensitivity= low \n") << false << MotionSensitivity::Low << none << QByteArray("");
    QTest::newRow("unknown sensitivity")
        << QByteArray("Sensitivity=Extreme\n") << true << medium << none << QByteArray("");
    QTest::newRow("enabled not 0 or 1")
        << QByteArray("Enabled=no\n") << true << medium << none << QByteArray("");
    QTest::newRow("not four numbers")
        << QByteArray("Excluded1=0.1,0.2,0.3;a,b,c,d;0.1,0.1,0.2,0.2,0.3;0.1,0.1,0.2,0.2\n") << true << medium
        << QList<QRectF>{QRectF(0.1, 0.1, 0.2, 0.2)} << QByteArray("0.1,0.1,0.2,0.2");
    QTest::newRow("comma decimals")
        << QByteArray("Excluded1=0,1;0,1;0,5;0,5\n") << true << medium << none << QByteArray("");
    QTest::newRow("not finite")
        << QByteArray("Excluded1=nan,0,0.5,0.5;0,inf,0.5,0.5;0,0,-inf,0.5\n") << true << medium << none
        << QByteArray("");
    QTest::newRow("partly outside is clipped")
        << QByteArray("Excluded1=-0.5,0.5,1,1;0.9,0.9,0.5,0.5\n") << true << medium
        << QList<QRectF>{QRectF(0, 0.5, 0.5, 0.5), QRectF(0.9, 0.9, 0.1, 0.1)}
        << QByteArray("0,0.5,0.5,0.5;0.9,0.9,0.1,0.1");
    QTest::newRow("huge numbers cover the picture")
        << QByteArray("Excluded1=-1e308,-1e308,1e308,1e308;0,0,1e308,1e308\n") << true << medium
        << QList<QRectF>{QRectF(0, 0, 1, 1)} << QByteArray("0,0,1,1");
    QTest::newRow("wholly outside")
        << QByteArray("Excluded1=2,2,1,1;-3,0,1,1\n") << true << medium << none << QByteArray("");
    QTest::newRow("zero, negative and too small sizes")
        << QByteArray("Excluded1=0.1,0.1,0,0.2;0.5,0.5,-0.2,0.2;0.5,0.5,0.00001,0.5\n") << true << medium << none
        << QByteArray("");
    QTest::newRow("more decimals are rounded")
        << QByteArray("Excluded1=0.123456,0.5,0.5,0.33333333\n") << true << medium
        << QList<QRectF>{QRectF(QPointF(0.1235, 0.5), QPointF(0.6235, 0.8333))}
        << QByteArray("0.1235,0.5,0.5,0.3333");
    QTest::newRow("spaces and empty pieces")
        << QByteArray("Excluded1=; 0.1 , 0.1 , 0.2 , 0.2 ;;\n") << true << medium
        << QList<QRectF>{QRectF(0.1, 0.1, 0.2, 0.2)} << QByteArray("0.1,0.1,0.2,0.2");

    QByteArrayList pieces;
    QList<QRectF> first32;
    for (int i = 0; i < 40; ++i) {
        pieces << QByteArray::number(i * 0.02) + ",0,0.01,0.5";
        if (i < 32)
            first32 << QRectF(i * 0.02, 0, 0.01, 0.5);
    }
    QTest::newRow("40 rectangles keep the first 32")
        << "Excluded1=" + pieces.join(';') + "\n" << true << medium << first32 << pieces.first(32).join(';');
}

void TestTGlobal::tamperedMotionValuesAreReadSafely()
{
    QFETCH(QByteArray, section);
    QFETCH(QList<QRectF>, excluded1);
    QFETCH(QByteArray, savedExcluded1);

    const QString path = sandbox_.filePath("tampered-motion.ini");
    writeFile(path, "[Motion]\n" + section + "Excluded2=0.5,0.5,0.5,0.5\n");

    TGlobal settings(path);
    QTEST(settings.motion.enabled, "enabled");
    QTEST(settings.motion.sensitivity, "sensitivity");
    QCOMPARE(settings.motion.excluded[0], excluded1);
    QCOMPARE(settings.motion.excluded[1], QList<QRectF>{QRectF(0.5, 0.5, 0.5, 0.5)});

    // What is written back is what was understood, and reads back the same.
    settings.SaveSettings();
    QVERIFY2(readFile(path).contains("\nExcluded1=" + savedExcluded1 + "\n"), readFile(path));
    QCOMPARE(TGlobal(path).motion, settings.motion);
}

// The catalogue's section: a workstation on the local file never gets one,
// so its settings file stays byte for byte as it was; a server with its path
// mappings goes in and comes back, and mappings taken away leave no folder.
void TestTGlobal::catalogueOptionsRoundTripInTheirOwnSection()
{
    const QString path = sandbox_.filePath("catalogue.ini");
    writeFile(path, "[judge]\nstrstsl=2\n[Other]\nfoo=bar\n");
    TGlobal(path).SaveSettings();
    const QByteArray before = readFile(path);
    {
        TGlobal settings(path);
        QCOMPARE(settings.catalogue, CatalogueOptions{});
        settings.SaveSettings();
    }
    QCOMPARE(readFile(path), before);
    QVERIFY(!before.contains("[Catalogue]"));

    CatalogueOptions server;
    server.backend = CatalogueOptions::Backend::PostgreSql;
    server.host = "192.168.1.10";
    server.port = 6543;
    server.database = "kamvist_site";
    server.user = "counter";
    server.workstation = "收银台1";
    server.pathMappings = {{"收银台2", "/srv/kamvist/", "/mnt/counter2/"}, {"仓库", "/data/录像/", "/mnt/store/"}};
    {
        TGlobal settings(path);
        settings.catalogue = server;
        settings.SaveSettings();
    }
    const QByteArray saved = readFile(path);
    QVERIFY2(saved.startsWith(before), saved);
    QCOMPARE(saved.mid(before.size()),
             QByteArray("\n[Catalogue]\nBackend=postgresql\nHost=192.168.1.10\nPort=6543\nDatabase=kamvist_site\n"
                        "User=counter\nService=\nWorkstation=收银台1\nMappings=2\n"
                        "MapWorkstation1=收银台2\nMapFrom1=/srv/kamvist/\nMapTo1=/mnt/counter2/\n"
                        "MapWorkstation2=仓库\nMapFrom2=/data/录像/\nMapTo2=/mnt/store/\n"));

    TGlobal settings(path);
    QCOMPARE(settings.catalogue, server);
    settings.catalogue.pathMappings.removeLast();
    settings.SaveSettings();
    QVERIFY2(readFile(path).endsWith("Mappings=1\nMapWorkstation1=收银台2\nMapFrom1=/srv/kamvist/\nMapTo1=/mnt/counter2/\n"
                                     "MapWorkstation2=\nMapFrom2=\nMapTo2=\n"),
             readFile(path));

    // Back to the local file: the section stays, saying so.
    settings.catalogue = CatalogueOptions{};
    settings.SaveSettings();
    QVERIFY2(readFile(path).contains("[Catalogue]\nBackend=local\nHost=\nPort=5432\nDatabase=kamvist\n"), readFile(path));
    QCOMPARE(TGlobal(path).catalogue, CatalogueOptions{});
}

void TestTGlobal::tamperedCatalogueValuesAreClippedOrDropped_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<CatalogueOptions>("expected");

    const CatalogueOptions defaults;
    CatalogueOptions server;
    server.backend = CatalogueOptions::Backend::PostgreSql;

    QTest::newRow("unknown backend keeps the local file") << QByteArray("Backend=mysql\n") << defaults;
    QTest::newRow("backend in any case, with spaces") << QByteArray("Backend=  PostgreSQL \n") << server;
    QTest::newRow("port out of range")
        << QByteArray("Port=70000\n") << defaults;
    QTest::newRow("port zero") << QByteArray("Port=0\n") << defaults;
    QTest::newRow("port text") << QByteArray("Port=5432abc\n") << defaults;

    CatalogueOptions trimmed = defaults;
    trimmed.host = "/run/postgresql";
    trimmed.port = 5433;
    trimmed.user = "counter";
    QTest::newRow("values trimmed") << QByteArray("Host= /run/postgresql \nPort= 5433\nUser=\tcounter \n") << trimmed;
    QTest::newRow("names too long or with control characters")
        << "Host=" + QByteArray(300, 'h') + "\nDatabase=" + QByteArray(64, 'd') + "\nUser=a\x01b\n" << defaults;

    CatalogueOptions service = defaults;
    service.service = "site-1.main";
    QTest::newRow("a plain service name") << QByteArray("Service=site-1.main\n") << service;
    QTest::newRow("a service with more connection options is no service")
        << QByteArray("Service=kamvist host=elsewhere\n") << defaults;

    CatalogueOptions longName = defaults;
    longName.workstation = QString(64, u'站');
    QTest::newRow("a workstation's name is cut to 64 characters")
        << "Workstation=" + QString(100, u'站').toUtf8() + "\n" << longName;

    CatalogueOptions mapped = defaults;
    mapped.pathMappings = {{"仓库", "/srv/rec/", "/mnt/store/"}};
    QTest::newRow("a huge count is clamped, bad mappings are left out")
        << QByteArray("Mappings=99999999\n"
                      "MapWorkstation1=a\nMapFrom1=relative/rec/\nMapTo1=/mnt/a/\n"
                      "MapWorkstation2=\nMapFrom2=/srv/b/\nMapTo2=/mnt/b/\n"
                      "MapWorkstation3=c\nMapFrom3=/srv/../etc/\nMapTo3=/mnt/c/\n"
                      "MapWorkstation4=d\nMapFrom4=/srv/d/\nMapTo4=\n"
                      "MapWorkstation5= 仓库 \nMapFrom5=/srv/rec\nMapTo5=/mnt/store\n")
        << mapped;
}

void TestTGlobal::tamperedCatalogueValuesAreClippedOrDropped()
{
    QFETCH(QByteArray, section);
    QFETCH(CatalogueOptions, expected);

    const QString path = sandbox_.filePath("tampered-catalogue.ini");
    writeFile(path, "[Catalogue]\n" + section);
    TGlobal settings(path);
    QCOMPARE(settings.catalogue, expected);

    // What is written back is what was understood, and reads back the same.
    settings.SaveSettings();
    QCOMPARE(TGlobal(path).catalogue, expected);
}

// The password lives in libpq's own files. One typed into the section by hand
// is never taken into the options, and the next save empties it.
void TestTGlobal::passwordTypedIntoTheCatalogueSectionIsNeverKept()
{
    const QString path = sandbox_.filePath("password.ini");
    writeFile(path, "[Catalogue]\nBackend=postgresql\nUser=counter\nPassword=hunter2-secret\n");
    TGlobal settings(path);
    const CatalogueOptions &options = settings.catalogue;
    for (const QString &value : {options.host, options.database, options.user, options.service, options.workstation})
        QVERIFY(!value.contains("hunter2"));
    settings.SaveSettings();
    const QByteArray saved = readFile(path);
    QVERIFY2(!saved.contains("hunter2"), saved);
    QVERIFY2(saved.contains("\nPassword=\n"), saved);
    QCOMPARE(TGlobal(path).catalogue.user, QStringLiteral("counter"));

    // A file that never had one gets no such key.
    const QString clean = sandbox_.filePath("no-password.ini");
    TGlobal fresh(clean);
    fresh.catalogue = options;
    fresh.SaveSettings();
    QVERIFY2(!readFile(clean).contains("Password"), readFile(clean));
}

QTEST_GUILESS_MAIN(TestTGlobal)
#include "tst_TGlobal.moc"
