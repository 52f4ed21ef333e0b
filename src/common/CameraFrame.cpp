/*
 * Draws the snapshot stamp on demand and builds frames that do not come from a camera decoder.
 * yuvFrameOf converts a QImage to YUV 4:2:0 through swscale. frameOfPicture packs the unstamped
 * picture, its converted form and the stamp text into one shared CameraFrame. Only the YUV form
 * gets the stamp, and its area is kept in stampArea.
 */
#include "common/CameraFrame.h"

#include "common/FrameStamp.h"

QImage CameraFrame::stampedPicture() const
{
    if (stampText.isEmpty())
        return picture.image();
    // Drawing on the shared picture makes it a copy of its own.
    QImage copy = picture.image();
    drawTimeStamp(copy, stampText);
    return copy;
}

FramePtr yuvFrameOf(const QImage &picture)
{
    if (picture.isNull())
        return nullptr;
    // Other formats are converted to RGB32 so every pixel is one 32-bit word, which the single
    // packed plane below relies on.
    const QImage source = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
        ? picture
        : picture.convertToFormat(QImage::Format_RGB32);
    FramePtr frame = allocatedFrame(AV_PIX_FMT_YUV420P, source.width(), source.height());
    if (!frame)
        return nullptr;
    // 0xAARRGGBB words are B, G, R, A in memory on a little-endian machine.
    const AVPixelFormat sourceFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB;
    SwsContextPtr scaler(sws_getContext(source.width(), source.height(), sourceFormat, source.width(),
                                        source.height(), AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr,
                                        nullptr));
    if (!scaler)
        return nullptr;
    // The source is one packed plane, with bytesPerLine as its stride, so padded scan lines are
    // read correctly.
    const uint8_t *planes[1] = {source.constBits()};
    const int lineSizes[1] = {static_cast<int>(source.bytesPerLine())};
    sws_scale(scaler.get(), planes, lineSizes, 0, source.height(), frame->data, frame->linesize);
    return frame;
}

SharedFrame frameOfPicture(const QImage &picture, const QString &stampText, qint64 capturedAtNs)
{
    auto frame = std::make_shared<CameraFrame>();
    frame->picture = picture;
    frame->recorded = yuvFrameOf(picture);
    frame->stampText = stampText;
    frame->capturedAtNs = capturedAtNs;
    // The stamp is drawn only when the conversion succeeded; the shown picture stays without it.
    if (frame->recorded && !stampText.isEmpty()) {
        YuvTimeStamp stamp;
        frame->stampArea = stamp.stamp(*frame->recorded, stampText);
    }
    return frame;
}
