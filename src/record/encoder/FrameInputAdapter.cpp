#include "record/encoder/FrameInputAdapter.h"


void FrameSource::set(std::function<QImage()> readPicture)
{
    std::lock_guard lock(mutex_);
    readPicture_ = std::move(readPicture);
}

QImage FrameSource::read() const
{
    std::lock_guard lock(mutex_);
    return readPicture_ ? readPicture_() : QImage();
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

void FrameInputAdapter::setFrameSource(std::function<QImage()> readPicture)
{
    source_->set(std::move(readPicture));
}
