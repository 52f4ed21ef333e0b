#pragma once

#include "common/FfmpegHandles.h"

#include <QImage>
#include <QString>

// Writes the text in white 12-point letters into the picture's top-left
// corner, on a transparent background: the date and time every frame carries.
void drawTimeStamp(QImage &picture, const QString &text);

// The same stamp for a YUV 4:2:0 picture (limited range, as recordings are
// encoded). The letters are drawn once per text, as a small coverage mask,
// and blended into the corner; with a new text only every second, stamping a
// frame costs a few thousand pixels instead of a copy of the whole picture.
// One per camera thread.
class YuvTimeStamp
{
public:
    // The frame must be writable, AV_PIX_FMT_YUV420P. Returns the part of the
    // picture the letters may cover, in pixels from its top left corner.
    QRect stamp(AVFrame &frame, const QString &text);

private:
    void drawMask(const QString &text, QSize pictureSize);

    QString maskText_;
    QSize maskPictureSize_;
    QImage mask_; // Format_Alpha8: how much of each pixel the letters cover
};
