#include "catalogue/Tdbhouse.h"

#include "catalogue/ServerSchema.h"
#include "catalogue/ServerWriteQueue.h"
#include "catalogue/ServerWriter.h"
#include "common/AppError.h"

#include <QDir>
#include <QtDebug>

#include <algorithm>

namespace {

QString storedText(const QDateTime &moment)
{
    return moment.toString(QString::fromLatin1(CatalogueQuery::dateTimeFormat));
}

} // namespace

Tdbhouse::Tdbhouse(QObject *parent)
    : QObject(parent),
      qins(adoacccon),
      qwjcx(adoacccon),
      qup(adoacccon),
      qyp(adoacccon),
      qdel(adoacccon),
      qday(adoacccon),
      qwjcx_s(qwjcx)
{
}

Tdbhouse::~Tdbhouse()
{
    stopServerWriter();
}

QString Tdbhouse::catalogueFilePath(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("dat/dzxcb.db"));
}

QString Tdbhouse::serverQueueFilePath(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("dat/catalogue-queue.jsonl"));
}

void Tdbhouse::openCatalogue(const QString &programFolder)
{
    openCatalogue(programFolder, CatalogueOptions{});
}

void Tdbhouse::openCatalogue(const QString &programFolder, const CatalogueOptions &options)
{
    stopServerWriter();
    adoacccon.close();
    events.forgetTable();
    if (!options.onServer()) {
        adoacccon.setOptions(options);
        serverQueue_.reset();
        adoacccon.setDatabaseFile(catalogueFilePath(programFolder));
        adoacccon.open();
        announceServerState();
        return;
    }
    auto queue = std::make_unique<ServerWriteQueue>(serverQueueFilePath(programFolder));
    adoacccon.setOptions(options, queue.get());
    serverQueue_ = std::move(queue);
    serverQueue_->setChangeListener(
        [this] { QMetaObject::invokeMethod(this, &Tdbhouse::announceServerState, Qt::QueuedConnection); });
    serverWriter_ = std::make_unique<ServerWriter>(options, *serverQueue_,
                                                   std::chrono::milliseconds(std::max(100, serverRetryIntervalMs_)));
    serverQueue_->setWakeListener([writer = serverWriter_.get()] { writer->wake(); });
    announceServerState();
}

void Tdbhouse::stopServerWriter()
{
    if (serverQueue_)
        serverQueue_->setWakeListener({});
    serverWriter_.reset();
}

int Tdbhouse::queuedRows() const
{
    return serverQueue_ && onServer() ? serverQueue_->rowsWaiting() : 0;
}

int Tdbhouse::queuedEvents() const
{
    return serverQueue_ && onServer() ? serverQueue_->eventsWaiting() : 0;
}

bool Tdbhouse::serverReachable() const
{
    return !onServer() || !serverQueue_ || !serverQueue_->serverAway();
}

QString Tdbhouse::serverProblem() const
{
    return onServer() && serverQueue_ ? serverQueue_->problem() : QString();
}

void Tdbhouse::announceServerState()
{
    const int rows = queuedRows();
    const int events = queuedEvents();
    const bool reachable = serverReachable();
    if (rows != announcedRows_ || events != announcedEvents_) {
        announcedRows_ = rows;
        announcedEvents_ = events;
        emit queuedRowsChanged(rows);
    }
    if (reachable != announcedReachable_) {
        announcedReachable_ = reachable;
        emit serverReachableChanged(reachable);
    }
}

qint64 Tdbhouse::insertRecording(const QDateTime &sj, const QDateTime &drq, const QString &wjmc,
                                 const QString &strpath, int wjid)
{
    qins.close();
    qins.clearText();
    if (!onServer()) {
        qins.addLine(QStringLiteral("insert into avib(sj,drq,wjmc,strpath,wjid) "));
        qins.addLine(QStringLiteral(" values(:sj,:drq,:wjmc,:strpath,:wjid)"));
    } else {
        qins.addLine(QStringLiteral("insert into avib(sj,drq,wjmc,strpath,wjid,workstation) "));
        qins.addLine(QStringLiteral(" values(:sj,:drq,:wjmc,:strpath,:wjid,:workstation)"));
        qins.addLine(QLatin1Char(' ') + QLatin1String(sameRecordingConflict) + adoacccon.dialect().returningId());
        qins.bindText(QStringLiteral("workstation"), workstation());
    }
    qins.bindDateTime(QStringLiteral("sj"), sj);
    qins.bindDateTime(QStringLiteral("drq"), drq);
    qins.bindText(QStringLiteral("wjmc"), wjmc);
    qins.bindText(QStringLiteral("strpath"), strpath);
    qins.bindInteger(QStringLiteral("wjid"), wjid);
    if (!onServer())
        return qins.execute();

    // Rows reach the server in the order they were made: while any wait, or
    // the server is away, this one waits behind them.
    if (serverQueue_->mustQueue())
        return queueRow(storedText(sj), storedText(drq), wjmc, strpath, wjid);
    try {
        const qint64 id = qins.execute();
        return id > 0 ? id : existingRowId(strpath);
    } catch (const AppError &error) {
        // Whatever the server's trouble, the recording goes on; its row waits.
        qWarning("A recording's row waits for the catalogue server: %s", qPrintable(error.text()));
        return queueRow(storedText(sj), storedText(drq), wjmc, strpath, wjid);
    }
}

