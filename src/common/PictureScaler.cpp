#include "common/PictureScaler.h"

#include "common/FullRangeFormats.h"

#include <algorithm>
#include <memory>
#include <vector>

PictureScaler::PictureScaler(QSize outputSize, AVPixelFormat outputFormat, bool fullRangeOutput)
    : outputSize_(outputSize), outputFormat_(outputFormat), fullRangeOutput_(fullRangeOutput)
{
}

bool PictureScaler::fits(const AVFrame &frame) const
{
    return context_ && frame.width == sourceWidth_ && frame.height == sourceHeight_ && frame.format == sourceFormat_
        && frame.color_range == sourceRange_;
}

SwsContext *PictureScaler::scalerFor(const AVFrame &frame)
{
    if (fits(frame))
        return context_.get();
    if (frame.width <= 0 || frame.height <= 0 || frame.format < 0)
        return nullptr;
    bool fullRange = false;
    const AVPixelFormat source = withoutFullRangeAlias(static_cast<AVPixelFormat>(frame.format), &fullRange);
    if (frame.color_range == AVCOL_RANGE_JPEG)
        fullRange = true;
    context_.reset(sws_getContext(frame.width, frame.height, source, outputSize_.width(), outputSize_.height(),
                                  outputFormat_, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!context_)
        return nullptr;
    const int *coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    sws_setColorspaceDetails(context_.get(), coefficients, fullRange ? 1 : 0, coefficients, fullRangeOutput_ ? 1 : 0,
                             0, 1 << 16, 1 << 16);
    sourceWidth_ = frame.width;
    sourceHeight_ = frame.height;
    sourceFormat_ = frame.format;
    sourceRange_ = frame.color_range;
    return context_.get();
}

namespace {

// The scalers one thread has used lately: the window's thread converts the
// pictures of up to four cameras, each possibly of its own kind.
PictureScaler &scalerOnThisThread(const AVFrame &frame, QSize size)
{
    constexpr std::size_t kept = 8;
    thread_local std::vector<std::unique_ptr<PictureScaler>> scalers;
    const auto found = std::find_if(scalers.begin(), scalers.end(), [&](const auto &scaler) {
        return scaler->outputSize() == size && scaler->fits(frame);
    });
    if (found != scalers.end())
        return **found;
    if (scalers.size() == kept)
        scalers.erase(scalers.begin());
    scalers.push_back(std::make_unique<PictureScaler>(size, AV_PIX_FMT_RGB32, true));
    return *scalers.back();
}

} // namespace

QImage rgbPictureOf(const AVFrame &frame, QSize size)
{
    if (frame.width <= 0 || frame.height <= 0 || frame.format < 0 || size.isEmpty())
        return {};
    SwsContext *scaler = scalerOnThisThread(frame, size).scalerFor(frame);
    if (!scaler)
        return {};
    // AV_PIX_FMT_RGB32 is 0xAARRGGBB in native order, the layout of Format_RGB32.
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    uint8_t *destination[4] = {image.bits(), nullptr, nullptr, nullptr};
    int destinationStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, destination, destinationStride) <= 0)
        return {};
    return image;
}
