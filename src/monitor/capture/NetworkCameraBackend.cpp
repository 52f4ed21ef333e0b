/*
 * Exposes the configured network cameras and video files as capture devices. deviceNames re-reads
 * the list through the supplied callable and caches it, and every index-based call works on that
 * cache, enumerating first when nothing was read yet. requestFor turns one entry into a
 * CaptureInputRequest for its source kind. Sessions open that request on their own thread;
 * firstPicture opens it on the caller's thread to fetch one picture.
 */
#include "monitor/capture/NetworkCameraBackend.h"

#include "common/AppError.h"
#include "common/LibraryLog.h"
#include "monitor/capture/FfmpegCaptureSession.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

// These are the largest sizes requestFor accepts: 1280x960 passes, 2560x1440 is refused.
constexpr int largestWidth = 1920;
constexpr int largestHeight = 1080;

// Containers a video file played as a camera may be in; never a playlist or
// a list of other files.
const QString videoFileFormats = QStringLiteral("mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,mpeg,mpegts,avi,flv,mjpeg,h264,hevc");

QString kindName(CameraSourceKind kind)
{
    switch (kind) {
    case CameraSourceKind::Rtsp: return QStringLiteral("RTSP");
    case CameraSourceKind::HttpMjpeg: return QStringLiteral("MJPEG");
    case CameraSourceKind::VideoFile: return QStringLiteral("文件");
    case CameraSourceKind::Refused: break;
    }
    return QStringLiteral("?");
}

// "rtsp://host/x#udp" asks for UDP; the marker is ours, not the camera's.
const QString udpMarker = QStringLiteral("#udp");

} // namespace

NetworkCameraBackend::NetworkCameraBackend(CameraList cameras) : cameraList_(std::move(cameras))
{
}

QStringList NetworkCameraBackend::deviceNames()
{
    // An unset callable gives an empty list. listed_ is replaced on each call, so indices refer to
    // the latest read.
    listed_ = cameraList_ ? cameraList_() : QList<NetworkCamera>();
    enumerated_ = true;
    QStringList names;
    QStringList addresses;
    for (const NetworkCamera &camera : listed_) {
        names << camera.name;
        addresses << camera.url.trimmed();
    }
    maskPasswordsInLibraryLog(addresses);
    return names;
}

QStringList NetworkCameraBackend::deviceIdentities()
{
    if (!enumerated_)
        deviceNames();
    QStringList identities;
    // Identities are positions counted from 1, so the third camera is "network:3" whatever its
    // address.
    for (int index = 1; index <= listed_.size(); ++index)
        identities << QStringLiteral("network:%1").arg(index);
    return identities;
}

const NetworkCamera &NetworkCameraBackend::camera(int deviceIndex)
{
    if (!enumerated_)
        deviceNames();
    if (deviceIndex < 0 || deviceIndex >= listed_.size())
        throw AppError(QStringLiteral("没有编号为 %1 的网络摄像头").arg(deviceIndex + 1));
    return listed_[deviceIndex];
}

// A network camera is scaled to the size chosen for all cameras, so it offers
// the sizes the others do, in the same order.
QList<VideoFormat> NetworkCameraBackend::formats(int deviceIndex)
{
    const QString name = kindName(cameraSourceKindOf(camera(deviceIndex).url));
    // 640x480 comes first, so it is the size a run takes when none was set.
    return {{name, 640, 480}, {name, 320, 240}, {name, 1280, 960}};
}

