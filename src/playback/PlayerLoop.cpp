/*
 * Runs playback on its own thread over a stretch of consecutive recordings. Other threads post
 * commands under a mutex. run() waits for them or for the next due time, applies them, then
 * follows the shared moment clock, polls a file still being written, or ticks its own clock, with
 * housekeeping once a second. Frames come from a RecordingReader for the current file and go
 * through show() to the optional slot and the mailbox. State, length and errors go out through the
 * event callbacks on this thread. A file that fails to open is remembered and passed over, while
 * one too young to hold a frame is waited for.
 */
#include "playback/PlayerLoop.h"

#include "common/AppError.h"
#include "common/FrameSlots.h"
#include "common/SteadyClock.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>

namespace {

constexpr qint64 nsPerMs = 1000000;
// Housekeeping is due once a second; it also bounds every wait in wakeTimeNs().
constexpr qint64 housekeepingNs = 1000 * nsPerMs;
// How often the end of a recording still being written is looked at again.
constexpr qint64 waitingPollNs = 200 * nsPerMs;
// At most about 33 pictures a second at any speed: faster ones are passed over.
constexpr qint64 shortestShowNs = 30 * nsPerMs;
// How often the caller is asked for a recording after the last one.
constexpr qint64 nextFileAskNs = 500 * nsPerMs;

} // namespace

PlayerLoop::PlayerLoop(PlaybackStretch stretch, ShownFrameMailbox &mailbox, FrameSlot *slot, PlayerEvents events,
                       int growthTimeoutMs)
    : stretch_(std::move(stretch)), mailbox_(mailbox), slot_(slot), events_(std::move(events)),
      growthTimeoutMs_(growthTimeoutMs)
{
}

// --- commands (any thread) ----------------------------------------------------

void PlayerLoop::requestPlaying(bool playing)
{
    std::lock_guard lock(mutex_);
    commands_.playing = playing;
    commandsChanged_ = true;
    wake_.notify_one();
}

void PlayerLoop::requestSeek(const QDateTime &moment)
{
    std::lock_guard lock(mutex_);
    commands_.seek = moment;
    // A seek drops steps asked for before it, so they are never applied from the new place.
    commands_.steps = 0;
    commandsChanged_ = true;
    wake_.notify_one();
}

void PlayerLoop::requestSpeed(double speed)
{
    std::lock_guard lock(mutex_);
    commands_.speed = speed;
    commandsChanged_ = true;
    wake_.notify_one();
}

void PlayerLoop::requestStep(int frames)
{
    std::lock_guard lock(mutex_);
    // Steps add up until the loop wakes: two calls with 1 give 2 single steps, and 1 then -1
    // cancel out.
    commands_.steps += frames;
    commandsChanged_ = true;
    wake_.notify_one();
}

void PlayerLoop::requestStop()
{
    // cancel_ is atomic and is handed to each reader opened here, so it is set before and outside
    // the lock.
    cancel_ = true;
    std::lock_guard lock(mutex_);
    commands_.stop = true;
    commandsChanged_ = true;
    wake_.notify_one();
}

PlayerLoop::Commands PlayerLoop::waitForCommands()
{
    std::unique_lock lock(mutex_);
    // Wakes at the earliest due time, or sooner when a command sets commandsChanged_.
    const std::chrono::steady_clock::time_point due{std::chrono::nanoseconds(wakeTimeNs())};
    wake_.wait_until(lock, due, [this] { return commandsChanged_; });
    commandsChanged_ = false;
    // Seek and steps are used once and cleared; playing and speed stay as the latest wish, and
    // stop stays set.
    Commands taken = commands_;
    commands_.seek.reset();
    commands_.steps = 0;
    return taken;
}

