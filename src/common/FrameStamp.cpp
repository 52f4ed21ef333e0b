#include "common/FrameStamp.h"

#include <QPainter>

namespace {

constexpr int stampPointSize = 12;
// Limited-range white and neutral chroma: what white letters on an RGB picture become.
constexpr int whiteLuma = 235;
constexpr int neutralChroma = 128;

void paintStamp(QPainter &painter, QSize pictureSize, const QString &text)
{
    QFont font = painter.font();
    font.setPointSize(stampPointSize);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255));
    painter.drawText(QRect(QPoint(0, 0), pictureSize), Qt::AlignLeft | Qt::AlignTop, text);
}

// value + (target - value) * coverage / 255, rounded.
uint8_t blend(int value, int target, int coverage)
{
    return static_cast<uint8_t>(value + ((target - value) * coverage + 127) / 255);
}

} // namespace

void drawTimeStamp(QImage &picture, const QString &text)
{
    QPainter painter(&picture);
    paintStamp(painter, picture.size(), text);
}

void YuvTimeStamp::drawMask(const QString &text, QSize pictureSize)
{
    maskText_ = text;
    maskPictureSize_ = pictureSize;
    QRect used;
    {
        // The letters' extent first, so only that corner is drawn and blended.
        QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&probe);
        QFont font = painter.font();
        font.setPointSize(stampPointSize);
        painter.setFont(font);
        used = painter.boundingRect(QRect(QPoint(0, 0), pictureSize), Qt::AlignLeft | Qt::AlignTop, text);
    }
    used = used.intersected(QRect(QPoint(0, 0), pictureSize));
    // Even sides, so every 2x2 block of the chroma planes is whole.
    const QSize maskSize(std::min(pictureSize.width(), (used.right() + 2) & ~1),
                         std::min(pictureSize.height(), (used.bottom() + 2) & ~1));
    QImage letters(maskSize, QImage::Format_ARGB32_Premultiplied);
    letters.fill(Qt::transparent);
    {
        QPainter painter(&letters);
        paintStamp(painter, pictureSize, text);
    }
    mask_ = letters.convertToFormat(QImage::Format_Alpha8);
}

QRect YuvTimeStamp::stamp(AVFrame &frame, const QString &text)
{
    const QSize pictureSize(frame.width, frame.height);
    if (text != maskText_ || pictureSize != maskPictureSize_)
        drawMask(text, pictureSize);
    const int width = mask_.width();
    const int height = mask_.height();
    for (int y = 0; y < height; ++y) {
        const uchar *coverage = mask_.constScanLine(y);
        uint8_t *luma = frame.data[0] + y * frame.linesize[0];
        for (int x = 0; x < width; ++x) {
            if (coverage[x])
                luma[x] = blend(luma[x], whiteLuma, coverage[x]);
        }
    }
    // Chroma: one sample per 2x2 block, moved toward grey by the block's mean cover.
    for (int y = 0; y + 1 < height; y += 2) {
        const uchar *top = mask_.constScanLine(y);
        const uchar *bottom = mask_.constScanLine(y + 1);
        uint8_t *u = frame.data[1] + (y / 2) * frame.linesize[1];
        uint8_t *v = frame.data[2] + (y / 2) * frame.linesize[2];
        for (int x = 0; x + 1 < width; x += 2) {
            const int coverage = (top[x] + top[x + 1] + bottom[x] + bottom[x + 1] + 2) / 4;
            if (coverage) {
                u[x / 2] = blend(u[x / 2], neutralChroma, coverage);
                v[x / 2] = blend(v[x / 2], neutralChroma, coverage);
            }
        }
    }
    return QRect(QPoint(0, 0), mask_.size());
}
