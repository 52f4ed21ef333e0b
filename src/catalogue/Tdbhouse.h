#pragma once

#include "catalogue/CatalogueConnection.h"
#include "catalogue/CatalogueQuery.h"
#include "catalogue/MotionEventStore.h"
#include "catalogue/RecordingListModel.h"
#include "common/CatalogueOptions.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class ServerWriteQueue;
class ServerWriter;

// One catalogued recording, as the review of a day reads it.
struct RecordedFile
{
    qint64 id = 0;      // iid
    int camera = 0;     // wjid
    QDateTime start;    // sj
    QString path;       // strpath

    bool operator==(const RecordedFile &) const = default;
};

// The data module: the catalogue connection and every statement object run
// on it. The connection stays closed until openCatalogue(); a statement on a
// closed connection connects again first and raises AppError when it cannot.
//
// The catalogue is the local file, or a PostgreSQL server that several
// workstations share; each row there carries the workstation that recorded
// it. A server that cannot be reached never stops a recording: its rows wait
// in a small queue in dat/ (kept across program ends) and a background writer
// writes them, in order, once the server is back.
class Tdbhouse : public QObject
{
    Q_OBJECT

public:
    explicit Tdbhouse(QObject *parent = nullptr);
    ~Tdbhouse() override;

    // Opens <programFolder>/dat/dzxcb.db; any failure is dropped silently
    // and the connection stays closed (its reason is kept for the retry).
    void openCatalogue(const QString &programFolder);
    // Opens the catalogue the options name: the local file as above, or the
    // server. A server is first reached by the background writer (which
    // makes or updates its tables); until then statements fail at once and
    // new rows wait in <programFolder>/dat/catalogue-queue.jsonl.
    void openCatalogue(const QString &programFolder, const CatalogueOptions &options);

    // Catalogue insert on qins: one row for a newly named recording file.
    // drq is the day of sj at midnight, wjid the camera number 1 to 4.
    // Returns the new row's iid; on a server that cannot take the row now,
    // the row waits in the queue and 0 is returned (it has no id yet).
    qint64 insertRecording(const QDateTime &sj, const QDateTime &drq, const QString &wjmc,
                         const QString &strpath, int wjid);
    // Date-range query on qwjcx: rows with rq0 <= drq <= rq1, one camera or
    // all (no wjid), oldest first; with onlyWithMotion, only recordings that
    // have motion events; one workstation's or all (no workstation; the
    // local file holds this workstation's only). The list's model learns
    // each row's motion events.
    void queryDateRange(const QDateTime &rq0, const QDateTime &rq1, std::optional<int> wjid,
                        bool onlyWithMotion = false, const std::optional<QString> &workstation = std::nullopt);
    // Delete by id on q (qup for the browser, qdel for the reclaim), with the
    // recording's motion events.
    void deleteById(CatalogueQuery &q, qint64 iid);
    // Oldest-five query on qyp: the five rows with the smallest iid that
    // this workstation recorded (the reclaim frees its own disk only).
    void openOldestFive();
    // The recordings of the days first to last (their drq), oldest first, on
    // a statement of their own (qday), so the browser's list stays as it is.
    // This workstation's cameras, or another workstation's when named (the
    // timeline has one row per camera, so it shows one workstation at a time).
    QList<RecordedFile> recordingsOfDays(const QDate &first, const QDate &last,
                                         const std::optional<QString> &workstation = std::nullopt);
    // A recording whose row insertRecording queued (it returned 0) never got
    // its first frame: its row goes, from the queue or, written since, from
    // the server.
    void withdrawQueuedRecording(const QString &strpath);
    // A finished event the server cannot take now (its recording's row waits,
    // or the server is away): it waits behind the rows, named by its
    // recording's path, and is hung on that row once both reach the server.
    void queueEventForServer(const QString &strpath, const StoredEvent &event);

    // This workstation's name, as its rows carry it.
    QString workstation() const { return adoacccon.workstation(); }
    // The workstation that recorded the current row of a result (of qwjcx,
    // qyp, ...); this one on the local file.
    QString workstationOf(const CatalogueQuery &row) const;
    // Where the current row's recording is reached here: another
    // workstation's path through this one's path mappings, an own path as it is.
    QString localPathOf(const CatalogueQuery &row) const;
    bool onServer() const { return adoacccon.onServer(); }
    // Rows and events waiting for the server (0 on the local file), for the status line.
    int queuedRows() const;
    int queuedEvents() const;
    // Whether statements reach the server now (always true on the local file).
    bool serverReachable() const;
    // Why the server is away or the queue does not empty; empty when all is well.
    QString serverProblem() const;
    // How often the background writer tries an unreachable server again;
    // takes effect at the next openCatalogue.
    void setServerRetryIntervalMs(int intervalMs) { serverRetryIntervalMs_ = intervalMs; }

    static QString catalogueFilePath(const QString &programFolder);
    static QString serverQueueFilePath(const QString &programFolder);

    CatalogueConnection adoacccon;
    CatalogueQuery qins;
    CatalogueQuery qwjcx;
    CatalogueQuery qup;
    CatalogueQuery qyp;
    CatalogueQuery qdel;
    CatalogueQuery qday;
    RecordingListModel qwjcx_s;
    // Motion events and lost stretches, beside the recording rows.
    MotionEventStore events{adoacccon};

signals:
    // The queue's length or the server's reachability changed (queued to
    // the window's thread, so a slot may update the status line).
    void queuedRowsChanged(int rows);
    void serverReachableChanged(bool reachable);

private:
    void stopServerWriter();
    qint64 queueRow(const QString &sj, const QString &drq, const QString &wjmc, const QString &strpath, int wjid);
    qint64 existingRowId(const QString &strpath);
    void announceServerState();

    std::unique_ptr<ServerWriteQueue> serverQueue_;
    std::unique_ptr<ServerWriter> serverWriter_;
    int serverRetryIntervalMs_ = 5000;
    int announcedRows_ = 0;
    int announcedEvents_ = 0;
    bool announcedReachable_ = true;
};
