/*
 * Runs a throwaway PostgreSQL cluster for tests, in a temporary folder reached only through a Unix
 * socket. start() initialises the cluster lazily on its first call: it finds the newest server
 * binaries, makes the folder, launches a detached watcher, runs initdb and writes the
 * configuration. It then starts the server and makes the login roles. stop() and start() can
 * alternate on the same data, as a server going away and coming back. runServerCommand drives the
 * server tools and psql runs SQL as the superuser; both report failures through an optional text
 * out-parameter.
 */
#include "support/PostgresServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QVersionNumber>

#include <algorithm>
#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace {

// The operating-system account that runs the server when the tests run as root; initdb is given
// superRole as the cluster's superuser.
const QString serverUser = QStringLiteral("postgres");
const QString superRole = QStringLiteral("postgres");

// The newest installed server whose initdb and pg_ctl are there.
QString serverBinFolder()
{
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Sorts by version number, newest first, so that "16" comes before "9" where a plain string
    // sort would not.
    std::sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) {
        return QVersionNumber::fromString(a) > QVersionNumber::fromString(b);
    });
    for (const QString &version : versions) {
        const QString bin = root.filePath(version + QStringLiteral("/bin"));
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable()
            && QFileInfo(bin + QStringLiteral("/pg_ctl")).isExecutable()
            && QFileInfo(bin + QStringLiteral("/psql")).isExecutable())
            return bin;
    }
    // Empty means no usable server; initialise turns that into its error text.
    return {};
}

QString lastLines(const QString &path, int lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList all = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return all.mid(std::max<qsizetype>(0, all.size() - lines)).join(u'\n');
}

bool appendText(const QString &path, const QByteArray &text, QFile::OpenMode mode, QString *why)
{
    QFile file(path);
    // A short write counts as a failure too. The mode decides whether the file is extended or
    // replaced.
    if (!file.open(mode) || file.write(text) != text.size()) {
        *why = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// Quotes a value for the server's configuration file.
QByteArray configText(const QString &value)
{
    QString quoted = value;
    // Single quotes are doubled for the configuration file, so a path such as /tmp/a'b becomes
    // '/tmp/a''b'.
    quoted.replace(u'\'', QStringLiteral("''"));
    return "'" + quoted.toUtf8() + "'";
}

} // namespace

PostgresServer::PostgresServer() = default;

PostgresServer::~PostgresServer()
{
    // The server is stopped before folder_ is reset, because the data folder lies inside the
    // temporary folder that the reset removes.
    if (running_) {
        // Immediate: the tests are over, nothing needs to reach the disk.
        runServerCommand(QStringLiteral("pg_ctl"),
                         {QStringLiteral("-D"), dataFolder(), QStringLiteral("-m"), QStringLiteral("immediate"),
                          QStringLiteral("-w"), QStringLiteral("stop")},
                         nullptr, 60000);
    }
    folder_.reset();
    // The watcher is no longer needed once the cluster is stopped and its folder is gone.
    if (watcherPid_ > 0)
        ::kill(pid_t(watcherPid_), SIGTERM);
}

bool PostgresServer::runServerCommand(const QString &tool, const QStringList &arguments, QString *why,
                                      int timeoutMs) const
{
    QProcess process;
    process.setWorkingDirectory(folder_->path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL=C keeps the tools' messages in one fixed language for the error texts.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (asPostgresUser_) {
        // As root, every tool runs through runuser as the server's account, because the cluster
        // belongs to that account.
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), serverUser, QStringLiteral("--"), binary(tool)} + arguments);
    } else {
        process.start(binary(tool), arguments);
    }
    const bool finished = process.waitForFinished(timeoutMs);
    const QString output = QString::fromUtf8(process.readAll()).trimmed();
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    // why may be null, as the destructor passes; the merged output is then thrown away.
    if (why) {
        *why = QStringLiteral("%1 %2 failed (%3): %4")
                   .arg(tool, arguments.join(u' '),
                        finished ? QStringLiteral("exit code %1").arg(process.exitCode()) : process.errorString(),
                        output);
    }
    // A tool that overran its time is killed, so no process outlives this call.
    if (!finished)
        process.kill();
    return false;
}

