/*
 * Serves test-pattern cameras as lavfi filter graphs read by FfmpegCaptureSession. Each camera
 * holds a shared atomic unplugged flag. deviceNames lists only plugged cameras and records their
 * numbers, so a device index maps to a camera number through listedNumbers_ until the next
 * enumeration. Sessions receive the flag, which lets unplug end a running capture. Every per-index
 * method first resolves the index, which throws AppError when the index lies outside the latest
 * listing.
 */
#include "monitor/capture/VirtualCameraBackend.h"

#include "common/AppError.h"
#include "monitor/capture/FfmpegCaptureInput.h"
#include "monitor/capture/FfmpegCaptureSession.h"

namespace {

constexpr int framesPerSecond = 30;
constexpr int largestWidth = 1280;
constexpr int largestHeight = 960;
// The hue is the zero-based index times this, mod 360: cameras 1 to 4 get 0, 90, 180 and 270
// degrees, and camera 5 repeats camera 1's hue.
constexpr int hueStepDegrees = 90;

QString cameraName(int cameraNumber)
{
    return QStringLiteral("虚拟摄像头%1").arg(cameraNumber);
}

} // namespace

// A negative count gives no cameras.
VirtualCameraBackend::VirtualCameraBackend(int cameraCount)
    : cameras_(qMax(0, cameraCount))
{
}

QStringList VirtualCameraBackend::deviceNames()
{
    listedNumbers_.clear();
    enumerated_ = true;
    QStringList names;
    for (int number = 1; number <= cameras_.size(); ++number) {
        // Skipping shifts the indices after it: with cameras 1 to 3 and camera 2 pulled,
        // listedNumbers_ is {1, 3}, and index 1 means camera 3.
        if (camera(number).unplugged->load())
            continue;
        listedNumbers_ << number;
        names << cameraName(number);
    }
    return names;
}

QStringList VirtualCameraBackend::deviceIdentities()
{
    if (!enumerated_)
        deviceNames();
    QStringList identities;
    // Identities use the camera number, not the index, so they stay the same when an earlier
    // camera is pulled.
    for (int number : listedNumbers_)
        identities << QStringLiteral("virtual:%1").arg(number);
    return identities;
}

VirtualCameraBackend::Camera &VirtualCameraBackend::camera(int cameraNumber)
{
    // Takes the 1-based number from the name, not a device index.
    if (cameraNumber < 1 || cameraNumber > cameras_.size())
        throw AppError(QStringLiteral("没有编号为 %1 的虚拟摄像头").arg(cameraNumber));
    return cameras_[cameraNumber - 1];
}

int VirtualCameraBackend::cameraNumber(int deviceIndex)
{
    if (!enumerated_)
        deviceNames();
    if (deviceIndex < 0 || deviceIndex >= listedNumbers_.size())
        throw AppError(QStringLiteral("没有编号为 %1 的虚拟摄像头").arg(deviceIndex + 1));
    return listedNumbers_[deviceIndex];
}

void VirtualCameraBackend::unplug(int cameraNumber)
{
    camera(cameraNumber).unplugged->store(true);
}

void VirtualCameraBackend::replug(int cameraNumber)
{
    Camera &pulled = camera(cameraNumber);
    // Swaps in a fresh flag only when the current one is set. Sessions opened before the unplug
    // keep the old, set flag and stay failed; sessions opened afterwards get the new, clear one.
    if (pulled.unplugged->load())
        pulled.unplugged = std::make_shared<std::atomic<bool>>(false);
}

QList<VideoFormat> VirtualCameraBackend::formats(int deviceIndex)
{
    // Called only for its range check.
    cameraNumber(deviceIndex);
    const QString name = QStringLiteral("RGB");
    return {{name, 640, 480}, {name, 320, 240}, {name, largestWidth, largestHeight}};
}

