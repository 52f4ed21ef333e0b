/*
 * Shows a day of recordings on a timeline and plays every camera from a clicked moment in a 2x2
 * grid, with every player handed the one shared MomentClock. The constructor builds the widgets
 * and wires the signals. showDay reads the catalogue at once and the files' lengths on a worker;
 * the dayLoads_ counter keeps only the newest load. playAt opens each camera's file at that moment
 * and sets opened_, which forEachPlayer and leadingCamera go by. Frames arrive through frameShown
 * into showNewestFrame, and exportChosenStretch hands the chosen pieces to a worker along with a
 * cancel flag, which the destructor also raises.
 */
#include "review/ui/DayReviewWindow.h"

#include "common/AppError.h"
#include "common/SteadyClock.h"
#include "monitor/ui/ImageView.h"
#include "review/DayLoader.h"
#include "review/ui/PlayerControls.h"
#include "timeline/ui/TimelineView.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QtConcurrent>

DayReviewWindow::DayReviewWindow(Tdbhouse &catalogue, const QString &exportFolder, QWidget *parent,
                                 ClipTargetChooser chooseTarget)
    : QDialog(parent), catalogue_(catalogue), exportFolder_(exportFolder), chooseTarget_(std::move(chooseTarget))
{
    setWindowTitle(QStringLiteral("录像回放"));
    // With no chooser passed in, a save dialog asks for the clip's path; an empty answer means no
    // export, as exportChosenStretch treats it.
    if (!chooseTarget_) {
        chooseTarget_ = [this](const QString &suggested) {
            return QFileDialog::getSaveFileName(this, QStringLiteral("导出录像片段"), suggested,
                                                QStringLiteral("MP4 视频 (*.mp4)"));
        };
    }
    date_ = new QDateEdit(QDate::currentDate(), this);
    date_->setObjectName("reviewDate");
    date_->setCalendarPopup(true);
    date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    auto *refresh = new QPushButton(QStringLiteral("刷新"), this);
    exportButton_ = new QPushButton(QStringLiteral("导出所选片段"), this);
    exportButton_->setObjectName("exportButton");
    exportButton_->setEnabled(false);
    status_ = new QLabel(QStringLiteral("单击时间轴从该时刻播放所有摄像头；按住 Shift 拖动选择一个摄像头的片段以导出"), this);
    status_->setObjectName("reviewStatus");
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("日期"), this));
    bar->addWidget(date_);
    bar->addWidget(refresh);
    bar->addWidget(exportButton_);
    bar->addWidget(status_, 1);

    timeline_ = new TimelineView(this);
    auto *grid = new QGridLayout;
    // Two cameras to a row: camera 3 goes to row 1, column 0, and camera 4 to row 1, column 1. The
    // camera is captured by value, so each player's frames reach only its own view.
    for (int camera = 1; camera <= DayTimeline::cameras; ++camera) {
        auto *view = new ImageView(this);
        view->setMinimumSize(320, 240);
        view->setZoomPercent(50);
        views_[camera - 1] = view;
        grid->addWidget(view, (camera - 1) / 2, (camera - 1) % 2);
        players_[camera - 1] = std::make_unique<Player>();
        players_[camera - 1]->setMomentClock(moments_);
        connect(players_[camera - 1].get(), &Player::frameShown, this, [this, camera] { showNewestFrame(camera); });
    }
    controls_ = new PlayerControls(this);
    controls_->position->hide(); // the timeline is the position here

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(timeline_);
    layout->addLayout(grid, 1);
    layout->addWidget(controls_);
    resize(1100, 860);

    connect(date_, &QDateEdit::dateChanged, this, &DayReviewWindow::showDay);
    connect(refresh, &QPushButton::clicked, this, [this] { showDay(date_->date()); });
    connect(timeline_, &TimelineView::momentClicked, this, &DayReviewWindow::playAt);
    // A new selection enables export only while none runs; exportChosenStretch checks exporting_
    // again anyway.
    connect(timeline_, &TimelineView::stretchSelected, this, [this](int camera, const QDateTime &from, const QDateTime &to) {
        chosen_ = ClipChoice{camera, from, to};
        exportButton_->setEnabled(!exporting_);
        status_->setText(QStringLiteral("已选：摄像头%1 %2 至 %3")
                             .arg(camera)
                             .arg(from.toString(QStringLiteral("HH:mm:ss")), to.toString(QStringLiteral("HH:mm:ss"))));
    });
    connect(exportButton_, &QPushButton::clicked, this, &DayReviewWindow::exportChosenStretch);
    connect(controls_, &PlayerControls::playToggled, this, [this] {
        // The window keeps its own playing_ flag instead of asking a player, because a player's
        // state only follows from its thread later. The clock is switched first, then the players.
        playing_ = !playing_;
        moments_->setRunning(playing_, steadyNowNs());
        forEachPlayer([this](Player &player) { playing_ ? player.play() : player.pause(); });
        controls_->showState(playing_ ? PlayerState::Playing : PlayerState::Paused);
    });
    connect(controls_, &PlayerControls::stepForward, this, [this] { stepAll(1); });
    connect(controls_, &PlayerControls::stepBack, this, [this] { stepAll(-1); });
    connect(controls_, &PlayerControls::speedChosen, this, [this](double speed) {
        moments_->setSpeed(speed, steadyNowNs());
        forEachPlayer([speed](Player &player) { player.setSpeed(speed); });
    });
    // The date was set before dateChanged was connected, so nothing else would show the first day.
    showDay(date_->date());
}