bool PostgresServer::initialise(QString *why)
{
    binFolder_ = serverBinFolder();
    if (binFolder_.isEmpty()) {
        *why = QStringLiteral("no PostgreSQL server in /usr/lib/postgresql/*/bin (initdb, pg_ctl, psql); "
                              "the test set-up installs the package postgresql");
        return false;
    }
    // Whether to run as the server account is decided once here and used by every later command
    // and by the watcher.
    asPostgresUser_ = ::geteuid() == 0;
    // Under root the folder must be reachable by the server's user, which
    // root's own temporary folder may not be; /tmp always is.
    const QString base = asPostgresUser_ ? QStringLiteral("/tmp") : QDir::tempPath();
    folder_ = std::make_unique<QTemporaryDir>(base + QStringLiteral("/kamvist-pg-XXXXXX"));
    if (!folder_->isValid()) {
        *why = QStringLiteral("cannot make a temporary folder: %1").arg(folder_->errorString());
        return false;
    }
    // A socket's path has room for 107 bytes.
    if (QFile::encodeName(folder_->path()).size() > 90) {
        *why = QStringLiteral("the temporary folder's path is too long for a socket: %1").arg(folder_->path());
        return false;
    }
    if (asPostgresUser_) {
        // initdb refuses root: the cluster belongs to the server's own user.
        const passwd *user = ::getpwnam(serverUser.toLocal8Bit().constData());
        if (!user) {
            *why = QStringLiteral("running as root, but there is no user %1 to run the server as "
                                  "(the package postgresql makes it)").arg(serverUser);
            return false;
        }
        if (::chown(QFile::encodeName(folder_->path()).constData(), user->pw_uid, user->pw_gid) != 0) {
            *why = QStringLiteral("cannot give %1 to user %2").arg(folder_->path(), serverUser);
            return false;
        }
    }
    // The watcher starts before initdb, so the folder is removed even if the test program dies
    // during the set-up.
    startWatcher();

    if (!runServerCommand(QStringLiteral("initdb"),
                          {QStringLiteral("-D"), dataFolder(), QStringLiteral("-U"), superRole, QStringLiteral("-A"),
                           QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                           QStringLiteral("--no-locale"), QStringLiteral("--no-sync")},
                          why, 120000))
        return false;

    // The socket in the private folder only, no network address; speed over
    // durability, the data is thrown away anyway.
    const QByteArray settings = "\n# the test server\n"
                                "listen_addresses = ''\n"
                                "unix_socket_directories = " + configText(folder_->path()) + "\n"
                                "port = " + QByteArray::number(port_) + "\n"
                                "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n"
                                "shared_buffers = 32MB\nmax_connections = 40\n" + extraSettings_;
    // Appended after initdb's defaults; a later line in postgresql.conf overrides an earlier one,
    // and extraSettings_ comes last of all.
    if (!appendText(dataFolder() + QStringLiteral("/postgresql.conf"), settings, QIODevice::Append, why))
        return false;
    const QByteArray access = "local all " + passwordRole().toUtf8() + " scram-sha-256\n"
                              "local all all trust\n";
    // Replaces initdb's access rules. Lines are matched in order, so passwordRole must give a
    // password while every other role connects by trust.
    if (!appendText(dataFolder() + QStringLiteral("/pg_hba.conf"), access, QIODevice::WriteOnly | QIODevice::Truncate,
                    why))
        return false;
    // Set only after every step succeeds, so a failed set-up is tried again on the next start().
    initialised_ = true;
    return true;
}

// Should the test program die before its destructors run, the watcher stops
// the server and removes the folder once the program is gone.
void PostgresServer::startWatcher()
{
    const QString script = QStringLiteral(
        "test_pid=$1; data=$2; folder=$3; shift 3\n"
        "while kill -0 \"$test_pid\" 2>/dev/null; do sleep 1; done\n"
        "[ -f \"$data/postmaster.pid\" ] && \"$@\" -D \"$data\" -m immediate -w stop >/dev/null 2>&1\n"
        "rm -rf -- \"$folder\"\n");
    // With sh -c, the name after the script becomes $0 and the next three become the test's pid,
    // the data folder and the folder. What follows is the stop command's prefix, which the script
    // runs as "$@".
    QStringList arguments{QStringLiteral("-c"), script, QStringLiteral("kamvist-pg-watch"),
                          QString::number(QCoreApplication::applicationPid()), dataFolder(), folder_->path()};
    if (asPostgresUser_)
        arguments << QStringLiteral("runuser") << QStringLiteral("-u") << serverUser << QStringLiteral("--");
    arguments << binary(QStringLiteral("pg_ctl"));
    QProcess::startDetached(QStringLiteral("/bin/sh"), arguments, QString(), &watcherPid_);
}

