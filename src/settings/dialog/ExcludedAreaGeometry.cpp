/*
 * Maps between drawing-area pixels and fractions of a camera picture that is scaled to fit the
 * area and centred in it. The constructor works out the picture's pixel rectangle once. fractionAt
 * and pixelRectOf convert in each direction through that rectangle, areaFromDrag turns a drag into
 * a rectangle of fractions, and areaAt hit-tests stored rectangles. A geometry holds only for the
 * drawing-area size it was built with, so a caller builds a new one whenever that size may have
 * changed.
 */
#include "settings/dialog/ExcludedAreaGeometry.h"

#include "settings/ExcludedAreas.h"

#include <algorithm>

ExcludedAreaGeometry::ExcludedAreaGeometry(const QSizeF &drawingAreaSize, const QSizeF &pictureSize)
{
    const QSizeF picture = pictureSize.isEmpty() ? pictureSizeWithoutStill : pictureSize;
    // With an empty drawing area, pictureRect_ stays an empty QRectF, and the other methods see no
    // picture.
    if (drawingAreaSize.isEmpty())
        return;
    // Example: a 640x480 picture in an 800x400 area scales to 533.3x400 and starts (800 - 533.3) /
    // 2 = 133.3 pixels from the left.
    const QSizeF fitted = picture.scaled(drawingAreaSize, Qt::KeepAspectRatio);
    pictureRect_ = QRectF(QPointF((drawingAreaSize.width() - fitted.width()) / 2,
                                  (drawingAreaSize.height() - fitted.height()) / 2),
                          fitted);
}

QPointF ExcludedAreaGeometry::fractionAt(const QPointF &point) const
{
    // Returns (0, 0) rather than dividing by a zero width or height.
    if (pictureRect_.isEmpty())
        return {};
    return {std::clamp((point.x() - pictureRect_.left()) / pictureRect_.width(), 0.0, 1.0),
            std::clamp((point.y() - pictureRect_.top()) / pictureRect_.height(), 0.0, 1.0)};
}

QRectF ExcludedAreaGeometry::pixelRectOf(const QRectF &area) const
{
    return {pictureRect_.left() + area.x() * pictureRect_.width(),
            pictureRect_.top() + area.y() * pictureRect_.height(), area.width() * pictureRect_.width(),
            area.height() * pictureRect_.height()};
}

std::optional<QRectF> ExcludedAreaGeometry::areaFromDrag(const QPointF &from, const QPointF &to) const
{
    // Normalising allows a drag in any direction, and clipping drops the part outside the picture
    // before the size test, so a drag mostly outside the picture can still be too small.
    const QRectF dragged = QRectF(from, to).normalized().intersected(pictureRect_);
    if (dragged.width() < smallestDragPixels || dragged.height() < smallestDragPixels)
        return std::nullopt;
    return excludedAreaInPicture(QRectF(fractionAt(dragged.topLeft()), fractionAt(dragged.bottomRight())));
}

int ExcludedAreaGeometry::areaAt(const QList<QRectF> &areas, const QPointF &point) const
{
    if (!pictureRect_.contains(point))
        return -1;
    // Walks from the end because later areas are painted over earlier ones, so the topmost area
    // wins where areas overlap.
    for (qsizetype i = areas.size() - 1; i >= 0; --i)
        if (pixelRectOf(areas[i]).contains(point))
            return int(i);
    return -1;
}
