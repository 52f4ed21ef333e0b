#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Where a camera's picture lies in the excluded-area editor's drawing area
// (scaled to fit, centred), and the operator's points there as fractions of
// the picture, the form the settings keep.
class ExcludedAreaGeometry
{
public:
    // A drag shorter than this on either side, in screen pixels, is a click.
    static constexpr double smallestDragPixels = 5;
    // Without a still the camera's shape is unknown; the usual capture's is taken.
    static constexpr QSizeF pictureSizeWithoutStill{640, 480};

    // An empty pictureSize stands for "no still".
    ExcludedAreaGeometry(const QSizeF &drawingAreaSize, const QSizeF &pictureSize);

    // The picture's place in the drawing area, in pixels.
    QRectF pictureRect() const { return pictureRect_; }

    // The point as a fraction of the picture, clipped to it.
    QPointF fractionAt(const QPointF &point) const;
    // A rectangle of fractions in drawing-area pixels.
    QRectF pixelRectOf(const QRectF &area) const;

    // The rectangle dragged from one point to the other (in any direction),
    // clipped to the picture, in fractions; nullopt when it is too small to
    // be meant as a rectangle.
    std::optional<QRectF> areaFromDrag(const QPointF &from, const QPointF &to) const;

    // The index of the area under the point, the last drawn (topmost) of
    // overlapping ones; -1 for none.
    int areaAt(const QList<QRectF> &areas, const QPointF &point) const;

private:
    QRectF pictureRect_;
};
