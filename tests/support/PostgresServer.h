#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <sys/types.h>

// A PostgreSQL server of the test's own: initdb into a fresh temporary folder,
// started with pg_ctl, listening on a Unix socket in that folder and on no
// network address; stopped and removed with the object, also when a test
// fails (and, should the test program crash, by a small watcher that outlives
// it). initdb refuses root, so under root the server's commands run as the
// unprivileged user "postgres", which owns the folder; the tests themselves
// still connect as root through the socket.
//
// Local connections are trusted, except for passwordRole(), which must give
// its password, so that a test can prove where a password comes from.
// Nothing is ever skipped: when the server cannot be made, start() says why
// and the test fails.
class PostgresServer
{
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer &) = delete;
    PostgresServer &operator=(const PostgresServer &) = delete;

    // Makes the cluster on the first call, then starts the server and waits
    // until it takes connections. False with the reason in *why.
    bool start(QString *why);
    // Stops the server (fast shutdown: sessions are ended); the data stays.
    bool stop(QString *why = nullptr);
    bool isRunning() const { return running_; }

    // Lines for the server's configuration, added after the test settings
    // (which favour speed over durability) and so overriding them; before
    // the first start() only.
    void addSettings(const QByteArray &lines) { extraSettings_ += lines; }
    // The server's own log.
    QString logFile() const { return folder_ ? folder_->path() + QStringLiteral("/server.log") : QString(); }

    // Where the socket lies (a "host" for libpq) and its port number.
    QString socketFolder() const { return folder_ ? folder_->path() : QString(); }
    int port() const { return port_; }

    // The login role the tests connect as, and a fresh empty database that
    // owner (the test role unless said otherwise) owns.
    static QString testRole() { return QStringLiteral("kamvist_test"); }
    QString createDatabase(QString *why, const QString &owner = testRole());

    // A role that logs in only with its password (scram), on databases it may use.
    static QString passwordRole() { return QStringLiteral("kamvist_secret"); }
    static QString rolePassword() { return QStringLiteral("Pw-7f3e-never-in-ini"); }

    // Runs sql with psql as the server's superuser on database; psql's
    // unaligned, tuples-only output (empty on failure, with *why set).
    QString psql(const QString &database, const QString &sql, QString *why = nullptr, int timeoutMs = 60000) const;

private:
    // Runs a server command, as "postgres" when this process is root.
    bool runServerCommand(const QString &tool, const QStringList &arguments, QString *why, int timeoutMs) const;
    bool initialise(QString *why);
    void startWatcher();
    QString binary(const QString &tool) const { return binFolder_ + '/' + tool; }
    QString dataFolder() const { return folder_->path() + QStringLiteral("/data"); }

    std::unique_ptr<QTemporaryDir> folder_;
    QString binFolder_;
    bool asPostgresUser_ = false;
    bool initialised_ = false;
    bool running_ = false;
    int port_ = 5432;
    int databases_ = 0;
    QByteArray extraSettings_;
    qint64 watcherPid_ = 0;
};
