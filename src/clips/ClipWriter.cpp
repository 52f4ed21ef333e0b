/*
 * Writes an MP4 whose output is opened lazily on the first frame written, so the clip takes that
 * frame's size. Each later frame is scaled to that size when needed. It is cloned and given the
 * next consecutive pts in a 1/30 s time base, then passed to encode, which drains the encoder's
 * packets into the file. finish sends a null frame to flush the encoder and then writes the
 * trailer. Every failure is returned as operator text, never thrown.
 */
#include "clips/ClipWriter.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

ClipWriter::ClipWriter(const QString &path) : path_(path)
{
}

ClipWriter::~ClipWriter() = default;

QString ClipWriter::open(const AVFrame &first)
{
    const auto failed = [this](int code) { return QStringLiteral("无法写入导出文件 %1：%2").arg(path_, ffmpegErrorText(code)); };
    const QByteArray path = QFile::encodeName(path_);
    AVFormatContext *context = nullptr;
    int result = avformat_alloc_output_context2(&context, nullptr, "mp4", path.constData());
    output_.reset(context);
    if (result < 0)
        return failed(result);
    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return QStringLiteral("缺少 H.264 编码器（libx264），无法导出");
    AVStream *stream = avformat_new_stream(output_.get(), nullptr);
    encoder_.reset(avcodec_alloc_context3(codec));
    packet_.reset(av_packet_alloc());
    if (!stream || !encoder_ || !packet_)
        return failed(AVERROR(ENOMEM));
    encoder_->width = first.width;
    encoder_->height = first.height;
    encoder_->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder_->time_base = AVRational{1, framesPerSecond};
    encoder_->framerate = AVRational{framesPerSecond, 1};
    encoder_->sample_aspect_ratio = first.sample_aspect_ratio;
    encoder_->thread_count = 1;
    // MP4 keeps the codec headers in the stream's extradata, so this flag must be set before
    // avcodec_open2.
    if (output_->oformat->flags & AVFMT_GLOBALHEADER)
        encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Encoder options go on the private data before the encoder is opened; their return values are
    // not checked.
    av_opt_set(encoder_->priv_data, "preset", "veryfast", 0);
    av_opt_set(encoder_->priv_data, "crf", "23", 0);
    result = avcodec_open2(encoder_.get(), codec, nullptr);
    if (result >= 0)
        result = avcodec_parameters_from_context(stream->codecpar, encoder_.get());
    if (result < 0)
        return failed(result);
    // The muxer may change the stream's time base in avformat_write_header. For that reason,
    // encode rescales every packet to streams[0]->time_base rather than assuming 1/30.
    stream->time_base = encoder_->time_base;
    stream->avg_frame_rate = encoder_->framerate;
    AVIOContext *file = nullptr;
    result = avio_open(&file, path.constData(), AVIO_FLAG_WRITE);
    file_.reset(file);
    if (result < 0)
        return failed(result);
    output_->pb = file_.get();
    result = avformat_write_header(output_.get(), nullptr);
    if (result < 0)
        return failed(result);
    return {};
}

QString ClipWriter::write(const AVFrame &frame)
{
    // Nothing is opened until the first frame arrives, because the encoder's width and height come
    // from it.
    if (!encoder_) {
        if (QString failure = open(frame); !failure.isEmpty())
            return failure;
    }
    const AVFrame *picture = &frame;
    // A frame of another size or pixel format is converted to the first frame's size in YUV420P.
    // sws_getCachedContext keeps the existing scaler while the source parameters stay the same.
    if (frame.width != encoder_->width || frame.height != encoder_->height || frame.format != AV_PIX_FMT_YUV420P) {
        scaler_.reset(sws_getCachedContext(scaler_.release(), frame.width, frame.height,
                                           static_cast<AVPixelFormat>(frame.format), encoder_->width,
                                           encoder_->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr,
                                           nullptr));
        // One scaled frame is allocated and reused. av_frame_make_writable is needed because the
        // encoder may still hold a reference to the previous scaled picture.
        if (!scaled_)
            scaled_ = allocatedFrame(AV_PIX_FMT_YUV420P, encoder_->width, encoder_->height);
        if (!scaler_ || !scaled_ || av_frame_make_writable(scaled_.get()) < 0
            || sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, scaled_->data, scaled_->linesize) <= 0)
            return QStringLiteral("无法转换录像画面");
        picture = scaled_.get();
    }
    // The caller's frame is const, so a clone carries the new pts. Clearing pict_type lets the
    // encoder pick frame types instead of following the decoder's. With frames_ at 0, 1, 2… a
    // second recording's frames simply continue the count.
    FramePtr numbered(av_frame_clone(picture));
    if (!numbered)
        return QStringLiteral("内存不足，无法导出");
    numbered->pts = frames_++;
    numbered->pict_type = AV_PICTURE_TYPE_NONE;
    return encode(numbered.get());
}

QString ClipWriter::encode(const AVFrame *frame)
{
    // After one send, packets are received until the encoder needs more input (EAGAIN) or is fully
    // drained (EOF), both of which count as success. A send, receive or write error leaves the
    // loop and becomes the failure text.
    int result = avcodec_send_frame(encoder_.get(), frame);
    while (result >= 0) {
        result = avcodec_receive_packet(encoder_.get(), packet_.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return {};
        if (result < 0)
            break;
        av_packet_rescale_ts(packet_.get(), encoder_->time_base, output_->streams[0]->time_base);
        packet_->stream_index = 0;
        result = av_interleaved_write_frame(output_.get(), packet_.get());
    }
    return QStringLiteral("写入导出文件失败（%1）：%2").arg(path_, ffmpegErrorText(result));
}

QString ClipWriter::finish()
{
    // If no frame was ever written, there is no encoder to flush and no file header to end.
    if (!encoder_)
        return QStringLiteral("所选片段里没有画面");
    // A null frame puts the encoder into draining, so it gives up the frames it still holds.
    if (QString failure = encode(nullptr); !failure.isEmpty())
        return failure;
    const int result = av_write_trailer(output_.get());
    if (result < 0)
        return QStringLiteral("写入导出文件失败（%1）：%2").arg(path_, ffmpegErrorText(result));
    return {};
}
