#pragma once

#include "clips/ClipExporter.h"
#include "common/FfmpegHandles.h"

// Decodes the frames of one piece of a clip, in order: from the frame shown
// at its start (decoded from the I frame before it) to the last one before
// its end. A reading failure ends the piece with its reason.
class PieceReader
{
public:
    explicit PieceReader(const ClipPiece &piece);

    // The next frame of the piece; nullptr at its end or on a failure.
    const AVFrame *next();
    QString failure() const { return failure_; }
    // The time of the frame last given, in ms from the recording's start.
    qint64 positionMs() const { return positionMs_; }

private:
    bool open();
    qint64 firstPacketPts();
    qint64 msOf(const AVFrame &frame) const;

    ClipPiece piece_;
    InputFormatContextPtr input_;
    CodecContextPtr decoder_;
    FramePtr frame_;
    PacketPtr packet_;
    int stream_ = -1;
    qint64 startPts_ = 0;
    qint64 frameMs_ = 33;
    qint64 positionMs_ = 0;
    bool draining_ = false;
    bool seekedAhead_ = false; // a seek is done and its first frame not yet seen
    static constexpr qint64 seekMarginMs = 3000;
    QString failure_;
};
