#pragma once

#include "common/FfmpegHandles.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

// Turns a camera picture (Format_RGB32) into the small grey picture motion
// is looked for in. swscale's fast bilinear filter: the detector's speck
// rule copes with the noise it leaves, at two thirds of an area average's cost.
class GreyScaler
{
public:
    static constexpr QSize size{160, 120};

    // False when the picture cannot be scaled; `grey` then stays as it was.
    bool scale(const QImage &picture, std::vector<uint8_t> &grey);

private:
    SwsContextPtr scaler_;
};
