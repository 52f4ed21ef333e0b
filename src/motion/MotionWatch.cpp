#include "motion/MotionWatch.h"

#include "common/Clock.h"
#include "common/FrameSlots.h"

MotionWatch::MotionWatch(int camera, const FrameSlot &slot, const Clock &clock, const MotionSettings &settings,
                         QObject *parent)
    : QObject(parent), camera_(camera), slot_(slot), clock_(clock), detector_(settings)
{
    qRegisterMetaType<MotionEvent>();
}

MotionWatch::~MotionWatch()
{
    stop();
}

void MotionWatch::start()
{
    if (thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }
    thread_ = std::thread([this] { run(); });
}

void MotionWatch::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    endEvent();
    if (moving_) {
        moving_ = false;
        emit motionChanged(camera_, false);
    }
}

void MotionWatch::run()
{
    const auto period = std::chrono::milliseconds(1000 / analysedPerSecond);
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            next += period;
            if (wake_.wait_until(lock, next, [this] { return stopping_; }))
                return;
        }
        const auto [frame, count] = slot_.frameWithCount();
        if (!frame || count == lastCount_)
            continue;
        if (lastCount_ != 0 && count > lastCount_ + 1)
            skipped_ += count - lastCount_ - 1;
        lastCount_ = count;
        analyse(*frame);
        ++analysed_;
    }
}

void MotionWatch::analyse(const CameraFrame &frame)
{
    const QDateTime now = clock_.now();
    if (frame.noSignal) {
        if (!lost_) {
            lost_ = true;
            endEvent();
            detector_.reset();
            emit signalLost(camera_, now);
        }
        return;
    }
    if (lost_) {
        lost_ = false;
        emit signalBack(camera_, now);
    }
    if (!scaleToGrey(frame.picture))
        return;
    const MotionVerdict verdict = detector_.analyse(grey_.data(), analysedSize.width(), analysedSize.height(),
                                                    analysedSize.width(), 1.0 / analysedPerSecond);
    if (std::optional<MotionEvent> ended = tracker_.feed(verdict, now, frame.picture))
        emit eventEnded(camera_, *ended);
    if (tracker_.inEvent() != moving_) {
        moving_ = tracker_.inEvent();
        emit motionChanged(camera_, moving_);
    }
}

void MotionWatch::endEvent()
{
    if (std::optional<MotionEvent> ended = tracker_.finish())
        emit eventEnded(camera_, *ended);
}

bool MotionWatch::scaleToGrey(const QImage &picture)
{
    if (picture.isNull() || (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32))
        return false;
    scaler_.reset(sws_getCachedContext(scaler_.release(), picture.width(), picture.height(), AV_PIX_FMT_BGRA,
                                       analysedSize.width(), analysedSize.height(), AV_PIX_FMT_GRAY8, SWS_AREA,
                                       nullptr, nullptr, nullptr));
    if (!scaler_)
        return false;
    grey_.resize(size_t(analysedSize.width()) * analysedSize.height());
    const uint8_t *source[1] = {picture.constBits()};
    const int sourceStride[1] = {int(picture.bytesPerLine())};
    uint8_t *target[1] = {grey_.data()};
    const int targetStride[1] = {analysedSize.width()};
    return sws_scale(scaler_.get(), source, sourceStride, 0, picture.height(), target, targetStride) > 0;
}
