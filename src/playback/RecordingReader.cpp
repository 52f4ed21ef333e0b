#include "playback/RecordingReader.h"

#include "common/AppError.h"
#include "common/SteadyClock.h"
#include "playback/PlaybackInput.h"
#include "playback/TailTimestamps.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>

namespace {

constexpr AVRational milliseconds{1, 1000};
// Until two I frames have been seen: the recordings have one every half second.
constexpr int64_t guessedKeyIntervalMs = 1000;
// A seek that lands after the time's I frame doubles its margin and tries
// again (from the file's start once the margin reaches it), so files with
// long GOPs still find their frame before the learned interval catches up.
constexpr int seekAttempts = 12;

} // namespace

RecordingReader::RecordingReader(const QString &path, const std::atomic<bool> *cancel)
    : path_(path), cancel_(cancel)
{
    format_ = openRecordingInput(path, cancel);
    const int result = avformat_find_stream_info(format_.get(), nullptr);
    if (result < 0)
        throw AppError(recordingOpenError(path, openFailureReason(result)));
    openDecoder();
    readFileTimes();
}

RecordingReader::~RecordingReader() = default;

void RecordingReader::openDecoder()
{
    const int found = av_find_best_stream(format_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (found < 0)
        throw AppError(recordingOpenError(path_, QStringLiteral("文件中没有视频")));
    streamIndex_ = found;
    const AVStream *stream = format_->streams[found];
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        throw AppError(recordingOpenError(
            path_, QStringLiteral("没有 %1 解码器").arg(QString::fromUtf8(avcodec_get_name(stream->codecpar->codec_id)))));
    decoder_.reset(avcodec_alloc_context3(codec));
    packet_.reset(av_packet_alloc());
    heldPacket_.reset(av_packet_alloc());
    scratch_.reset(av_frame_alloc());
    if (!decoder_ || !packet_ || !heldPacket_ || !scratch_)
        throw AppError(recordingOpenError(path_, openFailureReason(AVERROR(ENOMEM))));
    int result = avcodec_parameters_to_context(decoder_.get(), stream->codecpar);
    if (result >= 0) {
        // One picture in, one out: frame threads would delay every seek's first picture.
        decoder_->thread_count = 1;
        decoder_->pkt_timebase = stream->time_base;
        result = avcodec_open2(decoder_.get(), codec, nullptr);
    }
    if (result < 0)
        throw AppError(recordingOpenError(path_, openFailureReason(result)));
}

void RecordingReader::readFileTimes()
{
    AVStream *stream = format_->streams[streamIndex_];
    timeBase_ = stream->time_base;
    startTs_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const AVRational rate = av_guess_frame_rate(format_.get(), stream, nullptr);
    frameDurationTs_ = rate.num > 0 && rate.den > 0 ? std::max<int64_t>(1, av_rescale_q(1, av_inv_q(rate), timeBase_))
                                                    : av_rescale_q(1, AVRational{1, 30}, timeBase_);
    keyIntervalTs_ = av_rescale_q(guessedKeyIntervalMs, milliseconds, timeBase_);

    if (format_->duration_estimation_method == AVFMT_DURATION_FROM_PTS) {
        // Time-stamped streams (MPEG program and transport streams) have no
        // stated length: it is read from the tail as the file grows.
        tail_ = std::make_unique<TailTimestamps>(path_, format_->iformat, stream->id, timeBase_, cancel_);
    } else if (stream->duration != AV_NOPTS_VALUE) {
        writtenEndTs_ = startTs_ + stream->duration;
    } else if (format_->duration != AV_NOPTS_VALUE) {
        writtenEndTs_ = startTs_ + av_rescale_q(format_->duration, AV_TIME_BASE_Q, timeBase_);
    }

    // A file untouched for the growth time is finished from the start.
    lastSizeBytes_ = fileSizeBytes();
    const qint64 ageMs = std::max<qint64>(0, QFileInfo(path_).lastModified().msecsTo(QDateTime::currentDateTime()));
    lastGrowthNs_ = steadyNowNs() - ageMs * 1000000;
}

// --- times ------------------------------------------------------------------

qint64 RecordingReader::msOf(int64_t timestamp) const
{
    return std::max<int64_t>(0, av_rescale_q_rnd(timestamp - startTs_, timeBase_, milliseconds, AV_ROUND_UP));
}

int64_t RecordingReader::timestampOf(qint64 positionMs) const
{
    // Far past any recording's end, yet clear of overflow in any time base.
    constexpr qint64 latestMs = qint64(1) << 40;
    return startTs_ + av_rescale_q_rnd(std::clamp<qint64>(positionMs, 0, latestMs), milliseconds, timeBase_,
                                       AV_ROUND_DOWN);
}

qint64 RecordingReader::positionMs() const
{
    return currentTs_ == AV_NOPTS_VALUE ? -1 : msOf(currentTs_);
}

qint64 RecordingReader::frameIntervalMs() const
{
    return av_rescale_q(frameDurationTs_, timeBase_, milliseconds);
}

qint64 RecordingReader::fileSizeBytes() const
{
    struct stat status {};
    return ::stat(QFile::encodeName(path_).constData(), &status) == 0 ? qint64(status.st_size) : -1;
}

void RecordingReader::noteFileSize()
{
    const qint64 size = fileSizeBytes();
    if (size != lastSizeBytes_) {
        lastSizeBytes_ = size;
        lastGrowthNs_ = steadyNowNs();
    }
}

// False also when the file stopped growing: its end is then read as an end.
bool RecordingReader::hasGrownSinceWrittenEnd()
{
    return !isGrowing() || fileSizeBytes() != sizeAtWrittenEnd_;
}

bool RecordingReader::isGrowing()
{
    if (finished_)
        return false;
    noteFileSize();
    return steadyNowNs() - lastGrowthNs_ < qint64(growthTimeoutMs_) * 1000000;
}

qint64 RecordingReader::durationSoFarMs()
{
    int64_t endTs = currentTs_ == AV_NOPTS_VALUE ? startTs_ : currentTs_ + currentDurationTs_;
    if (tail_) {
        const qint64 size = fileSizeBytes();
        if (size != sizeAtTailProbe_) {
            sizeAtTailProbe_ = size;
            const int64_t latest = tail_->latestTimestamp(size);
            if (latest != AV_NOPTS_VALUE)
                writtenEndTs_ = latest + frameDurationTs_;
        }
    }
    if (writtenEndTs_ != AV_NOPTS_VALUE)
        endTs = std::max(endTs, writtenEndTs_);
    return std::max<int64_t>(0, av_rescale_q(endTs - startTs_, timeBase_, milliseconds));
}

// --- reading ----------------------------------------------------------------

ReadResult RecordingReader::frameAt(qint64 positionMs)
{
    const int64_t target = timestampOf(positionMs);
    if (currentTs_ != AV_NOPTS_VALUE && target >= currentTs_) {
        if (atWrittenEnd_ && !hasGrownSinceWrittenEnd())
            return currentResult();
        // Close ahead, decoding on is cheaper than seeking back to an I frame.
        if (target - currentTs_ <= keyIntervalTs_ + frameDurationTs_)
            return forwardTo(target);
    }
    return seekTo(target);
}

ReadResult RecordingReader::nextFrame()
{
    if (pending_) {
        Decoded next = std::move(*pending_);
        pending_.reset();
        return deliver(std::move(next));
    }
    if (atWrittenEnd_)
        return resumeAfterWrittenEnd();
    Decoded decoded;
    const Step step = decodeNext(&decoded);
    if (step == Step::Frame)
        return deliver(std::move(decoded));
    return stopFor(step);
}

ReadResult RecordingReader::previousFrame()
{
    if (currentTs_ == AV_NOPTS_VALUE)
        return stopFor(Step::End);
    const int64_t shownTs = currentTs_;
    ReadResult result = seekTo(shownTs - 1);
    if (result.status == ReadStatus::Frame && currentTs_ >= shownTs)
        return stopFor(Step::End);
    return result;
}

ReadResult RecordingReader::resumeAfterWrittenEnd()
{
    // Nothing new since the end was reached: no need to touch the demuxer.
    if (!hasGrownSinceWrittenEnd())
        return stopFor(Step::NotYet);
    const int64_t shownTs = currentTs_;
    if (shownTs == AV_NOPTS_VALUE)
        return seekTo(startTs_);
    ReadResult result = seekTo(shownTs + currentDurationTs_);
    if (result.status != ReadStatus::Frame || currentTs_ > shownTs)
        return result;
    // Still the frame shown: a gap follows it, or nothing has been added.
    if (pending_)
        return nextFrame();
    return stopFor(atWrittenEnd_ ? Step::NotYet : Step::End);
}

ReadResult RecordingReader::forwardTo(int64_t targetTs)
{
    if (targetTs < currentTs_ + currentDurationTs_)
        return currentResult();
    if (atWrittenEnd_)
        return hasGrownSinceWrittenEnd() ? seekTo(targetTs) : currentResult();
    std::optional<Decoded> candidate; // passed over so far, never converted
    for (;;) {
        Decoded decoded;
        Step step = Step::Frame;
        if (pending_) {
            decoded = std::move(*pending_);
            pending_.reset();
        } else {
            step = decodeNext(&decoded);
        }
        if (step != Step::Frame) {
            if (candidate)
                return deliver(std::move(*candidate)); // the last frame there is
            return step == Step::Failed ? stopFor(step) : currentResult();
        }
        if (decoded.timestamp > targetTs) {
            // The time falls in a gap before this frame.
            pending_ = std::move(decoded);
            return candidate ? deliver(std::move(*candidate)) : currentResult();
        }
        if (targetTs < decoded.timestamp + decoded.durationTs)
            return deliver(std::move(decoded));
        candidate = std::move(decoded);
    }
}

ReadResult RecordingReader::seekTo(int64_t targetTs)
{
    int64_t marginTs = keyIntervalTs_ + 2 * frameDurationTs_;
    for (int attempt = 0;; ++attempt) {
        const bool fromStart = attempt >= seekAttempts || targetTs - marginTs <= startTs_;
        if (!reposition(targetTs - marginTs, fromStart))
            return failure(QStringLiteral("无法在文件中定位"));
        std::optional<Decoded> candidate;
        bool overshot = false;
        for (;;) {
            Decoded decoded;
            const Step step = decodeNext(&decoded);
            if (step != Step::Frame) {
                if (candidate)
                    return deliver(std::move(*candidate)); // the last frame written so far
                if (step != Step::Failed && !fromStart) {
                    overshot = true; // landed past the last I frame
                    break;
                }
                if (step == Step::End)
                    return failure(QStringLiteral("文件中没有可以显示的画面"));
                return stopFor(step);
            }
            if (decoded.timestamp > targetTs) {
                if (!candidate && !fromStart) {
                    overshot = true; // the I frame found lies after the time
                    break;
                }
                if (!candidate)
                    return deliver(std::move(decoded)); // before the first frame: the first
                pending_ = std::move(decoded);
                return deliver(std::move(*candidate));
            }
            if (targetTs < decoded.timestamp + decoded.durationTs)
                return deliver(std::move(decoded));
            candidate = std::move(decoded);
        }
        if (overshot)
            marginTs *= 2;
    }
}

bool RecordingReader::reposition(int64_t seekTs, bool fromStart)
{
    int result = -1;
    if (!fromStart)
        result = av_seek_frame(format_.get(), streamIndex_, seekTs, AVSEEK_FLAG_BACKWARD);
    if (result < 0 && !(format_->iformat->flags & AVFMT_NO_BYTE_SEEK))
        result = av_seek_frame(format_.get(), -1, 0, AVSEEK_FLAG_BYTE);
    if (result < 0)
        result = av_seek_frame(format_.get(), streamIndex_, startTs_, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(decoder_.get());
    av_packet_unref(heldPacket_.get());
    holdingPacket_ = false;
    pending_.reset();
    waitingForKey_ = true;
    keyTsAfterSeek_ = AV_NOPTS_VALUE;
    lastDecodedTs_ = AV_NOPTS_VALUE;
    lastKeyPts_ = AV_NOPTS_VALUE;
    drainSent_ = false;
    drained_ = false;
    atWrittenEnd_ = false;
    return result >= 0;
}

RecordingReader::Step RecordingReader::decodeNext(Decoded *decoded)
{
    for (;;) {
        const int result = avcodec_receive_frame(decoder_.get(), scratch_.get());
        if (result == 0) {
            int64_t timestamp = scratch_->best_effort_timestamp;
            if (timestamp == AV_NOPTS_VALUE)
                timestamp = lastDecodedTs_ == AV_NOPTS_VALUE ? startTs_ : lastDecodedTs_ + frameDurationTs_;
            // An open GOP's leading pictures refer to the GOP before the seek.
            if (keyTsAfterSeek_ != AV_NOPTS_VALUE && timestamp < keyTsAfterSeek_) {
                av_frame_unref(scratch_.get());
                continue;
            }
            keyTsAfterSeek_ = AV_NOPTS_VALUE;
            lastDecodedTs_ = timestamp;
            decoded->timestamp = timestamp;
            decoded->durationTs = scratch_->pkt_duration > 0 ? scratch_->pkt_duration : frameDurationTs_;
            decoded->frame.reset(av_frame_alloc());
            if (!decoded->frame) {
                av_frame_unref(scratch_.get());
                return Step::Failed;
            }
            av_frame_move_ref(decoded->frame.get(), scratch_.get());
            return Step::Frame;
        }
        if (result == AVERROR_EOF) {
            if (atWrittenEnd_)
                return Step::NotYet;
            drained_ = true;
            return Step::End;
        }
        if (result != AVERROR(EAGAIN))
            return Step::Failed;
        const Step fed = feedDecoder();
        if (fed != Step::Frame)
            return fed;
    }
}

// Hands the decoder one more packet (or the end of input); Frame when it did.
RecordingReader::Step RecordingReader::feedDecoder()
{
    if (drainSent_) {
        if (atWrittenEnd_)
            return Step::NotYet;
        drained_ = true;
        return Step::End;
    }
    for (;;) {
        const int result = av_read_frame(format_.get(), packet_.get());
        if (result < 0) {
            if (cancelled())
                return Step::Failed;
            if (isGrowing()) {
                // The last packet may be a picture cut off mid-write: it is
                // dropped, and the decoder gives up the whole pictures it
                // still holds. Reading on later starts from a new seek.
                atWrittenEnd_ = true;
                sizeAtWrittenEnd_ = fileSizeBytes();
                av_packet_unref(heldPacket_.get());
                holdingPacket_ = false;
                avcodec_send_packet(decoder_.get(), nullptr);
                drainSent_ = true;
                return Step::Frame;
            }
            // The end, or damage the demuxer cannot read past: play what was
            // read, the held packet first, then drain the decoder (the end
            // stays the end, so this comes back here for the drain).
            if (holdingPacket_) {
                sendHeldPacket();
                return Step::Frame;
            }
            avcodec_send_packet(decoder_.get(), nullptr);
            drainSent_ = true;
            return Step::Frame;
        }
        if (packet_->stream_index != streamIndex_ || packet_->size <= 0) {
            av_packet_unref(packet_.get());
            continue;
        }
        learnKeyInterval(*packet_);
        if (waitingForKey_) {
            if (!(packet_->flags & AV_PKT_FLAG_KEY)) {
                av_packet_unref(packet_.get());
                continue;
            }
            waitingForKey_ = false;
            keyTsAfterSeek_ = packet_->pts;
        }
        const bool sent = holdingPacket_;
        sendHeldPacket();
        av_packet_move_ref(heldPacket_.get(), packet_.get());
        holdingPacket_ = true;
        if (sent)
            return Step::Frame;
    }
}

void RecordingReader::sendHeldPacket()
{
    if (!holdingPacket_)
        return;
    // A damaged picture is refused and skipped; the next I frame recovers.
    avcodec_send_packet(decoder_.get(), heldPacket_.get());
    av_packet_unref(heldPacket_.get());
    holdingPacket_ = false;
}

void RecordingReader::learnKeyInterval(const AVPacket &packet)
{
    if (!(packet.flags & AV_PKT_FLAG_KEY) || packet.pts == AV_NOPTS_VALUE)
        return;
    if (lastKeyPts_ != AV_NOPTS_VALUE && packet.pts > lastKeyPts_) {
        const int64_t interval = packet.pts - lastKeyPts_;
        // Beyond ten seconds it is a gap in the file, not the GOP.
        if (interval <= av_rescale_q(10000, milliseconds, timeBase_)) {
            keyIntervalTs_ = keyIntervalLearned_ ? std::max(keyIntervalTs_, interval) : interval;
            keyIntervalLearned_ = true;
        }
    }
    lastKeyPts_ = packet.pts;
}

// --- results ----------------------------------------------------------------

ReadResult RecordingReader::deliver(Decoded decoded)
{
    if (decoded.timestamp == currentTs_ && currentFrame_)
        return currentResult();
    auto frame = std::make_shared<CameraFrame>();
    // Converted here, on the player's thread: every frame delivered is shown.
    const QImage picture = rgbPictureOf(*decoded.frame, QSize(decoded.frame->width, decoded.frame->height));
    if (picture.isNull())
        return failure(QStringLiteral("无法转换画面"));
    frame->picture = picture;
    // The recordings' form is the decoder's own picture, shared, not copied.
    if (decoded.frame->format == AV_PIX_FMT_YUV420P && decoded.frame->color_range != AVCOL_RANGE_JPEG)
        frame->recorded = std::move(decoded.frame);
    currentFrame_ = std::move(frame);
    currentTs_ = decoded.timestamp;
    currentDurationTs_ = decoded.durationTs;
    return currentResult();
}

ReadResult RecordingReader::currentResult() const
{
    if (!currentFrame_)
        return stopFor(atWrittenEnd_ ? Step::NotYet : Step::End);
    ReadResult result;
    result.status = ReadStatus::Frame;
    result.frame = currentFrame_;
    result.positionMs = msOf(currentTs_);
    return result;
}

ReadResult RecordingReader::failure(const QString &reason) const
{
    ReadResult result;
    result.status = ReadStatus::Failed;
    result.errorText = QStringLiteral("无法播放录像文件 %1：%2").arg(path_, reason);
    return result;
}

ReadResult RecordingReader::stopFor(Step step) const
{
    ReadResult result;
    switch (step) {
    case Step::NotYet: result.status = ReadStatus::NotYet; break;
    case Step::End: result.status = ReadStatus::End; break;
    case Step::Frame:
    case Step::Failed:
        return failure(cancelled() ? QStringLiteral("已停止") : QStringLiteral("读取失败"));
    }
    return result;
}
