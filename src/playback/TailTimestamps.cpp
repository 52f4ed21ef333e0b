#include "playback/TailTimestamps.h"

#include "common/AppError.h"
#include "playback/PlaybackInput.h"

#include <algorithm>

namespace {

// Large enough for several frames at the recording bit rates; widened when
// the tail holds no time stamp of the stream (a burst of another stream).
constexpr qint64 firstWindowBytes = 512 * 1024;
constexpr qint64 widestWindowBytes = 8 * 1024 * 1024;

} // namespace

TailTimestamps::TailTimestamps(QString path, const AVInputFormat *format, int streamId, AVRational timeBase,
                               const std::atomic<bool> *cancel)
    : path_(std::move(path)), format_(format), streamId_(streamId), timeBase_(timeBase), cancel_(cancel)
{
}

int64_t TailTimestamps::latestTimestamp(qint64 fileSizeBytes)
{
    if (!context_) {
        try {
            context_ = openRecordingInput(path_, cancel_, format_);
        } catch (const AppError &) {
            return AV_NOPTS_VALUE;
        }
        // Packets as the container holds them: time stamps without decoding work.
        context_->flags |= AVFMT_FLAG_NOPARSE;
        packet_.reset(av_packet_alloc());
        if (!packet_) {
            context_.reset();
            return AV_NOPTS_VALUE;
        }
    }
    for (qint64 window = firstWindowBytes;; window *= 4) {
        const qint64 from = std::max<qint64>(0, fileSizeBytes - window);
        const int64_t latest = latestIn(from);
        if (latest != AV_NOPTS_VALUE || from == 0 || window >= widestWindowBytes)
            return latest;
    }
}

int64_t TailTimestamps::latestIn(qint64 fromByte)
{
    // A byte seek also clears the end-of-file state, so the bytes written since are read.
    if (av_seek_frame(context_.get(), -1, fromByte, AVSEEK_FLAG_BYTE) < 0)
        return AV_NOPTS_VALUE;
    int64_t latest = AV_NOPTS_VALUE;
    while (av_read_frame(context_.get(), packet_.get()) >= 0) {
        const AVStream *stream = context_->streams[packet_->stream_index];
        if (stream->id == streamId_ && packet_->pts != AV_NOPTS_VALUE) {
            const int64_t pts = av_rescale_q(packet_->pts, stream->time_base, timeBase_);
            latest = latest == AV_NOPTS_VALUE ? pts : std::max(latest, pts);
        }
        av_packet_unref(packet_.get());
    }
    return latest;
}
