#pragma once

#include <functional>

class QTimer;

// File rotation: every 100 minutes while monitoring is on, each recording
// finishes its file and continues in a new one between two frames. The
// cameras stay open and monitoring stays on, so not a frame goes unrecorded.
class FileRotation
{
public:
    static constexpr int intervalMs = 100 * 60 * 1000;

    struct Hooks
    {
        std::function<bool()> monitoringOn;
        // Every recording continues in a new file.
        std::function<void()> rotateFiles;
    };

    // The rotation timer is the window's `Txstwo`; the rotation stops and restarts it.
    FileRotation(QTimer &timer, Hooks hooks);

    // The tick of the rotation timer. Failures are dropped: it runs unattended.
    void tick();

private:
    QTimer &timer_;
    Hooks hooks_;
};
