/*
 * Shows stored events as one non-wrapping row of fixed-size tiles and turns a left double-click,
 * or an activation, into eventActivated with that event's start time. showEvents rebuilds the
 * items in order and keeps a copy of the events, so item row i and events_[i] describe the same
 * event, which activate relies on. The doubleClicking_ flag is set only while the base
 * double-click handler runs, so one double-click is reported once.
 */
#include "browser/ui/EventStrip.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

const QSize tileSize(160, 120);

QIcon tileOf(const StoredEvent &event)
{
    QImage picture;
    if (event.kind == StoredEvent::Kind::Motion)
        picture = QImage::fromData(event.thumbnailJpeg, "JPG");
    // Non-motion events, and motion thumbnails that fail to decode, get a grey 160×120 tile whose
    // text depends on the kind.
    if (picture.isNull()) {
        picture = QImage(tileSize, QImage::Format_RGB32);
        picture.fill(QColor(90, 90, 90));
        QPainter painter(&picture);
        painter.setPen(Qt::white);
        painter.drawText(picture.rect(), Qt::AlignCenter,
                         event.kind == StoredEvent::Kind::Lost ? QStringLiteral("无信号") : QStringLiteral("无图片"));
    }
    return QIcon(QPixmap::fromImage(picture));
}

} // namespace

EventStrip::EventStrip(QWidget *parent) : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setMovement(QListView::Static);
    setIconSize(tileSize);
    setSpacing(4);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    const int height = tileSize.height() + 2 * fontMetrics().height() + 30;
    setFixedHeight(height);
    // Enter on the selected tile plays as a double-click does.
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        // During a double-click this is skipped because mouseDoubleClickEvent reports the tile
        // itself.
        if (!doubleClicking_)
            activate(row(item));
    });
}

void EventStrip::activate(int index)
{
    if (index >= 0 && index < events_.size())
        emit eventActivated(events_[index].start);
}

void EventStrip::mouseDoubleClickEvent(QMouseEvent *event)
{
    doubleClicking_ = true;
    QListWidget::mouseDoubleClickEvent(event);
    doubleClicking_ = false;
    if (event->button() == Qt::LeftButton)
        activate(row(itemAt(event->position().toPoint())));
}

QString EventStrip::captionOf(const StoredEvent &event)
{
    const QString start = event.start.toString(QStringLiteral("HH:mm:ss"));
    // Rounds the length to the nearest second and shows at least 1: 1,499 ms gives (1,499 + 500) /
    // 1000 = 1, 1,500 ms gives 2, and an end not after the start gives 1.
    const qint64 seconds = std::max<qint64>(1, (event.start.msecsTo(event.end) + 500) / 1000);
    const QString kind = event.kind == StoredEvent::Kind::Lost ? QStringLiteral("无信号 ") : QString();
    return QStringLiteral("%1%2（%3秒）").arg(kind, start).arg(seconds);
}

void EventStrip::showEvents(const QList<StoredEvent> &events)
{
    clear();
    events_ = events;
    for (const StoredEvent &event : events) {
        auto *item = new QListWidgetItem(tileOf(event), captionOf(event), this);
        item->setToolTip(QStringLiteral("%1 至 %2，双击从此处播放")
                             .arg(event.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                  event.end.toString(QStringLiteral("HH:mm:ss"))));
    }
}
