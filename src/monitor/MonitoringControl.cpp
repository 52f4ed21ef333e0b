/*
 * Owns four CameraCapture objects and routes each camera's frames into its frame slot. Usually the
 * finisher set in the constructor finishes and publishes a frame on the capture thread, and
 * takeFrame on the GUI thread only announces it. Frames not finished there, and the renewed
 * no-signal picture, go through publish with the window's own FrameFinishing. A loss starts two
 * timers per camera, one renewing the picture and one retrying the device, and endLoss stops both.
 */
#include "monitor/MonitoringControl.h"

#include "common/AppError.h"
#include "common/Clock.h"
#include "common/CommandGuard.h"
#include "common/FrameSlots.h"
#include "monitor/NoSignalPicture.h"
#include "monitor/capture/CameraCapture.h"
#include "settings/CameraCount.h"
#include "settings/TGlobal.h"

#include <QTimer>

namespace {

// Upper-cases ASCII letters only, as the device-name test asks.
QString asciiUpper(QString text)
{
    for (QChar &c : text) {
        if (c >= 'a' && c <= 'z')
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return text;
}

// Identical cameras show up under this name; they are then told apart by their instance.
const QString identicalCamerasMarker = QStringLiteral("USB 视频设备");

} // namespace

MonitoringControl::MonitoringControl(CaptureBackend *backend, FrameSlots &frameSlots, const Clock &clock,
                                     const TGlobal &settings)
    : frameSlots_(frameSlots), clock_(clock), settings_(settings)
{
    for (auto &capture : captures_)
        capture = std::make_unique<CameraCapture>(backend);
    for (int camera = 1; camera <= 4; ++camera) {
        // On the capture thread: the recording gets each frame stamped as it
        // arrives, however long the GUI thread is busy.
        cameraThreadFinishing_[camera - 1].finishing = std::make_unique<FrameFinishing>(clock_);
        windowFinishing_[camera - 1] = std::make_unique<FrameFinishing>(clock_);
        // Runs on the capture thread. It finishes under the camera's lock and stores the result in
        // frame.finished, so takeFrame does not finish it again. It then publishes to the slot at
        // once.
        capture(camera).setFrameFinisher([this, camera](CapturedFrame &frame) {
            CameraThreadFinishing &finishing = cameraThreadFinishing_[camera - 1];
            std::lock_guard lock(finishing.mutex);
            frame.finished = finishing.finishing->finish(frame.image, std::move(frame.video), frame.capturedAtNs);
            frameSlots_.slot(camera).publish(frame.finished);
        });
        auto &retry = retryTimers_[camera - 1];
        retry = std::make_unique<QTimer>();
        retry->setInterval(retryIntervalMs);
        // Both timers start out stopped; onSignalLost starts them and endLoss stops them.
        connect(retry.get(), &QTimer::timeout, this, [this, camera] { capture(camera).tryReconnect(); });
        auto &refresh = noSignalTimers_[camera - 1];
        refresh = std::make_unique<QTimer>();
        refresh->setInterval(noSignalRefreshMs);
        connect(refresh.get(), &QTimer::timeout, this, [this, camera] { presentNoSignal(camera); });
    }
    connectFrameHandlers();
}

MonitoringControl::~MonitoringControl()
{
    // Capture threads end before anything they feed goes.
    for (auto &capture : captures_)
        capture->disconnectDevice();
}

void MonitoringControl::connectFrameHandlers()
{
    for (int camera = 1; camera <= 4; ++camera) {
        CameraCapture *c = &capture(camera);
        connect(c, &CameraCapture::frameReady, this, [this, camera] { takeFrame(camera); });
        connect(c, &CameraCapture::signalLost, this, [this, camera] { onSignalLost(camera); });
        connect(c, &CameraCapture::signalRestored, this, [this, camera] { onSignalRestored(camera); });
    }
}

QList<int> MonitoringControl::lostCameras() const
{
    QList<int> lost;
    for (int camera = 1; camera <= 4; ++camera) {
        if (capture(camera).isLost())
            lost << camera;
    }
    return lost;
}

void MonitoringControl::setNoPictureTimeoutMs(int timeoutMs)
{
    for (auto &c : captures_)
        c->setNoPictureTimeoutMs(timeoutMs);
}

void MonitoringControl::setRetryIntervalMs(int intervalMs)
{
    for (auto &timer : retryTimers_)
        timer->setInterval(intervalMs);
}

// A camera that stops sending is shown and recorded as lost at once, and tried
// again by itself; nobody may be at the screen to notice or answer a box.
void MonitoringControl::onSignalLost(int camera)
{
    // The picture is built once per loss from the last picture shown and the capture size, and its
    // YUV form is converted once. Each renewal then only clones and stamps it.
    noSignalPictures_[camera - 1] = noSignalPicture(lastPictures_[camera - 1].image(), capture(camera).captureSize(), camera);
    noSignalRecorded_[camera - 1] = yuvFrameOf(noSignalPictures_[camera - 1]);
    presentNoSignal(camera);
    noSignalTimers_[camera - 1]->start();
    retryTimers_[camera - 1]->start();
    emit cameraLost(camera);
}

void MonitoringControl::onSignalRestored(int camera)
{
    endLoss(camera);
    emit cameraRestored(camera);
}

void MonitoringControl::endLoss(int camera)
{
    retryTimers_[camera - 1]->stop();
    noSignalTimers_[camera - 1]->stop();
}

// The last picture dimmed with the camera's "no signal" text, stamped with the
// running time: the recording goes on at its pace and shows when the loss began and ended.
void MonitoringControl::presentNoSignal(int camera)
{
    const FramePtr &recorded = noSignalRecorded_[camera - 1];
    // The stored frame is cloned rather than handed over because finish draws a stamp on its
    // recorded frame, and this source is reused at every renewal. The capture time passed is 0.
    publish(camera, noSignalPictures_[camera - 1], FramePtr(recorded ? av_frame_clone(recorded.get()) : nullptr), 0,
            true);
}

void MonitoringControl::refreshDevices()
{
    CameraCapture &camera1 = capture(1);
    deviceNames_ = camera1.deviceNames();

    // Camera 1 is left connected or not as it was found: it is connected only if needed to read
    // formats, then disconnected again if it was not connected before.
    const bool wasConnected = camera1.isConnected();
    runQuietly([this] { prepareCamera(1); });
    formatTexts_.clear();
    for (const VideoFormat &format : camera1.videoFormats())
        formatTexts_ << QString("%1 %2x%3").arg(format.name).arg(format.maxWidth).arg(format.maxHeight);
    // The first format becomes current. With no formats the position is -1, and every openCamera
    // fails its format check.
    formatPosition_ = formatTexts_.isEmpty() ? -1 : 0;
    if (!wasConnected)
        camera1.disconnectDevice();
}

void MonitoringControl::prepareCamera(int camera)
{
    CameraCapture &c = capture(camera);
    if (c.isConnected())
        return;
    // Camera 1 always takes the first device. With "0", camera N takes the first device named like
    // entry N-1 of the list. With "1", it takes instance N-1 of the first entry's name; for
    // example, camera 3 gets the third device with that name.
    if (camera == 1)
        c.selectInput(0, 0);
    else if (sameNameCameras_ == "0")
        c.selectInput(camera - 1, 0);
    else
        c.selectInput(0, camera - 1);
    c.setSampleGrabbing(true);
    c.connectDevice();
}

void MonitoringControl::openCamera(int camera)
{
    if (hooks_.blankPanes)
        hooks_.blankPanes(camera);
    // The flag is set before trying and cleared only when the open fails.
    cameraOpened_[camera - 1] = true;
    const bool opened = runQuietly([this, camera] {
        prepareCamera(camera);
        CameraCapture &c = capture(camera);
        const QList<VideoFormat> formats = c.videoFormats();
        // formatPosition_ comes from camera 1's formats, so a camera with fewer formats fails
        // here, and the message shows the position counted from 1.
        if (formatPosition_ < 0 || formatPosition_ >= formats.size())
            throw AppError(QStringLiteral("摄像头%1没有第%2种格式").arg(camera).arg(formatPosition_ + 1));
        c.setCaptureSize(formats[formatPosition_].maxWidth, formats[formatPosition_].maxHeight);
        c.run();
    });
    if (!opened)
        cameraOpened_[camera - 1] = false;
}

void MonitoringControl::closeCamera(int camera)
{
    endLoss(camera);
    capture(camera).disconnectDevice();
}

void MonitoringControl::openCamerasForCount()
{
    if (hooks_.layOutPanes)
        hooks_.layOutPanes();
    // The count is read from the settings on every call, so stop closes as many cameras as the
    // current setting gives.
    const int cameras = camerasInUse(settings_.strstsl);
    for (int camera = 1; camera <= cameras; ++camera)
        openCamera(camera);
}

void MonitoringControl::closeCamerasForCount()
{
    const int cameras = camerasInUse(settings_.strstsl);
    for (int camera = 1; camera <= cameras; ++camera)
        closeCamera(camera);
}

void MonitoringControl::start()
{
    // Uses the device list from the last refreshDevices. An empty list gives "0".
    sameNameCameras_ = asciiUpper(deviceNames_.value(0)).contains(identicalCamerasMarker) ? "1" : "0";
    monitoringOn_ = true;
    emit monitoringChanged(true);
    openCamerasForCount();
    if (hooks_.afterStart)
        hooks_.afterStart();
}

void MonitoringControl::stop()
{
    monitoringOn_ = false;
    emit monitoringChanged(false);
    if (hooks_.beforeStop)
        hooks_.beforeStop();
    closeCamerasForCount();
}

void MonitoringControl::autoStart()
{
    if (settings_.strqyjkz == "Y")
        start();
}

void MonitoringControl::takeFrame(int camera)
{
    CapturedFrame frame = capture(camera).takeLatestFrame();
    // An empty frame, such as the one returned when the camera has no session, leaves the last
    // picture unchanged.
    if (frame.image.isNull())
        return;
    lastPictures_[camera - 1] = frame.image;
    // Finished and in the frame slot already, unless it came before the finisher was set.
    if (!frame.finished)
        publish(camera, frame.image, std::move(frame.video), frame.capturedAtNs);
    else
        emit framePresented(camera, frame.finished);
}

void MonitoringControl::publish(int camera, const ShownPicture &picture, FramePtr recorded, qint64 capturedAtNs,
                                bool noSignal)
{
    // Runs on the GUI thread with the window's finisher, kept separate from the capture thread's
    // because each FrameFinishing keeps stamp state between frames.
    const SharedFrame frame = windowFinishing_[camera - 1]->finish(picture, std::move(recorded), capturedAtNs, noSignal);
    frameSlots_.slot(camera).publish(frame);
    emit framePresented(camera, frame);
}
