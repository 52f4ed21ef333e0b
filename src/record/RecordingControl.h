#pragma once

#include "common/RecordingFileRule.h"

#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>

class RecordingChannel;
class RecordingFolders;
class TGlobal;

// Recording start and stop for the cameras in use: every camera of the count
// whose opened flag is set gets a new file and records into it; stop finishes
// every file being written, one after another. Decided from the settings and
// flags as they are at the moment of the call.
//
// Recording never stops silently: between a start and a stop, a camera in use
// whose recording could not start or broke off (a busy or missing catalogue, a
// full disk, its file or folder removed) is tried again every ten seconds, each
// camera on its own, without a box; notRecordingReason() says why meanwhile.
class RecordingControl
{
public:
    static constexpr int retryIntervalMs = 10 * 1000;

    // settings: the recording switch (strsfbcsp) and the camera count, read at each use.
    RecordingControl(const TGlobal &settings, std::function<bool(int camera)> cameraOpened);

    // Channel k records camera k; camera 1's lives on the main window, the others on their forms.
    void setChannel(int camera, RecordingChannel *channel);
    bool hasChannel(int camera) const;
    // Throws AppError when the camera has no channel.
    RecordingChannel &channel(int camera) const;

    // "start保存视频": open and start the channel of each camera in use that
    // opened, each on its own; then AppError naming every camera whose row
    // could not be written. Encoder failures come up in boxes of their own.
    void start();
    // "stop视频": finish every file being written, also of cameras no longer in use.
    void stop();
    // After the camera count changed while monitoring: a camera no longer in
    // use finishes its file now, a camera newly in use starts recording now
    // (when the recording switch is on).
    void followCameraCount();
    // The file rotation: each recording continues in a new file between two
    // frames, the cameras stay open; a camera that should record but does
    // not is started. Quiet.
    void rotateFiles();
    // One retry round: ends recordings whose file was removed, and starts
    // each camera that should record but does not. Quiet.
    void retryNotRecording();

    // Why camera N, in use and open, is not recording while it should; empty otherwise.
    QString notRecordingReason(int camera) const;
    void setRetryIntervalMs(int intervalMs) { retryTimer_.setInterval(intervalMs); }
    bool retrying() const { return retryTimer_.isActive(); }

    // The files the channels are writing right now, as canonical paths.
    QStringList liveRecordingFiles() const;
    // The deletion rule as it stands: the folders in the list, the current
    // save-folder prefix (counted even when the list could not be written),
    // and the live files kept.
    RecordingFileRule fileRule(const RecordingFolders &folders, const QString &currentPrefix) const;
    // "摄像头N录像: <file name>" for each channel that records.
    QStringList recordingStatus() const;

private:
    bool shouldRecord(int camera) const;
    // Starts each camera that should record and does not; the failures, one line per camera.
    QStringList startMissing(bool quiet);

    const TGlobal &settings_;
    std::function<bool(int camera)> cameraOpened_;
    std::array<RecordingChannel *, 4> channels_{};
    std::array<QString, 4> catalogueFailures_; // a row that could not be written, per camera
    QTimer retryTimer_;
};
