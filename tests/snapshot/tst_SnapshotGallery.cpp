/*
 * Tests the SnapshotGallery widget: its fixed look (tooltip, one top-to-bottom column of
 * uncaptioned icons) and its link to a SnapshotController. The gallery is attached with
 * showGalleryOf after one snapshot already exists, then follows later snapshots in the order
 * taken. A double-click emits galleryDoubleClicked, which the test connects to clearGallery, and
 * both the view and the controller must end empty.
 */
#include "snapshot/ui/SnapshotGallery.h"

#include "snapshot/SnapshotController.h"
#include "support/FakeClock.h"
#include "support/FakeDesktopOpener.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A single colour lets the thumbnail's centre pixel tell which camera's picture it shows.
QImage plainPicture(const QColor &colour)
{
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

QColor thumbnailColour(const QListWidgetItem *item)
{
    const QPixmap thumbnail = item->data(Qt::DecorationRole).value<QPixmap>();
    // The thumbnail comes from the item's decoration role and is sampled at its centre, where
    // scaling keeps the fill colour.
    return thumbnail.toImage().pixelColor(thumbnail.width() / 2, thumbnail.height() / 2);
}

} // namespace

class tst_SnapshotGallery : public QObject
{
    Q_OBJECT
private slots:
    void looksLikeTheDescribedGallery();
    void showsSnapshotsNewestLastAndEmptiesOnDoubleClick();
};

void tst_SnapshotGallery::looksLikeTheDescribedGallery()
{
    SnapshotGallery gallery;
    QCOMPARE(gallery.toolTip(), QStringLiteral("双击清除所有拍照"));
    QCOMPARE(gallery.viewMode(), QListView::IconMode);
    QCOMPARE(gallery.flow(), QListView::TopToBottom);
    QVERIFY(!gallery.isWrapping());
    gallery.appendPicture(plainPicture(Qt::green));
    // Thumbnails carry no caption text.
    QVERIFY(gallery.item(0)->text().isEmpty());
}

void tst_SnapshotGallery::showsSnapshotsNewestLastAndEmptiesOnDoubleClick()
{
    QTemporaryDir sandbox;
    const QString saveFolder = sandbox.path() + '/';
    QDir(saveFolder).mkdir("zpjpg");
    FakeClock clock;
    FakeDesktopOpener desktop;
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    SnapshotController controller([&](int camera) { return plainPicture(colours[camera - 1]); }, clock, desktop);
    // Taken before the gallery exists, so showGalleryOf must pick up entries already held by the
    // controller.
    controller.takeSnapshot(41, saveFolder); // taken before the gallery is shown

    SnapshotGallery gallery;
    gallery.resize(240, 600);
    gallery.showGalleryOf(controller);
    // The double-click reaches the controller only through this connection.
    QObject::connect(&gallery, &SnapshotGallery::galleryDoubleClicked, &controller,
                     &SnapshotController::clearGallery);
    gallery.show();
    // Item rectangles used below are only meaningful once the window is shown and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&gallery));

    // A second apart: a snapshot never replaces another's file.
    clock.moment = clock.moment.addSecs(1);
    controller.takeSnapshot(43, saveFolder);
    clock.moment = clock.moment.addSecs(1);
    controller.takeSnapshot(42, saveFolder);

    // Red, blue, green follows the order taken (panes 41, 43, 42), not the camera numbers.
    QCOMPARE(gallery.count(), 3);
    QCOMPARE(thumbnailColour(gallery.item(0)), QColor(Qt::red));
    QCOMPARE(thumbnailColour(gallery.item(1)), QColor(Qt::blue));
    QCOMPARE(thumbnailColour(gallery.item(2)), QColor(Qt::green));
    // One column: each thumbnail below the one before.
    QCOMPARE(gallery.visualItemRect(gallery.item(1)).left(), gallery.visualItemRect(gallery.item(0)).left());
    QVERIFY(gallery.visualItemRect(gallery.item(1)).top() > gallery.visualItemRect(gallery.item(0)).bottom());

    QSignalSpy doubleClicks(&gallery, &SnapshotGallery::galleryDoubleClicked);
    QTest::mouseDClick(gallery.viewport(), Qt::LeftButton, {}, gallery.visualItemRect(gallery.item(0)).center());

    QCOMPARE(doubleClicks.size(), 1);
    QCOMPARE(gallery.count(), 0);
    QVERIFY(controller.gallery().isEmpty());
}

// Needs a full widget application because the gallery is shown as a window.
QTEST_MAIN(tst_SnapshotGallery)
#include "tst_SnapshotGallery.moc"
