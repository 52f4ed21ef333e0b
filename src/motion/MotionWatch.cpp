/*
 * Runs one camera's motion detection on a worker thread. run wakes on a fixed schedule and takes
 * the slot's newest frame only if it has not seen it. analyse turns that frame into a grey
 * picture, a detector verdict and tracker events, all reported as signals emitted on the worker.
 * stop joins the thread before it ends any open event, so the detector and tracker are never used
 * by two threads at once.
 */
#include "motion/MotionWatch.h"

#include "common/Clock.h"
#include "common/FrameSlots.h"

#include <ctime>

namespace {

// This reads only the calling thread's CPU time, so it has to be called on the worker itself.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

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
            // The deadline moves on from the previous deadline, not from now, so the rate does not
            // drift. When an analysis runs late, the wait returns at once.
            next += period;
            if (wake_.wait_until(lock, next, [this] { return stopping_; }))
                return;
        }
        const auto [frame, count] = slot_.frameWithCount();
        if (!frame || count == lastCount_)
            continue;
        // Counts 5 and then 8 mean frames 6 and 7 were skipped. The first frame read counts none
        // as skipped.
        if (lastCount_ != 0 && count > lastCount_ + 1)
            skipped_ += count - lastCount_ - 1;
        lastCount_ = count;
        // The split is done here, not in splitOpenEvent, so the tracker is only ever touched by
        // the worker.
        if (splitRequested_.exchange(false))
            endEvent();
        analyse(*frame);
        ++analysed_;
        cpuNs_ = threadCpuNs();
    }
}

void MotionWatch::analyse(const CameraFrame &frame)
{
    const QDateTime now = clock_.now();
    if (frame.noSignal) {
        if (!lost_) {
            lost_ = true;
            endEvent();
            // The loss is reported once. Detection restarts from an empty background when pictures
            // return.
            detector_.reset();
            emit signalLost(camera_, now);
        }
        return;
    }
    if (lost_) {
        lost_ = false;
        emit signalBack(camera_, now);
    }
    // The recorded form's luma is the cheapest to read; the program's own time
    // stamp in it changes every second, so its corner never counts.
    bool scaled = false;
    if (const AVFrame *recorded = frame.recorded.get(); recorded && recorded->width > 0 && recorded->height > 0) {
        scaled = scaler_.scaleLuma(*recorded, grey_);
        if (scaled && !frame.stampArea.isEmpty()) {
            // The ignored area only grows, so every place the stamp has stood stays excluded. A
            // stamp at (1500,20,400,40) in a 1920×1080 picture becomes about
            // (0.78,0.02,0.21,0.04).
            stampSeen_ = stampSeen_.united(frame.stampArea);
            detector_.setIgnoredArea(QRectF(double(stampSeen_.x()) / recorded->width,
                                            double(stampSeen_.y()) / recorded->height,
                                            double(stampSeen_.width()) / recorded->width,
                                            double(stampSeen_.height()) / recorded->height));
        }
    }
    if (!scaled && !scaler_.scale(frame.picture.image(), grey_))
        return;
    const QSize size = GreyScaler::size;
    // The grey buffer is packed, so its stride equals its width. The time step passed is the
    // nominal tenth of a second, whatever time really passed.
    const MotionVerdict verdict =
        detector_.analyse(grey_.data(), size.width(), size.height(), size.width(), 1.0 / analysedPerSecond);
    // This is read before feed so that a newly opened event is announced once, with its first
    // picture as thumbnail. feed never ends one event and opens another in the same call.
    const bool wasInEvent = tracker_.inEvent();
    if (std::optional<MotionEvent> ended = tracker_.feed(verdict, now, frame.picture))
        emit eventEnded(camera_, *ended);
    if (!wasInEvent && tracker_.inEvent())
        emit eventStarted(camera_, *tracker_.openEvent());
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