// A queued row has no id until the server has it, and the recording goes on
// without one: its events wait behind it (queueEventForServer).
qint64 Tdbhouse::queueRow(const QString &sj, const QString &drq, const QString &wjmc, const QString &strpath, int wjid)
{
    serverQueue_->append({PendingWrite::Kind::Insert, workstation(), sj, drq, wjmc, strpath, wjid});
    return 0;
}

// The row was on the server already: a queued copy of it was written earlier.
qint64 Tdbhouse::existingRowId(const QString &strpath)
{
    qins.close();
    qins.clearText();
    qins.addLine(QStringLiteral("select iid from avib where workstation= :workstation and md5(strpath)=md5(:strpath)"
                                " and strpath= :samestrpath"));
    qins.bindText(QStringLiteral("workstation"), workstation());
    qins.bindText(QStringLiteral("strpath"), strpath);
    qins.bindText(QStringLiteral("samestrpath"), strpath);
    qins.open();
    const qint64 id = qins.rowCount() > 0 ? qins.valueAt(0, QStringLiteral("iid")).toLongLong() : 0;
    qins.close();
    return id;
}

QString Tdbhouse::workstationOf(const CatalogueQuery &row) const
{
    const QString recordedBy = onServer() ? row.textField(QStringLiteral("workstation")) : QString();
    return recordedBy.isEmpty() ? workstation() : recordedBy;
}

QString Tdbhouse::localPathOf(const CatalogueQuery &row) const
{
    return pathOnThisWorkstation(adoacccon.options(), workstationOf(row), row.textField(QStringLiteral("strpath")));
}

void Tdbhouse::queueEventForServer(const QString &strpath, const StoredEvent &event)
{
    if (!onServer() || !serverQueue_)
        return;
    // A long outage must not grow the file past what is read back at the
    // next start, which would cost the rows: events beyond half of it go
    // without their picture, beyond three quarters not at all.
    const qint64 queued = serverQueue_->bytes();
    if (queued > ServerWriteQueue::maxFileBytes / 4 * 3) {
        qWarning("The catalogue's queue is nearly full: a motion event of %s is not kept.", qPrintable(strpath));
        return;
    }
    PendingWrite write{PendingWrite::Kind::Event, workstation(), {}, {}, {}, strpath, event.camera, event};
    write.event.recording = 0;
    write.event.open = false;
    if (queued > ServerWriteQueue::maxFileBytes / 2)
        write.event.thumbnailJpeg.clear();
    serverQueue_->append(write);
}

void Tdbhouse::withdrawQueuedRecording(const QString &strpath)
{
    if (!onServer() || !serverQueue_)
        return;
    if (!serverQueue_->withdrawInsert(workstation(), strpath))
        serverQueue_->append({PendingWrite::Kind::Withdraw, workstation(), {}, {}, {}, strpath, 0});
}

