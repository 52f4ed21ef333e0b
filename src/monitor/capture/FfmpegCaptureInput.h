#pragma once

#include "common/FfmpegHandles.h"
#include "monitor/capture/FrameConverter.h"

#include <QImage>
#include <QList>
#include <QPair>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

// What to open through libavdevice: a "video4linux2" node or a "lavfi" graph.
struct CaptureInputRequest
{
    QString inputFormatName;                      // "video4linux2", "lavfi"
    QString url;                                  // device node or filter graph
    QList<QPair<QString, QString>> options;       // demuxer options, e.g. video_size
    QSize frameSize;                              // size of the delivered pictures
    bool nonBlocking = false;                     // reads return "no frame yet" instead of waiting
    int openTimeoutMs = 5000;
    // A read that brings no packet for this long fails (0: reads may wait for ever).
    int readTimeoutMs = 0;
    // Network streams and files describe their streams only once read into.
    bool probeStreams = false;
    // A file: played at the pace of its time stamps, from the start again at its end.
    bool pacedAndLooped = false;
    // The only protocols and container formats the input may use; empty: any.
    QString protocolWhitelist;
    QString formatWhitelist;
    // What error texts say instead of the url (a network camera's address with
    // its password masked); empty: the url.
    QString shownName;
    // Set (from any thread) when the device is pulled: reads fail from then on.
    // Only virtual cameras have one; a real device's reads fail by themselves.
    std::shared_ptr<const std::atomic<bool>> unplugged;
};

// An opened input with its decoder and converter. Opened on the caller's
// thread, then handed whole to one capture thread, its only user from then on.
class FfmpegCaptureInput
{
public:
    enum class ReadResult { Frame, NoFrameYet, Failed };

    // Throws AppError with the library's reason when the input cannot be opened.
    // stopRequested is read by the interrupt callback and must outlive the input.
    static std::unique_ptr<FfmpegCaptureInput> open(const CaptureInputRequest &request,
                                                     const std::atomic<bool> *stopRequested);

    // Reads until one picture is decoded, the source has nothing yet, or it fails.
    ReadResult readFrame(ShownPicture *picture, FramePtr *video, QString *failure);

    ~FfmpegCaptureInput();

private:
    FfmpegCaptureInput(QSize frameSize, const std::atomic<bool> *stopRequested);
    static int interruptCallback(void *opaque);

    // Sleeps until the frame's time has come on the file's own clock; false
    // when a stop came meanwhile.
    bool waitForItsTime(const AVFrame &frame);
    // Back to the start of a file at its end; false when it cannot seek.
    bool startAgain();

    const std::atomic<bool> *stopRequested_;
    std::shared_ptr<const std::atomic<bool>> unplugged_;
    std::atomic<qint64> deadlineNs_{0};   // of the open or the current read; 0: none
    int readTimeoutMs_ = 0;
    bool pacedAndLooped_ = false;
    qint64 paceStartNs_ = 0;              // steady clock at the pace's first frame
    double paceFirstSeconds_ = -1;        // that frame's time in the file
    double loopOffsetSeconds_ = 0;        // the file's length times the loops so far
    double lastFrameSeconds_ = 0;
    InputFormatContextPtr format_;
    CodecContextPtr decoder_;
    FramePtr frame_;
    PacketPtr packet_;
    FrameConverter converter_;
    int videoStreamIndex_ = -1;
};
