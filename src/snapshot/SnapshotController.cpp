#include "snapshot/SnapshotController.h"

#include "common/AppError.h"
#include "common/Clock.h"
#include "common/DesktopOpener.h"
#include "common/PaneCodes.h"
#include "common/FrameSlots.h"
#include "common/SharedFolderFiles.h"

#include <QFile>
#include <utility>

namespace {

// Writes the picture as an uncompressed BMP into a new file: the snapshot
// folder may be shared, so an existing name or a planted link is refused, never
// overwritten. A failed write takes its partial file away again.
void writeBitmap(const QImage &picture, const QString &path)
{
    QString reason;
    const int descriptor = createNewFile(path, 0644, &reason);
    if (descriptor < 0)
        throw AppError(reason);
    QFile file;
    file.open(descriptor, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle);
    const bool saved = picture.save(&file, "BMP") && file.flush();
    const QString writeError = file.errorString();
    file.close();
    if (!saved) {
        QFile::remove(path);
        throw AppError(QStringLiteral("无法写入文件 \"%1\"：%2").arg(path, writeError));
    }
}

} // namespace

SnapshotController::PictureSource SnapshotController::pictureSourceOf(const FrameSlots &frameSlots)
{
    return [&frameSlots](int camera) { return frameSlots.slot(camera).current(); };
}

QString SnapshotController::snapshotPath(const QString &saveFolder, const QDateTime &moment)
{
    return saveFolder + QStringLiteral("zpjpg/") + moment.toString(QStringLiteral("yyyyMMddHHmmss"))
         + QStringLiteral(".bmp");
}

QString SnapshotController::snapshotFolder(const QString &saveFolder)
{
    return saveFolder + QStringLiteral("zpjpg");
}

SnapshotController::SnapshotController(PictureSource pictures, const Clock &clock, DesktopOpener &desktop,
                                       QObject *parent)
    : QObject(parent), pictures_(std::move(pictures)), clock_(clock), desktop_(desktop)
{
}

QString SnapshotController::takeSnapshot(int selectedPane, const QString &saveFolder)
{
    const int camera = PaneCodes::cameraOfPane(selectedPane);
    if (camera == 0)
        return {};
    // A camera that has shown no frame yet has nothing to save. Its pane is visibly
    // empty, so, like a missing pane selection, the command ends without a word
    // rather than writing an empty file or adding a blank thumbnail.
    const QImage picture = pictures_(camera);
    if (picture.isNull())
        return {};

    // The slot's pictures are never drawn on after publication, so the shared
    // QImage is the gallery's own copy; any later change would detach it.
    gallery_.append(picture);
    emit snapshotAdded(picture);

    const QString path = snapshotPath(saveFolder, clock_.now());
    writeBitmap(picture, path);
    return path;
}

void SnapshotController::clearGallery()
{
    if (gallery_.isEmpty())
        return;
    gallery_.clear();
    emit galleryCleared();
}

void SnapshotController::openSnapshotFolder(const QString &saveFolder)
{
    desktop_.open(snapshotFolder(saveFolder));
}
