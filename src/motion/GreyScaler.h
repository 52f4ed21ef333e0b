#pragma once

#include "common/FfmpegHandles.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

// Turns a camera picture into the small grey picture motion is looked for
// in. swscale's fast bilinear filter: the detector's speck rule copes with
// the noise it leaves, at two thirds of an area average's cost.
class GreyScaler
{
public:
    static constexpr QSize size{160, 120};

    // From the luma plane of a YUV frame: a quarter of the memory an RGB
    // picture of the same size takes to read. False when it cannot be scaled;
    // `grey` then stays as it was.
    bool scaleLuma(const AVFrame &frame, std::vector<uint8_t> &grey);
    // From an RGB picture (Format_RGB32 or Format_ARGB32).
    bool scale(const QImage &picture, std::vector<uint8_t> &grey);

private:
    bool scalePlane(const uint8_t *plane, int stride, QSize planeSize, AVPixelFormat format,
                    std::vector<uint8_t> &grey);

    SwsContextPtr scaler_;
};
