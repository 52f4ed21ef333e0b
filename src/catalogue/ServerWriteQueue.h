#pragma once

#include "catalogue/MotionEventStore.h"

#include <QList>
#include <QString>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

// A catalogue write that waits for the server: a recording's new row, the
// withdrawal of a row whose recording never began, or an event of a
// recording whose row waits (it names its recording by path, as it has no
// row id yet).
struct PendingWrite
{
    enum class Kind { Insert, Withdraw, Event };

    Kind kind = Kind::Insert;
    QString workstation;
    QString sj;      // as stored: "yyyy-MM-dd HH:mm:ss"
    QString drq;
    QString wjmc;
    QString strpath;
    int wjid = 0;
    StoredEvent event{}; // Event only: a finished event, its recording left 0

    bool operator==(const PendingWrite &) const = default;
};

// The writes a workstation made while its catalogue server could not take
// them, in the order they were made, and whether the server is away. Kept
// in a file in the program's dat/ folder after every change, so a program
// ended meanwhile finds them at its next start. The window's thread adds;
// the background writer takes them in order and removes each once the server
// has it. While anything waits, or the server is away, a new row waits too,
// so rows reach the server in the order they were made.
class ServerWriteQueue
{
public:
    // Reads what the file holds; a line that is not a write of ours is left out.
    explicit ServerWriteQueue(QString file);
    // Writes the file once more when writes it still lists were done.
    ~ServerWriteQueue();
    ServerWriteQueue(const ServerWriteQueue &) = delete;
    ServerWriteQueue &operator=(const ServerWriteQueue &) = delete;

    const QString &file() const { return file_; }

    // Called after the length or the server's state changed, from either thread.
    void setChangeListener(std::function<void()> listener);
    // Called when there is work for the writer.
    void setWakeListener(std::function<void()> listener);

    // The window's side.
    bool mustQueue() const;
    void append(const PendingWrite &write);
    // Drops the waiting insert of that recording; false when there is none
    // (written already, or being written right now).
    bool withdrawInsert(const QString &workstation, const QString &strpath);
    int size() const;
    // What the waiting writes take in the file.
    qint64 bytes() const;
    // Of those, the recordings' rows, and the events.
    int rowsWaiting() const;
    int eventsWaiting() const;
    QList<PendingWrite> snapshot() const;
    // A statement found the connection gone, or a connect failed.
    void markServerAway(const QString &reason);
    bool serverAway() const;
    // Why the server is away, or why the first waiting row cannot be written.
    QString problem() const;

    // The writer's side.
    bool needsWriter() const;
    // The first waiting write, marked as being written.
    std::optional<PendingWrite> head();
    // The server has it: it leaves the queue (and the file).
    void headWritten();
    void headNotWritten(const QString &reason);
    void setProblem(const QString &reason);
    // Nothing waits: the server counts as back. False when rows came in meanwhile.
    bool serverBackIfEmpty();

    // Larger than a queue of ours ever grows; a larger file is not read.
    static constexpr qint64 maxFileBytes = 64 * 1024 * 1024;

private:
    int waiting(PendingWrite::Kind kind) const;

    struct Entry
    {
        quint64 sequence;
        PendingWrite write;
        QByteArray line; // as it stands in the file, made once
    };

    void load();
    // Writes the file from entries_; the caller holds the lock.
    void save();
    // Adds the newest entry's line at the file's end; the caller holds the lock.
    void saveAppended();
    void notify(bool wake);

    QString file_;
    mutable std::mutex mutex_;
    std::deque<Entry> entries_;
    quint64 nextSequence_ = 1;
    quint64 inFlight_ = 0;
    qint64 bytes_ = 0;
    // Lines at the file's start whose writes the server has already. A write
    // the server has is a no-op when made again, so they may stay until the
    // file is next written whole, rather than rewriting it at every write.
    int doneLinesInFile_ = 0;
    bool persistent_ = true;
    // Away until the writer first reached it: no statement waits on a
    // connect attempt before then.
    bool away_ = true;
    QString problem_;
    std::function<void()> changeListener_;
    std::function<void()> wakeListener_;
};
