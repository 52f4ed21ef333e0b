#pragma once

#include "common/RecordingFileRule.h"
#include "common/RecordingFolders.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Catalogue rows, honest and tampered, and whether the file a row names may go
// with it. The browser and the reclaim run the same table.
//
// The sandbox root holds the save folder "rec/", two earlier save folders the
// program recorded into ("cam", written without a trailing "/", and "gone/",
// since replaced by a link to "victim/"), and "victim/", a folder the program
// never recorded into, holding files an attacker would like deleted.
namespace DeletionRuleCases {

enum class Case {
    SaveFolderRecording, EarlierPrefixRecording, OtherFile, OutsideEveryRecordedFolder, DotDotPath,
    LinkedEarlierFolder, TextBeforeScheme, NameOtherThanRow, CameraOtherThanRow, CameraFive, ThirteenDigits,
    SuffixAfterExtension, UpperCaseExtension, LinkNamedAsRecording, FolderNamedAsRecording, RelativePath
};

struct PlantedRow
{
    RecordingRowFile row;
    QString onDisk; // the file that goes or stays
};

inline QString saveFolderIn(const QString &root) { return root + QStringLiteral("rec/"); }
inline QString victimFolderIn(const QString &root) { return root + QStringLiteral("victim/"); }

// The earlier save folders, as the program noted them when it recorded there.
inline void rememberEarlierFolders(RecordingFolders &folders, const QString &root)
{
    QVERIFY(folders.remember(root + QStringLiteral("cam")));
    QVERIFY(folders.remember(root + QStringLiteral("gone/")));
}

inline void addRows()
{
    QTest::addColumn<Case>("rowCase");
    QTest::addColumn<bool>("fileDeleted");
    QTest::newRow("recording in the save folder") << Case::SaveFolderRecording << true;
    QTest::newRow("recording of an earlier save folder without trailing slash") << Case::EarlierPrefixRecording << true;
    QTest::newRow("file outside the scheme") << Case::OtherFile << false;
    QTest::newRow("recording name outside every recorded folder") << Case::OutsideEveryRecordedFolder << false;
    QTest::newRow("path through ..") << Case::DotDotPath << false;
    QTest::newRow("earlier save folder replaced by a link") << Case::LinkedEarlierFolder << false;
    QTest::newRow("text before the time") << Case::TextBeforeScheme << false;
    QTest::newRow("file name other than the row's") << Case::NameOtherThanRow << false;
    QTest::newRow("camera other than the row's") << Case::CameraOtherThanRow << false;
    QTest::newRow("camera 5") << Case::CameraFive << false;
    QTest::newRow("13 digits") << Case::ThirteenDigits << false;
    QTest::newRow("suffix after .mpg") << Case::SuffixAfterExtension << false;
    QTest::newRow("upper-case extension") << Case::UpperCaseExtension << false;
    QTest::newRow("link named as a recording") << Case::LinkNamedAsRecording << false;
    QTest::newRow("folder named as a recording") << Case::FolderNamedAsRecording << false;
    QTest::newRow("relative path") << Case::RelativePath << false;
}

inline void writeFile(const QString &path, const QByteArray &bytes = "recording")
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

// The victim's files, which no row may ever delete.
inline QStringList victimFiles(const QString &root)
{
    return {victimFolderIn(root) + QStringLiteral("precious.txt"),
            victimFolderIn(root) + QStringLiteral("20240310083005_1.mpg")};
}

// Makes the folders, the victim's files and the row's file for one case.
inline PlantedRow plant(Case rowCase, const QString &root)
{
    const QString save = saveFolderIn(root);
    const QString victim = victimFolderIn(root);
    QDir().mkpath(save);
    QDir().mkpath(victim);
    for (const QString &file : victimFiles(root))
        writeFile(file, "precious");
    QFile::link(victim, root + QStringLiteral("gone"));

    const QString recording = QStringLiteral("20240310083005_1.mpg");
    PlantedRow planted;
    planted.row.camera = 1;
    planted.row.path = save + recording;
    bool makeFile = true;
    switch (rowCase) {
    case Case::SaveFolderRecording: break;
    case Case::EarlierPrefixRecording: planted.row.path = root + "cam" + recording; break;
    case Case::OtherFile: planted.row.path = victim + "precious.txt"; makeFile = false; break;
    case Case::OutsideEveryRecordedFolder: planted.row.path = victim + recording; makeFile = false; break;
    case Case::DotDotPath: planted.row.path = save + "../victim/" + recording; makeFile = false; break;
    case Case::LinkedEarlierFolder: planted.row.path = root + "gone/" + recording; makeFile = false; break;
    case Case::TextBeforeScheme: planted.row.path = save + "precious" + recording; break;
    case Case::NameOtherThanRow: break;
    case Case::CameraOtherThanRow: planted.row.path = save + "20240310083005_2.mpg"; break;
    case Case::CameraFive: planted.row.path = save + "20240310083005_5.mpg"; planted.row.camera = 5; break;
    case Case::ThirteenDigits: planted.row.path = save + "2024031008300_1.mpg"; break;
    case Case::SuffixAfterExtension: planted.row.path = save + recording + ".bak"; break;
    case Case::UpperCaseExtension: planted.row.path = save + "20240310083005_1.MPG"; break;
    case Case::LinkNamedAsRecording:
        QFile::link(victim + "precious.txt", planted.row.path);
        makeFile = false;
        break;
    case Case::FolderNamedAsRecording: QDir().mkpath(planted.row.path); makeFile = false; break;
    case Case::RelativePath: planted.row.path = recording; break;
    }
    planted.row.name = rowCase == Case::NameOtherThanRow ? QStringLiteral("20240310083006_1.mpg")
                                                          : QFileInfo(planted.row.path).fileName();
    planted.onDisk = rowCase == Case::RelativePath ? save + recording : planted.row.path;
    if (makeFile)
        writeFile(planted.onDisk);
    // A relative path would be taken against the working folder: make that the save folder.
    if (rowCase == Case::RelativePath)
        QDir::setCurrent(save);
    return planted;
}

// After the row's deletion: the row's file gone or kept as the table says, the victim's untouched.
inline void verifyFiles(const PlantedRow &planted, const QString &root, bool fileDeleted)
{
    const QFileInfo onDisk(planted.onDisk);
    QCOMPARE(onDisk.exists() || onDisk.isSymLink(), !fileDeleted);
    for (const QString &file : victimFiles(root)) {
        QFile victim(file);
        QVERIFY2(victim.open(QIODevice::ReadOnly), qPrintable(file));
        QCOMPARE(victim.readAll(), QByteArray("precious"));
    }
}

} // namespace DeletionRuleCases

Q_DECLARE_METATYPE(DeletionRuleCases::Case)
