#include "record/encoder/FrameInputAdapter.h"

void FrameSource::set(std::function<SharedFrame()> readFrame)
{
    std::lock_guard lock(mutex_);
    readFrame_ = std::move(readFrame);
}

SharedFrame FrameSource::read() const
{
    std::lock_guard lock(mutex_);
    return readFrame_ ? readFrame_() : nullptr;
}

FrameInputAdapter::FrameInputAdapter(QObject *parent)
    : QObject(parent), source_(std::make_shared<FrameSource>())
{
}

FrameInputAdapter::~FrameInputAdapter()
{
    // A task still running records black from now on instead of calling
    // into whatever the function refers to.
    source_->set(nullptr);
}

void FrameInputAdapter::setFrameSource(std::function<SharedFrame()> readFrame)
{
    source_->set(std::move(readFrame));
}
