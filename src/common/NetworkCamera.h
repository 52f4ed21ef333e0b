#pragma once

#include <QList>
#include <QString>

// A camera on the network (or a video file played as one), as the operator
// configures it: a name for the device list and the address it is read from.
struct NetworkCamera
{
    QString name;
    QString url;

    bool operator==(const NetworkCamera &) const = default;
};

// What kind of source an address is. Only these are ever opened; anything
// else (ftp, pipe:, concat:, a data: URL, ...) is refused before any library sees it.
enum class CameraSourceKind { Rtsp, HttpMjpeg, VideoFile, Refused };

CameraSourceKind cameraSourceKindOf(const QString &url);

// What the operator is told about an address of a kind never opened.
QString refusedAddressText(const QString &url);

// The most network cameras the settings keep (more than four cannot be
// shown; a tampered count must not make the program read for ever).
constexpr int mostNetworkCameras = 16;

// The password of "scheme://user:password@host/...", empty when there is none.
QString passwordOf(const QString &url);

// The address with its password replaced by "***"; the address unchanged
// when it has none. Everything the program shows or logs of an address goes
// through here.
QString withPasswordMasked(const QString &url);

// The text with every occurrence of the address's password replaced by
// "***", for texts that may quote the address (a library's error, say).
QString textWithPasswordMasked(const QString &text, const QString &url);
