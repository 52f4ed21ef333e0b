#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
}

// MJPEG and some cameras decode to the old full-range "yuvj" formats, which
// swscale accepts only with a warning: the plain format, and whether the
// range is full.
inline AVPixelFormat withoutFullRangeAlias(AVPixelFormat format, bool *fullRange)
{
    *fullRange = true;
    switch (format) {
    case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: return AV_PIX_FMT_YUV411P;
    default: break;
    }
    *fullRange = false;
    return format;
}
