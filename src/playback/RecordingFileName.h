#pragma once

#include <QDateTime>
#include <QString>

// What a recording's file name tells: the program names each file after the
// local time its first frame was recorded, "<prefix>YYYYMMDDHHMMSS_N.mpg",
// N being the camera.

// The time the recording began; for a file not named as a recording, the
// time the file was made (or, where the file system does not keep that, last
// written). Invalid when the file does not exist.
QDateTime recordingStartTime(const QString &path);

// The recording of the same camera and name prefix that follows this one in
// its folder, as an absolute path; empty when there is none (yet). Reads only
// the folder, so any thread may ask.
QString nextRecordingInFolder(const QString &path);
