#pragma once

#include "common/CameraFrame.h"
#include "motion/GreyScaler.h"
#include "motion/MotionDetector.h"
#include "motion/MotionEventTracker.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class Clock;
class FrameSlot;

// One camera's motion detection on a thread of its own, never the window's.
// Ten times a second it takes the camera's latest frame from its frame slot
// (a frame it has seen already, or frames it was too slow for, are skipped,
// never queued), scales the unstamped picture to a small grey one and looks
// for motion. The "no signal" picture of a lost camera is never motion: the
// loss and the return are reported on their own.
class MotionWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int analysedPerSecond = 10;

    MotionWatch(int camera, const FrameSlot &slot, const Clock &clock, const MotionSettings &settings,
                QObject *parent = nullptr);
    ~MotionWatch() override;

    void start();
    // Ends the thread; an open event is reported as ended first.
    void stop();

    // Ends an event going on at the next analysed picture, so the recording
    // file that begins now gets events of its own (any thread; the rotation).
    void splitOpenEvent() { splitRequested_ = true; }

    // Pictures analysed so far and frames skipped between them (any thread).
    quint64 analysedCount() const { return analysed_.load(); }
    quint64 skippedCount() const { return skipped_.load(); }
    // CPU time the watch's thread has used so far, in seconds (any thread).
    double cpuSeconds() const { return double(cpuNs_.load()) / 1e9; }

signals:
    // The camera's motion begins or ends (hold time included); for the pane's marker.
    void motionChanged(int camera, bool moving);
    // An event begins: its start, and its first picture as thumbnail.
    void eventStarted(int camera, const MotionEvent &event);
    void eventEnded(int camera, const MotionEvent &event);
    void signalLost(int camera, const QDateTime &at);
    void signalBack(int camera, const QDateTime &at);

private:
    void run();
    void analyse(const CameraFrame &frame);
    void endEvent();

    const int camera_;
    const FrameSlot &slot_;
    const Clock &clock_;
    MotionDetector detector_;
    MotionEventTracker tracker_;
    GreyScaler scaler_;
    std::vector<uint8_t> grey_;
    QRect stampSeen_; // every part of the recorded picture a stamp has covered
    quint64 lastCount_ = 0;
    bool lost_ = false;
    bool moving_ = false;

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::atomic<bool> splitRequested_{false};
    std::atomic<quint64> analysed_{0};
    std::atomic<quint64> skipped_{0};
    std::atomic<qint64> cpuNs_{0};
};
