/*
 * Checks the target and sums the pieces' lengths, then decodes each piece through its own
 * PieceReader and feeds every frame to one ClipWriter on a ".part" file beside the target.
 * Progress is reported in ms of the whole clip, and only a fully finished file is renamed to the
 * target.
 */
#include "clips/ClipExporter.h"

#include "clips/ClipWriter.h"
#include "clips/PieceReader.h"

#include <QFile>
#include <QFileInfo>

const QString ClipExporter::cancelledText = QStringLiteral("导出已取消");

QString ClipExporter::exportClip(const QList<ClipPiece> &pieces, const QString &target, const Progress &progress)
{
    if (QFileInfo(target).isRelative())
        return QStringLiteral("导出文件需要完整路径：%1").arg(target);
    if (QFileInfo::exists(target))
        return QStringLiteral("文件已存在，不会覆盖：%1").arg(target);
    // A piece with toMs <= fromMs counts as zero. For example, pieces 0–4000 and 9000–6000 give a
    // totalMs of 4000, and the second piece is skipped below.
    qint64 totalMs = 0;
    for (const ClipPiece &piece : pieces)
        totalMs += std::max<qint64>(0, piece.toMs - piece.fromMs);
    if (totalMs <= 0)
        return QStringLiteral("没有选中要导出的录像片段");

    const QString partial = target + QStringLiteral(".part");
    // A partial file left by an earlier run is removed so the writer starts from nothing.
    QFile::remove(partial);
    QString failure;
    {
        ClipWriter writer(partial);
        qint64 doneMs = 0;
        for (const ClipPiece &piece : pieces) {
            if (piece.toMs <= piece.fromMs)
                continue;
            PieceReader reader(piece);
            failure = reader.failure();
            while (failure.isEmpty()) {
                const AVFrame *frame = reader.next();
                if (!frame) {
                    failure = reader.failure();
                    break;
                }
                failure = writer.write(*frame);
                // For example, in a second piece 6000–9000 after a first piece of 4000 ms, a frame
                // at 7000 reports 4000 + 1000 = 5000 done. A progress call that returns false ends
                // the loop with the cancel text.
                if (progress && !progress(doneMs + reader.positionMs() - piece.fromMs, totalMs))
                    failure = cancelledText;
            }
            if (!failure.isEmpty())
                break;
            doneMs += piece.toMs - piece.fromMs;
        }
        if (failure.isEmpty())
            failure = writer.finish();
    }
    if (!failure.isEmpty()) {
        QFile::remove(partial);
        return failure;
    }
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        return QStringLiteral("无法写入导出文件：%1").arg(target);
    }
    return {};
}
