/*
 * Builds one video-only output on top of an OutputSink. The constructor picks the muxer from the
 * container name or path, configures and opens the encoder from the options, and copies its
 * parameters and side data to the stream. It then routes the muxer's output through an AVIOContext
 * whose callbacks call the sink, and writes the header. Each frame is either filled into
 * nextFrame's buffer or borrowed with usePicture, then sent by writeFrame with its index as the
 * timestamp; resulting packets are rescaled and interleaved into the file. finish drains the
 * encoder, writes the trailer and flushes the buffer. Every FFmpeg failure becomes an AppError.
 */
#include "record/encoder/VideoWriter.h"

#include "record/encoder/CodecLookup.h"

#include "common/AppError.h"
#include "common/FfmpegHandles.h"

#include <QFile>

#include <cstring>

namespace {

// The size of the AVIO buffer. The sink receives writes of at most this size, plus whatever
// remains at each flush.
constexpr int ioBufferBytes = 32 * 1024;
// The ffmpeg tool's default -muxdelay of 0.7 s, which the program stream
// muxer uses to place its packs.
constexpr int muxMaxDelayUs = 700000;

// Negative FFmpeg results become an AppError carrying the step's name and FFmpeg's text.
void check(int result, const char *step)
{
    if (result < 0)
        throw AppError(QStringLiteral("%1: %2").arg(QLatin1String(step), ffmpegErrorText(result)));
}

// AVIO expects the count of bytes written or a negative error. The sink returns 0 for a complete
// write, so success is reported as the full size.
int writeToSink(void *opaque, uint8_t *data, int sizeBytes)
{
    const int result = static_cast<OutputSink *>(opaque)->write(data, sizeBytes);
    return result < 0 ? result : sizeBytes;
}

// AVSEEK_SIZE asks for the total size rather than a move. AVSEEK_FORCE is only a hint, so it is
// stripped to leave a plain SEEK_SET, SEEK_CUR or SEEK_END for the sink.
int64_t seekInSink(void *opaque, int64_t offset, int whence)
{
    auto *sink = static_cast<OutputSink *>(opaque);
    if (whence & AVSEEK_SIZE)
        return sink->sizeBytes();
    return sink->seek(offset, whence & ~AVSEEK_FORCE);
}

const AVCodec *videoEncoderOf(const OutputOptions &options, const AVOutputFormat *container)
{
    const AVCodec *codec = findVideoEncoder(options.videoCodec, container);
    if (!codec)
        throw AppError(QStringLiteral("no video encoder \"%1\"").arg(options.videoCodec));
    return codec;
}

} // namespace

