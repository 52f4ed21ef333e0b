#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

// A camera's excluded rectangles, in fractions of its picture (0..1), as the
// settings file keeps them: "x,y,w,h" with up to 4 decimals, ";" between.

// More are not kept: a tampered file must not make detection test thousands.
constexpr int mostExcludedAreas = 32;

// The rectangle clipped to the picture, its edges rounded to the file's 4
// decimals; nullopt when nothing of it is left (or it is not a rectangle at all).
std::optional<QRectF> excludedAreaInPicture(const QRectF &area);

// The rectangles of the text, each clipped to the picture; pieces that are
// not four numbers and rectangles with nothing left are dropped, and only the
// first mostExcludedAreas are kept.
QList<QRectF> excludedAreasFromText(const QString &text);

// The text of the rectangles, after the same clipping and limit.
QString excludedAreasText(const QList<QRectF> &areas);

// The rectangles as they would be read back from their text.
QList<QRectF> excludedAreasInPicture(const QList<QRectF> &areas);
