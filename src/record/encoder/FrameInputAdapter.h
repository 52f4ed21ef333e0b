#pragma once

#include <QImage>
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
    void set(std::function<QImage()> readPicture);
    // The current picture; a null image when there is none yet.
    QImage read() const;

private:
    mutable std::mutex mutex_;
    std::function<QImage()> readPicture_;
};

// The "frameinput" input of an encoding task: the task is handed the
// adapter's frame source when it is added.
class FrameInputAdapter : public QObject
{
    Q_OBJECT

public:
    explicit FrameInputAdapter(QObject *parent = nullptr);
    ~FrameInputAdapter() override;

    // Called on the worker thread at the frame rate; returns the picture to
    // record (any size and format, stretched over the whole frame), or a
    // null image for a black frame.
    void setFrameSource(std::function<QImage()> readPicture);

    // What a task reads from; it stays valid while the task holds it, even
    // if the adapter goes away (the task then records black).
    std::shared_ptr<FrameSource> source() const { return source_; }

private:
    const std::shared_ptr<FrameSource> source_;
};
