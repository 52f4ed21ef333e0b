/*
 * Decides what happens to another workstation's recording file when its catalogue row is to be
 * deleted, and gives the operator the reason when the row is kept. The checks run in order: does
 * the file exist here, was it changed within the last minute, and does a RecordingFileRule built
 * from this workstation's path mappings for that workstation allow deleting it.
 */
#include "browser/OtherWorkstationFile.h"

#include <QFileInfo>

namespace {

// A recording is written every moment; one untouched for this long is finished.
constexpr int stillWrittenSeconds = 60;

// Collects the local folder of each mapping whose workstation matches exactly; with no match the
// list is empty.
QStringList mappedFoldersOf(const CatalogueOptions &options, const QString &workstation)
{
    QStringList folders;
    for (const WorkstationPathMapping &mapping : options.pathMappings)
        if (mapping.workstation == workstation)
            folders << mapping.ourFolder;
    return folders;
}

} // namespace

OtherFileOutcome deleteOtherWorkstationsFile(const CatalogueOptions &options, const QString &workstation,
                                             const RecordingRowFile &row, const QDateTime &now)
{
    const QFileInfo file(row.path);
    // A file that cannot be found is reported before its age is read, because lastModified has no
    // meaning for it.
    if (!file.exists())
        return OtherFileOutcome::Unreachable;
    // Worked example: modified at 10:00:00 with now at 10:00:45 gives 45 < 60, so StillWritten; a
    // modification time later than now gives a negative span, which also counts as still written.
    if (file.lastModified().secsTo(now) < stillWrittenSeconds)
        return OtherFileOutcome::StillWritten;
    // The rule gets only the mapped folders and an empty second list; its answer alone separates
    // Deleted from Refused.
    const RecordingFileRule rule(mappedFoldersOf(options, workstation), {});
    return rule.deleteFileOf(row) ? OtherFileOutcome::Deleted : OtherFileOutcome::Refused;
}

QString keptRowReason(OtherFileOutcome outcome, const QString &workstation, const QString &path)
{
    // Deleted yields an empty text, which callers take as "no reason: the row may go".
    switch (outcome) {
    case OtherFileOutcome::Deleted:
        return {};
    case OtherFileOutcome::Unreachable:
        return QStringLiteral("工作站“%1”的录像文件在本机无法访问：%2。记录已保留。").arg(workstation, path);
    case OtherFileOutcome::StillWritten:
        return QStringLiteral("工作站“%1”可能仍在写入该录像文件：%2。记录已保留。").arg(workstation, path);
    case OtherFileOutcome::Refused:
        return QStringLiteral("该文件不在为工作站“%1”设置的路径映射目录中，或不是录像文件：%2。记录已保留。")
            .arg(workstation, path);
    }
    // Reached only for a value outside the enum, since every enumerator returns above.
    return {};
}
