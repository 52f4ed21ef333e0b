/*
 * Paints a DayTimeline through a TimelineScale and turns wheel and mouse input into zooming,
 * panning, clicks and Shift selections. The scale covers only the area right of the label column,
 * so widget x passes through axisX before reaching it, and labelWidth is added back when painting.
 * A press is recorded and becomes a drag once it moves 4 px. The release then decides between
 * emitting momentClicked, emitting stretchSelected or doing nothing.
 */
#include "timeline/ui/TimelineView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace {

const QColor recordedColour(70, 160, 80);
const QColor lostColour(150, 150, 150);
const QColor motionColour(240, 140, 20);
constexpr double dragThreshold = 4;

} // namespace

TimelineView::TimelineView(QWidget *parent) : QWidget(parent)
{
    // Without tracking, move events arrive only while a button is held, which is the only case
    // mouseMoveEvent uses.
    setMouseTracking(false);
    setMinimumHeight(axisHeight + DayTimeline::cameras * rowHeight + 4);
    setFocusPolicy(Qt::StrongFocus);
}

QSize TimelineView::sizeHint() const
{
    return {900, axisHeight + DayTimeline::cameras * rowHeight + 4};
}

void TimelineView::setTimeline(const DayTimeline &timeline)
{
    // A new timeline of the same valid day keeps the zoom and pan; the first timeline, or one for
    // another day, gets a fresh whole-day scale. Any selection is dropped either way.
    const bool sameDay = timeline.day() == timeline_.day() && timeline_.day().isValid();
    timeline_ = timeline;
    if (!sameDay)
        scale_ = TimelineScale(timeline_.dayStart(), std::max(1, width() - labelWidth));
    selection_.reset();
    update();
}

void TimelineView::setCursor(const QDateTime &moment)
{
    cursor_ = moment;
    update();
}

QPointF TimelineView::pointOf(int camera, const QDateTime &moment) const
{
    return {labelWidth + scale_.xOf(moment), axisHeight + (camera - 1) * rowHeight + rowHeight / 2.0};
}

int TimelineView::cameraAt(double y) const
{
    // Example: y 61 gives floor(39/34) = row 1, so camera 2; the axis strip above gives a negative
    // row and thus 0.
    const int row = int(std::floor((y - axisHeight) / rowHeight));
    return row >= 0 && row < DayTimeline::cameras ? row + 1 : 0;
}

void TimelineView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    scale_.setWidth(std::max(1, width() - labelWidth));
}

void TimelineView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    // The time marks.
    painter.setPen(palette().color(QPalette::Text));
    for (const QDateTime &mark : scale_.marks()) {
        const double x = labelWidth + scale_.xOf(mark);
        painter.drawLine(QPointF(x, axisHeight - 5), QPointF(x, height()));
        painter.drawText(QRectF(x + 3, 0, 80, axisHeight - 4), Qt::AlignLeft | Qt::AlignVCenter, scale_.markText(mark));
    }
    for (int camera = 1; camera <= DayTimeline::cameras; ++camera)
        paintRow(painter, camera);
    if (selection_) {
        const double from = labelWidth + scale_.xOf(selection_->first);
        const double to = labelWidth + scale_.xOf(selection_->second);
        const double top = axisHeight + (selectionCamera_ - 1) * rowHeight;
        // Translucent blue, so the bands under the selection stay visible.
        painter.fillRect(QRectF(std::min(from, to), top, std::abs(to - from), rowHeight), QColor(40, 90, 220, 90));
    }
    if (cursor_.isValid()) {
        const double x = labelWidth + scale_.xOf(cursor_);
        painter.setPen(QPen(Qt::red, 2));
        painter.drawLine(QPointF(x, axisHeight), QPointF(x, height()));
    }
}

