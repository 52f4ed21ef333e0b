// The main window's recording commands, rotation and reclaim, each one call into its controller.
#include "app/Tfmain.h"

#include "catalogue/Tdbhouse.h"
#include "monitor/MonitoringControl.h"
#include "record/DiskReclaim.h"
#include "record/FileRotation.h"
#include "record/RecordingControl.h"
#include "settings/RecordingQuality.h"
#include "settings/TGlobal.h"

#include <QLabel>

RecordingChannel &Tfmain::channel(int camera) { return recording_->channel(camera); }

// "start保存视频": each camera in use that opened gets a new file and starts recording into it.
void Tfmain::BitBtn5Click() { recording_->start(); }
// "stop视频": each camera in use that opened finishes its file, one after another.
void Tfmain::BitBtn6Click() { recording_->stop(); }
// Every 100 minutes: each recording continues in a new file, without a frame lost.
void Tfmain::TxstwoTimer() { rotation_->tick(); }
// Every 10 minutes: delete the five oldest recordings when the recording disk runs low.
void Tfmain::typdelTimer() { reclaim_->tick(); }

// The shared catalogue's trouble, when there is any: the server away, or rows
// waiting for it. The server's reason (the driver's, several lines long) is
// the status line's tooltip.
QString Tfmain::catalogueStatus() const
{
    if (!dbhouse_ || !dbhouse_->onServer())
        return {};
    const int waiting = dbhouse_->queuedRows();
    const int events = dbhouse_->queuedEvents();
    if (dbhouse_->serverReachable() && waiting == 0 && events == 0)
        return {};
    QString text = dbhouse_->serverReachable() ? QStringLiteral("录像目录服务器：")
                                              : QStringLiteral("录像目录服务器无法连接：");
    if (events > 0)
        return text + QStringLiteral("%1 条录像记录和 %2 个事件等待写入").arg(waiting).arg(events);
    return text + QStringLiteral("%1 条录像记录等待写入").arg(waiting);
}

QString Tfmain::statusLineText()
{
    const QString catalogue = catalogueStatus();
    if (!monitoringOn())
        return catalogue.isEmpty() ? QStringLiteral("监控已关闭")
                                   : QStringLiteral("监控已关闭    ") + catalogue;
    QStringList parts = recording_->recordingStatus();
    for (int camera = 1; camera <= 4; ++camera) {
        if (const QString reason = recording_->notRecordingReason(camera); !reason.isEmpty())
            parts << QStringLiteral("摄像头%1未录像: %2").arg(camera).arg(reason);
    }
    if (parts.isEmpty())
        parts << QStringLiteral("未录像");
    if (const QString note = RecordingQuality::statusNote(GlobalSettings->strqxd); !note.isEmpty())
        parts << note;
    const QList<int> lost = monitoring_->lostCameras();
    for (auto camera = lost.crbegin(); camera != lost.crend(); ++camera)
        parts.prepend(QStringLiteral("摄像头%1 无信号").arg(*camera));
    parts.prepend(QStringLiteral("监控中"));
    if (!catalogue.isEmpty())
        parts << catalogue;
    return parts.join(QStringLiteral("    "));
}

void Tfmain::updateStatusLine()
{
    statusLine->setText(statusLineText());
    statusLine->setToolTip(dbhouse_ && dbhouse_->onServer() ? dbhouse_->serverProblem() : QString());
}
