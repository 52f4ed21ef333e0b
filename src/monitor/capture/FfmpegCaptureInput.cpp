/*
 * Opens a libavformat or libavdevice input with a single-threaded decoder on its best video
 * stream, then turns its packets into converted pictures, one per readFrame call. readFrame drains
 * the decoder first and reads packets only when it has nothing. Files are paced to their time
 * stamps and looped at the end. A shared deadline and the caller's stop flag feed the interrupt
 * callback, so a blocked open or read can be aborted.
 */
#include "monitor/capture/FfmpegCaptureInput.h"

#include "common/AppError.h"
#include "common/SteadyClock.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

#include <algorithm>
#include <mutex>

extern "C" {
#include <libavutil/time.h>
}

namespace {

void registerDevicesOnce()
{
    static std::once_flag once;
    // call_once registers the device formats once, even when several capture threads open at the
    // same moment.
    std::call_once(once, [] { avdevice_register_all(); });
}

AppError openError(const CaptureInputRequest &request, const QString &reason)
{
    const QString name = request.shownName.isEmpty() ? request.url : request.shownName;
    return AppError(QStringLiteral("无法打开视频设备 %1：%2").arg(name, reason));
}

// The time of a decoded frame in seconds, or -1 when it has none.
double secondsOf(const AVFrame &frame, AVRational timeBase)
{
    const int64_t stamp = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
    return stamp == AV_NOPTS_VALUE ? -1 : stamp * av_q2d(timeBase);
}

} // namespace

FfmpegCaptureInput::FfmpegCaptureInput(QSize frameSize, const std::atomic<bool> *stopRequested)
    : stopRequested_(stopRequested)
    , converter_(frameSize)
{
}

FfmpegCaptureInput::~FfmpegCaptureInput() = default;

int FfmpegCaptureInput::interruptCallback(void *opaque)
{
    auto *input = static_cast<FfmpegCaptureInput *>(opaque);
    // libavformat polls this during blocking calls and aborts them when it returns 1. In open that
    // becomes an AppError; in readFrame it becomes Failed.
    if (input->stopRequested_ && input->stopRequested_->load())
        return 1;
    const qint64 deadlineNs = input->deadlineNs_.load();
    return deadlineNs != 0 && steadyNowNs() > deadlineNs ? 1 : 0;
}

