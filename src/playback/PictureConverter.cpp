/*
 * Converts decoded frames to RGB32 QImages using a swscale context. The context is cached and
 * rebuilt only when the size, pixel format or colour range differs from the previous frame.
 */
#include "playback/PictureConverter.h"

#include "common/FullRangeFormats.h"

QImage PictureConverter::convert(const AVFrame &frame)
{
    if (frame.width <= 0 || frame.height <= 0 || frame.format < 0)
        return {};
    if (!scaler_ || frame.width != sourceWidth_ || frame.height != sourceHeight_ || frame.format != sourceFormat_
        || frame.color_range != sourceRange_) {
        bool fullRange = false;
        // A full-range alias is mapped to its plain format, with the range carried as a flag. A
        // frame marked with JPEG range is treated the same way.
        const AVPixelFormat source = withoutFullRangeAlias(static_cast<AVPixelFormat>(frame.format), &fullRange);
        fullRange = fullRange || frame.color_range == AVCOL_RANGE_JPEG;
        scaler_.reset(sws_getContext(frame.width, frame.height, source, frame.width, frame.height,
                                     AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler_)
            return {};
        const int *coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
        // The source range is taken as found and the destination is full range. Brightness is 0,
        // and contrast and saturation are 1.0 in 16.16 fixed point.
        sws_setColorspaceDetails(scaler_.get(), coefficients, fullRange ? 1 : 0, coefficients, 1, 0, 1 << 16,
                                 1 << 16);
        sourceWidth_ = frame.width;
        sourceHeight_ = frame.height;
        sourceFormat_ = frame.format;
        sourceRange_ = frame.color_range;
    }
    // AV_PIX_FMT_RGB32 is 0xAARRGGBB in native order, the layout of Format_RGB32.
    QImage image(frame.width, frame.height, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    uint8_t *destination[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int destinationStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    // Input and output sizes match, so swscale only converts the colour. A slice height of zero or
    // less counts as a failure.
    if (sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, destination, destinationStride) <= 0)
        return {};
    return image;
}
