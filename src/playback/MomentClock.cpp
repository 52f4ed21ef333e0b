/*
 * Keeps a shared moment as an anchor (a moment and a steady-clock time) plus a speed and a running
 * flag, all under one mutex. Each setter first folds the elapsed time into a new anchor, so its
 * change applies only from nowNs on.
 */
#include "playback/MomentClock.h"

#include <cmath>

qint64 MomentClock::tickStartNs(qint64 nowNs) const
{
    if (nowNs <= anchorNs_)
        return anchorNs_;
    // Rounds down to a tick boundary counted from the anchor. With the anchor at 0 and now at 75
    // ms this gives 60 ms, so at speed 2 the moment has moved on 120 ms.
    return anchorNs_ + (nowNs - anchorNs_) / tickNs * tickNs;
}

qint64 MomentClock::momentAtLocked(qint64 nowNs) const
{
    if (!running_)
        return anchorMomentMs_;
    return anchorMomentMs_ + qint64(std::floor(double(tickStartNs(nowNs) - anchorNs_) * speed_ / 1e6));
}

void MomentClock::set(qint64 momentMs, qint64 nowNs)
{
    std::lock_guard lock(mutex_);
    anchorMomentMs_ = momentMs;
    anchorNs_ = nowNs;
}

void MomentClock::setRunning(bool running, qint64 nowNs)
{
    std::lock_guard lock(mutex_);
    anchorMomentMs_ = momentAtLocked(nowNs);
    anchorNs_ = nowNs;
    running_ = running;
}

void MomentClock::setSpeed(double speed, qint64 nowNs)
{
    std::lock_guard lock(mutex_);
    anchorMomentMs_ = momentAtLocked(nowNs);
    anchorNs_ = nowNs;
    speed_ = speed;
}

qint64 MomentClock::momentMsAt(qint64 nowNs) const
{
    std::lock_guard lock(mutex_);
    return momentAtLocked(nowNs);
}

qint64 MomentClock::nextTickNs(qint64 nowNs) const
{
    std::lock_guard lock(mutex_);
    return tickStartNs(nowNs) + tickNs;
}

bool MomentClock::isRunning() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

double MomentClock::speed() const
{
    std::lock_guard lock(mutex_);
    return speed_;
}
