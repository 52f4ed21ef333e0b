#pragma once

#include "catalogue/CatalogueConnection.h"
#include "catalogue/CatalogueQuery.h"
#include "catalogue/MotionEventStore.h"
#include "catalogue/RecordingListModel.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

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
class Tdbhouse : public QObject
{
    Q_OBJECT

public:
    explicit Tdbhouse(QObject *parent = nullptr);

    // Opens <programFolder>/dat/dzxcb.db; any failure is dropped silently
    // and the connection stays closed (its reason is kept for the retry).
    void openCatalogue(const QString &programFolder);

    // Catalogue insert on qins: one row for a newly named recording file.
    // drq is the day of sj at midnight, wjid the camera number 1 to 4.
    // Returns the new row's iid.
    qint64 insertRecording(const QDateTime &sj, const QDateTime &drq, const QString &wjmc,
                         const QString &strpath, int wjid);
    // Date-range query on qwjcx: rows with rq0 <= drq <= rq1, one camera or
    // all (no wjid), oldest first; with onlyWithMotion, only recordings that
    // have motion events. The list's model learns each row's motion events.
    void queryDateRange(const QDateTime &rq0, const QDateTime &rq1, std::optional<int> wjid,
                        bool onlyWithMotion = false);
    // Delete by id on q (qup for the browser, qdel for the reclaim), with the
    // recording's motion events.
    void deleteById(CatalogueQuery &q, qint64 iid);
    // Oldest-five query on qyp: the five rows with the smallest iid.
    void openOldestFive();
    // The recordings of the days first to last (their drq), oldest first, on
    // a statement of their own (qday), so the browser's list stays as it is.
    QList<RecordedFile> recordingsOfDays(const QDate &first, const QDate &last);

    static QString catalogueFilePath(const QString &programFolder);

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
};
