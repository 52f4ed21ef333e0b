#include "station/CameraEventLog.h"

#include "catalogue/Tdbhouse.h"
#include "common/AppError.h"
#include "common/Clock.h"
#include "common/FrameSlots.h"
#include "motion/MotionWatch.h"

#include <QBuffer>
#include <QtDebug>

namespace {

QByteArray jpegOf(const QImage &thumbnail)
{
    QByteArray bytes;
    if (thumbnail.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    thumbnail.save(&buffer, "JPG", 80);
    return bytes;
}

} // namespace

CameraEventLog::CameraEventLog(FrameSlots &frameSlots, const Clock &clock, RecordingRowOf rowOf, QObject *parent)
    : QObject(parent), slots_(frameSlots), clock_(clock), rowOf_(std::move(rowOf))
{
}

CameraEventLog::~CameraEventLog()
{
    stop();
}

void CameraEventLog::start(int cameraCount, const MotionOptions &options)
{
    stop();
    if (catalogue_) {
        try {
            catalogue_->events.closeOpenEvents();
        } catch (const AppError &error) {
            qWarning("Motion events left open stay open: %s", qPrintable(error.text()));
        }
    }
    if (!options.enabled)
        return;
    for (int camera = 1; camera <= std::min(cameraCount, MotionOptions::cameras); ++camera) {
        auto watch = std::make_unique<MotionWatch>(camera, slots_.slot(camera), clock_, options.settingsOf(camera));
        this->watch(*watch);
        watch->start();
        watches_.push_back(std::move(watch));
    }
}

void CameraEventLog::stop()
{
    for (auto &watch : watches_)
        watch->stop(); // reports an event going on as ended, on this thread
    watches_.clear();
    drain();
    closeLostStretches();
}

QList<CameraEventLog::WatchFigures> CameraEventLog::watchFigures() const
{
    QList<WatchFigures> figures;
    for (int i = 0; i < int(watches_.size()); ++i)
        figures.append({i + 1, watches_[i]->analysedCount(), watches_[i]->skippedCount(), watches_[i]->cpuSeconds()});
    return figures;
}

void CameraEventLog::splitOpenEvents()
{
    for (auto &watch : watches_)
        watch->splitOpenEvent();
}

// The watch reports from its own thread. Its notices are queued here in their
// order and written on the window's thread; a stop writes what is left at once.
void CameraEventLog::watch(MotionWatch &watch)
{
    using Kind = Notice::Kind;
    connect(&watch, &MotionWatch::motionChanged, this, &CameraEventLog::motionChanged);
    connect(&watch, &MotionWatch::eventStarted, this,
            [this](int camera, const MotionEvent &event) { post({Kind::Started, camera, event, {}}); },
            Qt::DirectConnection);
    connect(&watch, &MotionWatch::eventEnded, this,
            [this](int camera, const MotionEvent &event) { post({Kind::Ended, camera, event, {}}); },
            Qt::DirectConnection);
    connect(&watch, &MotionWatch::signalLost, this,
            [this](int camera, const QDateTime &at) { post({Kind::Lost, camera, {}, at}); }, Qt::DirectConnection);
    connect(&watch, &MotionWatch::signalBack, this,
            [this](int camera, const QDateTime &at) { post({Kind::Back, camera, {}, at}); }, Qt::DirectConnection);
}

void CameraEventLog::post(Notice notice)
{
    bool first = false;
    {
        std::lock_guard lock(noticesMutex_);
        first = notices_.empty();
        notices_.push_back(std::move(notice));
    }
    if (first)
        QMetaObject::invokeMethod(this, &CameraEventLog::drain, Qt::QueuedConnection);
}

void CameraEventLog::drain()
{
    std::vector<Notice> notices;
    {
        std::lock_guard lock(noticesMutex_);
        notices.swap(notices_);
    }
    for (const Notice &notice : notices) {
        try {
            write(notice);
        } catch (const AppError &error) {
            // A busy or missing catalogue costs the event, never the recording.
            qWarning("Camera %d: an event could not be written: %s", notice.camera, qPrintable(error.text()));
        }
    }
}

StoredEvent CameraEventLog::storedOf(int camera, StoredEvent::Kind kind, const MotionEvent &event) const
{
    StoredEvent stored;
    stored.camera = camera;
    stored.kind = kind;
    stored.start = event.start;
    stored.end = event.end.isValid() ? event.end : event.start;
    stored.peakShare = event.peakShare;
    stored.thumbnailJpeg = jpegOf(event.thumbnail);
    return stored;
}

void CameraEventLog::write(const Notice &notice)
{
    using Kind = Notice::Kind;
    OpenRows &open = open_.at(notice.camera - 1);
    if (!catalogue_)
        return;
    switch (notice.kind) {
    case Kind::Started: {
        open.motion = 0;
        open.motionRow = rowOf_(notice.camera);
        open.motionStart = notice.event.start;
        if (open.motionRow.id <= 0)
            return; // a row that waits: the event waits until it has ended
        StoredEvent stored = storedOf(notice.camera, StoredEvent::Kind::Motion, notice.event);
        stored.recording = open.motionRow.id;
        stored.open = true;
        open.motion = catalogue_->events.add(stored);
        return;
    }
    case Kind::Ended: {
        const StoredEvent stored = storedOf(notice.camera, StoredEvent::Kind::Motion, notice.event);
        const qint64 written = std::exchange(open.motion, 0);
        const RecordingRowRef row = std::exchange(open.motionRow, {});
        if (open.motionStart != notice.event.start)
            writeWhole(rowOf_(notice.camera), stored); // its beginning was never seen
        else if (written > 0)
            finish(written, row, stored);
        else
            writeWhole(row, stored); // its beginning was not written
        return;
    }
    case Kind::Lost: {
        const RecordingRowRef row = rowOf_(notice.camera);
        if (row.id <= 0 && row.path.isEmpty())
            return;
        MotionEvent stretch;
        stretch.start = stretch.end = notice.at;
        open.lostRow = row;
        open.lostEvent = storedOf(notice.camera, StoredEvent::Kind::Lost, stretch);
        if (row.id <= 0)
            return;
        open.lostEvent.recording = row.id;
        open.lostEvent.open = true;
        open.lost = catalogue_->events.add(open.lostEvent);
        return;
    }
    case Kind::Back: {
        const RecordingRowRef row = std::exchange(open.lostRow, {});
        if (row.id <= 0 && row.path.isEmpty())
            return;
        open.lostEvent.end = notice.at;
        open.lostEvent.open = false;
        if (const qint64 written = std::exchange(open.lost, 0); written > 0)
            finish(written, row, open.lostEvent);
        else
            writeWhole(row, open.lostEvent);
        return;
    }
    }
}

// On a server, an event that cannot be written now (the server went away)
// waits behind the rows, named by its recording's path, and is written
// when the server is back; on the local file the failure is reported.
void CameraEventLog::waitOrThrow(const RecordingRowRef &row, const StoredEvent &stored)
{
    if (!catalogue_->onServer() || row.path.isEmpty())
        throw;
    catalogue_->queueEventForServer(row.path, stored);
}

// An open event has ended: it is finished on its row, or waits.
void CameraEventLog::finish(qint64 written, const RecordingRowRef &row, const StoredEvent &stored)
{
    try {
        catalogue_->events.finish(written, stored);
    } catch (const AppError &) {
        waitOrThrow(row, stored);
    }
}

// A whole (ended) event on its recording's row; it waits behind the row
// when the row waits itself or cannot be written to now.
void CameraEventLog::writeWhole(const RecordingRowRef &row, StoredEvent stored)
{
    if (row.id <= 0) {
        if (!row.path.isEmpty())
            catalogue_->queueEventForServer(row.path, stored);
        return;
    }
    stored.recording = row.id;
    try {
        catalogue_->events.add(stored);
    } catch (const AppError &) {
        waitOrThrow(row, stored);
    }
}

// A camera still lost at a stop: its stretch ends with the stop.
void CameraEventLog::closeLostStretches()
{
    for (int camera = 1; camera <= MotionOptions::cameras; ++camera) {
        const RecordingRowRef &row = open_[camera - 1].lostRow;
        if (row.id <= 0 && row.path.isEmpty())
            continue;
        try {
            write({Notice::Kind::Back, camera, {}, clock_.now()});
        } catch (const AppError &error) {
            open_[camera - 1].lost = 0; // the next start closes it
            open_[camera - 1].lostRow = {};
            qWarning("Camera %d: a lost stretch could not be closed: %s", camera, qPrintable(error.text()));
        }
    }
}
