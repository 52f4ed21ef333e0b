#include "clips/PieceReader.h"

#include "common/AppError.h"
#include "playback/PlaybackInput.h"


#include <utility>

extern "C" {
#include <libavformat/avformat.h>
}

PieceReader::PieceReader(const ClipPiece &piece) : piece_(piece)
{
    open();
}

bool PieceReader::open()
{
    // Opened as the player opens a recording: an absolute path to a regular
    // file, read by a demuxer that reads that one file only.
    try {
        input_ = openRecordingInput(piece_.path, nullptr);
    } catch (const AppError &error) {
        failure_ = error.text();
        return false;
    }
    int result = avformat_find_stream_info(input_.get(), nullptr);
    if (result >= 0)
        result = av_find_best_stream(input_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec *codec = nullptr;
    if (result >= 0) {
        stream_ = result;
        const AVStream *stream = input_->streams[stream_];
        codec = avcodec_find_decoder(stream->codecpar->codec_id);
        result = codec ? 0 : AVERROR_DECODER_NOT_FOUND;
    }
    if (result >= 0) {
        decoder_.reset(avcodec_alloc_context3(codec));
        frame_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
        result = decoder_ && frame_ && packet_ ? 0 : AVERROR(ENOMEM);
    }
    if (result >= 0)
        result = avcodec_parameters_to_context(decoder_.get(), input_->streams[stream_]->codecpar);
    if (result >= 0) {
        decoder_->thread_count = 1;
        result = avcodec_open2(decoder_.get(), codec, nullptr);
    }
    if (result < 0) {
        failure_ = QStringLiteral("无法读取录像文件 %1：%2").arg(piece_.path, ffmpegErrorText(result));
        return false;
    }
    const AVStream *stream = input_->streams[stream_];
    startPts_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : firstPacketPts();
    const AVRational rate = av_guess_frame_rate(input_.get(), const_cast<AVStream *>(stream), nullptr);
    if (rate.num > 0 && rate.den > 0)
        frameMs_ = std::max<qint64>(1, av_rescale(1000, rate.den, rate.num));
    // To an I frame well before the start (a program stream's timestamp search
    // may land a little after what it was asked for); the frames before the
    // start are decoded and dropped.
    if (piece_.fromMs > seekMarginMs) {
        const qint64 target =
            startPts_ + av_rescale_q(piece_.fromMs - seekMarginMs, AVRational{1, 1000}, stream->time_base);
        seekedAhead_ = av_seek_frame(input_.get(), stream_, target, AVSEEK_FLAG_BACKWARD) >= 0;
    }
    return true;
}

// A program stream may not say when its video starts: then its first
// packet does, and reading goes back to the beginning.
qint64 PieceReader::firstPacketPts()
{
    qint64 first = 0;
    while (av_read_frame(input_.get(), packet_.get()) >= 0) {
        const bool found = packet_->stream_index == stream_ && packet_->pts != AV_NOPTS_VALUE;
        if (found)
            first = packet_->pts;
        av_packet_unref(packet_.get());
        if (found)
            break;
    }
    av_seek_frame(input_.get(), stream_, first, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(decoder_.get());
    return first;
}

qint64 PieceReader::msOf(const AVFrame &frame) const
{
    const qint64 pts = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
    return av_rescale_q(pts - startPts_, input_->streams[stream_]->time_base, AVRational{1, 1000});
}

const AVFrame *PieceReader::next()
{
    if (!failure_.isEmpty() || !decoder_)
        return nullptr;
    for (;;) {
        av_frame_unref(frame_.get());
        const int received = avcodec_receive_frame(decoder_.get(), frame_.get());
        if (received == 0) {
            const qint64 at = msOf(*frame_);
            if (std::exchange(seekedAhead_, false) && at > piece_.fromMs) {
                // The seek landed past the start after all: read from the beginning.
                av_seek_frame(input_.get(), stream_, startPts_, AVSEEK_FLAG_BACKWARD);
                avcodec_flush_buffers(decoder_.get());
                continue;
            }
            // A frame belongs to the piece when its time span reaches past the start.
            if (at + frameMs_ / 2 < piece_.fromMs)
                continue;
            if (at + frameMs_ / 2 >= piece_.toMs)
                return nullptr;
            positionMs_ = at;
            return frame_.get();
        }
        if (received == AVERROR_EOF)
            return nullptr; // the file ends before the piece does: what there is
        if (received != AVERROR(EAGAIN)) {
            failure_ = QStringLiteral("录像文件 %1 无法解码：%2").arg(piece_.path, ffmpegErrorText(received));
            return nullptr;
        }
        if (draining_)
            return nullptr;
        const int read = av_read_frame(input_.get(), packet_.get());
        if (read == AVERROR_EOF || read < 0) {
            // The end of the file (or of what can be read of it): the decoder gives what it holds.
            draining_ = true;
            avcodec_send_packet(decoder_.get(), nullptr);
            continue;
        }
        if (packet_->stream_index == stream_)
            avcodec_send_packet(decoder_.get(), packet_.get()); // a damaged packet is skipped
        av_packet_unref(packet_.get());
    }
}
