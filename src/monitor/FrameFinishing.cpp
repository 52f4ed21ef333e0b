#include "monitor/FrameFinishing.h"

#include "common/Clock.h"
#include "common/DateText.h"

SharedFrame FrameFinishing::finish(const QImage &picture, FramePtr recorded, qint64 capturedAtNs)
{
    auto frame = std::make_shared<CameraFrame>();
    frame->picture = picture;
    frame->stampText = DateText::fromDateTime(clock_.now());
    frame->capturedAtNs = capturedAtNs;
    frame->recorded = recorded ? std::move(recorded) : yuvFrameOf(picture);
    // A decoder may still hold its picture: then the stamp goes on a copy.
    if (frame->recorded && av_frame_make_writable(frame->recorded.get()) >= 0)
        stamp_.stamp(*frame->recorded, frame->stampText);
    return frame;
}