QString VirtualCameraBackend::filterGraph(int cameraIndex, QSize size, Scene scene)
{
    if (scene == Scene::StillWithCrossing) {
        // Colour bars (no clock of their own) and a figure a tenth of the width
        // wide and half the height tall, walking from left to right.
        const QSize figure(size.width() / 10, size.height() / 2);
        // The figure starts one figure width off the left edge and has to cover width plus figure
        // width in crossingSeconds. Example: at 640 wide the figure is 64 wide and moves (640 +
        // 64) / 4 = 176 pixels a second.
        const double speed = double(size.width() + figure.width()) / crossingSeconds;
        // While mod(t, period) lies between the start and start plus the crossing time, x moves
        // from -figureWidth at that speed. The rest of the time, x = -2 x figureWidth keeps the
        // figure off-screen. The escaped commas stay inside the overlay expression instead of
        // splitting the filter options. The figure's top is a third of the way down.
        return QStringLiteral("smptebars=size=%1x%2:rate=%3,hue=h=%4[scene];"
                              "color=c=0x202020:size=%5x%6:rate=%3[figure];"
                              "[scene][figure]overlay=x='if(between(mod(t\\,%7)\\,%8\\,%9)\\,"
                              "-%5+(mod(t\\,%7)-%8)*%10\\,-2*%5)':y=%11:shortest=1,realtime")
            .arg(size.width())
            .arg(size.height())
            .arg(framesPerSecond)
            .arg(cameraIndex * hueStepDegrees % 360)
            .arg(figure.width())
            .arg(figure.height())
            .arg(crossingPeriodSeconds)
            .arg(crossingStartSeconds)
            .arg(crossingStartSeconds + crossingSeconds)
            .arg(speed)
            .arg(size.height() / 3);
    }
    // The pattern draws its own clock box in the top-left corner, where the
    // program stamps the date and time: make the pattern a quarter taller and
    // crop that strip off, so a recording shows one clock only.
    const int patternHeight = size.height() + size.height() / 4;
    // Example at 640x480: the pattern is 640x600, and the crop takes 640x480 starting at y = 120,
    // which drops the top 120 rows.
    return QStringLiteral("testsrc2=size=%1x%2:rate=%3,crop=%1:%4:0:%5,hue=h=%6,realtime")
        .arg(size.width())
        .arg(patternHeight)
        .arg(framesPerSecond)
        .arg(size.height())
        .arg(patternHeight - size.height())
        .arg(cameraIndex * hueStepDegrees % 360);
}

std::unique_ptr<CaptureSession> VirtualCameraBackend::startSession(int deviceIndex, QSize size,
                                                                   bool inBackground)
{
    const int number = cameraNumber(deviceIndex);
    const Camera &device = camera(number);
    // Checked again here because the camera may have been pulled after the enumeration that listed
    // it.
    if (device.unplugged->load())
        throw AppError(QStringLiteral("无法打开视频设备 %1：设备已断开").arg(cameraName(number)));
    // Like a real device, a virtual camera gives no picture beyond its largest format.
    if (size.width() <= 0 || size.height() <= 0 || size.width() > largestWidth
        || size.height() > largestHeight)
        throw AppError(QStringLiteral("虚拟摄像头不支持分辨率 %1x%2")
                           .arg(size.width())
                           .arg(size.height()));
    CaptureInputRequest request;
    request.inputFormatName = QStringLiteral("lavfi");
    // The hue comes from the camera number, not from its position in the listing, so a camera
    // keeps its colour when another is pulled.
    request.url = filterGraph(number - 1, size, scene_);
    request.frameSize = size;
    // The session shares this plug-in's flag, so unplug on the owning thread reaches its reads.
    request.unplugged = device.unplugged;
    return std::make_unique<FfmpegCaptureSession>(
        request, inBackground ? FfmpegCaptureSession::Opening::InBackground
                              : FfmpegCaptureSession::Opening::Wait);
}

std::unique_ptr<CaptureSession> VirtualCameraBackend::openSession(int deviceIndex, QSize size)
{
    return startSession(deviceIndex, size, false);
}

std::unique_ptr<CaptureSession> VirtualCameraBackend::openSessionInBackground(int deviceIndex,
                                                                              QSize size)
{
    return startSession(deviceIndex, size, true);
}

QList<DeviceControl> VirtualCameraBackend::controls(int deviceIndex)
{
    // The index is checked so that an invalid one throws, even though no camera has controls.
    cameraNumber(deviceIndex);
    return {};
}

void VirtualCameraBackend::setControl(int deviceIndex, quint32, int)
{
    cameraNumber(deviceIndex);
    // Reached only for a valid index, so a valid one gets this error and an invalid one gets the
    // index error.
    throw AppError(QStringLiteral("虚拟摄像头没有可调整的参数"));
}

QString VirtualCameraBackend::deviceDescription(int deviceIndex)
{
    return QStringLiteral("%1：测试图案，每秒 %2 帧")
        .arg(cameraName(cameraNumber(deviceIndex)))
        .arg(framesPerSecond);
}
