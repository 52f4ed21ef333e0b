/*
 * Builds the station from the handed-in services and ties its parts together with lambdas that
 * call back into it. Members are built in declaration order. The lambdas reach events_ and the
 * channels only when they are later invoked, after the constructor body has made all four channels
 * and handed them to recording_. Monitoring hooks then start recording and motion watching after a
 * start, and stop both before a stop.
 */
#include "station/Station.h"

#include "settings/CameraCount.h"
#include "settings/SaveFolder.h"
#include "settings/TGlobal.h"

Station::Station(const StationServices &services, QObject *parent)
    : QObject(parent),
      services_(services),
      recordingFolders_(recordingFoldersListFile(services.programFolder)),
      monitoring_(services.captureBackend, frameSlots_, *services.clock, *services.settings),
      recording_(*services.settings, [this](int camera) { return monitoring_.cameraOpened(camera); }),
      rotation_(rotationTimer_, FileRotation::Hooks{[this] { return monitoring_.monitoringOn(); },
                                                    [this] {
                                                        recording_.rotateFiles();
                                                        events_.splitOpenEvents();
                                                    }}),
      reclaim_(reclaimTimer_, services.diskSpace, *services.settings, services.programFolder,
               [this] { return fileRule(); }),
      snapshots_(SnapshotController::pictureSourceOf(frameSlots_), *services.clock, *services.desktop),
      events_(frameSlots_, *services.clock, [this](int camera) {
          // channel() uses array at(), so a camera outside 1..4 throws; a channel that is not
          // recording gives its catalogue row with an empty path.
          const RecordingChannel &recording = channel(camera);
          return RecordingRowRef{recording.catalogueRow(),
                                 recording.isRecording() ? recording.outputPath() : QString()};
      })
{
    // Camera numbers 1..4 map to indexes 0..3; each channel is owned here and recording_ only
    // receives its raw pointer.
    for (int camera = 1; camera <= 4; ++camera) {
        channels_[camera - 1] = std::make_unique<RecordingChannel>(channelSetup(camera));
        recording_.setChannel(camera, channels_[camera - 1].get());
    }
    MonitoringControl::Hooks hooks;
    hooks.layOutPanes = [this] { emit layoutRequested(); };
    hooks.blankPanes = [this](int camera) { emit paneBlankRequested(camera); };
    hooks.afterStart = [this] {
        recording_.start();
        startWatchingForMotion();
    };
    // Motion watching stops before the recordings whose rows it reports against.
    hooks.beforeStop = [this] {
        events_.stop();
        recording_.stop();
    };
    monitoring_.setHooks(hooks);

    // Their ticks are bound by whoever runs the station (the window's Txstwo and typdel).
    rotationTimer_.setInterval(FileRotation::intervalMs);
    reclaimTimer_.setInterval(DiskReclaim::intervalMs);
}

Station::~Station()
{
    // Timers stop first so no rotation or reclaim tick runs during teardown; the channels are then
    // destroyed while every other member, monitoring_ included, still exists.
    rotationTimer_.stop();
    reclaimTimer_.stop();
    events_.stop();
    for (auto &channel : channels_)
        channel.reset();
}

RecordingChannel::Setup Station::channelSetup(int camera)
{
    RecordingChannel::Setup setup;
    setup.camera = camera;
    setup.frameSize = RecordingChannel::frameSizeFor(camera);
    // These point at members of this station; the destructor resets the channels before those
    // members are destroyed.
    setup.frameSlot = &frameSlots_.slot(camera);
    setup.prompter = services_.prompter;
    setup.clock = services_.clock;
    setup.programFolder = services_.programFolder;
    setup.settings = services_.settings;
    setup.recordingFolders = &recordingFolders_;
    return setup;
}

void Station::setCatalogue(Tdbhouse *catalogue)
{
    for (auto &channel : channels_)
        channel->setCatalogue(catalogue);
    reclaim_.setCatalogue(catalogue);
    events_.setCatalogue(catalogue);
}

void Station::startWatchingForMotion()
{
    events_.start(camerasInUse(services_.settings->strstsl), services_.settings->motion);
}

QString Station::recordingPrefix() const
{
    return ::recordingPrefix(services_.settings->strbcpathz, services_.programFolder);
}

RecordingFileRule Station::fileRule() const
{
    return recording_.fileRule(recordingFolders_, recordingPrefix());
}

void Station::changeSettings(const std::function<void()> &change)
{
    // Only motion watching stops and the cameras close; the recordings keep running through the
    // change.
    if (monitoring_.monitoringOn()) {
        events_.stop();
        monitoring_.closeCamerasForCount();
    }
    change();
    // Checked again after the change; the cameras reopen for the new count and recording follows
    // it before motion watching resumes.
    if (monitoring_.monitoringOn()) {
        monitoring_.openCamerasForCount();
        recording_.followCameraCount();
        startWatchingForMotion();
    }
}
