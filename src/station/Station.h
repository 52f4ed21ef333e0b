#pragma once

#include "common/FrameSlots.h"
#include "common/RecordingFileRule.h"
#include "common/RecordingFolders.h"
#include "monitor/MonitoringControl.h"
#include "record/DiskReclaim.h"
#include "record/FileRotation.h"
#include "record/RecordingChannel.h"
#include "record/RecordingControl.h"
#include "snapshot/SnapshotController.h"
#include "station/CameraEventLog.h"

#include <QObject>

#include <functional>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

class CaptureBackend;
class Clock;
class DesktopOpener;
class DiskSpace;
class Prompter;
class TGlobal;
class Tdbhouse;

// What the station works with, handed in so tests can use fakes.
struct StationServices
{
    TGlobal *settings = nullptr;
    const Clock *clock = nullptr;
    CaptureBackend *captureBackend = nullptr;
    const DiskSpace *diskSpace = nullptr;
    Prompter *prompter = nullptr;
    DesktopOpener *desktop = nullptr;
    QString programFolder; // with a trailing "/"
};

// The surveillance station without any widget: the four cameras and their
// frame slots, the four recording channels, recording control, the file
// rotation and the disk-space reclaim with their timers, and snapshots. It
// composes them once; the window and the tests each build one and bind to it.
// Commands go to its parts; what the window shows comes through their signals
// and the station's own.
class Station : public QObject
{
    Q_OBJECT
public:
    explicit Station(const StationServices &services, QObject *parent = nullptr);
    // Recordings finish before the cameras that feed them close.
    ~Station() override;

    // The catalogue comes after the station, as the data module comes after the main window.
    void setCatalogue(Tdbhouse *catalogue);

    FrameSlots &frameSlots() { return frameSlots_; }
    MonitoringControl &monitoring() { return monitoring_; }
    RecordingControl &recording() { return recording_; }
    RecordingChannel &channel(int camera) { return *channels_.at(camera - 1); }
    FileRotation &rotation() { return rotation_; }
    DiskReclaim &reclaim() { return reclaim_; }
    SnapshotController &snapshots() { return snapshots_; }
    // Motion events and lost stretches of the cameras, while monitoring.
    CameraEventLog &events() { return events_; }
    RecordingFolders &recordingFolders() { return recordingFolders_; }
    // The window's `Txstwo` and `typdel`.
    QTimer &rotationTimer() { return rotationTimer_; }
    QTimer &reclaimTimer() { return reclaimTimer_; }

    // The settings menu: while monitoring, the cameras close around the change
    // (the dialog) and reopen for the new count; the recordings run on through
    // it, and afterwards a camera no longer in use finishes its file and a
    // camera newly in use starts recording. Throws AppError as a start does.
    void changeSettings(const std::function<void()> &change);

    // The save folder as names are made from it, a relative one taken against the program's folder.
    QString recordingPrefix() const;
    // Which catalogue row's file may be deleted, for the browser and the reclaim.
    RecordingFileRule fileRule() const;

signals:
    // Monitoring starts: the panes are laid out for the camera count.
    void layoutRequested();
    // Camera N is being opened: its panes start empty.
    void paneBlankRequested(int camera);

private:
    RecordingChannel::Setup channelSetup(int camera);
    void startWatchingForMotion();

    StationServices services_;
    FrameSlots frameSlots_;
    RecordingFolders recordingFolders_;
    MonitoringControl monitoring_;
    std::array<std::unique_ptr<RecordingChannel>, 4> channels_;
    RecordingControl recording_;
    QTimer rotationTimer_;
    QTimer reclaimTimer_;
    FileRotation rotation_;
    DiskReclaim reclaim_;
    SnapshotController snapshots_;
    CameraEventLog events_;
};
