/*
 * Tests SnapshotController, which maps a pane code to a camera, takes that camera's picture, adds
 * it to an in-memory gallery and writes it as a bitmap named after the clock into the save
 * folder's zpjpg subfolder. Each test builds a Snapshots fixture: a sandbox folder, a fake clock
 * and desktop opener, and a picture source that records each camera asked. The tests cover refused
 * names, a missing or blocked zpjpg, cameras with no frame, clearing the gallery, opening the
 * folder and using FrameSlots as the source.
 */
#include "common/PaneCodes.h"
#include "snapshot/SnapshotController.h"

#include "common/AppError.h"
#include "common/FrameSlots.h"
#include "support/FakeClock.h"
#include "support/FakeDesktopOpener.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <array>

namespace {

// Fills every test picture outside the stamp corner; the bitmap test reads it back at the image
// centre.
const QColor pattern(20, 40, 160);

// Camera N's picture: its own size, a plain pattern and a white mark where the
// frame handler draws the time stamp (top left).
QImage testPicture(int camera)
{
    // Sizes grow by ten per camera (camera 3 is 190 by 150), so a saved file's size tells which
    // camera's picture it holds.
    QImage picture(160 + 10 * camera, 120 + 10 * camera, QImage::Format_RGB32);
    picture.fill(pattern);
    // The white block covers x 0 to 15 and y 0 to 7, so pixel (2, 2) checked after a round trip
    // lies inside it.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            picture.setPixelColor(x, y, Qt::white);
    return picture;
}

// A save folder in a sandbox (with its trailing "/"), four cameras with pictures,
// and a record of which camera's picture was asked for.
struct Snapshots
{
    // Passing false leaves the save folder without zpjpg, for tests where that folder is missing
    // or replaced.
    explicit Snapshots(bool withZpjpg = true)
    {
        // Tests join subfolder names straight onto this path, hence the trailing slash.
        saveFolder = sandbox.path() + '/';
        if (withZpjpg)
            QDir(saveFolder).mkdir("zpjpg");
        for (int camera = 1; camera <= 4; ++camera)
            pictures[camera - 1] = testPicture(camera);
    }

    // Lists only files inside zpjpg, symbolic links included; empty when that folder is absent.
    QStringList snapshotFiles() const { return QDir(saveFolder + "zpjpg").entryList(QDir::Files); }
    QStringList saveFolderEntries() const
    {
        // Hidden entries are included so a stray temporary file left by a failed write would show
        // in before and after comparisons.
        return QDir(saveFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir sandbox;
    QString saveFolder;
    FakeClock clock;
    FakeDesktopOpener desktop;
    std::array<QImage, 4> pictures;
    QList<int> camerasAsked;
    // Declared last so pictures and camerasAsked, which the lambda reaches through this, are built
    // before the controller can call it.
    SnapshotController controller{[this](int camera) {
                                      camerasAsked << camera;
                                      return pictures.at(camera - 1);
                                  },
                                  clock, desktop};
};

} // namespace

class tst_SnapshotController : public QObject
{
    Q_OBJECT
private slots:
    void paneCodeTakesItsCamera_data();
    void paneCodeTakesItsCamera();
    void fileIsAWindowsBitmapOfThePicture();
    void existingNameIsRefusedButBothEntriesStay_data();
    void existingNameIsRefusedButBothEntriesStay();
    void unwritableFolderKeepsTheEntryAndLeavesNoFile_data();
    void unwritableFolderKeepsTheEntryAndLeavesNoFile();
    void cameraWithoutPictureTakesNothingAndSaysNothing_data();
    void cameraWithoutPictureTakesNothingAndSaysNothing();
    void emptyingTheGalleryTouchesNoFile();
    void openFolderHandsTheSnapshotFolderToTheDesktop();
    void frameSlotsAreAPictureSource();
};

void tst_SnapshotController::paneCodeTakesItsCamera_data()
{
    QTest::addColumn<int>("paneCode");
    QTest::addColumn<int>("camera"); // 0: nothing taken

    // A code is the pane count followed by the position, except the single pane, which is just 1;
    // 0, 2, 23, 45 and -1 name no pane.
    QTest::newRow("1 one pane") << 1 << 1;
    QTest::newRow("21 two panes left") << 21 << 1;
    QTest::newRow("22 two panes right") << 22 << 2;
    QTest::newRow("41 four panes top left") << 41 << 1;
    QTest::newRow("42 four panes top right") << 42 << 2;
    QTest::newRow("43 four panes bottom left") << 43 << 3;
    QTest::newRow("44 four panes bottom right") << 44 << 4;
    QTest::newRow("0 no pane selected") << 0 << 0;
    QTest::newRow("2") << 2 << 0;
    QTest::newRow("23") << 23 << 0;
    QTest::newRow("45") << 45 << 0;
    QTest::newRow("-1") << -1 << 0;
}

void tst_SnapshotController::paneCodeTakesItsCamera()
{
    QFETCH(int, paneCode);
    QFETCH(int, camera);
    Snapshots s;

    const QString path = s.controller.takeSnapshot(paneCode, s.saveFolder);

    QCOMPARE(PaneCodes::cameraOfPane(paneCode), camera);
    // A code with no camera must not ask the source, add to the gallery, write a file or return a
    // path.
    if (camera == 0) {
        QVERIFY(s.camerasAsked.isEmpty());
        QVERIFY(s.controller.gallery().isEmpty());
        QVERIFY(s.snapshotFiles().isEmpty());
        QVERIFY(path.isEmpty());
        return;
    }
    QCOMPARE(s.camerasAsked, QList<int>{camera});
    QCOMPARE(s.controller.gallery().size(), 1);
    QCOMPARE(s.controller.gallery().first(), s.pictures.at(camera - 1));
    // The name is the clock moment's digits from year down to second, plus the .bmp suffix.
    QCOMPARE(s.snapshotFiles(), QStringList{"20240312083005.bmp"});
    QCOMPARE(QImage(path).size(), s.pictures.at(camera - 1).size());
}

void tst_SnapshotController::fileIsAWindowsBitmapOfThePicture()
{
    Snapshots s;
    // A chosen moment shows the name following the clock, each field zero-padded (four digits for
    // the year).
    s.clock.moment = QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5));