std::unique_ptr<FfmpegCaptureInput> FfmpegCaptureInput::open(const CaptureInputRequest &request,
                                                             const std::atomic<bool> *stopRequested)
{
    registerDevicesOnce();
    if (request.frameSize.width() <= 0 || request.frameSize.height() <= 0)
        throw openError(request, QStringLiteral("无效的分辨率"));

    const QByteArray formatName = request.inputFormatName.toUtf8();
    // No format named: the file's own, found by probing within the format whitelist.
    const AVInputFormat *inputFormat =
        formatName.isEmpty() ? nullptr : av_find_input_format(formatName.constData());
    if (!formatName.isEmpty() && !inputFormat)
        throw openError(request, QStringLiteral("缺少输入格式 %1").arg(request.inputFormatName));

    // The input exists before the context, so the interrupt callback's opaque pointer is valid
    // from the first blocking call.
    std::unique_ptr<FfmpegCaptureInput> input(
        new FfmpegCaptureInput(request.frameSize, stopRequested));
    input->unplugged_ = request.unplugged;
    input->readTimeoutMs_ = request.readTimeoutMs;
    input->pacedAndLooped_ = request.pacedAndLooped;

    AVFormatContext *rawContext = avformat_alloc_context();
    if (!rawContext)
        throw openError(request, ffmpegErrorText(AVERROR(ENOMEM)));
    rawContext->interrupt_callback.callback = &FfmpegCaptureInput::interruptCallback;
    rawContext->interrupt_callback.opaque = input.get();
    if (request.nonBlocking)
        rawContext->flags |= AVFMT_FLAG_NONBLOCK;

    AVDictionary *rawOptions = nullptr;
    for (const auto &[key, value] : request.options)
        av_dict_set(&rawOptions, key.toUtf8().constData(), value.toUtf8().constData(), 0);
    DictionaryPtr options(rawOptions);
    // Set on the context itself, so that everything it opens inherits them.
    if (!request.protocolWhitelist.isEmpty())
        rawContext->protocol_whitelist = av_strdup(request.protocolWhitelist.toUtf8().constData());
    if (!request.formatWhitelist.isEmpty())
        rawContext->format_whitelist = av_strdup(request.formatWhitelist.toUtf8().constData());

    // This deadline covers both avformat_open_input and stream probing. With openTimeoutMs 5000 it
    // lies 5,000,000,000 ns ahead.
    input->deadlineNs_ = steadyNowNs() + qint64(request.openTimeoutMs) * 1000000;
    const QByteArray url = request.url.toUtf8();
    // avformat_open_input consumes the options it recognises and hands back a dictionary of the
    // rest, so ownership moves out for the call and back afterwards.
    rawOptions = options.release();
    // On failure avformat_open_input frees the context itself.
    int result = avformat_open_input(&rawContext, url.constData(), inputFormat, &rawOptions);
    options.reset(rawOptions);
    if (result < 0)
        throw openError(request, ffmpegErrorText(result));
    input->format_.reset(rawContext);
    if (request.probeStreams) {
        result = avformat_find_stream_info(rawContext, nullptr);
        if (result < 0)
            throw openError(request, ffmpegErrorText(result));
    }
    // Cleared so the open's deadline cannot abort later reads, which set their own.
    input->deadlineNs_ = 0;

    // Devices describe their stream at open; probing would read (and wait for) frames.
    result = av_find_best_stream(rawContext, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (result < 0)
        throw openError(request, QStringLiteral("没有视频流"));
    input->videoStreamIndex_ = result;

    const AVCodecParameters *parameters = rawContext->streams[result]->codecpar;
    const AVCodec *codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        throw openError(request, QStringLiteral("没有 %1 解码器")
                                     .arg(QString::fromUtf8(avcodec_get_name(parameters->codec_id))));
    input->decoder_.reset(avcodec_alloc_context3(codec));
    input->frame_.reset(av_frame_alloc());
    input->packet_.reset(av_packet_alloc());
    if (!input->decoder_ || !input->frame_ || !input->packet_)
        throw openError(request, ffmpegErrorText(AVERROR(ENOMEM)));
    result = avcodec_parameters_to_context(input->decoder_.get(), parameters);
    if (result >= 0) {
        // One picture at a time: decoder threads would only add latency.
        input->decoder_->thread_count = 1;
        result = avcodec_open2(input->decoder_.get(), codec, nullptr);
    }
    if (result < 0)
        throw openError(request, ffmpegErrorText(result));
    return input;
}

FfmpegCaptureInput::ReadResult FfmpegCaptureInput::readFrame(ShownPicture *picture, FramePtr *video,
                                                              QString *failure)
{
    // Checked once per call, before any decoding, so an unplugged virtual camera fails its next
    // read even while packets remain.
    if (unplugged_ && unplugged_->load()) {
        *failure = ffmpegErrorText(AVERROR(ENODEV));
        return ReadResult::Failed;
    }
    for (;;) {
        int result = avcodec_receive_frame(decoder_.get(), frame_.get());
        if (result == 0) {
            // A stop during the pacing wait drops this frame and reports no frame; the capture
            // loop then sees the stop and leaves.
            if (pacedAndLooped_ && !waitForItsTime(*frame_)) {
                av_frame_unref(frame_.get());
                return ReadResult::NoFrameYet;
            }
            *picture = converter_.toShownPicture(*frame_);
            *video = converter_.toRecordedForm(*frame_);
            av_frame_unref(frame_.get());
            // A frame is returned only when both forms converted; otherwise it is dropped and
            // decoding goes on.
            if (!picture->isNull() && *video)
                return ReadResult::Frame;
            continue;
        }
        if (result == AVERROR_EOF) {
            *failure = ffmpegErrorText(result);
            return ReadResult::Failed;
        }
        // EAGAIN, or a picture the decoder rejected: read on.

        if (readTimeoutMs_ > 0)
            deadlineNs_ = steadyNowNs() + qint64(readTimeoutMs_) * 1000000;
        result = av_read_frame(format_.get(), packet_.get());
        deadlineNs_ = 0;
        // At a looping file's end the stream is rewound and reading goes on. If the seek fails,
        // the EOF falls through to Failed.
        if (result == AVERROR_EOF && pacedAndLooped_ && startAgain())
            continue;
        // A short or flagged buffer from the device is a lost picture, not a lost device.
        if (result == AVERROR(EAGAIN) || result == AVERROR_INVALIDDATA)
            return ReadResult::NoFrameYet;
        if (result < 0) {
            *failure = ffmpegErrorText(result);
            return ReadResult::Failed;
        }
        if (packet_->stream_index == videoStreamIndex_ && packet_->size > 0) {
            // A damaged picture (a broken MJPEG frame, say) is skipped, not fatal.
            avcodec_send_packet(decoder_.get(), packet_.get());
        }
        av_packet_unref(packet_.get());
    }
}

bool FfmpegCaptureInput::waitForItsTime(const AVFrame &frame)
{
    const double seconds = secondsOf(frame, format_->streams[videoStreamIndex_]->time_base);
    if (seconds < 0)
        return true;
    lastFrameSeconds_ = seconds;
    const double onTheLine = seconds + loopOffsetSeconds_;
    // File time is mapped onto the steady clock from the first timed frame. If that frame sits at
    // 0.5 s, a frame at 0.54 s is due 40 ms after the first was read.
    if (paceFirstSeconds_ < 0) {
        paceFirstSeconds_ = onTheLine;
        paceStartNs_ = steadyNowNs();
        return true;
    }
    const qint64 dueNs = paceStartNs_ + qint64((onTheLine - paceFirstSeconds_) * 1e9);
    // In short steps, so that a stop never waits for a long frame.
    while (steadyNowNs() < dueNs) {
        if (stopRequested_ && stopRequested_->load())
            return false;
        const qint64 leftNs = dueNs - steadyNowNs();
        // Each sleep lasts at most 20 ms. With 50 ms left, 50000 µs is clamped to 20000 and the
        // loop repeats.
        av_usleep(static_cast<unsigned>(std::clamp<qint64>(leftNs / 1000, 0, 20000)));
    }
    return true;
}

bool FfmpegCaptureInput::startAgain()
{
    AVStream *stream = format_->streams[videoStreamIndex_];
    // Seeks to the stream's start time (0 when it is unknown), landing on the key frame at or
    // before it.
    if (av_seek_frame(format_.get(), videoStreamIndex_, stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0,
                      AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    avcodec_flush_buffers(decoder_.get());
    // The next round's frames continue the time line one frame after the last.
    const double frameSeconds = stream->avg_frame_rate.num > 0 ? av_q2d(av_inv_q(stream->avg_frame_rate)) : 1.0 / 30;
    const double start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time * av_q2d(stream->time_base) : 0;
    // Take a 25 fps file starting at 0 whose last frame was at 9.96 s. The offset grows by 9.96 +
    // 0.04 − 0 = 10.0, so the next round's first frame lands 40 ms after it.
    loopOffsetSeconds_ += lastFrameSeconds_ + frameSeconds - start;
    return true;
}
