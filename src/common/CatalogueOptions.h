#pragma once

#include <QList>
#include <QString>

// Where another workstation's recordings are found here: shared storage that
// workstation records into under theirFolder is mounted here at ourFolder.
// Both are absolute and end with "/".
struct WorkstationPathMapping
{
    QString workstation;
    QString theirFolder;
    QString ourFolder;

    bool operator==(const WorkstationPathMapping &) const = default;
};

// Which catalogue the program keeps its recordings in: the local SQLite file
// (the default), or a PostgreSQL server that several workstations share.
// No password here: libpq takes it from its own password file (~/.pgpass)
// or from the service file that `service` names.
struct CatalogueOptions
{
    enum class Backend { Local, PostgreSql };

    static constexpr int defaultPort = 5432;

    Backend backend = Backend::Local;
    QString host;                  // a host name or a socket folder; empty: libpq's default
    int port = defaultPort;
    QString database = QStringLiteral("kamvist");
    QString user;                  // empty: libpq's default (the login name)
    QString service;               // a service of libpq's service file; empty: none
    QString workstation;           // empty: the machine's name
    QList<WorkstationPathMapping> pathMappings;

    // The name this workstation's rows carry.
    QString workstationName() const;
    bool onServer() const { return backend == Backend::PostgreSql; }

    bool operator==(const CatalogueOptions &) const = default;
};

// The machine's host name, or "localhost" when it has none.
QString machineWorkstationName();

// The path under which a recording that workstation catalogued as path is
// reached on this machine: the longest of that workstation's mappings whose
// folder starts the path puts our folder in its place; this workstation's own
// paths, and paths no mapping covers, stay as they are (shared storage may be
// mounted at the same place everywhere). Whether the file is there is the
// caller's question.
QString pathOnThisWorkstation(const CatalogueOptions &options, const QString &workstation, const QString &path);
