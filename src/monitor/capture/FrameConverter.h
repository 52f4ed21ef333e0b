#pragma once

#include "common/FfmpegHandles.h"

#include <QImage>
#include <QSize>

// Turns decoded frames of any pixel format and size into the two forms the
// program uses, both at one fixed output size: QImage Format_RGB32 to show,
// and YUV 4:2:0 to record. A decoder picture already in the recorded form is
// taken by reference, not copied. Scalers are rebuilt only when the input changes.
class FrameConverter
{
public:
    explicit FrameConverter(QSize outputSize);

    // A null image when the frame cannot be converted.
    QImage convert(const AVFrame &frame);
    // Null when the frame cannot be converted.
    FramePtr toRecordedForm(const AVFrame &frame);

private:
    // A scaler to one output format, kept while its input stays the same.
    struct Scaler
    {
        SwsContextPtr context;
        int sourceWidth = 0;
        int sourceHeight = 0;
        int sourceFormat = AV_PIX_FMT_NONE;
    };
    SwsContext *scalerFor(Scaler &scaler, const AVFrame &frame, AVPixelFormat outputFormat, bool fullRangeOutput);

    QSize outputSize_;
    Scaler pictureScaler_;
    Scaler recordedScaler_;
};
