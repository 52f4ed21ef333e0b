#pragma once

#include "catalogue/Tdbhouse.h"
#include "common/CommandGuard.h"
#include "monitor/capture/CameraCapture.h"
#include "station/Station.h"
#include "support/FakeCaptureBackend.h"
#include "support/FakeClock.h"
#include "support/FakeDesktopOpener.h"
#include "support/FakeDiskSpace.h"
#include "support/FakePrompter.h"
#include "support/ProgramFolder.h"

// The station as the program composes it, without any window: a sandbox
// folder standing in for the program's folder with its settings file and
// catalogue, scripted cameras, a fake clock, disk and prompter.
struct RecordingRig : ProgramFolder
{
    // With a backend given, the station captures from it instead of the scripted
    // cameras; with a clock given, it tells the time instead of the still one.
    explicit RecordingRig(bool withCatalogueFile = true, CaptureBackend *backend = nullptr,
                          const Clock *clockInstead = nullptr)
        : ProgramFolder(withCatalogueFile), backend_(backend ? backend : &cameras),
          clock_(clockInstead ? clockInstead : &clock)
    {
        settings->strbcpathz = folder;
        dbhouse.openCatalogue(folder);
        station.setCatalogue(&dbhouse);
    }

    // Adds devices "Cam 1".."Cam N" and reads the device list.
    void addCameras(int count)
    {
        for (int i = 1; i <= count; ++i)
            cameras.addDevice(QString("Cam %1").arg(i));
        monitoring.refreshDevices();
    }

    // Monitoring start and stop as operator commands: a failure becomes a message box.
    void start() { runGuarded(prompter, [this] { monitoring.start(); }); }
    void stop() { runGuarded(prompter, [this] { monitoring.stop(); }); }

    RecordingChannel &channel(int camera) { return station.channel(camera); }

    StationServices services()
    {
        StationServices services;
        services.settings = settings.get();
        services.clock = clock_;
        services.captureBackend = backend_;
        services.diskSpace = &disk;
        services.prompter = &prompter;
        services.desktop = &desktop;
        services.programFolder = folder;
        return services;
    }

    FakePrompter prompter;
    FakeClock clock;
    FakeCaptureBackend cameras;
    FakeDiskSpace disk;
    FakeDesktopOpener desktop;
    CaptureBackend *backend_;
    const Clock *clock_;
    Tdbhouse dbhouse;
    Station station{services()};
    FrameSlots &frameSlots = station.frameSlots();
    MonitoringControl &monitoring = station.monitoring();
    RecordingControl &recording = station.recording();
    RecordingFolders &recordingFolders = station.recordingFolders();
    QTimer &txstwo = station.rotationTimer();
    QTimer &typdel = station.reclaimTimer();
    FileRotation &rotation = station.rotation();
    DiskReclaim &reclaim = station.reclaim();
};
