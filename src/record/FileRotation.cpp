#include "record/FileRotation.h"

#include "common/CommandGuard.h"

#include <QTimer>

FileRotation::FileRotation(QTimer &timer, Hooks hooks) : timer_(timer), hooks_(std::move(hooks))
{
}

void FileRotation::tick()
{
    timer_.stop();
    if (hooks_.monitoringOn())
        runQuietly([this] { hooks_.rotateFiles(); });
    // Restarting counts the next 100 minutes from the end of this rotation.
    timer_.start();
}