VideoWriter::VideoWriter(const QString &path, const OutputOptions &options,
                         std::unique_ptr<OutputSink> sink)
    : sink_(std::move(sink))
{
    // The path only guides the choice of container. The bytes themselves go to the sink through
    // pb.
    const QByteArray nativePath = QFile::encodeName(path);
    const QByteArray containerName = options.container.toUtf8();
    AVFormatContext *formatContext = nullptr;
    check(avformat_alloc_output_context2(&formatContext, nullptr,
                                         containerName.isEmpty() ? nullptr : containerName.constData(),
                                         nativePath.constData()),
          "cannot choose the container");
    // Ownership is taken at once, so any later throw in the constructor frees the context.
    formatContext_.reset(formatContext);

    const AVCodec *codec = videoEncoderOf(options, formatContext_->oformat);
    stream_ = avformat_new_stream(formatContext_.get(), nullptr);
    if (!stream_)
        throw AppError(QStringLiteral("cannot add the video stream"));
    codecContext_.reset(avcodec_alloc_context3(codec));
    if (!codecContext_)
        throw AppError(QStringLiteral("cannot allocate the video encoder"));

    AVCodecContext *codecContext = codecContext_.get();
    codecContext->width = options.frameSize.width();
    codecContext->height = options.frameSize.height();
    codecContext->framerate = options.frameRate;
    // The time base is the inverse of the rate, so 25/1 gives 1/25 and a frame's pts is its index.
    codecContext->time_base = av_inv_q(options.frameRate);
    codecContext->sample_aspect_ratio = AVRational{1, 1};
    // The pixel format is the one asked for, else the encoder's first supported format, else
    // yuv420p.
    codecContext->pix_fmt = options.pixelFormat != AV_PIX_FMT_NONE ? options.pixelFormat
        : codec->pix_fmts                                          ? codec->pix_fmts[0]
                                                                   : AV_PIX_FMT_YUV420P;
    // Unset options leave the encoder's own defaults.
    if (options.videoBitRateBps)
        codecContext->bit_rate = *options.videoBitRateBps;
    if (options.gopSizeFrames)
        codecContext->gop_size = static_cast<int>(*options.gopSizeFrames);
    if (options.maxRateBps)
        codecContext->rc_max_rate = *options.maxRateBps;
    if (options.minRateBps)
        codecContext->rc_min_rate = *options.minRateBps;
    if (options.bufferSizeBits)
        codecContext->rc_buffer_size = static_cast<int>(*options.bufferSizeBits);
    if (formatContext_->oformat->flags & AVFMT_GLOBALHEADER)
        codecContext->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(codecContext, codec, nullptr), "cannot open the video encoder");
    check(avcodec_parameters_from_context(stream_->codecpar, codecContext),
          "cannot describe the video stream");
    // The encoder's buffer size and rates reach the muxer this way; the
    // program stream muxer sizes its buffer from them.
    for (int index = 0; index < codecContext->nb_coded_side_data; ++index) {
        const AVPacketSideData &sideData = codecContext->coded_side_data[index];
        // The side data stays owned by the codec context, so the stream gets a copy of its own.
        uint8_t *copy = av_stream_new_side_data(stream_, sideData.type, sideData.size);
        if (!copy)
            throw AppError(QStringLiteral("out of memory"));
        memcpy(copy, sideData.data, sideData.size);
    }
    // avformat_write_header may change the stream's time base, which is why each packet is
    // rescaled in writePendingPackets.
    stream_->time_base = codecContext->time_base;
    stream_->avg_frame_rate = options.frameRate;

    frame_ = ownFrame();
    packet_.reset(av_packet_alloc());
    if (!packet_)
        throw AppError(QStringLiteral("out of memory"));

    auto *ioBuffer = static_cast<unsigned char *>(av_malloc(ioBufferBytes));
    if (!ioBuffer)
        throw AppError(QStringLiteral("out of memory"));
    // The opaque pointer is sink_. Members are destroyed in reverse order, so ioContext_ goes
    // before sink_ and never calls into a freed sink.
    ioContext_.reset(avio_alloc_context(ioBuffer, ioBufferBytes, 1, sink_.get(), nullptr,
                                        writeToSink, seekInSink));
    if (!ioContext_) {
        // When avio_alloc_context fails it has not taken the buffer, so the buffer is freed here.
        av_free(ioBuffer);
        throw AppError(QStringLiteral("out of memory"));
    }
    formatContext_->pb = ioContext_.get();
    formatContext_->max_delay = muxMaxDelayUs;

    AVDictionary *muxerOptions = nullptr;
    if (options.packetSizeBytes)
        av_dict_set_int(&muxerOptions, "packetsize", *options.packetSizeBytes, 0);
    if (options.muxRateBps)
        av_dict_set_int(&muxerOptions, "muxrate", *options.muxRateBps, 0);
    // The header call removes the options the muxer recognised from the dictionary. Anything left
    // was not understood.
    const int headerResult = avformat_write_header(formatContext_.get(), &muxerOptions);
    // An empty key with AV_DICT_IGNORE_SUFFIX matches the first remaining entry.
    const AVDictionaryEntry *unused = av_dict_get(muxerOptions, "", nullptr, AV_DICT_IGNORE_SUFFIX);
    const QString unusedName = unused ? QString::fromUtf8(unused->key) : QString();
    // The dictionary is freed before either check can throw.
    av_dict_free(&muxerOptions);
    check(headerResult, "cannot write the header");
    // For example, packetsize given to a muxer without that option fails here, naming both the
    // muxer and the option.
    if (!unusedName.isEmpty())
        throw AppError(QStringLiteral("the %1 container has no option %2")
                           .arg(QLatin1String(formatContext_->oformat->name), unusedName));
}