    const QString path = s.controller.takeSnapshot(43, s.saveFolder);

    QCOMPARE(path, s.saveFolder + "zpjpg/20250102030405.bmp");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // File header "BM", then an info header of at least 40 bytes, uncompressed (BI_RGB).
    QVERIFY(bytes.size() > 54);
    QCOMPARE(bytes.left(2), QByteArray("BM"));
    // Offset 14 is the start of the info header, whose first field is its own size.
    QVERIFY(qFromLittleEndian<quint32>(bytes.constData() + 14) >= 40);
    // Offset 30 is the info header's compression field; 0 means uncompressed.
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 30), 0u);

    QImageReader reader(path);
    // Deciding from the bytes rather than the suffix catches another format saved under a .bmp
    // name.
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), QByteArray("bmp"));
    const QImage back = reader.read();
    QCOMPARE(back.size(), s.pictures.at(2).size());
    QCOMPARE(back.pixelColor(2, 2), QColor(Qt::white)); // the stamp corner
    QCOMPARE(back.pixelColor(back.width() / 2, back.height() / 2), pattern);
}

// A snapshot never overwrites a file: a second one in the same second, or a link
// planted under the name, is refused with the reason; both pictures stay in the gallery.
void tst_SnapshotController::existingNameIsRefusedButBothEntriesStay_data()
{
    QTest::addColumn<bool>("plantedLink");
    QTest::newRow("second snapshot in the same second") << false;
    QTest::newRow("link planted under the name") << true;
}

void tst_SnapshotController::existingNameIsRefusedButBothEntriesStay()
{
    QFETCH(bool, plantedLink);
    Snapshots s;
    // The name any snapshot gets while the fake clock stays at its starting moment.
    const QString name = s.saveFolder + "zpjpg/20240312083005.bmp";
    const QString target = s.saveFolder + "precious.txt";
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("precious");
    }
    // The link points the snapshot name at target; the final read of target shows the controller
    // did not write through it.
    if (plantedLink)
        QVERIFY(QFile::link(target, name));
    else
        s.controller.takeSnapshot(21, s.saveFolder);

    try {
        // Pane 22 asks camera 2 at the same moment, so it collides with the existing name.
        s.controller.takeSnapshot(22, s.saveFolder);
        QFAIL("an existing name must be refused");
    } catch (const AppError &error) {
        QVERIFY2(error.text().contains(QStringLiteral("文件已存在")) && error.text().contains(name),
                 qPrintable(error.text()));
    }
    // The refused picture still joins the gallery: one entry with the link, two after a real first
    // snapshot.
    QCOMPARE(s.controller.gallery().size(), plantedLink ? 1 : 2);
    QCOMPARE(s.controller.gallery().last(), s.pictures.at(1)); // newest last
    // The link itself is listed, so there is one entry either way.
    QCOMPARE(s.snapshotFiles(), QStringList{"20240312083005.bmp"});
    // Camera 1's size in the file shows the first snapshot was not replaced.
    if (!plantedLink)
        QCOMPARE(QImage(name).size(), s.pictures.at(0).size()); // the first one's file
    QFile victim(target);
    QVERIFY(victim.open(QIODevice::ReadOnly));
    QCOMPARE(victim.readAll(), QByteArray("precious"));
}

void tst_SnapshotController::unwritableFolderKeepsTheEntryAndLeavesNoFile_data()
{
    QTest::addColumn<bool>("zpjpgIsAFile");
    QTest::newRow("no zpjpg folder") << false;
    QTest::newRow("zpjpg is a plain file") << true;
}

