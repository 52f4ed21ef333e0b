#include "playback/PlaybackInput.h"

#include "common/AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Demuxers that read nothing but the file they are given. Playlists (hls,
// concat), image sequences and the like would open further files named
// inside a file anyone may have written.
constexpr const char *singleFileFormats =
    "mpeg,mpegts,mpegvideo,mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,flv,asf,h264,hevc,m4v,mjpeg,nut,ogg,dv,mxf";

int stopWhenCancelled(void *opaque)
{
    const auto *cancel = static_cast<const std::atomic<bool> *>(opaque);
    return cancel && cancel->load() ? 1 : 0;
}

} // namespace

QString openFailureReason(int errorCode)
{
    switch (errorCode) {
    case AVERROR_INVALIDDATA: return QStringLiteral("不是可以播放的视频文件");
    case AVERROR_EOF: return QStringLiteral("文件是空的或不完整");
    // libavformat's answer to a format outside the whitelist.
    case AVERROR(EINVAL): return QStringLiteral("不支持的文件格式");
    case AVERROR(EACCES):
    case AVERROR(EPERM): return QStringLiteral("没有读取权限");
    case AVERROR(ENOMEM): return QStringLiteral("内存不足");
    default: return ffmpegErrorText(errorCode);
    }
}

QString recordingOpenError(const QString &path, const QString &reason)
{
    return QStringLiteral("无法打开录像文件 %1：%2").arg(path, reason);
}

QString refusalOfRecordingPath(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("没有给出文件");
    if (!path.startsWith(u'/'))
        return QStringLiteral("不是绝对路径");
    const QStringList parts = path.split(u'/');
    if (parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral(".")))
        return QStringLiteral("路径中不能有 \".\" 或 \"..\"");
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("文件不存在");
    if (!info.isFile())
        return QStringLiteral("不是普通文件");
    return {};
}

InputFormatContextPtr openRecordingInput(const QString &path, const std::atomic<bool> *cancel,
                                         const AVInputFormat *format)
{
    const QString refusal = refusalOfRecordingPath(path);
    if (!refusal.isEmpty())
        throw AppError(recordingOpenError(path, refusal));

    AVFormatContext *context = avformat_alloc_context();
    if (!context)
        throw AppError(recordingOpenError(path, openFailureReason(AVERROR(ENOMEM))));
    context->interrupt_callback.callback = &stopWhenCancelled;
    context->interrupt_callback.opaque = const_cast<std::atomic<bool> *>(cancel);
    // On the context itself, so that anything it opens inherits them.
    context->protocol_whitelist = av_strdup("file");
    context->format_whitelist = av_strdup(singleFileFormats);
    if (!context->protocol_whitelist || !context->format_whitelist) {
        avformat_free_context(context);
        throw AppError(recordingOpenError(path, openFailureReason(AVERROR(ENOMEM))));
    }

    // The "file:" prefix keeps a colon in the name from choosing another protocol.
    const QByteArray url = "file:" + QFile::encodeName(path);
    // On failure avformat_open_input frees the context itself.
    const int result = avformat_open_input(&context, url.constData(), format, nullptr);
    if (result < 0) {
        // A recording just begun is empty until its first write.
        const QString reason = QFileInfo(path).size() == 0 ? QStringLiteral("文件是空的") : openFailureReason(result);
        throw AppError(recordingOpenError(path, reason));
    }
    return InputFormatContextPtr(context);
}
