#pragma once

#include "catalogue/MotionEventStore.h"
#include "common/MotionOptions.h"
#include "motion/MotionEventTracker.h"

#include <QDateTime>
#include <QObject>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class Clock;
class FrameSlots;
class MotionWatch;
class Tdbhouse;

// The file a camera records into now: its catalogue row (0 while the row
// waits for the catalogue server) and its path; neither when the camera
// records nothing.
struct RecordingRowRef
{
    qint64 id = 0;
    QString path;
};

// While monitoring, watches each camera in use for motion and writes its
// motion events and the stretches in which it was lost into the catalogue,
// with the row of the recording they fall in. An event is written when it
// begins and finished when it ends, so a crash leaves it open, never lost;
// the next start closes what was left open. On a catalogue server, an
// event of a recording whose row waits, or one the server cannot take now,
// waits behind the rows once it has ended (ended by a crash first, it is lost). Events of a camera that is not being recorded
// are not kept: they would belong to no recording.
class CameraEventLog : public QObject
{
    Q_OBJECT
public:
    using RecordingRowOf = std::function<RecordingRowRef(int camera)>;

    CameraEventLog(FrameSlots &frameSlots, const Clock &clock, RecordingRowOf rowOf, QObject *parent = nullptr);
    ~CameraEventLog() override;

    void setCatalogue(Tdbhouse *catalogue) { catalogue_ = catalogue; }

    // Starts watching cameras 1..cameraCount with these options (nothing when
    // detection is off), after closing events an earlier run left open.
    void start(int cameraCount, const MotionOptions &options);
    // Stops watching: events going on end now and are written before it returns.
    void stop();
    // The recordings continue into new files: events going on end, and motion
    // that goes on begins a new event in the new file.
    void splitOpenEvents();

    bool watching() const { return !watches_.empty(); }

    // What each camera's watch has done since monitoring started, for measurements.
    struct WatchFigures
    {
        int camera = 0;
        quint64 analysed = 0;
        quint64 skipped = 0;
        double cpuSeconds = 0;
    };
    QList<WatchFigures> watchFigures() const;

signals:
    // Camera N's motion begins or ends; for the pane's marker.
    void motionChanged(int camera, bool moving);

private:
    // What a watch reported, in the order it reported it.
    struct Notice
    {
        enum class Kind { Started, Ended, Lost, Back };
        Kind kind;
        int camera;
        MotionEvent event;
        QDateTime at;
    };
    // Per camera: the motion event and the lost stretch going on, as written
    // (0: not written) and the recording they fall in (none: no such event).
    struct OpenRows
    {
        qint64 motion = 0;
        RecordingRowRef motionRow;
        QDateTime motionStart;
        qint64 lost = 0;
        RecordingRowRef lostRow;
        StoredEvent lostEvent;
    };

    void watch(MotionWatch &watch);
    void post(Notice notice);
    // Writes what the watches reported (the window's thread).
    void drain();
    void write(const Notice &notice);
    void writeWhole(const RecordingRowRef &row, StoredEvent stored);
    void finish(qint64 written, const RecordingRowRef &row, const StoredEvent &stored);
    // Called while an AppError is handled: rethrows it when the event cannot wait.
    void waitOrThrow(const RecordingRowRef &row, const StoredEvent &stored);
    void closeLostStretches();
    StoredEvent storedOf(int camera, StoredEvent::Kind kind, const MotionEvent &event) const;

    FrameSlots &slots_;
    const Clock &clock_;
    RecordingRowOf rowOf_;
    Tdbhouse *catalogue_ = nullptr;
    std::vector<std::unique_ptr<MotionWatch>> watches_;
    std::array<OpenRows, MotionOptions::cameras> open_;

    std::mutex noticesMutex_;
    std::vector<Notice> notices_;
};
