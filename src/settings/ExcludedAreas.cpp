/*
 * Converts a camera's excluded rectangles between the settings text and lists of QRectF in picture
 * fractions. Reading splits the text at ';' and parses each piece into four numbers. Each
 * rectangle, read or written, goes through excludedAreaInPicture, which clips it to 0..1 and
 * rounds its edges. Both directions stop once mostExcludedAreas rectangles are kept.
 */
#include "settings/ExcludedAreas.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// The file keeps 4 decimals; rounding the edges (not the width) keeps the
// right edge inside the picture.
double roundedEdge(double fraction)
{
    // For example 0.123456 becomes 1234.56, rounds to 1235 and gives 0.1235; -0.2 is clamped to 0
    // first.
    return std::round(std::clamp(fraction, 0.0, 1.0) * 10000.0) / 10000.0;
}

// "0.2500" as "0.25", "1.0000" as "1".
QString numberText(double value)
{
    QString text = QString::number(value, 'f', 4);
    // Format 'f' with 4 decimals always puts a '.' before the zeros, so the loop stops there and
    // never eats integer digits: 0 gives "0.0000", then "0.", then "0".
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

std::optional<QRectF> areaFromPiece(const QString &piece)
{
    const QStringList numbers = piece.split(u',');
    if (numbers.size() != 4)
        return std::nullopt;
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = numbers[i].trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    return excludedAreaInPicture(QRectF(values[0], values[1], values[2], values[3]));
}

} // namespace

std::optional<QRectF> excludedAreaInPicture(const QRectF &area)
{
    const double numbers[] = {area.x(), area.y(), area.width(), area.height()};
    // Checked first because std::clamp lets NaN through unchanged.
    if (!std::all_of(std::begin(numbers), std::end(numbers), [](double n) { return std::isfinite(n); }))
        return std::nullopt;
    // A negative size is no rectangle anyone drew; turning it round would guess.
    if (area.width() <= 0 || area.height() <= 0)
        return std::nullopt;
    const double left = roundedEdge(area.left());
    const double top = roundedEdge(area.top());
    // The far edge comes from the unrounded sum: x 0.9 with width 0.3 gives right 1.2, clamped to
    // 1, so the area becomes 0.9..1.
    const double right = roundedEdge(area.left() + area.width());
    const double bottom = roundedEdge(area.top() + area.height());
    // Also drops an area wholly outside the picture (x -0.5 with width 0.4 clamps both edges to 0)
    // or one narrower than the rounding step.
    if (right <= left || bottom <= top)
        return std::nullopt;
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QList<QRectF> excludedAreasFromText(const QString &text)
{
    QList<QRectF> areas;
    for (const QString &piece : text.split(u';', Qt::SkipEmptyParts)) {
        // Counted against the areas kept, so pieces that are dropped do not use up the limit.
        if (areas.size() == mostExcludedAreas)
            break;
        if (const std::optional<QRectF> area = areaFromPiece(piece))
            areas.append(*area);
    }
    return areas;
}

QList<QRectF> excludedAreasInPicture(const QList<QRectF> &areas)
{
    QList<QRectF> kept;
    for (const QRectF &area : areas) {
        if (kept.size() == mostExcludedAreas)
            break;
        if (const std::optional<QRectF> inPicture = excludedAreaInPicture(area))
            kept.append(*inPicture);
    }
    return kept;
}

QString excludedAreasText(const QList<QRectF> &areas)
{
    QStringList pieces;
    for (const QRectF &area : excludedAreasInPicture(areas))
        pieces << QStringList{numberText(area.x()), numberText(area.y()), numberText(area.width()),
                              numberText(area.height())}
                      .join(u',');
    return pieces.join(u';');
}