CaptureInputRequest NetworkCameraBackend::requestFor(const NetworkCamera &camera, QSize size)
{
    const QString shown = withPasswordMasked(camera.url.trimmed());
    if (size.width() <= 0 || size.height() <= 0 || size.width() > largestWidth || size.height() > largestHeight)
        throw AppError(QStringLiteral("网络摄像头不支持分辨率 %1x%2").arg(size.width()).arg(size.height()));

    CaptureInputRequest request;
    request.url = camera.url.trimmed();
    request.shownName = shown;
    request.frameSize = size;
    request.openTimeoutMs = openTimeoutMs;
    request.readTimeoutMs = readTimeoutMs;
    request.probeStreams = true;
    switch (cameraSourceKindOf(camera.url)) {
    case CameraSourceKind::Rtsp: {
        const bool udp = request.url.endsWith(udpMarker, Qt::CaseInsensitive);
        if (udp)
            request.url.chop(udpMarker.size());
        request.inputFormatName = QStringLiteral("rtsp");
        request.protocolWhitelist = QStringLiteral("rtsp,rtp,udp,tcp");
        // TCP unless asked otherwise: it passes NAT and loses no packets.
        request.options = {{QStringLiteral("rtsp_transport"), udp ? QStringLiteral("udp") : QStringLiteral("tcp")},
                           {QStringLiteral("timeout"), QString::number(qint64(openTimeoutMs) * 1000)}};
        break;
    }
    case CameraSourceKind::HttpMjpeg:
        request.inputFormatName = QStringLiteral("mpjpeg");
        request.protocolWhitelist = QStringLiteral("http,https,tcp,tls");
        request.options = {{QStringLiteral("timeout"), QString::number(qint64(openTimeoutMs) * 1000)}};
        break;
    case CameraSourceKind::VideoFile:
        // Files carry no format name, so the input is probed, limited to local files and the
        // listed containers.
        request.protocolWhitelist = QStringLiteral("file");
        request.formatWhitelist = videoFileFormats;
        request.pacedAndLooped = true;
        break;
    case CameraSourceKind::Refused:
        throw AppError(refusedAddressText(camera.url));
    }
    return request;
}

QImage NetworkCameraBackend::firstPicture(const NetworkCamera &camera, QSize size, QString *failure)
{
    try {
        const CaptureInputRequest request = requestFor(camera, size);
        // This input is opened on the caller's thread with no stop flag, so only the open and read
        // timeouts end a wait here.
        std::unique_ptr<FfmpegCaptureInput> input = FfmpegCaptureInput::open(request, nullptr);
        QElapsedTimer waited;
        waited.start();
        // The total wait is checked between reads, polling every 10 ms while the source has
        // nothing; each read may itself wait up to the read timeout.
        while (waited.elapsed() < readTimeoutMs) {
            ShownPicture picture;
            FramePtr video;
            switch (input->readFrame(&picture, &video, failure)) {
            case FfmpegCaptureInput::ReadResult::Frame:
                return picture.image();
            case FfmpegCaptureInput::ReadResult::Failed:
                *failure = textWithPasswordMasked(*failure, request.url);
                return {};
            case FfmpegCaptureInput::ReadResult::NoFrameYet:
                QThread::msleep(10);
                break;
            }
        }
        *failure = QStringLiteral("%1 秒内没有收到画面").arg(readTimeoutMs / 1000);
    } catch (const AppError &error) {
        *failure = error.text();
    }
    return {};
}

std::unique_ptr<CaptureSession> NetworkCameraBackend::openSession(int deviceIndex, QSize size)
{
    // Never waits for the network, not even at the first start: a camera that
    // does not answer shows "no signal" and is tried again by itself.
    return openSessionInBackground(deviceIndex, size);
}

std::unique_ptr<CaptureSession> NetworkCameraBackend::openSessionInBackground(int deviceIndex, QSize size)
{
    // requestFor and camera() run here, so a bad index, bad size or refused address throws on the
    // caller's thread; only the network open happens on the session's thread.
    return std::make_unique<FfmpegCaptureSession>(requestFor(camera(deviceIndex), size),
                                                  FfmpegCaptureSession::Opening::InBackground);
}

QList<DeviceControl> NetworkCameraBackend::controls(int deviceIndex)
{
    // Called only for its check: an unknown index throws, and a known camera has no controls.
    camera(deviceIndex);
    return {};
}

void NetworkCameraBackend::setControl(int deviceIndex, quint32, int)
{
    camera(deviceIndex);
    throw AppError(QStringLiteral("网络摄像头没有可调整的参数"));
}

QString NetworkCameraBackend::deviceDescription(int deviceIndex)
{
    const NetworkCamera &device = camera(deviceIndex);
    return QStringLiteral("%1：网络摄像头 %2").arg(device.name, withPasswordMasked(device.url.trimmed()));
}
