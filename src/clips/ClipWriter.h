#pragma once

#include "common/FfmpegHandles.h"

#include <QString>

// An MP4 file being written: H.264 through libx264 at 30 frames a second,
// its size taken from the first frame (later frames of another size are
// scaled to it). Frames are numbered as they come, so pieces of several
// recordings follow on without a gap.
class ClipWriter
{
public:
    static constexpr int framesPerSecond = 30;

    explicit ClipWriter(const QString &path);
    ~ClipWriter();

    // Encodes one frame; an empty text, or why the file cannot be written.
    QString write(const AVFrame &frame);
    // Writes what the encoder still holds and the file's index.
    QString finish();

private:
    QString open(const AVFrame &first);
    QString encode(const AVFrame *frame);

    QString path_;
    OpenedIoPtr file_; // outlives the output context that writes into it
    OutputFormatContextPtr output_;
    CodecContextPtr encoder_;
    SwsContextPtr scaler_;
    FramePtr scaled_;
    PacketPtr packet_;
    qint64 frames_ = 0;

};
