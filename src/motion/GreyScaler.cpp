#include "motion/GreyScaler.h"

bool GreyScaler::scale(const QImage &picture, std::vector<uint8_t> &grey)
{
    if (picture.isNull() || (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32))
        return false;
    // 0xAARRGGBB words are B, G, R, A in memory on a little-endian machine.
    const AVPixelFormat format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB;
    scaler_.reset(sws_getCachedContext(scaler_.release(), picture.width(), picture.height(), format, size.width(),
                                       size.height(), AV_PIX_FMT_GRAY8, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler_)
        return false;
    grey.resize(size_t(size.width()) * size.height());
    const uint8_t *source[1] = {picture.constBits()};
    const int sourceStride[1] = {int(picture.bytesPerLine())};
    uint8_t *target[1] = {grey.data()};
    const int targetStride[1] = {size.width()};
    return sws_scale(scaler_.get(), source, sourceStride, 0, picture.height(), target, targetStride) > 0;
}