bool PostgresServer::start(QString *why)
{
    QString reason;
    // Calling start() on a running server does nothing and succeeds.
    if (running_)
        return true;
    if (!initialised_ && !initialise(&reason)) {
        *why = reason;
        return false;
    }
    const QString log = logFile();
    if (!runServerCommand(QStringLiteral("pg_ctl"),
                          {QStringLiteral("-D"), dataFolder(), QStringLiteral("-l"), log, QStringLiteral("-w"),
                           QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")},
                          &reason, 90000)) {
        *why = reason + QStringLiteral("\nserver log:\n") + lastLines(log, 20);
        return false;
    }
    running_ = true;
    // The roles are made only when the test role is missing, so starting again on the same data
    // does not fail on roles that already exist.
    static const QString roles = QStringLiteral("do $$ begin "
                                                "if not exists (select from pg_roles where rolname = '%1') then "
                                                "create role %1 login; create role %2 login password '%3'; "
                                                "end if; end $$;")
                                     .arg(testRole(), passwordRole(), rolePassword());
    psql(QStringLiteral("postgres"), roles, &reason);
    // psql clears reason first, so a non-empty reason alone marks failure; its output may be empty
    // even on success.
    if (!reason.isEmpty()) {
        *why = QStringLiteral("the server runs, but its roles could not be made: ") + reason;
        return false;
    }
    return true;
}

bool PostgresServer::stop(QString *why)
{
    if (!running_)
        return true;
    if (!runServerCommand(QStringLiteral("pg_ctl"),
                          {QStringLiteral("-D"), dataFolder(), QStringLiteral("-m"), QStringLiteral("fast"),
                           QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("stop")},
                          why, 90000))
        return false;
    // When pg_ctl fails, running_ stays true, and the destructor still tries an immediate stop.
    running_ = false;
    return true;
}

QString PostgresServer::createDatabase(QString *why, const QString &owner)
{
    // The counter gives each database a new name: catalogue_1, then catalogue_2 and so on.
    const QString name = QStringLiteral("catalogue_%1").arg(++databases_);
    QString reason;
    psql(QStringLiteral("postgres"), QStringLiteral("create database %1 owner %2").arg(name, owner), &reason);
    if (!reason.isEmpty()) {
        *why = reason;
        // An empty name is the failure signal, with why set.
        return {};
    }
    return name;
}

QString PostgresServer::psql(const QString &database, const QString &sql, QString *why, int timeoutMs) const
{
    if (why)
        why->clear();
    // There is no socket to reach while the server is stopped, so psql is not run at all.
    if (!running_) {
        if (why)
            *why = QStringLiteral("the test server is not running");
        return {};
    }
    QProcess process;
    // The options skip any psqlrc (-X), print bare unaligned rows (-q -A -t) and make any SQL
    // error end psql with a non-zero exit. The connection goes through the socket folder as the
    // trusted superuser.
    process.start(binary(QStringLiteral("psql")),
                  {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                   QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), socketFolder(),
                   QStringLiteral("-p"), QString::number(port_), QStringLiteral("-U"), superRole,
                   QStringLiteral("-d"), database, QStringLiteral("-c"), sql});
    const bool finished = process.waitForFinished(timeoutMs);
    const QString output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (why) {
            *why = QStringLiteral("psql failed on \"%1\": %2")
                       .arg(sql, QString::fromUtf8(process.readAllStandardError()).trimmed());
        }
        if (!finished)
            process.kill();
        return {};
    }
    // On success this returns trimmed standard output, one row per line; on failure it returns
    // empty.
    return output;
}