// Raising the cancel flag makes a running export's progress callback answer false; the worker
// holds its own copy of the flag, so it outlives the window. All four players exist from the
// constructor, so each can be stopped.
DayReviewWindow::~DayReviewWindow()
{
    if (cancelExport_)
        *cancelExport_ = true;
    for (auto &player : players_)
        player->stop();
}

void DayReviewWindow::forEachPlayer(const std::function<void(Player &)> &command)
{
    // Whether a player has something open is known here at once; its state
    // follows from its thread a moment later.
    for (int camera = 1; camera <= DayTimeline::cameras; ++camera)
        if (opened_[camera - 1])
            command(*players_[camera - 1]);
}

void DayReviewWindow::stepAll(int direction)
{
    // The grid is paused first, so the clock and the players stand still while every player seeks
    // to the stepped moment.
    const qint64 now = steadyNowNs();
    if (playing_) {
        playing_ = false;
        moments_->setRunning(false, now);
        forEachPlayer(&Player::pause);
        controls_->showState(PlayerState::Paused);
    }
    // From the frame the leading camera shows to the one after or before it:
    // frames are 33 or 34 ms apart at 30 a second, so 34 ms on lands in the
    // next one's span and 1 ms back in the previous one's.
    qint64 moment = moments_->momentMsAt(now);
    // Without a leading camera, or before it has shown a frame, the step starts from the clock's
    // moment. Example: the lead's frame was recorded at 10:00:00.033, so a step on goes to .067
    // and a step back to .032.
    if (const std::optional<int> lead = leadingCamera()) {
        const ShownFrame shown = players_[*lead - 1]->lastShownFrame();
        if (shown.frame)
            moment = shown.shownAt.toMSecsSinceEpoch();
    }
    moment += direction > 0 ? 34 : -1;
    moments_->set(moment, now);
    // Seeks by wall-clock moment here, while playAt seeks by an offset inside one file.
    forEachPlayer([moment](Player &player) { player.seek(QDateTime::fromMSecsSinceEpoch(moment)); });
}

void DayReviewWindow::setWorkstation(const QString &workstation)
{
    workstation_ = workstation;
    setWindowTitle(workstation.isEmpty() ? QStringLiteral("录像回放") : QStringLiteral("录像回放 - %1").arg(workstation));
}

