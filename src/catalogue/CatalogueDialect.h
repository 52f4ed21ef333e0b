#pragma once

#include "common/CatalogueOptions.h"

#include <QString>
#include <QStringList>

// What the catalogue's statements say differently on the local SQLite file
// and on a PostgreSQL server; everything else is written once for both.
class CatalogueDialect
{
public:
    using Backend = CatalogueOptions::Backend;

    explicit CatalogueDialect(Backend backend = Backend::Local) : backend_(backend) {}

    bool onServer() const { return backend_ == Backend::PostgreSql; }
    // The Qt SQL driver that speaks it.
    QString driverName() const;

    // A condition that is never true: the local statements have always
    // written "0", the server wants a boolean.
    QString never() const;
    // Appended to an insert so that it gives the new row's id (column iid,
    // or id) back as a row: the local driver reports it by itself
    // (lastInsertId), the server's driver does not.
    QString returningId(const QString &column = QStringLiteral("iid")) const;
    // A query with a row when the table exists.
    QString tableExistsQuery(const QString &table) const;
    // The statements that make the motion events table and its index when
    // they are missing (on the server the schema's migration makes them).
    QStringList makeMotionEventsTable() const;

private:
    Backend backend_;
};