void TimelineView::paintRow(QPainter &painter, int camera)
{
    const double top = axisHeight + (camera - 1) * rowHeight;
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QRectF(4, top, labelWidth - 8, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("摄像头%1").arg(camera));
    painter.fillRect(QRectF(labelWidth, top + 4, width() - labelWidth, rowHeight - 8), QColor(235, 235, 235));
    // Skips a stretch lying wholly outside the view, starts it no further left than the label
    // column, and draws it at least `least` pixels wide.
    const auto band = [&](const TimelineStretch &stretch, double inset, const QColor &colour, double least) {
        const double from = labelWidth + scale_.xOf(stretch.start);
        const double to = labelWidth + scale_.xOf(stretch.end);
        if (to < labelWidth || from > width())
            return;
        const double left = std::max<double>(from, labelWidth);
        painter.fillRect(QRectF(left, top + inset, std::max(to - left, least), rowHeight - 2 * inset), colour);
    };
    for (const TimelineStretch &stretch : timeline_.stretches(camera, TimelineStretch::Kind::Recorded))
        band(stretch, 4, recordedColour, 1);
    // Lost stretches are painted over the recorded stretches they lie in.
    for (const TimelineStretch &stretch : timeline_.stretches(camera, TimelineStretch::Kind::Lost))
        band(stretch, 4, lostColour, 1);
    // Events are drawn at least 2 pixels wide, so a day-long view still shows each.
    for (const TimelineStretch &stretch : timeline_.stretches(camera, TimelineStretch::Kind::Motion))
        band(stretch, 10, motionColour, 2);
}

void TimelineView::wheelEvent(QWheelEvent *event)
{
    // One notch is 120 units, and each notch scales the span by 1.5, so one notch in shows a full
    // day as 16 hours. A purely horizontal wheel is left unaccepted.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0)
        return;
    scale_.zoom(std::pow(1.5, notches), axisX(event->position().x()));
    update();
    event->accept();
}

void TimelineView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    pressedAt_ = event->position();
    lastDragPoint_ = event->position();
    dragging_ = false;
    // Shift starts a selection only over a camera row, not over the axis strip or below the rows.
    selecting_ = event->modifiers().testFlag(Qt::ShiftModifier) && cameraAt(event->position().y()) > 0;
    if (selecting_)
        selectionCamera_ = cameraAt(event->position().y());
}

void TimelineView::mouseMoveEvent(QMouseEvent *event)
{
    if (!pressedAt_)
        return;
    // Once the pointer is past 4 px from the press, the press stays a drag until release.
    if (!dragging_ && QLineF(*pressedAt_, event->position()).length() < dragThreshold)
        return;
    dragging_ = true;
    if (selecting_) {
        selection_ = std::pair{scale_.momentAt(axisX(pressedAt_->x())), scale_.momentAt(axisX(event->position().x()))};
    } else {
        // Pans by the movement since the last event, so the day follows the mouse: dragging right
        // brings earlier moments into view.
        scale_.pan(lastDragPoint_.x() - event->position().x());
        lastDragPoint_ = event->position();
    }
    update();
}

void TimelineView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !pressedAt_)
        return;
    const QPointF pressed = *pressedAt_;
    // Cleared first, so later moves without a new press are ignored.
    pressedAt_.reset();
    if (!dragging_) {
        // A click over the camera labels picks nothing.
        if (event->position().x() >= labelWidth)
            emit momentClicked(scale_.momentAt(axisX(event->position().x())));
        return;
    }
    if (selecting_) {
        QDateTime from = scale_.momentAt(axisX(pressed.x()));
        QDateTime to = scale_.momentAt(axisX(event->position().x()));
        if (to < from)
            std::swap(from, to);
        // The selection is ordered and clipped to the day; a stretch with no length after that is
        // shown but not emitted.
        from = std::max(from, timeline_.dayStart());
        to = std::min(to, timeline_.dayEnd());
        selection_ = std::pair{from, to};
        update();
        if (from < to)
            emit stretchSelected(selectionCamera_, from, to);
    }
}
