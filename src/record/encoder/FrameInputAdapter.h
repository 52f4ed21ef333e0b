#pragma once

#include "common/CameraFrame.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

// Where a running task gets its pictures: a function called on the encoder's
// worker thread once per frame. Replacing it waits for a call in progress,
// so the old function is never called after the replacement returns.
class FrameSource
{
public:
    void set(std::function<SharedFrame()> readFrame);
    // The current frame; null when there is none yet.
    SharedFrame read() const;

private:
    mutable std::mutex mutex_;
    std::function<SharedFrame()> readFrame_;
};

// The "frameinput" input of an encoding task: the task is handed the
// adapter's frame source when it is added.
class FrameInputAdapter : public QObject
{
    Q_OBJECT

public:
    explicit FrameInputAdapter(QObject *parent = nullptr);
    ~FrameInputAdapter() override;

    // Called on the worker thread at the frame rate; returns the frame to
    // record (its recorded form is encoded as it is when it has the file's
    // size, and stretched over the whole picture otherwise), or null for a
    // black frame.
    void setFrameSource(std::function<SharedFrame()> readFrame);

    // What a task reads from; it stays valid while the task holds it, even
    // if the adapter goes away (the task then records black).
    std::shared_ptr<FrameSource> source() const { return source_; }

private:
    const std::shared_ptr<FrameSource> source_;
};
