#pragma once

#include "common/CameraFrame.h"
#include "common/FrameStamp.h"

class Clock;

// Makes the frame everything downstream shares: the picture to show and its
// recorded form with the clock's date and time in the corner. One per thread
// that finishes frames (each camera's own, and the window's for the
// "no signal" picture), since the stamp keeps its letters between frames.
class FrameFinishing
{
public:
    explicit FrameFinishing(const Clock &clock) : clock_(clock) {}

    // `recorded` is the picture's YUV 4:2:0 form when the device gave one;
    // otherwise the picture is converted here.
    SharedFrame finish(const ShownPicture &picture, FramePtr recorded, qint64 capturedAtNs, bool noSignal = false);

private:
    // A copy of a picture someone else still holds (a decoder's reference
    // frame), in a buffer from a pool: thirty copies a second cost no
    // allocation each.
    FramePtr writableCopyOf(const AVFrame &picture);

    const Clock &clock_;
    YuvTimeStamp stamp_;
    BufferPoolPtr copies_;
    int copySize_ = 0;
};
