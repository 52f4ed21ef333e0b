#pragma once

#include "catalogue/MotionEventStore.h"

#include <QListWidget>

// The selected recording's events in a row of thumbnails, each with its time:
// motion with the picture of its strongest moment, a lost camera as a grey
// "无信号" tile. A double-click (or Enter) asks to play the recording from
// that event's start.
class EventStrip : public QListWidget
{
    Q_OBJECT
public:
    explicit EventStrip(QWidget *parent = nullptr);

    void showEvents(const QList<StoredEvent> &events);
    const QList<StoredEvent> &events() const { return events_; }

    // The text under an event's tile: its start time, and how long it lasted.
    static QString captionOf(const StoredEvent &event);

signals:
    void eventActivated(const QDateTime &start);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void activate(int index);

    bool doubleClicking_ = false;
    QList<StoredEvent> events_;
};
