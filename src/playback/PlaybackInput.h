#pragma once

#include "common/FfmpegHandles.h"

#include <QString>

#include <atomic>

// Opening a recording for reading: only an absolute path to a regular file,
// read through libavformat's "file" protocol alone, by a demuxer that reads
// that one file (no playlists or image sequences that would open others).

// Why the path cannot be played, in Chinese; empty when it may be opened.
QString refusalOfRecordingPath(const QString &path);

// Opens the file; `format` skips probing when the caller knows it already.
// Reads stop with an error as soon as *cancel turns true (may be null).
// Throws AppError with the reason in Chinese.
InputFormatContextPtr openRecordingInput(const QString &path, const std::atomic<bool> *cancel,
                                         const AVInputFormat *format = nullptr);

// Why libavformat could not open or read a file, in Chinese where the cause is known.
QString openFailureReason(int errorCode);

// "无法打开录像文件 <path>：<reason>"
QString recordingOpenError(const QString &path, const QString &reason);
