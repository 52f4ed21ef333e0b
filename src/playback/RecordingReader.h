#pragma once

#include "common/CameraFrame.h"
#include "common/FfmpegHandles.h"
#include "common/PictureScaler.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <optional>

class TailTimestamps;

enum class ReadStatus {
    Frame,  // a frame
    NotYet, // the file is still being written and holds no further frame yet
    End,    // no frame that way: past the last frame of a finished file, or before the first
    Failed, // the file cannot be read
};

struct ReadResult
{
    ReadStatus status = ReadStatus::Failed;
    SharedFrame frame;      // with Frame: `picture` to show, `recorded` the decoder's picture when YUV 4:2:0
    qint64 positionMs = -1; // with Frame: the frame's time from the file's start
    QString errorText;      // with Failed, in Chinese
};

// One recording file read frame by frame, exactly: a time finds the frame
// shown at that time, decoded forward from the I frame at or before it.
// Positions are milliseconds from the file's first frame, rounded up, so that
// frameAt(positionMs of a frame) finds that same frame again.
//
// A file may still be being written (the program records continuously): its
// end is then "not yet" rather than an end, and its length follows the file
// as it grows. It counts as finished once the caller says so, or once it has
// not grown for growthTimeoutMs (a file untouched that long when opened is
// finished from the start). A truncated or damaged file plays as far as its
// pictures can be decoded.
//
// Not thread-safe: one worker owns it.
class RecordingReader
{
public:
    static constexpr int defaultGrowthTimeoutMs = 10000;

    // Opens the file; throws AppError with the reason in Chinese. Reads stop
    // at once when *cancel turns true (may be null; must outlive the reader).
    explicit RecordingReader(const QString &path, const std::atomic<bool> *cancel = nullptr);
    ~RecordingReader();
    RecordingReader(const RecordingReader &) = delete;
    RecordingReader &operator=(const RecordingReader &) = delete;

    // The frame whose span holds the time. A time past the frames written so
    // far gives the last of them (check reachedEnd()); one before the first
    // frame gives the first.
    ReadResult frameAt(qint64 positionMs);
    // The frame after the one last returned (the first frame before any).
    ReadResult nextFrame();
    // The frame before the one last returned; End at the first frame.
    ReadResult previousFrame();

    // The time of the frame last returned; -1 before any.
    qint64 positionMs() const;
    // The end of the last frame written so far, from the file's start.
    qint64 durationSoFarMs();
    // One frame's length as the stream declares its rate.
    qint64 frameIntervalMs() const;
    // The last read stopped at the end of what the file holds.
    bool reachedEnd() const { return atWrittenEnd_ || drained_; }

    // The file will not grow any more: its end is an end.
    void markFinished() { finished_ = true; }
    bool isGrowing();
    void setGrowthTimeoutMs(int timeoutMs) { growthTimeoutMs_ = timeoutMs; }

    QString path() const { return path_; }

private:
    struct Decoded
    {
        FramePtr frame;
        int64_t timestamp = AV_NOPTS_VALUE;
        int64_t durationTs = 0;
    };
    enum class Step { Frame, NotYet, End, Failed };

    void openDecoder();
    void readFileTimes();

    ReadResult seekTo(int64_t targetTs);
    ReadResult forwardTo(int64_t targetTs);
    ReadResult resumeAfterWrittenEnd();
    bool reposition(int64_t seekTs, bool fromStart);

    Step decodeNext(Decoded *decoded);
    Step feedDecoder();
    void sendHeldPacket();
    void learnKeyInterval(const AVPacket &packet);

    ReadResult deliver(Decoded decoded);
    ReadResult currentResult() const;
    ReadResult failure(const QString &reason) const;
    ReadResult stopFor(Step step) const;

    qint64 msOf(int64_t timestamp) const;
    int64_t timestampOf(qint64 positionMs) const;
    qint64 fileSizeBytes() const;
    void noteFileSize();
    bool hasGrownSinceWrittenEnd();
    bool cancelled() const { return cancel_ && cancel_->load(); }

    QString path_;
    const std::atomic<bool> *cancel_;
    InputFormatContextPtr format_;
    CodecContextPtr decoder_;
    PacketPtr packet_;
    PacketPtr heldPacket_;
    bool holdingPacket_ = false;
    FramePtr scratch_;

    int streamIndex_ = -1;
    AVRational timeBase_{1, 90000};
    int64_t startTs_ = 0;
    int64_t frameDurationTs_ = 3000;
    int64_t keyIntervalTs_ = 0; // the longest seen between two I frames; a guess until then
    bool keyIntervalLearned_ = false;
    int64_t lastKeyPts_ = AV_NOPTS_VALUE;

    // After a seek: packets are dropped until an I frame, and pictures
    // before it (an open GOP's leading ones) are not shown.
    bool waitingForKey_ = true;
    int64_t keyTsAfterSeek_ = AV_NOPTS_VALUE;
    int64_t lastDecodedTs_ = AV_NOPTS_VALUE;
    bool drainSent_ = false;
    bool drained_ = false;
    bool atWrittenEnd_ = false;
    qint64 sizeAtWrittenEnd_ = 0;
    std::optional<Decoded> pending_; // decoded past the frame returned, shown next

    SharedFrame currentFrame_;
    int64_t currentTs_ = AV_NOPTS_VALUE;
    int64_t currentDurationTs_ = 0;

    bool finished_ = false;
    int growthTimeoutMs_ = defaultGrowthTimeoutMs;
    qint64 lastSizeBytes_ = -1;
    qint64 lastGrowthNs_ = 0;

    std::unique_ptr<TailTimestamps> tail_; // null when the container states its length
    qint64 sizeAtTailProbe_ = -1;
    int64_t writtenEndTs_ = AV_NOPTS_VALUE;
};
