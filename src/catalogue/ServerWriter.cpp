/*
 * Runs the catalogue server's background writer: run() keeps its own connection, and each round
 * opens it when closed, brings the schema up to date, then takes the queue's writes one by one
 * through head() and reports each with headWritten() or headNotWritten(). write() turns one queued
 * write into statements keyed on workstation and path, so a write made twice lands once. When
 * nothing waits, the connection closes and the thread sleeps until wake() or the destructor. After
 * a failed round it sleeps for the retry interval. mutex_ guards only woken_ and stopping_; the
 * queue keeps its own lock.
 */
#include "catalogue/ServerWriter.h"

#include "catalogue/ServerConnection.h"
#include "catalogue/ServerSchema.h"
#include "catalogue/ServerWriteQueue.h"
#include "common/AppError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace {

// The same text goes to headNotWritten and, on a lost connection, to markServerAway.
QString failureText(const CatalogueOptions &options, const QSqlError &error)
{
    return QStringLiteral("无法写入录像目录%1：%2").arg(serverDescription(options), error.text().trimmed());
}

// Runs one statement with positional values; the error when it fails.
std::optional<QSqlError> exec(QSqlDatabase &db, const QString &text, const QVariantList &values)
{
    // Values bind in order to the "?" marks, so each caller's list must follow its statement's
    // marks exactly.
    QSqlQuery query(db);
    if (!query.prepare(text))
        return query.lastError();
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        return query.lastError();
    return std::nullopt;
}

std::optional<QSqlError> write(QSqlDatabase &db, const PendingWrite &pending)
{
    // The appended conflict clause keeps a second insert of the same recording from making a
    // second row.
    if (pending.kind == PendingWrite::Kind::Insert) {
        return exec(db,
                    QStringLiteral("insert into avib(sj,drq,wjmc,strpath,wjid,workstation) values(?,?,?,?,?,?) ")
                        + QLatin1String(sameRecordingConflict),
                    {pending.sj, pending.drq, pending.wjmc, pending.strpath, pending.wjid, pending.workstation});
    }
    // The recording's row by its path, through the key on workstation and path.
    const QString sameRow = QStringLiteral("workstation=? and md5(strpath)=md5(?) and strpath=?");
    // Follows sameRow's three marks: workstation, the path for the md5 comparison, and the path
    // again for the exact one.
    const QVariantList key{pending.workstation, pending.strpath, pending.strpath};
    if (pending.kind == PendingWrite::Kind::Event) {
        // Hung on its recording's row, which is there by now unless it was
        // withdrawn (then the event goes with it). Its beginning may be there
        // already, written open before the server went away: that is
        // finished. Written again after an unacknowledged write: still once.
        const StoredEvent &event = pending.event;
        const QString kind = MotionEventStore::kindText(event.kind);
        const QString start = MotionEventStore::timeText(event.start);
        const QString ending = MotionEventStore::timeText(event.end);
        const QString sameEvent = QStringLiteral(" recording in (select iid from avib where ") + sameRow
                                  + QStringLiteral(") and kind=? and start=?");
        // Bound as 3 event values, 3 key values, then kind and start: 8 values for 8 marks.
        if (const std::optional<QSqlError> error =
                exec(db, QStringLiteral("update motion_events set ending=?, peak=?, thumbnail=?, open=0 where")
                             + sameEvent,
                     QVariantList{ending, event.peakShare, event.thumbnailJpeg} + key + QVariantList{kind, start}))
            return error;
        // The select yields no row when the recording's row is gone, so the event is dropped
        // without an error; "not exists" keeps a repeat, or one just finished by the update, from
        // making a second event.
        return exec(db,
                    QStringLiteral("insert into motion_events(wjid,recording,kind,start,ending,peak,thumbnail,open)"
                                   " select ?, iid, ?, ?, ?, ?, ?, 0 from avib where ")
                        + sameRow
                        + QStringLiteral(" and not exists (select 1 from motion_events e"
                                         " where e.recording=avib.iid and e.kind=? and e.start=?)"),
                    QVariantList{event.camera, kind, start, ending, event.peakShare, event.thumbnailJpeg} + key
                        + QVariantList{kind, start});
    }
    // A recording that never began: its row goes, with any events.
    if (!db.transaction())
        return db.lastError();
    std::optional<QSqlError> error = exec(
        db, QStringLiteral("delete from motion_events where recording in (select iid from avib where ") + sameRow
                + QLatin1Char(')'),
        key);
    if (!error)
        error = exec(db, QStringLiteral("delete from avib where ") + sameRow, key);
    if (!error && !db.commit())
        error = db.lastError();
    // Reached after a failed delete or a failed commit, so neither delete is kept alone.
    if (error)
        db.rollback();
    return error;
}

} // namespace

