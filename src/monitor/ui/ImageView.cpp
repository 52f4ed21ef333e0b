/*
 * Paints a ShownPicture centred at a zoom percentage. setPicture stores the picture, marks it new
 * and schedules a repaint. paintEvent takes the image, fills only the margins around it, draws it
 * and the motion badge, then counts the picture and emits picturePainted once for each new one.
 * Zoom changes come from setZoomPercent or, while the view has focus, from the wheel.
 */
#include "monitor/ui/ImageView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWheelEvent>
#include <algorithm>

ImageView::ImageView(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    // paintEvent covers every pixel itself (margins plus picture), so Qt is told not to clear the
    // widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setMinimumSize(1, 1);
}

void ImageView::setPicture(const ShownPicture &picture, qint64 capturedAtNs)
{
    picture_ = picture;
    pictureCapturedAtNs_ = capturedAtNs;
    pictureIsNew_ = true;
    update();
}

void ImageView::blank()
{
    if (!picture_.isNull()) {
        // A null picture stays null, so a view that never had one keeps painting plain background.
        QImage blankPicture(picture_.size(), QImage::Format_RGB32);
        blankPicture.fill(palette().color(QPalette::Window));
        picture_ = blankPicture;
    }
    // A blanked picture never triggers picturePainted.
    pictureIsNew_ = false;
    update();
}

void ImageView::setZoomPercent(int percent)
{
    // Clamped to 1..300; an unchanged value skips the repaint.
    percent = std::clamp(percent, minZoomPercent, maxZoomPercent);
    if (percent == zoomPercent_)
        return;
    zoomPercent_ = percent;
    update();
}

void ImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor background = palette().color(QPalette::Window);
    const QImage picture = picture_.image();
    if (picture.isNull()) {
        painter.fillRect(rect(), background);
        return;
    }
    // Example: a 640x480 picture at 50 % shows at 320x240, and in a 400x300 view its target starts
    // at (40, 30). A picture larger than the view gets negative offsets and is clipped evenly on
    // both sides.
    const QSize shown = (QSizeF(picture.size()) * (zoomPercent_ / 100.0)).toSize();
    const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    // Each pixel is painted once: thirty times a second for four cameras, a
    // background under the picture would cost as much as the picture itself.
    for (const QRect &margin : QRegion(rect()).subtracted(target))
        painter.fillRect(margin, background);
    // Smoothing only when scaled; at 100 % the pixels map one to one.
    if (zoomPercent_ != 100)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
    if (motionMarker_)
        paintMotionMarker(painter, target.intersected(rect()));
    // Repaints without a new setPicture neither count nor emit again.
    if (pictureIsNew_) {
        pictureIsNew_ = false;
        ++paintedFrames_;
        emit picturePainted(pictureCapturedAtNs_);
    }
}

void ImageView::setMotionMarker(bool shown)
{
    if (shown == motionMarker_)
        return;
    motionMarker_ = shown;
    update();
}

void ImageView::paintMotionMarker(QPainter &painter, const QRect &pictureArea)
{
    const QString text = QStringLiteral("移动");
    const QFontMetrics metrics(font());
    // Text width plus 22 pixels: the text area starts 16 pixels in, after the 6-pixel dot that
    // sits 6 pixels from the left edge.
    const QSize badge(metrics.horizontalAdvance(text) + 22, metrics.height() + 6);
    const QRect area(pictureArea.right() - badge.width() - 5, pictureArea.top() + 5, badge.width(), badge.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 0, 0, 200));
    painter.drawRoundedRect(area, 4, 4);
    painter.setBrush(Qt::white);
    const int dot = 6;
    painter.drawEllipse(QRect(area.left() + 6, area.center().y() - dot / 2, dot, dot));
    painter.setPen(Qt::white);
    painter.drawText(area.adjusted(16, 0, 0, 0), Qt::AlignCenter, text);
    painter.restore();
}

void ImageView::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void ImageView::wheelEvent(QWheelEvent *event)
{
    // An ignored wheel event passes on to the parent widget, so an unfocused view does not take
    // scrolling.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    // One notch (120) zooms by 10 %, as the enlarged view's slider ticks do.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0)
        setZoomPercent(zoomPercent_ + notches * 10);
    event->accept();
}
