/*
 * Holds the writes meant for the catalogue server (recording inserts, their withdrawals and camera
 * events) while they wait, in memory and in a file with one compact JSON line per write. Callers
 * add writes with append(); a writer takes head(), tries it and reports headWritten() or
 * headNotWritten(), and only the front entry is ever handed out, so writes are taken in the order
 * they were queued. A mutex guards all state, and the change and wake listeners are copied under
 * it but called after it is released. Each new write is appended to the file, which is rewritten
 * whole when writes leave, with rewrites after successful writes batched.
 */
#include "catalogue/ServerWriteQueue.h"

#include "catalogue/CatalogueQuery.h"
#include "common/SharedFolderFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString insertName = QStringLiteral("insert");
const QString withdrawName = QStringLiteral("withdraw");
const QString eventName = QStringLiteral("event");

QString opName(PendingWrite::Kind kind)
{
    // Event leaves the switch and reaches the return after it, so every value other than Insert
    // and Withdraw gives "event".
    switch (kind) {
    case PendingWrite::Kind::Insert:
        return insertName;
    case PendingWrite::Kind::Withdraw:
        return withdrawName;
    case PendingWrite::Kind::Event:
        break;
    }
    return eventName;
}

QByteArray lineOf(const PendingWrite &write)
{
    // Every line names its op, workstation and path; only inserts and events add more fields.
    QJsonObject object{{QStringLiteral("op"), opName(write.kind)},
                       {QStringLiteral("workstation"), write.workstation},
                       {QStringLiteral("strpath"), write.strpath}};
    if (write.kind == PendingWrite::Kind::Insert) {
        object.insert(QStringLiteral("sj"), write.sj);
        object.insert(QStringLiteral("drq"), write.drq);
        object.insert(QStringLiteral("wjmc"), write.wjmc);
        object.insert(QStringLiteral("wjid"), write.wjid);
    }
    if (write.kind == PendingWrite::Kind::Event) {
        const StoredEvent &event = write.event;
        object.insert(QStringLiteral("wjid"), event.camera);
        object.insert(QStringLiteral("kind"), MotionEventStore::kindText(event.kind));
        object.insert(QStringLiteral("start"), MotionEventStore::timeText(event.start));
        object.insert(QStringLiteral("ending"), MotionEventStore::timeText(event.end));
        object.insert(QStringLiteral("peak"), event.peakShare);
        // The JPEG bytes go in as Base64 text, since JSON holds no raw bytes.
        object.insert(QStringLiteral("thumbnail"), QString::fromLatin1(event.thumbnailJpeg.toBase64()));
    }
    // Compact output has no line breaks inside it, so each write stays on one line of the file.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The event a line holds, or none when a field is missing or malformed.
std::optional<StoredEvent> eventOf(const QJsonObject &object)
{
    // The id, recording and open flag are not stored in a line, so they keep their defaults of 0,
    // 0 and false.
    StoredEvent event;
    const QJsonValue camera = object.value(QStringLiteral("wjid"));
    const std::optional<StoredEvent::Kind> kind =
        MotionEventStore::kindOfText(object.value(QStringLiteral("kind")).toString());
    const QJsonValue peak = object.value(QStringLiteral("peak"));
    event.start = MotionEventStore::timeOfText(object.value(QStringLiteral("start")).toString());
    event.end = MotionEventStore::timeOfText(object.value(QStringLiteral("ending")).toString());
    const auto thumbnail = QByteArray::fromBase64Encoding(object.value(QStringLiteral("thumbnail")).toString().toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
    // All fields are read first and checked together: a missing or non-number wjid or peak, an
    // unknown kind, a time that does not parse or bad Base64 rejects the whole line.
    if (!camera.isDouble() || !kind || !peak.isDouble() || !event.start.isValid() || !event.end.isValid()
        || !thumbnail)
        return std::nullopt;
    event.camera = camera.toInt();
    event.kind = *kind;
    event.peakShare = peak.toDouble();
    event.thumbnailJpeg = *thumbnail;
    return event;
}

bool isStoredDateTime(const QString &text)
{
    return QDateTime::fromString(text, QString::fromLatin1(CatalogueQuery::dateTimeFormat)).isValid();
}

// The write a line holds; none for a line that is not one of ours.
std::optional<PendingWrite> writeOf(const QByteArray &line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    PendingWrite write;
    const QString op = object.value(QStringLiteral("op")).toString();
    write.workstation = object.value(QStringLiteral("workstation")).toString();
    write.strpath = object.value(QStringLiteral("strpath")).toString();
    // Both fields are required for every kind of write.
    if (write.workstation.isEmpty() || write.strpath.isEmpty())
        return std::nullopt;
    if (op == withdrawName) {
        write.kind = PendingWrite::Kind::Withdraw;
        // A withdrawal carries nothing beyond the workstation and path.
        return write;
    }
    if (op == eventName) {
        const std::optional<StoredEvent> event = eventOf(object);
        if (!event)
            return std::nullopt;
        write.kind = PendingWrite::Kind::Event;
        // The camera is copied into wjid as well as into the event.
        write.wjid = event->camera;
        write.event = *event;
        return write;
    }
    if (op != insertName)
        return std::nullopt;
    write.sj = object.value(QStringLiteral("sj")).toString();
    write.drq = object.value(QStringLiteral("drq")).toString();
    write.wjmc = object.value(QStringLiteral("wjmc")).toString();
    const QJsonValue camera = object.value(QStringLiteral("wjid"));
    // sj and drq must parse in the catalogue's date-time form and wjid must be a JSON number;
    // otherwise the line is not taken.
    if (!isStoredDateTime(write.sj) || !isStoredDateTime(write.drq) || !camera.isDouble())
        return std::nullopt;
    write.wjid = camera.toInt();
    return write;
}

} // namespace

ServerWriteQueue::ServerWriteQueue(QString file) : file_(std::move(file))
{
    // Reported as the problem until serverBackIfEmpty() clears it.
    problem_ = QStringLiteral("正在连接录像目录服务器");
    // Writes left in the file by an earlier run are read back before anything new is appended.
    load();
}

ServerWriteQueue::~ServerWriteQueue()
{
    std::lock_guard lock(mutex_);
    // Written lines may still stand at the front of the file; rewriting leaves only those still
    // waiting.
    if (doneLinesInFile_ > 0)
        save();
}

void ServerWriteQueue::setChangeListener(std::function<void()> listener)
{
    std::lock_guard lock(mutex_);
    changeListener_ = std::move(listener);
}

void ServerWriteQueue::setWakeListener(std::function<void()> listener)
{
    std::lock_guard lock(mutex_);
    wakeListener_ = std::move(listener);
}

void ServerWriteQueue::load()
{
    // Without a file name, writes are kept in memory only.
    if (file_.isEmpty())
        return;
    // A file that must not or cannot be read is left as it is: rows wait in
    // memory only, and nothing a person may still rescue is overwritten.
    if (isLinkInSharedFolder(file_)) {
        qWarning("%s", qPrintable(sharedFolderLinkRefusal(file_)));
        // Clearing persistent_ stops every later save and append, so this file is never touched.
        persistent_ = false;
        return;
    }
    QFile file(file_);
    if (!file.exists())
        return;
    // A file over maxFileBytes is not read at all.
    if (file.size() > maxFileBytes || !file.open(QIODevice::ReadOnly)) {
        qWarning("The catalogue's queue %s cannot be read; it is left as it is.", qPrintable(file_));
        persistent_ = false;
        return;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        // A line that fails to parse is not kept, so the next rewrite leaves it out of the file.
        if (const std::optional<PendingWrite> write = writeOf(line)) {
            entries_.push_back({nextSequence_++, *write, line.trimmed()});
            // bytes_ counts each stored line plus its newline, which is the size of the whole
            // file.
            bytes_ += entries_.back().line.size() + 1;
        } else
            qWarning("A line of the catalogue's queue %s is no row of ours and is left out.", qPrintable(file_));
    }
}

void ServerWriteQueue::save()
{
    if (file_.isEmpty() || !persistent_)
        return;
    // The rewritten file holds only waiting writes, so no done line is left in it.
    doneLinesInFile_ = 0;
    if (entries_.empty()) {
        // lstat() looks for any entry at the path without following a link, and unlink() removes
        // that entry itself, not a link's target.
        struct stat entry {};
        if (::lstat(QFile::encodeName(file_).constData(), &entry) == 0)
            ::unlink(QFile::encodeName(file_).constData());
        return;
    }
    QByteArray bytes;
    // bytes_ is exactly the length of the text built below.
    bytes.reserve(bytes_);
    for (const Entry &entry : entries_)
        bytes += entry.line + '\n';
    // A program folder whose catalogue has always been the server has no
    // dat/ yet. Made here, never through a link (mkdir makes no link's target).
    ::mkdir(QFile::encodeName(QFileInfo(file_).absolutePath()).constData(), 0770);
    // Replaced by a rename, never written through a link; the rows name
    // recordings, which others need not read.
    QString reason;
    // On failure the writes stay in entries_, and the next save tries again.
    if (!replaceFileContents(file_, bytes, &reason, S_IRWXO))
        qWarning("The catalogue's queue %s cannot be written (%s); its rows wait in memory.", qPrintable(file_),
                 qPrintable(reason));
}

void ServerWriteQueue::saveAppended()
{
    if (file_.isEmpty() || !persistent_)
        return;
    // Into the file as it is, never through a link; a file that is not
    // there (yet) or cannot be appended to is written whole.
    const int descriptor =
        ::open(QFile::encodeName(file_).constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    // Without O_CREAT the open fails when the file does not exist, and O_NOFOLLOW makes it fail on
    // a link; both fall back to a whole rewrite.
    if (descriptor < 0) {
        save();
        return;
    }
    // Only the entry that append() has just added goes to the file.
    const bool written = writeAllBytes(descriptor, entries_.back().line + '\n');
    ::close(descriptor);
    // A failed or short write falls back to rewriting the whole file.
    if (!written)
        save();
}

void ServerWriteQueue::notify(bool wake)
{
    // Listeners are copied under the lock and called after it is released, so a listener may call
    // the queue's locking methods.
    std::function<void()> changed;
    std::function<void()> woken;
    {
        std::lock_guard lock(mutex_);
        changed = changeListener_;
        woken = wakeListener_;
    }
    if (changed)
        changed();
    if (wake && woken)
        woken();
}

bool ServerWriteQueue::mustQueue() const
{
    std::lock_guard lock(mutex_);
    // True while the server is away or any write waits.
    return away_ || !entries_.empty();
}

bool ServerWriteQueue::needsWriter() const
{
    return mustQueue();
}

void ServerWriteQueue::append(const PendingWrite &write)
{
    {
        std::lock_guard lock(mutex_);
        entries_.push_back({nextSequence_++, write, lineOf(write)});
        bytes_ += entries_.back().line.size() + 1;
        // Called with the lock held, so lines reach the file in the same order as entries_.
        saveAppended();
    }
    // Wakes the writer so it can take the new entry.
    notify(true);
}

bool ServerWriteQueue::withdrawInsert(const QString &workstation, const QString &strpath)
{
    {
        std::lock_guard lock(mutex_);
        // Only the first queued insert for this workstation and path is removed.
        const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry &entry) {
            return entry.write.kind == PendingWrite::Kind::Insert && entry.write.workstation == workstation
                && entry.write.strpath == strpath;
        });
        // The entry the writer took through head() is kept, since it may be reaching the server
        // right now; false tells the caller the withdrawal did not happen.
        if (found == entries_.end() || found->sequence == inFlight_)
            return false;
        bytes_ -= found->line.size() + 1;
        entries_.erase(found);
        // The removed line can be anywhere in the file, so the file is rewritten whole.
        save();
    }
    // No wake: removing a write gives the writer nothing new to do.
    notify(false);
    return true;
}