qint64 PlayerLoop::wakeTimeNs() const
{
    qint64 due = nextHousekeepingNs_;
    if (playing_ && moments_ && moments_->isRunning())
        due = std::min(due, moments_->nextTickNs(steadyNowNs()));
    else if (playing_ && state_ == PlayerState::Waiting)
        due = std::min(due, lastShowNs_ + waitingPollNs);
    else if (playing_ && state_ == PlayerState::Playing && reader_) {
        // The shown frame's end on the stretch. The interval is at least 1 ms so a zero interval
        // cannot keep waking at the same instant.
        const qint64 shownEndMs = shownStretchMs_ + std::max<qint64>(1, reader_->frameIntervalMs());
        // With the frame at 5000 ms and a 40 ms interval, the wake is at the clock time of 5040
        // ms, but never sooner than 30 ms after the last show. At 4x speed (10 ms per frame),
        // frames are passed over instead of being shown faster.
        due = std::min(due, std::max(clock_.timeOf(shownEndMs), lastShowNs_ + shortestShowNs));
    }
    return due;
}

// --- the thread -----------------------------------------------------------------

void PlayerLoop::run()
{
    // An empty stretch reports and returns before the loop, and the state stays Idle.
    if (stretch_.count() == 0) {
        report(QStringLiteral("没有要播放的录像"));
        return;
    }
    // Opens the first readable file from index 0 and shows its first frame before any command. The
    // outcome is not checked, and the state becomes Paused either way.
    moveOnFrom(-1);
    setState(PlayerState::Paused);
    keepHouse();
    for (;;) {
        const Commands commands = waitForCommands();
        // Stop returns at once, without applying the other commands taken with it.
        if (commands.stop)
            return;
        apply(commands);
        if (playing_ && moments_)
            followMoments();
        else if (playing_ && state_ == PlayerState::Waiting)
            waitForMore();
        else if (playing_ && state_ == PlayerState::Playing)
            tick();
        // Checked after every wake, whether a command or the timeout woke the loop.
        if (steadyNowNs() >= nextHousekeepingNs_)
            keepHouse();
    }
}

void PlayerLoop::apply(const Commands &commands)
{
    const qint64 now = steadyNowNs();
    // Speed is set before the seek, so the clock re-anchored after it runs at the new rate.
    if (commands.speed != clock_.speed())
        clock_.setSpeed(commands.speed, now);
    if (commands.seek)
        seek(*commands.seek);
    // Steps are applied only while paused is asked for; steps taken while playing are dropped.
    if (!commands.playing) {
        for (int stepped = 0; stepped < std::abs(commands.steps); ++stepped)
            step(commands.steps > 0 ? 1 : -1);
    }
    if (commands.playing != playing_) {
        playing_ = commands.playing;
        // Re-anchoring at the shown frame makes playing resume from the picture on screen, not
        // from where the clock stood when it stopped.
        clock_.set(shownStretchMs_, now);
        clock_.setRunning(playing_, now);
        setState(playing_ ? PlayerState::Playing : PlayerState::Paused);
    }
}

void PlayerLoop::tick()
{
    if (!reader_) {
        setState(PlayerState::Waiting); // no file has been readable yet
        return;
    }
    // Stretch time minus the file's offset gives time within the file: clock at 65000 ms with the
    // file at offset 60000 asks for 5000 ms.
    const qint64 targetMs = clock_.positionAt(steadyNowNs()) - stretch_.offsetMs(fileIndex_);
    const ReadResult result = reader_->frameAt(targetMs);
    if (result.status == ReadStatus::Failed) {
        report(result.errorText);
        atEndOfFile();
        return;
    }
    show(result);
    // Behind when no frame came back, or when the frame ends at or before the target. A frame at
    // 9960 ms with a 40 ms interval is behind a target of 10000 ms.
    const bool behind = result.status != ReadStatus::Frame
        || result.positionMs + reader_->frameIntervalMs() <= targetMs;
    if (reader_->reachedEnd() && behind)
        atEndOfFile();
}

