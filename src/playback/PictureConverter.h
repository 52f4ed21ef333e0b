#pragma once

#include "common/FfmpegHandles.h"

#include <QImage>

// Turns a decoded picture into the QImage Format_RGB32 the views show, at
// the picture's own size. Full-range pictures (MJPEG's "yuvj" formats, or a
// frame that says so) keep their levels. The scaler is rebuilt only when the
// input changes.
class PictureConverter
{
public:
    // A null image when the frame cannot be converted.
    QImage convert(const AVFrame &frame);

private:
    SwsContextPtr scaler_;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    int sourceFormat_ = AV_PIX_FMT_NONE;
    int sourceRange_ = AVCOL_RANGE_UNSPECIFIED;
};
