#pragma once

#include "common/FfmpegHandles.h"

#include <QImage>
#include <QSize>

// A swscale context from one kind of decoded picture (size, pixel format,
// range) to one output size and format, rebuilt only when the input changes.
class PictureScaler
{
public:
    PictureScaler(QSize outputSize, AVPixelFormat outputFormat, bool fullRangeOutput);

    // Null when swscale cannot convert the frame.
    SwsContext *scalerFor(const AVFrame &frame);
    // True when scalerFor(frame) would reuse the context it has.
    bool fits(const AVFrame &frame) const;
    QSize outputSize() const { return outputSize_; }

private:
    QSize outputSize_;
    AVPixelFormat outputFormat_;
    bool fullRangeOutput_;
    SwsContextPtr context_;
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    int sourceFormat_ = AV_PIX_FMT_NONE;
    int sourceRange_ = AVCOL_RANGE_UNSPECIFIED;
};

// The picture the panes show of a decoded frame: Format_RGB32 at `size`, full
// range. The calling thread keeps the scalers it made, so the next pictures of
// the same cameras cost no set-up. A null image when it cannot be converted.
QImage rgbPictureOf(const AVFrame &frame, QSize size);