void DayReviewWindow::showDay(const QDate &day)
{
    // setDate emits dateChanged, which calls showDay again with a matching date, so the rest runs
    // once. A refresh arrives with the same date and goes straight on.
    if (date_->date() != day) {
        date_->setDate(day); // comes back here through dateChanged
        return;
    }
    // A selection belongs to the old day's timeline, so it is dropped along with the export
    // button.
    chosen_.reset();
    exportButton_->setEnabled(false);
    DayRecords records;
    try {
        records = readDay(catalogue_, day, workstation_);
    } catch (const AppError &error) {
        // When the catalogue cannot be read, the day is drawn empty rather than keeping the
        // previous day's timeline.
        day_ = DayTimeline(day, {}, {}, {});
        timeline_->setTimeline(day_);
        status_->setText(QStringLiteral("无法读取录像目录：%1").arg(error.text()));
        return;
    }
    // The files' lengths are read off the window's thread; a newer day asked
    // for meanwhile wins.
    const int load = ++dayLoads_;
    status_->setText(QStringLiteral("正在读取 %1 的录像…").arg(day.toString(QStringLiteral("yyyy-MM-dd"))));
    auto *watcher = new QFutureWatcher<QHash<QString, std::optional<qint64>>>(this);
    // records is copied into the handler, so the lengths are joined with the same catalogue read
    // they were measured for.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, records, load] {
        // The watcher is deleted even when its result is dropped.
        watcher->deleteLater();
        if (load != dayLoads_)
            return;
        day_ = timelineOf(records, watcher->result());
        timeline_->setTimeline(day_);
        status_->setText(QStringLiteral("单击时间轴从该时刻播放所有摄像头；按住 Shift 拖动选择一个摄像头的片段以导出"));
        emit dayShown(records.day);
    });
    watcher->setFuture(QtConcurrent::run(&recordingDurations, records.files));
}

void DayReviewWindow::playAt(const QDateTime &moment)
{
    timeline_->setCursor(moment);
    // The clock is stopped and set before any player opens, and is started only after all of them
    // have been sent there.
    moments_->setRunning(false, steadyNowNs());
    moments_->set(moment.toMSecsSinceEpoch(), steadyNowNs());
    for (int camera = 1; camera <= DayTimeline::cameras; ++camera) {
        Player &player = *players_[camera - 1];
        const std::optional<TimelineMoment> found = day_.momentAt(camera, moment);
        // opened_ is what forEachPlayer and leadingCamera go by, and it is right at once, unlike a
        // player's reported state.
        opened_[camera - 1] = found.has_value();
        // A camera with nothing recorded at that moment is stopped and its view cleared, so it
        // shows no stale picture.
        if (!found) {
            player.stop();
            views_[camera - 1]->setPicture({});
            continue;
        }
        player.open({found->path});
        player.seek(found->offsetMs);
        // Remembered so that showNewestFrame skips the file's first frame, which comes before this
        // seek lands.
        seekingTo_[camera - 1] = found->offsetMs;
    }
    playing_ = true;
    // Only the opened players are told to play.
    forEachPlayer([](Player &player) { player.play(); });
    moments_->setRunning(true, steadyNowNs());
    controls_->showState(PlayerState::Playing);
}

void DayReviewWindow::showNewestFrame(int camera)
{
    // Empty when the player has nothing new; the handler can run for a frame already taken.
    std::optional<ShownFrame> shown = players_[camera - 1]->takeShownFrame();
    if (!shown || !shown->frame)
        return;
    // A player just opened shows its file's first frame before the seek lands: not that one.
    std::optional<qint64> &seeking = seekingTo_[camera - 1];
    // Example: after a seek to 5000 ms, a frame at 200 ms is the file's start and is skipped,
    // while one at 4990 ms clears the wait. For a seek under 1000 ms every frame is accepted.
    if (seeking && *seeking >= 1000 && shown->positionMs < 500)
        return;
    seeking.reset();
    views_[camera - 1]->setPicture(shown->frame->picture);
    // Only the leading camera moves the cursor and the time text, so they follow one camera and
    // not whichever frame came last.
    if (leadingCamera() == camera) {
        timeline_->setCursor(shown->shownAt);
        controls_->showPosition(shown->stretchMs, shown->shownAt);
    }
}

