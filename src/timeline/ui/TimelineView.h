#pragma once

#include "timeline/DayTimeline.h"
#include "timeline/TimelineScale.h"

#include <QWidget>

#include <optional>

// Draws a day of the four cameras, one row each, to scale: recorded stretches
// green, lost ones grey, motion events orange, nothing where nothing was
// recorded, with the time marked along the top. The wheel zooms about the
// mouse (the whole day down to a minute), dragging pans, a click picks a
// moment, and a drag with Shift held picks a stretch of one camera.
class TimelineView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int labelWidth = 64;
    static constexpr int axisHeight = 22;
    static constexpr int rowHeight = 34;

    explicit TimelineView(QWidget *parent = nullptr);

    void setTimeline(const DayTimeline &timeline);
    const DayTimeline &timeline() const { return timeline_; }
    const TimelineScale &scale() const { return scale_; }
    // The moment marked with a line (where playing is); invalid: none.
    void setCursor(const QDateTime &moment);
    QDateTime cursor() const { return cursor_; }

    // The widget point of a moment on camera N's row, for tests and tooltips.
    QPointF pointOf(int camera, const QDateTime &moment) const;

    QSize sizeHint() const override;

signals:
    void momentClicked(const QDateTime &moment);
    void stretchSelected(int camera, const QDateTime &from, const QDateTime &to);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int cameraAt(double y) const;
    double axisX(double widgetX) const { return widgetX - labelWidth; }
    void paintRow(QPainter &painter, int camera);

    DayTimeline timeline_;
    TimelineScale scale_;
    QDateTime cursor_;
    // A press: where, and whether it has moved enough to be a drag.
    std::optional<QPointF> pressedAt_;
    QPointF lastDragPoint_;
    bool dragging_ = false;
    bool selecting_ = false;
    std::optional<std::pair<QDateTime, QDateTime>> selection_;
    int selectionCamera_ = 0;
};
