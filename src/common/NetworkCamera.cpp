#include "common/NetworkCamera.h"

namespace {

// Where the password of "scheme://user:password@host/..." sits: from and
// length, or a length of -1 when there is none. The user part ends at the
// last "@" before the path, so a password typed with a raw "@" is still
// covered whole.
std::pair<qsizetype, qsizetype> passwordSpan(const QString &url)
{
    const qsizetype schemeEnd = url.indexOf(QLatin1String("://"));
    if (schemeEnd < 0)
        return {0, -1};
    const qsizetype authorityStart = schemeEnd + 3;
    qsizetype authorityEnd = url.indexOf(QLatin1Char('/'), authorityStart);
    if (authorityEnd < 0)
        authorityEnd = url.size();
    const qsizetype at = url.lastIndexOf(QLatin1Char('@'), authorityEnd - 1);
    if (at < authorityStart)
        return {0, -1};
    const qsizetype colon = url.indexOf(QLatin1Char(':'), authorityStart);
    if (colon < 0 || colon > at)
        return {0, -1};
    return {colon + 1, at - colon - 1};
}

} // namespace

CameraSourceKind cameraSourceKindOf(const QString &url)
{
    const QString trimmed = url.trimmed();
    if (trimmed.startsWith(QLatin1String("rtsp://"), Qt::CaseInsensitive))
        return CameraSourceKind::Rtsp;
    if (trimmed.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || trimmed.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return CameraSourceKind::HttpMjpeg;
    // A local file only by its absolute path: "file:" and relative names
    // would let the address pick what the library reads.
    if (trimmed.startsWith(QLatin1Char('/')) && !trimmed.contains(QLatin1String("/../"))
        && !trimmed.endsWith(QLatin1String("/..")))
        return CameraSourceKind::VideoFile;
    return CameraSourceKind::Refused;
}

QString refusedAddressText(const QString &url)
{
    return QStringLiteral("不支持的摄像头地址：%1（可用 rtsp://、http://、https:// 或视频文件的完整路径）")
        .arg(withPasswordMasked(url.trimmed()));
}

QString passwordOf(const QString &url)
{
    const auto [from, length] = passwordSpan(url);
    return length > 0 ? url.mid(from, length) : QString();
}

QString withPasswordMasked(const QString &url)
{
    const auto [from, length] = passwordSpan(url);
    if (length < 0)
        return url;
    QString masked = url;
    masked.replace(from, length, QStringLiteral("***"));
    return masked;
}

QString textWithPasswordMasked(const QString &text, const QString &url)
{
    QString masked = text;
    masked.replace(url, withPasswordMasked(url));
    const QString password = passwordOf(url);
    if (!password.isEmpty())
        masked.replace(password, QStringLiteral("***"));
    return masked;
}
