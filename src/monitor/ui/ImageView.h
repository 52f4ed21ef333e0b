#pragma once

#include "common/ShownPicture.h"

#include <QImage>
#include <QWidget>

// A picture view: paints its picture centred at a zoom in percent, with no scroll
// bars and no automatic fit. A click gives it the keyboard focus, and while it has
// the focus the mouse wheel zooms it. Used for the capture views, the display panes
// and the enlarged view.
class ImageView : public QWidget
{
    Q_OBJECT
public:
    explicit ImageView(QWidget *parent = nullptr);

    // capturedAtNs, when known, is handed on with picturePainted. A picture
    // still to be converted is converted when it is painted: a hidden view
    // never converts one.
    void setPicture(const ShownPicture &picture, qint64 capturedAtNs = 0);
    QImage picture() const { return picture_.image(); }

    // A small red "移动" badge in the picture's top right corner while its camera sees motion.
    void setMotionMarker(bool shown);
    bool motionMarkerShown() const { return motionMarker_; }

    // Fill the picture with the view's background colour, keeping its size.
    void blank();

    int zoomPercent() const { return zoomPercent_; }
    void setZoomPercent(int percent);

    // Pictures painted since creation; lets the benchmark count what reached the screen.
    quint64 paintedFrames() const { return paintedFrames_; }

    static constexpr int minZoomPercent = 1;
    static constexpr int maxZoomPercent = 300;

signals:
    void clicked();
    // Emitted after a paint that showed a new picture, with its capture time.
    void picturePainted(qint64 capturedAtNs);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void paintMotionMarker(QPainter &painter, const QRect &pictureArea);

    ShownPicture picture_;
    int zoomPercent_ = 100;
    bool pictureIsNew_ = false;
    bool motionMarker_ = false;
    quint64 paintedFrames_ = 0;
    qint64 pictureCapturedAtNs_ = 0;
};
