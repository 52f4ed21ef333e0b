/*
 * Keeps camera events in the motion_events table through one reused CatalogueQuery, and converts
 * their kind and times to and from the stored text. Every method first closes that query and
 * clears its text, because all statements share the single query object. Whether the table exists
 * is looked up once and cached; add() creates the table through makeTable() when it is missing,
 * while the reading, updating and deleting methods return without touching the catalogue until it
 * exists. forgetTable() drops the cached answer, so the next call asks the catalogue again.
 */
#include "catalogue/MotionEventStore.h"

#include "catalogue/CatalogueConnection.h"

#include <QSet>

#include <algorithm>

namespace {

// Milliseconds are kept and every field is zero-padded, so two events within one second still sort
// by start in text order.
const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

} // namespace

QString MotionEventStore::kindText(StoredEvent::Kind kind)
{
    // Any kind other than Lost is written as "motion".
    return kind == StoredEvent::Kind::Lost ? QStringLiteral("lost") : QStringLiteral("motion");
}

std::optional<StoredEvent::Kind> MotionEventStore::kindOfText(const QString &text)
{
    if (text == kindText(StoredEvent::Kind::Lost))
        return StoredEvent::Kind::Lost;
    if (text == kindText(StoredEvent::Kind::Motion))
        return StoredEvent::Kind::Motion;
    // Any other text gives no kind, which callers handle themselves.
    return std::nullopt;
}

QString MotionEventStore::timeText(const QDateTime &time)
{
    return time.toString(timeFormat);
}

QDateTime MotionEventStore::timeOfText(const QString &text)
{
    // Gives an invalid QDateTime when the text does not have exactly this form.
    return QDateTime::fromString(text, timeFormat);
}

MotionEventStore::MotionEventStore(CatalogueConnection &connection) : connection_(connection), query_(connection)
{
}

void MotionEventStore::forgetTable()
{
    hasTable_.reset();
}

bool MotionEventStore::hasTable()
{
    // The cached answer stays until forgetTable() clears it.
    if (hasTable_)
        return *hasTable_;
    query_.close();
    query_.clearText();
    query_.addLine(connection_.dialect().tableExistsQuery(QStringLiteral("motion_events")));
    query_.open();
    query_.first();
    // The dialect's query yields a row only when the table exists, so an empty result means no
    // table.
    hasTable_ = !query_.atEnd();
    query_.close();
    return *hasTable_;
}

void MotionEventStore::makeTable()
{
    if (hasTable())
        return;
    query_.close();
    // The dialect gives a list of statements, run in turn; the cache is set to true only after
    // every one has run, because a failing one raises first.
    for (const QString &statement : connection_.dialect().makeMotionEventsTable()) {
        query_.clearText();
        query_.addLine(statement);
        query_.execute();
    }
    hasTable_ = true;
}

qint64 MotionEventStore::add(const StoredEvent &event)
{
    // Must come before the insert; it is the only path that creates the table.
    makeTable();
    query_.close();
    query_.clearText();
    query_.addLine(QStringLiteral("insert into motion_events(wjid,recording,kind,start,ending,peak,thumbnail,open)"));
    query_.addLine(QStringLiteral(" values(:wjid,:recording,:kind,:start,:ending,:peak,:thumbnail,:open)")
                   + connection_.dialect().returningId(QStringLiteral("id")));
    query_.bindInteger(QStringLiteral("wjid"), event.camera);
    query_.bindInteger(QStringLiteral("recording"), event.recording);
    query_.bindText(QStringLiteral("kind"), kindText(event.kind));
    query_.bindText(QStringLiteral("start"), timeText(event.start));
    query_.bindText(QStringLiteral("ending"), timeText(event.end));
    query_.bindReal(QStringLiteral("peak"), event.peakShare);
    query_.bindBytes(QStringLiteral("thumbnail"), event.thumbnailJpeg);
    // Stored as 0 or 1, matching the open<>0 test that closes left-over events.
    query_.bindInteger(QStringLiteral("open"), event.open ? 1 : 0);
    return query_.execute();
}

void MotionEventStore::finish(qint64 id, const StoredEvent &ended)
{
    // Without the table there is no event with this id to finish.
    if (!hasTable())
        return;
    query_.close();
    query_.clearText();
    query_.addLine(QStringLiteral("update motion_events set ending= :ending, peak= :peak, thumbnail= :thumbnail,"));
    // Setting open=0 is what marks the event as ended; its start, kind and camera stay as first
    // written.
    query_.addLine(QStringLiteral(" open=0 where id= :id"));
    query_.bindText(QStringLiteral("ending"), timeText(ended.end));
    query_.bindReal(QStringLiteral("peak"), ended.peakShare);
    query_.bindBytes(QStringLiteral("thumbnail"), ended.thumbnailJpeg);
    query_.bindInteger(QStringLiteral("id"), id);
    query_.execute();
}

