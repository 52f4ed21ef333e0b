#pragma once

#include "common/NetworkCamera.h"
#include "monitor/capture/CaptureBackend.h"
#include "monitor/capture/FfmpegCaptureInput.h"

#include <functional>

// The network cameras the operator configured (RTSP, HTTP MJPEG, or a video
// file played as a camera), in the configured order, read through
// libavformat on the camera's own thread like any other camera. Opening
// never waits on the network: a camera that does not answer ends its session
// after the open timeout, and is then lost and retried like a pulled USB camera.
class NetworkCameraBackend final : public CaptureBackend
{
public:
    using CameraList = std::function<QList<NetworkCamera>()>;

    // The list is asked for again at each enumeration, so a changed setting
    // counts from the next device refresh on.
    explicit NetworkCameraBackend(CameraList cameras);

    QStringList deviceNames() override;
    // "network:N" for the Nth configured camera.
    QStringList deviceIdentities() override;
    QList<VideoFormat> formats(int deviceIndex) override;
    std::unique_ptr<CaptureSession> openSession(int deviceIndex, QSize size) override;
    std::unique_ptr<CaptureSession> openSessionInBackground(int deviceIndex, QSize size) override;
    QList<DeviceControl> controls(int deviceIndex) override;
    void setControl(int deviceIndex, quint32 controlId, int value) override;
    QString deviceDescription(int deviceIndex) override;

    // How a camera at this address is read; throws AppError for an address
    // of a kind the program does not open.
    static CaptureInputRequest requestFor(const NetworkCamera &camera, QSize size);

    // Opens the camera once, on the calling thread, and gives its first
    // picture, or a null image with the reason (the password masked). Waits
    // at most the open timeout and then the read timeout.
    static QImage firstPicture(const NetworkCamera &camera, QSize size, QString *failure);

    static constexpr int openTimeoutMs = 5000;
    static constexpr int readTimeoutMs = 2000;

private:
    const NetworkCamera &camera(int deviceIndex);

    CameraList cameraList_;
    QList<NetworkCamera> listed_;   // the latest enumeration
    bool enumerated_ = false;
};
