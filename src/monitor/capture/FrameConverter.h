#pragma once

#include "common/FfmpegHandles.h"
#include "common/PictureScaler.h"
#include "common/ShownPicture.h"

#include <QSize>

// Turns decoded frames of any pixel format and size into the two forms the
// program uses, both at one fixed output size: the picture to show, converted
// only when a view asks for it, and YUV 4:2:0 to record. A decoder picture
// already in the recorded form is taken by reference, not copied.
class FrameConverter
{
public:
    explicit FrameConverter(QSize outputSize);

    // A null picture when the frame is empty.
    ShownPicture toShownPicture(const AVFrame &frame) const;
    // Null when the frame cannot be converted.
    FramePtr toRecordedForm(const AVFrame &frame);

private:
    QSize outputSize_;
    PictureScaler recordedScaler_;
};