ServerWriter::ServerWriter(CatalogueOptions options, ServerWriteQueue &queue, std::chrono::milliseconds retryInterval)
    : options_(std::move(options)), queue_(queue), retryInterval_(retryInterval)
{
    // thread_ is declared last, so every member run() uses is built before the thread starts.
    thread_ = std::thread([this] { run(); });
}

ServerWriter::~ServerWriter()
{
    {
        // Set under the lock so a wait cannot test its predicate, miss the flag, and then sleep
        // through the notify.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wakeUp_.notify_all();
    // A round under way never looks at stopping_, so join waits until it drains the queue or
    // fails.
    thread_.join();
}

void ServerWriter::wake()
{
    {
        std::lock_guard lock(mutex_);
        // A wake during a round stays set, so the next wait returns at once and needsWriter is
        // asked again.
        woken_ = true;
    }
    wakeUp_.notify_all();
}

void ServerWriter::run()
{
    // Each writer gets its own connection name, so two writers alive at once do not share one.
    static std::atomic<int> counter{0};
    const QString connectionName = QStringLiteral("kamvist-catalogue-writer-%1").arg(++counter);
    {
        // db lives in this scope because removeDatabase, below, must run after every handle to the
        // connection is gone.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
        configureServerConnection(db, options_);

        // One round: reach the server, write what waits, give the server back
        // to the window. False when it has to be tried again later.
        auto round = [&]() -> bool {
            if (!db.isOpen()) {
                if (!db.open()) {
                    queue_.markServerAway(QStringLiteral("无法连接录像目录%1：%2")
                                          .arg(serverDescription(options_), db.lastError().text().trimmed()));
                    db.close();
                    return false;
                }
                try {
                    migrateServerSchema(db);
                } catch (const AppError &error) {
                    queue_.setProblem(error.text());
                    db.close();
                    return false;
                }
            }
            for (;;) {
                while (const std::optional<PendingWrite> pending = queue_.head()) {
                    if (const std::optional<QSqlError> error = write(db, *pending)) {
                        queue_.headNotWritten(failureText(options_, *error));
                        // Any other error leaves the connection open; the write stays first in the
                        // queue and is tried again after the interval.
                        if (isConnectionLoss(*error)) {
                            db.close();
                            queue_.markServerAway(failureText(options_, *error));
                        }
                        return false;
                    }
                    queue_.headWritten();
                }
                // False when writes came in after the last head(): the loop goes on writing them.
                if (queue_.serverBackIfEmpty()) {
                    // Idle until needed again: no connection held meanwhile.
                    db.close();
                    return true;
                }
            }
        };

        std::unique_lock lock(mutex_);
        while (!stopping_) {
            bool failed = false;
            if (queue_.needsWriter()) {
                // The lock is released so wake() and the destructor are not held up by a slow
                // server.
                lock.unlock();
                failed = !round();
                lock.lock();
            }
            if (stopping_)
                break;
            if (failed) {
                // Whatever woke it meanwhile, the next try waits its interval.
                wakeUp_.wait_for(lock, retryInterval_, [this] { return stopping_; });
            } else {
                wakeUp_.wait(lock, [this] { return stopping_ || woken_; });
            }
            // Clearing it loses no work, because needsWriter is asked again at the top of each
            // pass.
            woken_ = false;
        }
        lock.unlock();
        // A round ended by a rejected statement leaves the connection open; it is closed here.
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}