void Tdbhouse::queryDateRange(const QDateTime &rq0, const QDateTime &rq1, std::optional<int> wjid,
                              bool onlyWithMotion, const std::optional<QString> &workstation)
{
    const bool anyEvents = onlyWithMotion && events.anyTable();
    const QString never = adoacccon.dialect().never();
    qwjcx.close();
    qwjcx.clearText();
    qwjcx.addLine(QStringLiteral("select * from avib where   drq>= :rq0 and drq<= :rq1   "));
    if (wjid)
        qwjcx.addLine(QStringLiteral("  and wjid= :wjid "));
    if (workstation && onServer())
        qwjcx.addLine(QStringLiteral("  and workstation= :workstation "));
    else if (workstation && *workstation != this->workstation())
        qwjcx.addLine(QStringLiteral("  and %1 ").arg(never)); // the local file holds no other workstation's rows
    if (onlyWithMotion) {
        qwjcx.addLine(anyEvents
                          ? QStringLiteral("  and iid in (select recording from motion_events where kind='motion') ")
                          : QStringLiteral("  and %1 ").arg(never));
    }
    qwjcx.addLine(QStringLiteral(" order by iid "));
    qwjcx.bindDateTime(QStringLiteral("rq0"), rq0);
    qwjcx.bindDateTime(QStringLiteral("rq1"), rq1);
    if (wjid)
        qwjcx.bindInteger(QStringLiteral("wjid"), *wjid);
    if (workstation && onServer())
        qwjcx.bindText(QStringLiteral("workstation"), *workstation);
    qwjcx.open();
    QList<qint64> listed;
    listed.reserve(qwjcx.rowCount());
    for (int row = 0; row < qwjcx.rowCount(); ++row)
        listed.append(qwjcx.valueAt(row, QStringLiteral("iid")).toLongLong());
    try {
        qwjcx_s.setMotionCounts(events.motionCounts(listed));
    } catch (const AppError &) {
        qwjcx_s.setMotionCounts({}); // the list stands without its counts
    }
}

void Tdbhouse::deleteById(CatalogueQuery &q, qint64 iid)
{
    // The recording's events first: should that fail, the row stays and the
    // events with it, never events without their recording's file in reach.
    events.deleteEventsOf(iid);
    q.close();
    q.clearText();
    q.addLine(QStringLiteral("delete from avib where iid= :iid "));
    q.bindInteger(QStringLiteral("iid"), iid);
    q.execute();
}

QList<RecordedFile> Tdbhouse::recordingsOfDays(const QDate &first, const QDate &last,
                                               const std::optional<QString> &workstation)
{
    const QString whose = workstation.value_or(this->workstation());
    if (!onServer() && whose != this->workstation())
        return {}; // the local file holds no other workstation's rows
    qday.close();
    qday.clearText();
    if (!onServer()) {
        qday.addLine(QStringLiteral("select iid, wjid, sj, strpath from avib where drq>= :rq0 and drq<= :rq1 order by sj, iid"));
    } else {
        qday.addLine(QStringLiteral("select iid, wjid, sj, strpath from avib where drq>= :rq0 and drq<= :rq1"
                                    " and workstation= :workstation order by sj, iid"));
        qday.bindText(QStringLiteral("workstation"), whose);
    }
    qday.bindDateTime(QStringLiteral("rq0"), QDateTime(first, QTime(0, 0)));
    qday.bindDateTime(QStringLiteral("rq1"), QDateTime(last, QTime(0, 0)));
    qday.open();
    QList<RecordedFile> files;
    for (int row = 0; row < qday.rowCount(); ++row) {
        const QDateTime start = QDateTime::fromString(qday.valueAt(row, QStringLiteral("sj")).toString(),
                                                      QString::fromLatin1(CatalogueQuery::dateTimeFormat));
        if (!start.isValid())
            continue; // a row someone wrote by hand: not on any timeline
        files.append({qday.valueAt(row, QStringLiteral("iid")).toLongLong(), qday.valueAt(row, QStringLiteral("wjid")).toInt(),
                      start, qday.valueAt(row, QStringLiteral("strpath")).toString()});
    }
    qday.close();
    return files;
}

void Tdbhouse::openOldestFive()
{
    qyp.close();
    qyp.clearText();
    if (!onServer()) {
        // SQLite spells "select top 5" as a limit clause.
        qyp.addLine(QStringLiteral("select * from avib order by iid limit 5 "));
    } else {
        // Each workstation frees its own disk: it never picks another's
        // recordings. The workstation is a range of one, not an equality:
        // for an equality the planner drops it from the order and may walk
        // the whole table in iid order past other workstations' rows (a
        // workstation that reclaims keeps only recent rows); the range leaves
        // it the index on workstation and iid, five entries deep.
        qyp.addLine(QStringLiteral("select * from avib where workstation>= :workstation and workstation<= :sameworkstation "));
        qyp.addLine(QStringLiteral(" order by workstation, iid limit 5 "));
        qyp.bindText(QStringLiteral("workstation"), workstation());
        qyp.bindText(QStringLiteral("sameworkstation"), workstation());
    }
    qyp.open();
}
