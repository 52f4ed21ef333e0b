#pragma once

#include "common/FfmpegHandles.h"

// Stretches a picture of any size and pixel format over a whole encoder
// frame, converting it in the same step: for the frames that cannot go to the
// encoder as they are. Lives on the worker thread.
class FrameScaler
{
public:
    // Fills the frame (already sized and allocated) from the picture; no
    // picture gives a black frame.
    void fill(AVFrame *frame, const AVFrame *picture);

private:
    SwsContextPtr scaler_;
};
