#include "catalogue/Tdbhouse.h"

#include "common/AppError.h"

#include <QDir>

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

QString Tdbhouse::catalogueFilePath(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("dat/dzxcb.db"));
}

void Tdbhouse::openCatalogue(const QString &programFolder)
{
    adoacccon.close();
    adoacccon.setDatabaseFile(catalogueFilePath(programFolder));
    adoacccon.open();
}

qint64 Tdbhouse::insertRecording(const QDateTime &sj, const QDateTime &drq, const QString &wjmc,
                                 const QString &strpath, int wjid)
{
    qins.close();
    qins.clearText();
    qins.addLine(QStringLiteral("insert into avib(sj,drq,wjmc,strpath,wjid) "));
    qins.addLine(QStringLiteral(" values(:sj,:drq,:wjmc,:strpath,:wjid)"));
    qins.bindDateTime(QStringLiteral("sj"), sj);
    qins.bindDateTime(QStringLiteral("drq"), drq);
    qins.bindText(QStringLiteral("wjmc"), wjmc);
    qins.bindText(QStringLiteral("strpath"), strpath);
    qins.bindInteger(QStringLiteral("wjid"), wjid);
    return qins.execute();
}

void Tdbhouse::queryDateRange(const QDateTime &rq0, const QDateTime &rq1, std::optional<int> wjid,
                              bool onlyWithMotion)
{
    const bool anyEvents = onlyWithMotion && events.anyTable();
    qwjcx.close();
    qwjcx.clearText();
    qwjcx.addLine(QStringLiteral("select * from avib where   drq>= :rq0 and drq<= :rq1   "));
    if (wjid)
        qwjcx.addLine(QStringLiteral("  and wjid= :wjid "));
    if (onlyWithMotion) {
        qwjcx.addLine(anyEvents
                          ? QStringLiteral("  and iid in (select recording from motion_events where kind='motion') ")
                          : QStringLiteral("  and 0 "));
    }
    qwjcx.addLine(QStringLiteral(" order by iid "));
    qwjcx.bindDateTime(QStringLiteral("rq0"), rq0);
    qwjcx.bindDateTime(QStringLiteral("rq1"), rq1);
    if (wjid)
        qwjcx.bindInteger(QStringLiteral("wjid"), *wjid);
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

QList<RecordedFile> Tdbhouse::recordingsOfDays(const QDate &first, const QDate &last)
{
    qday.close();
    qday.clearText();
    qday.addLine(QStringLiteral("select iid, wjid, sj, strpath from avib where drq>= :rq0 and drq<= :rq1 order by sj, iid"));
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
    // SQLite spells "select top 5" as a limit clause.
    qyp.addLine(QStringLiteral("select * from avib order by iid limit 5 "));
    qyp.open();
}
