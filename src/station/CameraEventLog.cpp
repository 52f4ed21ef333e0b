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
        const RecordingRowRef row = rowOf_(notice.camera);
        open.motion = 0;
        open.motionWaitingPath = row.id > 0 ? QString() : row.waitingPath;
        open.motionStart = notice.event.start;
        if (row.id <= 0)
            return; // a row that waits: the event waits until it has ended
        StoredEvent stored = storedOf(notice.camera, StoredEvent::Kind::Motion, notice.event);
        stored.recording = row.id;
        stored.open = true;
        open.motion = catalogue_->events.add(stored);
        return;
    }
    case Kind::Ended: {
        const StoredEvent stored = storedOf(notice.camera, StoredEvent::Kind::Motion, notice.event);
        const bool begunHere = open.motionStart == notice.event.start;
        const QString waitingPath = std::exchange(open.motionWaitingPath, QString());
        if (open.motion > 0 && begunHere) {
            catalogue_->events.finish(std::exchange(open.motion, 0), stored);
        } else if (!waitingPath.isEmpty() && begunHere) {
            catalogue_->queueEventOfWaitingRow(waitingPath, stored);
        } else {
            writeWhole(rowOf_(notice.camera), stored); // its beginning was never written
        }
        return;
    }
    case Kind::Lost: {
        const RecordingRowRef row = rowOf_(notice.camera);
        if (row.id <= 0 && row.waitingPath.isEmpty())
            return;
        MotionEvent stretch;
        stretch.start = stretch.end = notice.at;
        open.lostEvent = storedOf(notice.camera, StoredEvent::Kind::Lost, stretch);
        open.lostEvent.recording = row.id;
        if (row.id <= 0) {
            open.lostWaitingPath = row.waitingPath;
            return;
        }
        open.lostEvent.open = true;
        open.lost = catalogue_->events.add(open.lostEvent);
        return;
    }
    case Kind::Back:
        open.lostEvent.end = notice.at;
        open.lostEvent.open = false;
        if (open.lost > 0)
            catalogue_->events.finish(std::exchange(open.lost, 0), open.lostEvent);
        else if (!open.lostWaitingPath.isEmpty())
            catalogue_->queueEventOfWaitingRow(std::exchange(open.lostWaitingPath, QString()), open.lostEvent);
        return;
    }
}

// A whole event (begun and ended) on the recording row it falls in.
void CameraEventLog::writeWhole(const RecordingRowRef &row, StoredEvent stored)
{
    if (row.id > 0) {
        stored.recording = row.id;
        catalogue_->events.add(stored);
    } else if (!row.waitingPath.isEmpty()) {
        catalogue_->queueEventOfWaitingRow(row.waitingPath, stored);
    }
}

// A camera still lost at a stop: its stretch ends with the stop.
void CameraEventLog::closeLostStretches()
{
    for (int camera = 1; camera <= MotionOptions::cameras; ++camera) {
        if (open_[camera - 1].lost == 0 && open_[camera - 1].lostWaitingPath.isEmpty())
            continue;
        try {
            write({Notice::Kind::Back, camera, {}, clock_.now()});
        } catch (const AppError &error) {
            open_[camera - 1].lost = 0; // the next start closes it
            open_[camera - 1].lostWaitingPath.clear();
            qWarning("Camera %d: a lost stretch could not be closed: %s", camera, qPrintable(error.text()));
        }
    }
}