VideoWriter::~VideoWriter()
{
    // The muxer must not outlive the I/O context it writes through.
    if (formatContext_)
        formatContext_->pb = nullptr;
}

AVFrame *VideoWriter::nextFrame()
{
    if (borrowed_) {
        // The last picture was a camera's: the next one needs a buffer of the writer's own.
        frame_ = ownFrame();
        borrowed_ = false;
    }
    // The encoder may still hold the previous picture.
    check(av_frame_make_writable(frame_.get()), "cannot reuse the frame");
    return frame_.get();
}

FramePtr VideoWriter::ownFrame() const
{
    FramePtr frame = allocatedFrame(codecContext_->pix_fmt, codecContext_->width, codecContext_->height);
    if (!frame)
        throw AppError(QStringLiteral("cannot allocate a frame"));
    return frame;
}

bool VideoWriter::takesAsItIs(const AVFrame &picture) const
{
    return picture.format == codecContext_->pix_fmt && picture.width == codecContext_->width
        && picture.height == codecContext_->height;
}

void VideoWriter::usePicture(const AVFrame &picture)
{
    // This drops whatever frame_ referenced, either its own buffer or an earlier borrowed picture.
    av_frame_unref(frame_.get());
    check(av_frame_ref(frame_.get(), &picture), "cannot take the picture");
    // A decoder marks its pictures as key frames; the encoder chooses its own.
    frame_->pict_type = AV_PICTURE_TYPE_NONE;
    frame_->key_frame = 0;
    borrowed_ = true;
}

void VideoWriter::writeFrame(qint64 frameIndex)
{
    // At 25/1, index 50 is stamped 50 and plays at 2 s.
    frame_->pts = frameIndex;
    check(avcodec_send_frame(codecContext_.get(), frame_.get()), "cannot encode a frame");
    writePendingPackets();
}

void VideoWriter::writePendingPackets()
{
    while (true) {
        // EAGAIN means the encoder needs more input, and EOF means draining after finish is
        // complete. Both end the loop normally.
        const int result = avcodec_receive_packet(codecContext_.get(), packet_.get());
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        check(result, "cannot encode a frame");
        av_packet_rescale_ts(packet_.get(), codecContext_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        // av_interleaved_write_frame takes the packet's data and leaves packet_ blank for the next
        // receive.
        const int writeResult = av_interleaved_write_frame(formatContext_.get(), packet_.get());
        if (writeResult < 0)
            throw AppError(ffmpegErrorText(writeResult));
    }
}

void VideoWriter::flushToSink()
{
    // avio_flush reports no result; a failed sink write shows up in the context's error field
    // instead.
    avio_flush(ioContext_.get());
    if (ioContext_->error < 0)
        throw AppError(ffmpegErrorText(ioContext_->error));
}

void VideoWriter::finish()
{
    // A null frame puts the encoder into draining mode, and writePendingPackets then runs until
    // AVERROR_EOF.
    check(avcodec_send_frame(codecContext_.get(), nullptr), "cannot flush the encoder");
    writePendingPackets();
    const int trailerResult = av_write_trailer(formatContext_.get());
    if (trailerResult < 0)
        throw AppError(ffmpegErrorText(trailerResult));
    // The trailer may still sit in the AVIO buffer, so it is flushed to the sink.
    flushToSink();
}

qint64 VideoWriter::sizeBytes() const
{
    // avio_tell counts bytes still in the AVIO buffer as well as those already handed to the sink.
    return avio_tell(ioContext_.get());
}
