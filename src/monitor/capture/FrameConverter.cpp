/*
 * Makes both output forms of a decoded frame at one output size. The shown picture keeps a clone
 * of the frame for later conversion; the recorded form is scaled into a new frame unless it can be
 * cloned as is.
 */
#include "monitor/capture/FrameConverter.h"

namespace {

bool isUsable(const AVFrame &frame)
{
    // format is -1 when unset, so frames without a picture are rejected.
    return frame.width > 0 && frame.height > 0 && frame.format >= 0;
}

} // namespace

FrameConverter::FrameConverter(QSize outputSize)
    : outputSize_(outputSize), recordedScaler_(outputSize, AV_PIX_FMT_YUV420P, false)
{
}

ShownPicture FrameConverter::toShownPicture(const AVFrame &frame) const
{
    if (!isUsable(frame))
        return {};
    return ShownPicture::convertedOnDemand(FramePtr(av_frame_clone(&frame)), outputSize_);
}

FramePtr FrameConverter::toRecordedForm(const AVFrame &frame)
{
    if (!isUsable(frame))
        return nullptr;
    // Only limited-range YUV 4:2:0 already at the output size is cloned; full-range goes through
    // the scaler.
    if (frame.format == AV_PIX_FMT_YUV420P && frame.color_range != AVCOL_RANGE_JPEG
        && QSize(frame.width, frame.height) == outputSize_)
        return FramePtr(av_frame_clone(&frame));

    SwsContext *scaler = recordedScaler_.scalerFor(frame);
    if (!scaler)
        return nullptr;
    FramePtr converted = allocatedFrame(AV_PIX_FMT_YUV420P, outputSize_.width(), outputSize_.height());
    if (!converted)
        return nullptr;
    // A non-positive return means nothing was scaled.
    if (sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, converted->data, converted->linesize) <= 0)
        return nullptr;
    return converted;
}
