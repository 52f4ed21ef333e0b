/*
 * Puts three backends behind one list of device indices: the machine's cameras first, then the
 * network cameras, then the virtual ones. deviceNames enumerates all three and records how many
 * the first two gave. route uses those two counts to pick the backend for an index and to turn the
 * index into that backend's own. Every other method forwards through route, so an index means what
 * the latest enumeration listed; the first call that needs an index enumerates if nothing has yet.
 */
#include "monitor/capture/SystemCaptureBackend.h"

SystemCaptureBackend::SystemCaptureBackend(int virtualCameraCount, std::unique_ptr<V4l2Io> io,
                                           NetworkCameraBackend::CameraList networkCameras)
    : cameras_(std::move(io))
    , networkCameras_(std::move(networkCameras))
    , virtualCameras_(virtualCameraCount)
{
}

QStringList SystemCaptureBackend::deviceNames()
{
    const QStringList cameras = cameras_.deviceNames();
    const QStringList networkCameras = networkCameras_.deviceNames();
    // The counts stay fixed until the next deviceNames call, so indices handed out earlier keep
    // pointing at the same backend.
    cameraCount_ = cameras.size();
    networkCameraCount_ = networkCameras.size();
    enumerated_ = true;
    return cameras + networkCameras + virtualCameras_.deviceNames();
}

QStringList SystemCaptureBackend::deviceIdentities()
{
    if (!enumerated_)
        deviceNames();
    // Concatenated in the same order as deviceNames, so position N in both lists refers to the
    // same device.
    return cameras_.deviceIdentities() + networkCameras_.deviceIdentities() + virtualCameras_.deviceIdentities();
}

CaptureBackend &SystemCaptureBackend::route(int *deviceIndex)
{
    if (!enumerated_)
        deviceNames();
    // Example: with 2 machine cameras and 1 network camera, index 3 fails this test, becomes 1,
    // fails the next test, and becomes 0, the first virtual camera. Any index at or past both
    // counts goes to the virtual backend, which rejects indices outside its own latest listing.
    if (*deviceIndex < cameraCount_)
        return cameras_;
    *deviceIndex -= cameraCount_;
    if (*deviceIndex < networkCameraCount_)
        return networkCameras_;
    *deviceIndex -= networkCameraCount_;
    return virtualCameras_;
}

QList<VideoFormat> SystemCaptureBackend::formats(int deviceIndex)
{
    return route(&deviceIndex).formats(deviceIndex);
}

std::unique_ptr<CaptureSession> SystemCaptureBackend::openSession(int deviceIndex, QSize size)
{
    return route(&deviceIndex).openSession(deviceIndex, size);
}

std::unique_ptr<CaptureSession> SystemCaptureBackend::openSessionInBackground(int deviceIndex,
                                                                              QSize size)
{
    return route(&deviceIndex).openSessionInBackground(deviceIndex, size);
}

QList<DeviceControl> SystemCaptureBackend::controls(int deviceIndex)
{
    return route(&deviceIndex).controls(deviceIndex);
}

void SystemCaptureBackend::setControl(int deviceIndex, quint32 controlId, int value)
{
    route(&deviceIndex).setControl(deviceIndex, controlId, value);
}

QString SystemCaptureBackend::deviceDescription(int deviceIndex)
{
    return route(&deviceIndex).deviceDescription(deviceIndex);
}
