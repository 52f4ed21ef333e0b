#pragma once

#include "common/FfmpegHandles.h"
#include "common/ShownPicture.h"

#include <QImage>
#include <QString>
#include <QtGlobal>

#include <memory>

// One camera picture as it leaves the camera's thread: converted once and
// stamped once there, then never changed. Everything that shows, records or
// saves it shares the same frame by reference: the panes take `picture`, the
// recordings hand `recorded` to their encoders as it is. The picture to show
// is converted only when something shows it.
struct CameraFrame
{
    ShownPicture picture;   // without the stamp: what the panes show
    FramePtr recorded;      // AV_PIX_FMT_YUV420P, stamped: what the recordings encode
    QString stampText;      // the date and time `recorded` carries
    qint64 capturedAtNs = 0; // steady clock, when the picture was decoded; 0 for a made one
    bool noSignal = false;   // the "no signal" picture of a lost camera, not the camera's own
    QRect stampArea;         // where the stamp may cover `recorded`, in pixels; empty without one

    // The picture with its stamp, as a snapshot saves it; drawn on demand.
    QImage stampedPicture() const;
};

using SharedFrame = std::shared_ptr<const CameraFrame>;

// The YUV 4:2:0 form of a picture at its own size (limited range, as the
// recordings are encoded); null when it cannot be converted.
FramePtr yuvFrameOf(const QImage &picture);

// A frame made from a picture, with the stamp drawn into its recorded form
// when stampText is not empty. For pictures that do not come from a camera
// decoder: the "no signal" picture, test pictures.
SharedFrame frameOfPicture(const QImage &picture, const QString &stampText = {}, qint64 capturedAtNs = 0);