void MotionEventStore::closeOpenEvents()
{
    if (!hasTable())
        return;
    query_.close();
    query_.clearText();
    query_.addLine(QStringLiteral("update motion_events set open=0 where open<>0"));
    // Several workstations share a server: each closes only what it left open.
    if (connection_.onServer()) {
        // Narrows the update to events whose recording row this workstation wrote; on the local
        // file every open event is closed.
        query_.addLine(QStringLiteral(" and recording in (select iid from avib where workstation= :workstation)"));
        query_.bindText(QStringLiteral("workstation"), connection_.workstation());
    }
    query_.execute();
}

QList<StoredEvent> MotionEventStore::eventsOf(qint64 recording)
{
    QList<StoredEvent> events;
    if (!hasTable())
        return events;
    query_.close();
    query_.clearText();
    // Ordering by id after start keeps events with equal starts in a stable order.
    query_.addLine(QStringLiteral("select * from motion_events where recording= :recording order by start, id"));
    query_.bindInteger(QStringLiteral("recording"), recording);
    query_.open();
    // Rows are read by index through valueAt(), so the query's current row is never moved.
    for (int row = 0; row < query_.rowCount(); ++row) {
        StoredEvent event;
        event.id = query_.valueAt(row, QStringLiteral("id")).toLongLong();
        event.camera = query_.valueAt(row, QStringLiteral("wjid")).toInt();
        event.recording = query_.valueAt(row, QStringLiteral("recording")).toLongLong();
        // A kind text that is neither known value reads as Motion, so the row is still returned.
        event.kind = kindOfText(query_.valueAt(row, QStringLiteral("kind")).toString())
                         .value_or(StoredEvent::Kind::Motion);
        event.start = timeOfText(query_.valueAt(row, QStringLiteral("start")).toString());
        event.end = timeOfText(query_.valueAt(row, QStringLiteral("ending")).toString());
        event.peakShare = query_.valueAt(row, QStringLiteral("peak")).toDouble();
        event.thumbnailJpeg = query_.valueAt(row, QStringLiteral("thumbnail")).toByteArray();
        event.open = query_.valueAt(row, QStringLiteral("open")).toInt() != 0;
        events << event;
    }
    query_.close();
    return events;
}

QHash<qint64, int> MotionEventStore::motionCounts(const QList<qint64> &recordings)
{
    QHash<qint64, int> counts;
    if (recordings.isEmpty() || !hasTable())
        return counts;
    // Needs a non-empty list, which the check above ensures; the lowest and highest ids decide
    // between a range and an explicit list.
    const auto [lowest, highest] = std::minmax_element(recordings.cbegin(), recordings.cend());
    query_.close();
    query_.clearText();
    query_.addLine(QStringLiteral("select recording, count(*) as events from motion_events where kind='motion'"));
    // A week's list is mostly one run of ids: asking for the run is cheap,
    // where a list of thousands of ids costs the server more to read and
    // plan than to answer. Counts of rows not listed are dropped below.
    if (*highest - *lowest < 4 * qint64(recordings.size())) {
        // Chosen when the spread is under four times the count: 20 ids from 100 to 119 give 19 <
        // 80, so a range; the two ids 1 and 1000 give 999, not under 8, so a list.
        query_.addLine(QStringLiteral(" and recording>= :lowest and recording<= :highest group by recording"));
        query_.bindInteger(QStringLiteral("lowest"), *lowest);
        query_.bindInteger(QStringLiteral("highest"), *highest);
    } else {
        // The ids are numbers of our own rows, so they go into the text as such.
        QStringList ids;
        for (qint64 recording : recordings)
            ids << QString::number(recording);
        // The list is built from QString::number() of each id, so it holds only digits, minus
        // signs and commas.
        query_.addLine(QStringLiteral(" and recording in (%1) group by recording").arg(ids.join(',')));
    }
    query_.open();
    // A range can also match recordings that were not asked for; their counts are dropped here,
    // and recordings without motion events get no entry at all.
    const QSet<qint64> listed(recordings.cbegin(), recordings.cend());
    for (int row = 0; row < query_.rowCount(); ++row) {
        const qint64 recording = query_.valueAt(row, QStringLiteral("recording")).toLongLong();
        if (listed.contains(recording))
            counts.insert(recording, query_.valueAt(row, QStringLiteral("events")).toInt());
    }
    // Closed so the copied rows are not kept once the counts are taken.
    query_.close();
    return counts;
}

void MotionEventStore::deleteEventsOf(qint64 recording)
{
    if (!hasTable())
        return;
    query_.close();
    query_.clearText();
    // Removes every kind of event of the recording, motion and lost alike.
    query_.addLine(QStringLiteral("delete from motion_events where recording= :recording"));
    query_.bindInteger(QStringLiteral("recording"), recording);
    query_.execute();
}