// Shows the frame of the followed clock's moment. Between two recordings and
// past the last one the last frame stays, so this camera never runs ahead of
// the others over a gap; a recording still being written is waited for.
void PlayerLoop::followMoments()
{
    if (!moments_->isRunning())
        return;
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(moments_->momentMsAt(steadyNowNs()));
    showingMomentMs_ = moment.toMSecsSinceEpoch();
    // At the last file, asking the folder may extend the stretch, so the moment is looked up again
    // in case it now falls in the new file.
    int index = stretch_.indexAt(moment);
    if (index == stretch_.count() - 1 && hasNextFile(false))
        index = stretch_.indexAt(moment);
    if (index != fileIndex_ || !reader_) {
        // Files in unreadable_ are passed over silently; openFile reported each one once and added
        // it there.
        if (unreadable_.contains(index) || openFile(index, false) != Opening::Opened)
            return; // said once, when it failed to open
    }
    const qint64 targetMs = stretch_.startOf(index).msecsTo(moment);
    if (targetMs < 0)
        return; // before the stretch's first recording
    const ReadResult result = reader_->frameAt(targetMs);
    if (result.status == ReadStatus::Failed) {
        report(result.errorText);
        setState(PlayerState::Ended);
        return;
    }
    show(result);
    // Past this file's end while a later file exists counts as a gap. The state stays Playing and
    // the last frame stays shown.
    const bool past = reader_->reachedEnd() && result.positionMs + reader_->frameIntervalMs() <= targetMs;
    if (!past || index + 1 < stretch_.count())
        setState(PlayerState::Playing); // in a gap the next recording comes
    else
        setState(reader_->isGrowing() ? PlayerState::Waiting : PlayerState::Ended);
}

void PlayerLoop::waitForMore()
{
    // Each poll moves lastShowNs_, so wakeTimeNs schedules the next one 200 ms later.
    lastShowNs_ = steadyNowNs(); // the poll's pace
    if (!reader_) {
        // No file has opened yet, so the files after fileIndex_ are tried again (from index 0
        // while it is -1).
        settleAfterMove(moveOnFrom(fileIndex_));
        return;
    }
    const ReadResult result = reader_->nextFrame();
    if (result.status == ReadStatus::Frame) {
        show(result);
        // Re-anchoring here keeps the clock from jumping ahead by the time spent waiting.
        clock_.set(shownStretchMs_, steadyNowNs());
        setState(PlayerState::Playing);
        return;
    }
    if (result.status == ReadStatus::Failed)
        report(result.errorText);
    // NotYet with no later file keeps waiting. End, Failed, or a later file appearing move on.
    if (result.status != ReadStatus::NotYet || hasNextFile(false))
        atEndOfFile();
}

// Playing has reached the end of what the current file holds.
void PlayerLoop::atEndOfFile()
{
    const qint64 now = steadyNowNs();
    // askNow skips the 500 ms limit, because the answer decides at once whether to move on.
    if (hasNextFile(true)) {
        if (reader_->isGrowing()) {
            // A later file exists, so this one is complete: read its last frames first.
            reader_->markFinished();
            setState(PlayerState::Playing);
            return;
        }
        settleAfterMove(moveOnFrom(fileIndex_));
        return;
    }
    // The clock is held at the shown frame, so if the file grows, play continues from there.
    clock_.set(shownStretchMs_, now);
    setState(reader_->isGrowing() ? PlayerState::Waiting : PlayerState::Ended);
}

// A file too young to hold a frame is waited for; one that cannot be read
// is passed over.
PlayerLoop::Opening PlayerLoop::moveOnFrom(int index)
{
    // When next reaches the count, extend() is asked for one more file. The short-circuit calls it
    // only there.
    for (int next = index + 1; next < stretch_.count() || (next == stretch_.count() && stretch_.extend()); ++next) {
        if (unreadable_.contains(next))
            continue;
        const Opening opening = openFile(next, true);
        // A file too young stops the search, so later files are not played before it.
        if (opening == Opening::TooYoung)
            return opening;
        if (opening == Opening::Opened) {
            show(reader_->nextFrame());
            clock_.set(shownStretchMs_, steadyNowNs());
            return opening;
        }
    }
    return Opening::Failed;
}