void tst_SnapshotController::unwritableFolderKeepsTheEntryAndLeavesNoFile()
{
    QFETCH(bool, zpjpgIsAFile);
    Snapshots s(false);
    if (zpjpgIsAFile) {
        // Opening for writing creates an empty file named zpjpg, closed when plain leaves its
        // scope.
        QFile plain(s.saveFolder + "zpjpg");
        QVERIFY(plain.open(QIODevice::WriteOnly));
    }
    const QStringList before = s.saveFolderEntries();
    QSignalSpy added(&s.controller, &SnapshotController::snapshotAdded);

    QString failure;
    try {
        s.controller.takeSnapshot(1, s.saveFolder);
    } catch (const AppError &e) {
        failure = e.text();
    }

    // The error names the full path it meant to write, yet the picture still reaches the gallery,
    // snapshotAdded fires once and nothing is created in the save folder.
    QVERIFY2(failure.contains(s.saveFolder + "zpjpg/20240312083005.bmp"), qPrintable(failure));
    QCOMPARE(s.controller.gallery().size(), 1);
    QCOMPARE(added.size(), 1);
    QCOMPARE(s.saveFolderEntries(), before);
}

void tst_SnapshotController::cameraWithoutPictureTakesNothingAndSaysNothing_data()
{
    QTest::addColumn<bool>("withZpjpg");
    QTest::newRow("snapshot folder present") << true;
    QTest::newRow("snapshot folder missing") << false;
}

// Decision: a camera that has shown no frame (never opened, or pane 44 with fewer
// cameras) has nothing to save; like an unselected pane, the command ends silently.
void tst_SnapshotController::cameraWithoutPictureTakesNothingAndSaysNothing()
{
    QFETCH(bool, withZpjpg);
    Snapshots s(withZpjpg);
    // A null image is the source's way of saying camera 4 has shown no frame.
    s.pictures[3] = QImage();
    const QStringList before = s.saveFolderEntries();
    QSignalSpy added(&s.controller, &SnapshotController::snapshotAdded);

    // A non-empty start value, so an empty path proves takeSnapshot actually returned one.
    QString path = "not called";
    try {
        path = s.controller.takeSnapshot(44, s.saveFolder);
    } catch (const AppError &e) {
        QFAIL(qPrintable(e.text()));
    }

    QVERIFY(path.isEmpty());
    // The source is still asked once; the controller stops only after seeing the null image.
    QCOMPARE(s.camerasAsked, QList<int>{4});
    QVERIFY(s.controller.gallery().isEmpty());
    QCOMPARE(added.size(), 0);
    QCOMPARE(s.saveFolderEntries(), before);
    QVERIFY(!withZpjpg || s.snapshotFiles().isEmpty());
}

void tst_SnapshotController::emptyingTheGalleryTouchesNoFile()
{
    Snapshots s;
    s.controller.takeSnapshot(41, s.saveFolder);
    // Advancing a second gives the next snapshot its own file name.
    s.clock.moment = s.clock.moment.addSecs(1);
    s.controller.takeSnapshot(42, s.saveFolder);
    QSignalSpy cleared(&s.controller, &SnapshotController::galleryCleared);

    // Clearing drops the pictures and emits galleryCleared once, but both files stay on disk.
    s.controller.clearGallery();

    QVERIFY(s.controller.gallery().isEmpty());
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(s.snapshotFiles(), (QStringList{"20240312083005.bmp", "20240312083006.bmp"}));

    s.controller.clearGallery(); // already empty: nothing happens
    QCOMPARE(cleared.size(), 1);

    s.clock.moment = s.clock.moment.addSecs(1);
    // After clearing, the gallery holds only the new picture while files keep adding up to three.
    s.controller.takeSnapshot(43, s.saveFolder);
    QCOMPARE(s.controller.gallery(), QList<QImage>{s.pictures.at(2)});
    QCOMPARE(s.snapshotFiles().size(), 3);
}

void tst_SnapshotController::openFolderHandsTheSnapshotFolderToTheDesktop()
{
    Snapshots s(false);

    // With no zpjpg present, the desktop gets the path without a trailing slash and nothing is
    // created.
    s.controller.openSnapshotFolder(s.saveFolder);

    QCOMPARE(s.desktop.opened, QStringList{s.saveFolder + "zpjpg"});
    QVERIFY(s.saveFolderEntries().isEmpty());
}

void tst_SnapshotController::frameSlotsAreAPictureSource()
{
    Snapshots s;
    FrameSlots frameSlots;
    // Only slot 3 receives a picture; slot 4 stays empty.
    frameSlots.slot(3).publish(s.pictures.at(2));
    // A second controller reads frames through pictureSourceOf; s supplies only the clock, desktop
    // and folder.
    SnapshotController controller(SnapshotController::pictureSourceOf(frameSlots), s.clock, s.desktop);

    controller.takeSnapshot(43, s.saveFolder);
    QCOMPARE(controller.gallery(), QList<QImage>{s.pictures.at(2)});
    controller.takeSnapshot(44, s.saveFolder); // slot 4 still empty
    // An empty slot acts like a null picture: no entry and no exception.
    QCOMPARE(controller.gallery().size(), 1);
}

// Runs without a widget application, since no window is shown in these tests.
QTEST_GUILESS_MAIN(tst_SnapshotController)
#include "tst_SnapshotController.moc"
