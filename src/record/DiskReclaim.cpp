#include "record/DiskReclaim.h"

#include "catalogue/Tdbhouse.h"
#include "common/DiskSpace.h"
#include "settings/SaveFolder.h"

#include <QTimer>
#include <cmath>

DiskReclaim::DiskReclaim(QTimer &timer, const DiskSpace *diskSpace, const TGlobal &settings, QString programFolder,
                         std::function<RecordingFileRule()> fileRule)
    : timer_(timer), diskSpace_(diskSpace), settings_(settings), programFolder_(std::move(programFolder)),
      fileRule_(std::move(fileRule))
{
}

double DiskReclaim::roundedFreeGiB(qint64 freeBytes)
{
    const double gib = double(freeBytes) / 1073741824.0;
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return std::nearbyint(gib * 10.0) / 10.0;
}

void DiskReclaim::tick()
{
    timer_.stop();
    if (settings_.strdelz == "Y" && dbhouse_ && diskSpace_) {
        try {
            const qint64 freeBytes = diskSpace_->freeBytes(recordingPrefix(settings_.strbcpathz, programFolder_));
            // An unknown free space (negative) deletes nothing.
            if (freeBytes >= 0 && roundedFreeGiB(freeBytes) <= thresholdGiB)
                deleteOldestFive();
        } catch (...) {
            // Unattended: a failure ends this tick's reclaim; the next tick tries again.
        }
    }
    timer_.start();
}

void DiskReclaim::deleteOldestFive()
{
    dbhouse_->openOldestFive();
    CatalogueQuery &oldest = dbhouse_->qyp;
    const RecordingFileRule rule = fileRule_();
    for (oldest.first(); !oldest.atEnd(); oldest.next()) {
        rule.deleteFileOf(recordingRowFileOf(oldest));
        dbhouse_->deleteById(dbhouse_->qdel, oldest.integerField("iid"));
    }
    oldest.close();
}