void PlayerLoop::settleAfterMove(Opening opening)
{
    switch (opening) {
    case Opening::Opened: setState(PlayerState::Playing); break;
    case Opening::TooYoung: setState(PlayerState::Waiting); break;
    case Opening::Failed: setState(PlayerState::Ended); break;
    }
}

void PlayerLoop::step(int direction)
{
    if (!reader_)
        return;
    ReadResult result = direction > 0 ? reader_->nextFrame() : reader_->previousFrame();
    // NotYet while a later file exists means this file is complete; once marked finished, its end
    // can be read as an end.
    if (direction > 0 && result.status == ReadStatus::NotYet && hasNextFile(true)) {
        reader_->markFinished();
        result = reader_->nextFrame();
    }
    if (result.status == ReadStatus::End) {
        // Forward past the end shows the next file's first frame. Backward shows the previous
        // file's last frame by asking for its whole length.
        if (direction > 0 && hasNextFile(true) && openFile(fileIndex_ + 1, false) == Opening::Opened)
            result = reader_->nextFrame();
        else if (direction < 0 && fileIndex_ > 0 && openFile(fileIndex_ - 1, false) == Opening::Opened)
            result = reader_->frameAt(reader_->durationSoFarMs()); // its last frame
    }
    if (result.status == ReadStatus::Failed)
        report(result.errorText);
    show(result);
    clock_.set(shownStretchMs_, steadyNowNs());
    // step() runs only while paused, so leaving Ended or Waiting by stepping lands in Paused.
    if (state_ == PlayerState::Ended || state_ == PlayerState::Waiting)
        setState(PlayerState::Paused);
}

void PlayerLoop::seek(const QDateTime &moment)
{
    // The moment is kept for the mailbox only when a clock is followed; otherwise it is 0.
    showingMomentMs_ = moments_ ? moment.toMSecsSinceEpoch() : 0;
    const int index = stretch_.indexAt(moment);
    // The current reader is reused within the same file. If opening fails, the shown frame and the
    // state stay as they were.
    if ((index != fileIndex_ || !reader_) && openFile(index, false) != Opening::Opened)
        return;
    // A moment before the file's start is clamped to 0, its first frame.
    const ReadResult result = reader_->frameAt(std::max<qint64>(0, stretch_.startOf(index).msecsTo(moment)));
    if (result.status == ReadStatus::Failed)
        report(result.errorText);
    show(result);
    clock_.set(shownStretchMs_, steadyNowNs());
    if (state_ == PlayerState::Ended || state_ == PlayerState::Waiting)
        setState(playing_ ? PlayerState::Playing : PlayerState::Paused);
}

void PlayerLoop::keepHouse()
{
    nextHousekeepingNs_ = steadyNowNs() + housekeepingNs;
    // A folder check, subject to the 500 ms limit.
    hasNextFile(false);
    const int last = stretch_.count() - 1;
    // A file with a later one after it is complete.
    if (reader_ && fileIndex_ < last)
        reader_->markFinished();

    // The stretch's length: the last file's start plus what it holds so far.
    RecordingReader *lastReader = nullptr;
    // When the current file is the last one, its reader gives the length and the separate reader
    // is dropped.
    if (fileIndex_ == last && reader_) {
        lastReader = reader_.get();
        lastFileReader_.reset();
    } else {
        // Reopened only when the last file changed because the stretch grew, or when the last try
        // failed.
        if (!lastFileReader_ || lastFileReader_->path() != stretch_.path(last)) {
            try {
                lastFileReader_ = std::make_unique<RecordingReader>(stretch_.path(last), &cancel_);
            } catch (const AppError &) {
                lastFileReader_.reset(); // a file just begun: asked again next time
            }
        }
        lastReader = lastFileReader_.get();
    }
    if (lastReader) {
        // The last file's offset plus what it holds so far: 600000 + 12500 gives 612500 ms.
        const qint64 duration = stretch_.offsetMs(last) + lastReader->durationSoFarMs();
        if (duration != durationMs_) {
            durationMs_ = duration;
            if (events_.durationChanged)
                events_.durationChanged(duration);
        }
    }
    // Ended at the last file, and the camera has gone on into a new one.
    if (playing_ && !moments_ && state_ == PlayerState::Ended && reader_ && fileIndex_ < last)
        atEndOfFile();
}

