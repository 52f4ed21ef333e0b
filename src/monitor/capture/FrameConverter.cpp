#include "monitor/capture/FrameConverter.h"

#include "common/FullRangeFormats.h"

namespace {

bool isUsable(const AVFrame &frame)
{
    return frame.width > 0 && frame.height > 0 && frame.format >= 0;
}

} // namespace

FrameConverter::FrameConverter(QSize outputSize)
    : outputSize_(outputSize)
{
}

SwsContext *FrameConverter::scalerFor(Scaler &scaler, const AVFrame &frame, AVPixelFormat outputFormat,
                                      bool fullRangeOutput)
{
    if (scaler.context && frame.width == scaler.sourceWidth && frame.height == scaler.sourceHeight
        && frame.format == scaler.sourceFormat)
        return scaler.context.get();
    bool fullRange = false;
    const AVPixelFormat source = withoutFullRangeAlias(static_cast<AVPixelFormat>(frame.format), &fullRange);
    if (frame.color_range == AVCOL_RANGE_JPEG)
        fullRange = true;
    scaler.context.reset(sws_getContext(frame.width, frame.height, source, outputSize_.width(),
                                        outputSize_.height(), outputFormat, SWS_BILINEAR, nullptr, nullptr,
                                        nullptr));
    if (!scaler.context)
        return nullptr;
    const int *coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    sws_setColorspaceDetails(scaler.context.get(), coefficients, fullRange ? 1 : 0, coefficients,
                             fullRangeOutput ? 1 : 0, 0, 1 << 16, 1 << 16);
    scaler.sourceWidth = frame.width;
    scaler.sourceHeight = frame.height;
    scaler.sourceFormat = frame.format;
    return scaler.context.get();
}

QImage FrameConverter::convert(const AVFrame &frame)
{
    if (!isUsable(frame))
        return {};
    SwsContext *scaler = scalerFor(pictureScaler_, frame, AV_PIX_FMT_RGB32, true);
    if (!scaler)
        return {};
    // AV_PIX_FMT_RGB32 is 0xAARRGGBB in native order, the layout of Format_RGB32.
    QImage image(outputSize_, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    uint8_t *destination[4] = {image.bits(), nullptr, nullptr, nullptr};
    int destinationStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    const int rows = sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, destination, destinationStride);
    if (rows <= 0)
        return {};
    return image;
}

FramePtr FrameConverter::toRecordedForm(const AVFrame &frame)
{
    if (!isUsable(frame))
        return nullptr;
    if (frame.format == AV_PIX_FMT_YUV420P && frame.color_range != AVCOL_RANGE_JPEG
        && QSize(frame.width, frame.height) == outputSize_)
        return FramePtr(av_frame_clone(&frame));

    SwsContext *scaler = scalerFor(recordedScaler_, frame, AV_PIX_FMT_YUV420P, false);
    if (!scaler)
        return nullptr;
    FramePtr converted = allocatedFrame(AV_PIX_FMT_YUV420P, outputSize_.width(), outputSize_.height());
    if (!converted)
        return nullptr;
    if (sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, converted->data, converted->linesize) <= 0)
        return nullptr;
    return converted;
}
