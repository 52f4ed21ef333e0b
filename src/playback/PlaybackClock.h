#pragma once

#include <QtGlobal>

#include <cmath>

// The position of a playing stretch at a moment of the steady clock: where it
// was last set, moved on at the speed while running.
class PlaybackClock
{
public:
    void set(qint64 positionMs, qint64 nowNs)
    {
        anchorMs_ = positionMs;
        anchorNs_ = nowNs;
    }
    void setRunning(bool running, qint64 nowNs)
    {
        set(positionAt(nowNs), nowNs);
        running_ = running;
    }
    void setSpeed(double speed, qint64 nowNs)
    {
        set(positionAt(nowNs), nowNs);
        speed_ = speed;
    }

    qint64 positionAt(qint64 nowNs) const
    {
        if (!running_)
            return anchorMs_;
        return anchorMs_ + qint64(std::floor(double(nowNs - anchorNs_) * speed_ / 1e6));
    }
    // When the position reaches positionMs, on the steady clock.
    qint64 timeOf(qint64 positionMs) const
    {
        return anchorNs_ + qint64(std::ceil(double(positionMs - anchorMs_) * 1e6 / speed_));
    }
    double speed() const { return speed_; }

private:
    qint64 anchorMs_ = 0;
    qint64 anchorNs_ = 0;
    double speed_ = 1.0;
    bool running_ = false;
};