// --- helpers ----------------------------------------------------------------------

PlayerLoop::Opening PlayerLoop::openFile(int index, bool quietWhileYoung)
{
    const QString path = stretch_.path(index);
    try {
        auto reader = std::make_unique<RecordingReader>(path, &cancel_);
        reader->setGrowthTimeoutMs(growthTimeoutMs_);
        // Files with a later one are marked finished at open, so their end is read as an end
        // rather than waited on.
        if (index + 1 < stretch_.count())
            reader->markFinished();
        // reader_ and fileIndex_ change only on success; on failure the previous file stays
        // current.
        reader_ = std::move(reader);
        fileIndex_ = index;
        return Opening::Opened;
    } catch (const AppError &error) {
        // A recording just begun holds no whole frame for a moment.
        const QDateTime written = QFileInfo(path).lastModified();
        // With a 3000 ms growth timeout, a file last written 1200 ms ago is young.
        const bool young = written.isValid() && written.msecsTo(QDateTime::currentDateTime()) < growthTimeoutMs_;
        if (quietWhileYoung && young)
            return Opening::TooYoung;
        // Remembered so that moveOnFrom and followMoments pass over it, and reported only this
        // once.
        unreadable_.insert(index);
        report(error.text());
        return Opening::Failed;
    }
}

bool PlayerLoop::hasNextFile(bool askNow)
{
    // A later file already in the stretch answers without reading the folder.
    if (fileIndex_ + 1 < stretch_.count())
        return true;
    const qint64 now = steadyNowNs();
    // Unless askNow is set, the folder is read at most once every 500 ms.
    if (!askNow && now < nextNextFileAskNs_)
        return false;
    nextNextFileAskNs_ = now + nextFileAskNs;
    return stretch_.extend() && fileIndex_ + 1 < stretch_.count();
}

void PlayerLoop::show(const ReadResult &result)
{
    // Results without a frame change nothing, so the shown position stays.
    if (result.status != ReadStatus::Frame || !result.frame)
        return;
    shownStretchMs_ = stretchMsOf(result.positionMs);
    // Position and pacing move even for a repeated frame, so the 30 ms limit counts repeats.
    lastShowNs_ = steadyNowNs();
    // The same shared frame is not posted again, for example while frameAt keeps returning it at a
    // file's end.
    if (result.frame == shownFrame_)
        return;
    shownFrame_ = result.frame;
    if (slot_)
        slot_->publish(result.frame);
    ShownFrame shown;
    shown.frame = result.frame;
    // The frame's local time is the file's start plus its position.
    shown.shownAt = stretch_.startOf(fileIndex_).addMSecs(result.positionMs);
    shown.stretchMs = shownStretchMs_;
    shown.recordingPath = stretch_.path(fileIndex_);
    shown.positionMs = result.positionMs;
    shown.momentMs = showingMomentMs_;
    mailbox_.post(std::move(shown));
}

qint64 PlayerLoop::stretchMsOf(qint64 positionMs) const
{
    return stretch_.offsetMs(fileIndex_) + positionMs;
}

void PlayerLoop::setState(PlayerState state)
{
    // Callbacks fire only on a real change.
    if (state == state_)
        return;
    state_ = state;
    if (events_.stateChanged)
        events_.stateChanged(state);
}

void PlayerLoop::report(const QString &reason)
{
    if (events_.failed)
        events_.failed(reason);
}
