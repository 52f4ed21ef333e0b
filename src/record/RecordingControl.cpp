/*
 * Keeps up to four channel pointers, indexed by camera minus one, and decides at each call from
 * the settings and the opened callback which cameras should record. The start, camera-count,
 * rotation and retry calls all end in startMissing, which starts each camera that should record
 * but does not and keeps that camera's failure text in catalogueFailures_ for notRecordingReason.
 * The retry timer runs from start() or followCameraCount() until stop(). The calls made on the
 * operator's behalf throw one AppError with a line per failed camera, while rotation and retry
 * pass quiet and drop the list.
 */
#include "record/RecordingControl.h"

#include "common/RecordingFolders.h"

#include "common/AppError.h"
#include "record/RecordingChannel.h"
#include "settings/CameraCount.h"
#include "settings/TGlobal.h"

#include <QFileInfo>

RecordingControl::RecordingControl(const TGlobal &settings, std::function<bool(int camera)> cameraOpened)
    : settings_(settings), cameraOpened_(std::move(cameraOpened))
{
    retryTimer_.setInterval(retryIntervalMs);
    // The timer itself is the connection's context, so the lambda runs on the timer's thread and
    // the connection goes away with the timer.
    QObject::connect(&retryTimer_, &QTimer::timeout, &retryTimer_, [this] { retryNotRecording(); });
}

void RecordingControl::setChannel(int camera, RecordingChannel *channel)
{
    // at() throws std::out_of_range for a camera outside 1 to 4.
    channels_.at(camera - 1) = channel;
}

bool RecordingControl::hasChannel(int camera) const
{
    return channels_.at(camera - 1) != nullptr;
}

RecordingChannel &RecordingControl::channel(int camera) const
{
    RecordingChannel *channel = channels_.at(camera - 1);
    if (!channel)
        throw AppError(QStringLiteral("摄像头%1的录像通道不可用").arg(camera));
    return *channel;
}

bool RecordingControl::shouldRecord(int camera) const
{
    // cameraOpened_ is only called once the switch is "1" and the camera is within the count.
    return settings_.strsfbcsp == "1" && camera <= camerasInUse(settings_.strstsl)
        && cameraOpened_(camera);
}

QStringList RecordingControl::startMissing(bool quiet)
{
    QStringList failures;
    // Once a row could not be written the catalogue is locked or gone for
    // every camera: the others do not make the window wait for it again.
    QString catalogueFailure;
    for (int camera = 1; camera <= 4; ++camera) {
        QString &failure = catalogueFailures_[camera - 1];
        // Every camera's text is cleared each round, so a camera that now records or is skipped
        // loses its old reason.
        failure.clear();
        // Without a channel the camera is not skipped here: channel() throws inside the try, and
        // its text becomes this camera's failure.
        if (!shouldRecord(camera) || (hasChannel(camera) && channel(camera).isRecording()))
            continue;
        try {
            RecordingChannel &recorder = channel(camera);
            if (!catalogueFailure.isEmpty())
                failure = catalogueFailure;
            else
                recorder.startRecording(quiet);
        } catch (const AppError &error) {
            failure = error.text();
            // Only a row failure from a real channel is shared. For example, if camera 1's row
            // fails, cameras 2 and 3 get the same text without calling startRecording.
            if (hasChannel(camera))
                catalogueFailure = failure;
        }
        if (!failure.isEmpty())
            failures << QStringLiteral("摄像头%1无法开始录像：%2").arg(camera).arg(failure);
    }
    return failures;
}

void RecordingControl::start()
{
    if (settings_.strsfbcsp != "1")
        return;
    // The timer starts before the first attempt, so a throw below still leaves the retries
    // running.
    retryTimer_.start();
    const QStringList failures = startMissing(false);
    if (!failures.isEmpty())
        throw AppError(failures.join(u'\n'));
}

void RecordingControl::stop()
{
    retryTimer_.stop();
    catalogueFailures_ = {};
    for (RecordingChannel *recorder : channels_) {
        if (recorder && recorder->isRecording())
            recorder->btnStopClick();
    }
}

void RecordingControl::followCameraCount()
{
    const int cameras = camerasInUse(settings_.strstsl);
    // With a count of 2, cameras 3 and 4 are stopped, even when the recording switch is off.
    for (int camera = cameras + 1; camera <= 4; ++camera) {
        if (hasChannel(camera) && channel(camera).isRecording())
            channel(camera).btnStopClick();
    }
    if (settings_.strsfbcsp != "1")
        return;
    // start() on an active QTimer restarts its interval, which would put off the next retry.
    if (!retryTimer_.isActive())
        retryTimer_.start();
    const QStringList failures = startMissing(false);
    if (!failures.isEmpty())
        throw AppError(failures.join(u'\n'));
}

void RecordingControl::rotateFiles()
{
    for (RecordingChannel *recorder : channels_) {
        if (!recorder || !recorder->isRecording())
            continue;
        try {
            recorder->continueInNewFile();
        } catch (const AppError &) {
            // The catalogue refused the new row: the file in hand goes on, the next rotation tries again.
        }
    }
    // The failures stay only in catalogueFailures_ and the channels' failure().
    startMissing(true);
}

void RecordingControl::retryNotRecording()
{
    for (RecordingChannel *recorder : channels_) {
        // The file is abandoned first, so the startMissing below can give the camera a new file in
        // the same round.
        if (recorder && !recorder->outputFileInPlace())
            recorder->abandonMovedOutput();
    }
    startMissing(true);
}

QString RecordingControl::notRecordingReason(int camera) const
{
    if (!shouldRecord(camera) || !hasChannel(camera) || channel(camera).isRecording())
        return {};
    if (!catalogueFailures_[camera - 1].isEmpty())
        return catalogueFailures_[camera - 1];
    const QString failure = channel(camera).failure();
    // No stored reason: a fixed message that a later retry will try again.
    return failure.isEmpty() ? QStringLiteral("未能开始录像，稍后重试") : failure;
}

QStringList RecordingControl::liveRecordingFiles() const
{
    QStringList live;
    for (const RecordingChannel *channel : channels_) {
        if (channel && channel->isRecording())
            live << QFileInfo(channel->outputPath()).canonicalFilePath();
    }
    return live;
}

RecordingFileRule RecordingControl::fileRule(const RecordingFolders &folders, const QString &currentPrefix) const
{
    return RecordingFileRule(folders.prefixes() << currentPrefix, liveRecordingFiles());
}

QStringList RecordingControl::recordingStatus() const
{
    QStringList parts;
    for (const RecordingChannel *channel : channels_) {
        if (channel && channel->isRecording())
            parts << QStringLiteral("摄像头%1录像: %2")
                         .arg(channel->camera())
                         .arg(QFileInfo(channel->outputPath()).fileName());
    }
    return parts;
}
