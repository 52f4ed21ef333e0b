#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <thread>

// Recordings whose frames carry their own number, so a test can tell which
// frame it is shown: 20 blocks of 64x48 in two rows across the top, white for
// a 1 bit and black for a 0, lowest bit first, over a textured scene with a
// bar that moves every frame.

constexpr QSize indexedFrameSize{640, 480};
constexpr int indexedFrameRate = 30;

QImage indexedPicture(int index);
// The number a picture carries; -1 when its blocks cannot be read.
int pictureIndex(const QImage &picture);
// The frame of a recording shown at that time (the first frame at 0).
inline int frameIndexAtMs(qint64 ms) { return int(ms * indexedFrameRate / 1000); }

// Records frames firstIndex to firstIndex + frameCount - 1 into a new file
// with the ffmpeg tool and the options the recording channel uses: MPEG-2 in
// an MPEG program stream, 30 frames a second, an I frame every 15. False with
// the tool's complaint when it fails.
bool writeIndexedRecording(const QString &path, int firstIndex, int frameCount, QString *errorText,
                           int bitRateKbps = 1000);

// Copies a finished recording into a new file a burst at a time, as the
// recording channel writes one: by the end the copy is byte for byte the
// source. Bursts fall anywhere, mid-packet included.
class GrowingCopy
{
public:
    // durationMs: how long the whole copy takes; burstMs: the time between bursts.
    GrowingCopy(QString source, QString target, int durationMs, int burstMs = 100);
    ~GrowingCopy();

    void start();
    void waitUntilCopied(qint64 bytes) const;
    bool isDone() const { return done_; }
    void join();

private:
    void copy();

    QString source_;
    QString target_;
    int durationMs_;
    int burstMs_;
    std::atomic<qint64> copiedBytes_{0};
    std::atomic<bool> done_{false};
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};