int ServerWriteQueue::size() const
{
    std::lock_guard lock(mutex_);
    return int(entries_.size());
}

qint64 ServerWriteQueue::bytes() const
{
    std::lock_guard lock(mutex_);
    return bytes_;
}

int ServerWriteQueue::waiting(PendingWrite::Kind kind) const
{
    std::lock_guard lock(mutex_);
    // Counts writes of one kind, the one in flight included.
    return int(std::count_if(entries_.cbegin(), entries_.cend(),
                             [kind](const Entry &entry) { return entry.write.kind == kind; }));
}

int ServerWriteQueue::rowsWaiting() const
{
    return waiting(PendingWrite::Kind::Insert);
}

int ServerWriteQueue::eventsWaiting() const
{
    return waiting(PendingWrite::Kind::Event);
}

QList<PendingWrite> ServerWriteQueue::snapshot() const
{
    std::lock_guard lock(mutex_);
    QList<PendingWrite> writes;
    for (const Entry &entry : entries_)
        writes.append(entry.write);
    return writes;
}

void ServerWriteQueue::markServerAway(const QString &reason)
{
    {
        std::lock_guard lock(mutex_);
        // away_ keeps mustQueue() true until serverBackIfEmpty() finds the queue empty.
        away_ = true;
        problem_ = reason;
    }
    notify(true);
}