std::optional<int> DayReviewWindow::leadingCamera() const
{
    // The lowest-numbered opened camera leads.
    for (int camera = 1; camera <= DayTimeline::cameras; ++camera)
        if (opened_[camera - 1])
            return camera;
    return std::nullopt;
}

void DayReviewWindow::exportChosenStretch()
{
    if (!chosen_ || exporting_)
        return;
    // The stretch is cut into pieces of the recordings of the current day_.
    const QList<ClipPiece> pieces = chosen_->pieces(day_);
    if (pieces.isEmpty()) {
        status_->setText(QStringLiteral("所选片段里没有录像"));
        return;
    }
    // The folder is made first so the chooser can suggest a path inside it.
    QDir().mkpath(exportFolder_);
    const QString target = chooseTarget_(QDir(exportFolder_).filePath(chosen_->fileName()));
    if (target.isEmpty())
        return;
    // Example: pieces of 60000 ms and 30000 ms give 90000 ms, so the progress bar runs from 0 to
    // 90 in seconds.
    qint64 totalMs = 0;
    for (const ClipPiece &piece : pieces)
        totalMs += piece.toMs - piece.fromMs;
    exporting_ = true;
    exportButton_->setEnabled(false);
    // Each export gets a fresh flag, so an earlier cancel cannot stop it.
    cancelExport_ = std::make_shared<std::atomic<bool>>(false);
    progress_ = new QProgressDialog(QStringLiteral("正在导出 %1 …").arg(QFileInfo(target).fileName()),
                                    QStringLiteral("取消"), 0, int(totalMs / 1000), this);
    progress_->setObjectName("exportProgress");
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setMinimumDuration(0);
    // Without these the box would close or reset at its maximum; here only the finished handler
    // closes it.
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    // The flag is captured, not this; the worker sees it at its next progress call.
    connect(progress_, &QProgressDialog::canceled, this, [cancel = cancelExport_] { *cancel = true; });
    progress_->show();

    // The QPointer turns null if the box is deleted, which the queued progress updates check.
    QPointer<QProgressDialog> progress = progress_;
    auto cancel = cancelExport_;
    auto *watcher = new QFutureWatcher<QString>(this);
    // An empty result means the export succeeded; otherwise it is the text shown in the status
    // line.
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, target] {
        const QString failure = watcher->result();
        watcher->deleteLater();
        exporting_ = false;
        // Re-enabled only if a stretch is still chosen; showDay clears the choice meanwhile.
        exportButton_->setEnabled(chosen_.has_value());
        if (progress_) {
            progress_->close();
            progress_->deleteLater();
            progress_ = nullptr;
        }
        status_->setText(failure.isEmpty() ? QStringLiteral("已导出：%1").arg(target) : failure);
        emit exportFinished(failure);
    });
    // The worker copies the pieces, target, flag and pointer and never touches the window.
    watcher->setFuture(QtConcurrent::run([pieces, target, cancel, progress] {
        return ClipExporter::exportClip(pieces, target, [cancel, progress](qint64 doneMs, qint64) {
            // Through the application object: the window and its progress box may be gone by then.
            QMetaObject::invokeMethod(
                qApp, [progress, doneMs] { if (progress) progress->setValue(int(doneMs / 1000)); },
                Qt::QueuedConnection);
            // Answers false once the flag is raised, whether by the cancel button or by the
            // window's destructor.
            return !*cancel;
        });
    }));
}
