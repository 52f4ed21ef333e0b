#pragma once

#include <QtGlobal>

#include <mutex>

// One clock for players that show the same moment side by side (the review
// grid): the wall-clock moment being shown, moved on at the speed while it
// runs. It moves in ticks of tickNs counted from where it was last set, and
// every player reads the moment of the tick it wakes in, so at the same tick
// all players show the frames of one moment, at any speed: their pictures
// differ by less than one recorded frame. Any thread; the window sets it.
class MomentClock
{
public:
    static constexpr qint64 tickNs = 30'000'000; // about 33 pictures a second at most

    // Shows `momentMs` (milliseconds since the epoch) from nowNs on.
    void set(qint64 momentMs, qint64 nowNs);
    void setRunning(bool running, qint64 nowNs);
    void setSpeed(double speed, qint64 nowNs);

    // The moment of the tick nowNs falls in.
    qint64 momentMsAt(qint64 nowNs) const;
    // When the tick after the one nowNs falls in begins, on the steady clock.
    qint64 nextTickNs(qint64 nowNs) const;
    bool isRunning() const;
    double speed() const;

private:
    qint64 tickStartNs(qint64 nowNs) const;
    qint64 momentAtLocked(qint64 nowNs) const;

    mutable std::mutex mutex_;
    qint64 anchorMomentMs_ = 0;
    qint64 anchorNs_ = 0;
    double speed_ = 1.0;
    bool running_ = false;
};
