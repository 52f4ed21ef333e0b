/*
 * Scales either a YUV 4:2:0 frame's luma plane or a 32-bit RGB QImage down to a packed 160x120
 * GRAY8 buffer. Both paths go through scalePlane, which reuses one cached swscale context while
 * the source size and format stay the same.
 */
#include "motion/GreyScaler.h"

bool GreyScaler::scaleLuma(const AVFrame &frame, std::vector<uint8_t> &grey)
{
    const auto format = static_cast<AVPixelFormat>(frame.format);
    // Only planar 4:2:0 frames are taken, since plane 0 is then full-size luma that can be read as
    // GRAY8 with no colour conversion.
    if (format != AV_PIX_FMT_YUV420P && format != AV_PIX_FMT_YUVJ420P)
        return false;
    return scalePlane(frame.data[0], frame.linesize[0], QSize(frame.width, frame.height), AV_PIX_FMT_GRAY8, grey);
}

bool GreyScaler::scale(const QImage &picture, std::vector<uint8_t> &grey)
{
    if (picture.isNull() || (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32))
        return false;
    // 0xAARRGGBB words are B, G, R, A in memory on a little-endian machine.
    const AVPixelFormat format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB;
    return scalePlane(picture.constBits(), int(picture.bytesPerLine()), picture.size(), format, grey);
}

bool GreyScaler::scalePlane(const uint8_t *plane, int stride, QSize planeSize, AVPixelFormat format,
                            std::vector<uint8_t> &grey)
{
    if (!plane || planeSize.width() <= 0 || planeSize.height() <= 0)
        return false;
    // sws_getCachedContext takes ownership of the old context and either returns it unchanged or
    // frees it and makes a new one. release and reset pass ownership across without a double free.
    scaler_.reset(sws_getCachedContext(scaler_.release(), planeSize.width(), planeSize.height(), format, size.width(),
                                       size.height(), AV_PIX_FMT_GRAY8, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler_)
        return false;
    // The output rows are packed with the stride equal to the width: 19,200 bytes.
    grey.resize(size_t(size.width()) * size.height());
    const uint8_t *source[1] = {plane};
    const int sourceStride[1] = {stride};
    uint8_t *target[1] = {grey.data()};
    const int targetStride[1] = {size.width()};
    // sws_scale returns the number of output rows written, so 0 means nothing was scaled.
    return sws_scale(scaler_.get(), source, sourceStride, 0, planeSize.height(), target, targetStride) > 0;
}
