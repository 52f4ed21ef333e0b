/*
 * Fills an encoder frame either with black or with a picture scaled and converted to the frame's
 * size and pixel format. The scaling context is kept between calls and rebuilt only when the
 * source or target geometry, format or flags change, so a run of equal pictures reuses one
 * context. Any failure to build a context throws AppError.
 */
#include "record/encoder/FrameScaler.h"

#include "common/AppError.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

void fillBlack(AVFrame *frame)
{
    // Black is written in limited (MPEG) range, the range the encoder frames are assumed to use.
    const auto format = static_cast<AVPixelFormat>(frame->format);
    // av_image_fill_black takes ptrdiff_t line sizes, while AVFrame stores int, so the four planes
    // are copied across.
    ptrdiff_t lineSizes[4] = {};
    for (int plane = 0; plane < 4; ++plane)
        lineSizes[plane] = frame->linesize[plane];
    av_image_fill_black(frame->data, lineSizes, format, AVCOL_RANGE_MPEG, frame->width,
                        frame->height);
}

// At the same size only the colour conversion runs, and the fast path does it
// as well as the others; a size change gets proper bilinear filtering.
int scalingFlags(const AVFrame *picture, const AVFrame *frame)
{
    return picture->width == frame->width && picture->height == frame->height ? SWS_FAST_BILINEAR : SWS_BILINEAR;
}

} // namespace

void FrameScaler::fill(AVFrame *frame, const AVFrame *picture)
{
    if (!picture) {
        fillBlack(frame);
        return;
    }
    // The old context is released into sws_getCachedContext, which reuses it when the parameters
    // match and frees it otherwise (also on failure), so scaler_ must give up ownership before the
    // call and take back whatever comes out.
    scaler_.reset(sws_getCachedContext(scaler_.release(), picture->width, picture->height,
                                       static_cast<AVPixelFormat>(picture->format), frame->width, frame->height,
                                       static_cast<AVPixelFormat>(frame->format), scalingFlags(picture, frame),
                                       nullptr, nullptr, nullptr));
    if (!scaler_)
        throw AppError(QStringLiteral("Cannot scale a %1x%2 picture to %3x%4")
                           .arg(picture->width)
                           .arg(picture->height)
                           .arg(frame->width)
                           .arg(frame->height));
    // The whole source height is converted in one slice starting at row 0.
    sws_scale(scaler_.get(), picture->data, picture->linesize, 0, picture->height, frame->data, frame->linesize);
}
