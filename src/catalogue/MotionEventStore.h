#pragma once

#include "catalogue/CatalogueQuery.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>

#include <optional>

class CatalogueConnection;

// One stored event of a camera: motion, or a stretch in which the camera was lost.
struct StoredEvent
{
    enum class Kind { Motion, Lost };

    qint64 id = 0;
    int camera = 0;
    qint64 recording = 0; // the catalogue row (iid) of the recording it falls in; 0 for none
    Kind kind = Kind::Motion;
    QDateTime start;
    QDateTime end;
    double peakShare = 0;
    QByteArray thumbnailJpeg;
    // Still going: written when it began, so a crash cannot lose it; its end
    // and strongest moment are filled in when it ends.
    bool open = false;

    bool operator==(const StoredEvent &) const = default;
};

// The events in a table of their own beside the recording rows
// (`motion_events`), made on the first event, so a catalogue file that has
// never had one is left exactly as it was (on a server the schema has it). Times are kept to the millisecond as
// text, so text order is time order. Failures raise AppError.
class MotionEventStore
{
public:
    explicit MotionEventStore(CatalogueConnection &connection);

    // Writes the event and returns its id.
    qint64 add(const StoredEvent &event);
    // An open event has ended: its end, peak and thumbnail, and it is closed.
    void finish(qint64 id, const StoredEvent &ended);
    // Events left open by a program that ended without closing them (a
    // crash, a power cut) are closed as they were last written.
    void closeOpenEvents();
    // A recording's events, oldest first.
    QList<StoredEvent> eventsOf(qint64 recording);
    // How many motion events each of these recordings has (absent: none).
    QHash<qint64, int> motionCounts(const QList<qint64> &recordings);
    // Whether any event was ever written (the table exists).
    bool anyTable() { return hasTable(); }
    // Goes with its recording's row.
    void deleteEventsOf(qint64 recording);
    // The catalogue was opened anew (another file or a server): look for the table again.
    void forgetTable();

    // How an event's kind and times are stored ("motion" or "lost"; times
    // "yyyy-MM-dd HH:mm:ss.zzz"); none or invalid for a text that is neither.
    static QString kindText(StoredEvent::Kind kind);
    static std::optional<StoredEvent::Kind> kindOfText(const QString &text);
    static QString timeText(const QDateTime &time);
    static QDateTime timeOfText(const QString &text);

private:
    // False when the table does not exist (yet): nothing to read or delete.
    bool hasTable();
    void makeTable();

    CatalogueConnection &connection_;
    CatalogueQuery query_;
    // Looked up once: only this program makes the table, and it knows when.
    std::optional<bool> hasTable_;
};
