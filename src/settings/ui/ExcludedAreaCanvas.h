#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <optional>

class ExcludedAreaGeometry;
class ExcludedAreaList;
class QPainter;

// Draws a camera's still (or a grey stand-in) with its excluded rectangles
// over it. A drag with the left button adds a rectangle, a click selects the
// one under it. The list is the editor's; the canvas only shows and changes it.
class ExcludedAreaCanvas : public QWidget
{
    Q_OBJECT

public:
    ExcludedAreaCanvas(ExcludedAreaList &areas, QImage still, QWidget *parent = nullptr);

    static QString noStillText();

    // Where the picture lies now, for whoever needs widget points of it.
    ExcludedAreaGeometry geometryNow() const;

signals:
    // The rectangles or the selection changed.
    void areasChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void paintPicture(QPainter &painter, const QRectF &pictureRect) const;

    ExcludedAreaList &areas_;
    QImage still_;
    std::optional<QPointF> dragStart_;
    QPointF dragNow_;
};
