#pragma once

#include "common/FfmpegHandles.h"

#include <QString>

#include <atomic>

// The latest presentation time written so far into a file that may still be
// growing, found by demuxing only the file's last bytes (no decoding, no
// parsing), so asking again as the file grows costs little. For containers
// whose length comes from their time stamps (MPEG program and transport
// streams). Has a file handle of its own, so the reader's place in the file
// is left alone.
class TailTimestamps
{
public:
    // streamId: the stream's id in the container (0x1e0 for MPEG video in a
    // program stream); timeBase: the time base the answer is wanted in.
    TailTimestamps(QString path, const AVInputFormat *format, int streamId, AVRational timeBase,
                   const std::atomic<bool> *cancel);

    // The largest time stamp of the stream in the file's tail, in timeBase;
    // AV_NOPTS_VALUE when none is found or the file cannot be read.
    int64_t latestTimestamp(qint64 fileSizeBytes);

private:
    int64_t latestIn(qint64 fromByte);

    QString path_;
    const AVInputFormat *format_;
    int streamId_;
    AVRational timeBase_;
    const std::atomic<bool> *cancel_;
    InputFormatContextPtr context_;
    PacketPtr packet_;
};
