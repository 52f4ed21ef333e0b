/*
 * A widget that paints a camera still (or a grey rectangle) scaled into itself, with the
 * rectangles of a shared ExcludedAreaList on top. It turns left-button drags into new rectangles
 * and clicks into a selection. A press stores dragStart_, each move updates dragNow_ and repaints,
 * and the release clears the drag. On release, a fresh ExcludedAreaGeometry decides between drag
 * and click, the list is changed, and areasChanged is emitted. The geometry is rebuilt from the
 * current widget size for each paint and each release, so resizing needs no other handling.
 */
#include "settings/ui/ExcludedAreaCanvas.h"

#include "settings/dialog/ExcludedAreaGeometry.h"
#include "settings/dialog/ExcludedAreaList.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

const QColor areaFill(255, 40, 40, 90);
const QColor areaEdge(255, 40, 40);
const QColor selectedFill(255, 200, 0, 110);
const QColor selectedEdge(255, 220, 0);

} // namespace

ExcludedAreaCanvas::ExcludedAreaCanvas(ExcludedAreaList &areas, QImage still, QWidget *parent)
    : QWidget(parent), areas_(areas), still_(std::move(still))
{
    setObjectName("excludedAreaCanvas");
    setMinimumSize(320, 240);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::CrossCursor);
}

QString ExcludedAreaCanvas::noStillText()
{
    return QStringLiteral("暂无画面（开启监控后可看到摄像头画面）");
}

ExcludedAreaGeometry ExcludedAreaCanvas::geometryNow() const
{
    return ExcludedAreaGeometry(size(), still_.size());
}

void ExcludedAreaCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(40, 40, 40));
    const ExcludedAreaGeometry geometry = geometryNow();
    paintPicture(painter, geometry.pictureRect());

    // Areas are drawn in list order, so later ones cover earlier ones; areaAt searches in reverse
    // to match.
    for (int i = 0; i < areas_.areas().size(); ++i) {
        const bool selected = i == areas_.selected();
        painter.setPen(QPen(selected ? selectedEdge : areaEdge, selected ? 3 : 1));
        painter.setBrush(selected ? selectedFill : areaFill);
        painter.drawRect(geometry.pixelRectOf(areas_.areas()[i]));
    }
    if (dragStart_) {
        painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
        painter.setBrush(areaFill);
        // The rubber band is clipped to the picture just as areaFromDrag clips it, so what is
        // shown is what would be added.
        painter.drawRect(QRectF(*dragStart_, dragNow_).normalized().intersected(geometry.pictureRect()));
    }
    // Over the areas, so that none hides it.
    if (still_.isNull()) {
        painter.setPen(Qt::white);
        painter.drawText(geometry.pictureRect(), Qt::AlignCenter | Qt::TextWordWrap, noStillText());
    }
}

void ExcludedAreaCanvas::paintPicture(QPainter &painter, const QRectF &pictureRect) const
{
    if (still_.isNull()) {
        painter.fillRect(pictureRect, QColor(128, 128, 128));
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect, still_);
}

void ExcludedAreaCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragStart_ = event->position();
    dragNow_ = event->position();
}

void ExcludedAreaCanvas::mouseMoveEvent(QMouseEvent *event)
{
    // A move with no left-button drag under way, such as a right-button drag, leaves dragStart_
    // empty and is ignored.
    if (!dragStart_)
        return;
    dragNow_ = event->position();
    update();
}

void ExcludedAreaCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !dragStart_)
        return;
    const QPointF start = *dragStart_;
    // Cleared before the list changes, so the repaint that follows shows no rubber band.
    dragStart_.reset();
    const ExcludedAreaGeometry geometry = geometryNow();
    // A full list refuses the drag; the editor says so.
    if (const std::optional<QRectF> dragged = geometry.areaFromDrag(start, event->position()))
        areas_.add(*dragged);
    else
        areas_.select(geometry.areaAt(areas_.areas(), event->position()));
    update();
    // Emitted after every left release that ended a drag, even when add refused the area, so the
    // editor still refreshes its count text.
    emit areasChanged();
}
