/*
 * Builds a CameraFrame from a picture. It fills in the display fields, takes the YUV frame from
 * the caller or converts the picture, copies the frame when it is not writable, and draws the
 * clock text into it. Copies come from a pool that is rebuilt whenever the needed buffer size
 * changes.
 */
#include "monitor/FrameFinishing.h"

#include "common/Clock.h"
#include "common/DateText.h"

extern "C" {
#include <libavutil/imgutils.h>
}

SharedFrame FrameFinishing::finish(const ShownPicture &picture, FramePtr recorded, qint64 capturedAtNs, bool noSignal)
{
    auto frame = std::make_shared<CameraFrame>();
    frame->noSignal = noSignal;
    frame->picture = picture;
    frame->stampText = DateText::fromDateTime(clock_.now());
    frame->capturedAtNs = capturedAtNs;
    // With no recorded frame given, the picture is converted to YUV here, which also forces an
    // on-demand picture to be converted.
    frame->recorded = recorded ? std::move(recorded) : yuvFrameOf(picture.image());
    // A decoder may still hold its picture: then the stamp goes on a copy.
    if (frame->recorded && !av_frame_is_writable(frame->recorded.get()))
        frame->recorded = writableCopyOf(*frame->recorded);
    if (frame->recorded)
        frame->stampArea = stamp_.stamp(*frame->recorded, frame->stampText);
    return frame;
}

FramePtr FrameFinishing::writableCopyOf(const AVFrame &picture)
{
    constexpr int alignment = 64;
    const auto format = static_cast<AVPixelFormat>(picture.format);
    const int size = av_image_get_buffer_size(format, picture.width, picture.height, alignment);
    if (size <= 0)
        return nullptr;
    if (!copies_ || size != copySize_) {
        copies_.reset(av_buffer_pool_init(size + alignment, nullptr));
        copySize_ = size;
    }
    FramePtr copy(av_frame_alloc());
    if (!copies_ || !copy)
        return nullptr;
    copy->buf[0] = av_buffer_pool_get(copies_.get());
    if (!copy->buf[0])
        return nullptr;
    copy->format = picture.format;
    copy->width = picture.width;
    copy->height = picture.height;
    uint8_t *start = copy->buf[0]->data;
    // Rounds start up to the next 64-byte boundary. An address with remainder 16 moves 48 bytes,
    // and an aligned one moves 0. The extra alignment bytes in each pool buffer cover the move.
    start += (alignment - reinterpret_cast<uintptr_t>(start) % alignment) % alignment;
    if (av_image_fill_arrays(copy->data, copy->linesize, start, format, picture.width, picture.height, alignment) < 0
        || av_frame_copy(copy.get(), &picture) < 0 || av_frame_copy_props(copy.get(), &picture) < 0)
        return nullptr;
    return copy;
}
