/*
 * Stamps each frame with a time and sequence number, runs the finisher and posts the frame to the
 * mailbox, all on the publishing thread. The mailbox's callback and reportEnded queue frameReady
 * and ended to this object's thread.
 */
#include "monitor/capture/CaptureSession.h"

#include "common/SteadyClock.h"

#include <QMetaObject>

CaptureSession::CaptureSession(QSize frameSize, QObject *parent)
    : QObject(parent)
    , frameSize_(frameSize)
    , mailbox_([this] {
          // Queued to this object, which lives on the GUI thread.
          QMetaObject::invokeMethod(this, [this] { emit frameReady(); }, Qt::QueuedConnection);
      })
{
}

CaptureSession::~CaptureSession() = default;

CapturedFrame CaptureSession::takeLatestFrame()
{
    return mailbox_.take().value_or(CapturedFrame{});
}

void CaptureSession::setFrameFinisher(FrameFinisher finisher)
{
    QMutexLocker lock(&finisherMutex_);
    finisher_ = std::move(finisher);
}

void CaptureSession::publishFrame(ShownPicture image, FramePtr video)
{
    CapturedFrame frame;
    frame.image = std::move(image);
    frame.video = std::move(video);
    frame.capturedAtNs = steadyNowNs();
    // fetch_add returns the old value, so the first frame gets 1 and publishedFrameCount() is the
    // counter minus 1.
    frame.sequence = nextSequence_.fetch_add(1);
    {
        QMutexLocker lock(&finisherMutex_);
        if (finisher_)
            finisher_(frame);
    }
    mailbox_.post(std::move(frame));
}

void CaptureSession::reportEnded(const QString &reason)
{
    // exchange returns the previous flag, so only the first report from any thread gets queued.
    if (endReported_.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this, reason] {
            endedDelivered_ = true;
            emit ended(reason);
        },
        Qt::QueuedConnection);
}