bool ServerWriteQueue::serverAway() const
{
    std::lock_guard lock(mutex_);
    return away_;
}

QString ServerWriteQueue::problem() const
{
    std::lock_guard lock(mutex_);
    return problem_;
}

std::optional<PendingWrite> ServerWriteQueue::head()
{
    std::lock_guard lock(mutex_);
    if (entries_.empty())
        return std::nullopt;
    // Records which entry is in flight, so headWritten() and withdrawInsert() can recognise it by
    // sequence.
    inFlight_ = entries_.front().sequence;
    return entries_.front().write;
}

void ServerWriteQueue::headWritten()
{
    {
        std::lock_guard lock(mutex_);
        // Pops only when the front is still the entry head() handed out.
        if (!entries_.empty() && entries_.front().sequence == inFlight_) {
            bytes_ -= entries_.front().line.size() + 1;
            // With 200 waiting, the first rewrite follows the 100th write, when 100 done lines
            // meet 100 waiting; with 100 waiting it follows the 64th; a queue of under 64 is
            // rewritten only when it empties.
            entries_.pop_front();
            // Written whole once the queue is empty, or once the done lines
            // outnumber the waiting ones: a long queue is not written again
            // for every write the server takes.
            if (++doneLinesInFile_ >= std::max<qint64>(64, qint64(entries_.size())) || entries_.empty())
                save();
        }
        // Cleared even when nothing was popped, so no stale sequence stays marked.
        inFlight_ = 0;
    }
    notify(false);
}

void ServerWriteQueue::headNotWritten(const QString &reason)
{
    {
        std::lock_guard lock(mutex_);
        // The entry stays at the front, so the writer's next head() returns the same write.
        inFlight_ = 0;
        problem_ = reason;
    }
    notify(false);
}

void ServerWriteQueue::setProblem(const QString &reason)
{
    {
        std::lock_guard lock(mutex_);
        problem_ = reason;
    }
    notify(false);
}

bool ServerWriteQueue::serverBackIfEmpty()
{
    {
        std::lock_guard lock(mutex_);
        // away_ stays set while any write waits, and the caller gets false.
        if (!entries_.empty())
            return false;
        away_ = false;
        // Clearing the problem also removes the connecting message set at construction.
        problem_.clear();
    }
    notify(false);
    return true;
}
