#pragma once

#include "playback/MomentClock.h"
#include "playback/Player.h"
#include "review/ClipChoice.h"
#include "timeline/DayTimeline.h"

#include <QDialog>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class ImageView;
class PlayerControls;
class QDateEdit;
class QLabel;
class QProgressDialog;
class QPushButton;
class Tdbhouse;
class TimelineView;

// "录像回放": a day of the four cameras on a timeline; a click plays every
// camera from that moment in a 2x2 grid, all following one clock, so the four
// show the same moment at every speed and after every step; a stretch of one
// camera chosen with Shift-drag is exported to an MP4 file, off the window's
// thread, with its progress and a cancel.
class DayReviewWindow : public QDialog
{
    Q_OBJECT
public:
    // Where the clip goes: the suggested path in, the chosen one out (empty: none).
    using ClipTargetChooser = std::function<QString(const QString &suggested)>;

    DayReviewWindow(Tdbhouse &catalogue, const QString &exportFolder, QWidget *parent = nullptr,
                    ClipTargetChooser chooseTarget = {});
    ~DayReviewWindow() override;

    // On a shared catalogue: another workstation's cameras instead of this
    // one's (empty: this one's), for the days shown from now on.
    void setWorkstation(const QString &workstation);
    void showDay(const QDate &day);
    // Every camera from that moment; a camera with nothing recorded then stays empty.
    void playAt(const QDateTime &moment);
    // Exports the chosen stretch; returns at once, the export runs on.
    void exportChosenStretch();

    TimelineView *timeline() const { return timeline_; }
    ImageView *view(int camera) const { return views_.at(camera - 1); }
    Player &player(int camera) { return *players_.at(camera - 1); }
    PlayerControls *controls() const { return controls_; }
    QPushButton *exportButton() const { return exportButton_; }
    QLabel *statusText() const { return status_; }
    bool exporting() const { return exporting_; }

signals:
    void exportFinished(const QString &failure);
    // The day's timeline is drawn (its files' lengths read).
    void dayShown(const QDate &day);

private:
    void showNewestFrame(int camera);
    void forEachPlayer(const std::function<void(Player &)> &command);
    // The first camera that plays: it leads the cursor, the time shown and the steps.
    std::optional<int> leadingCamera() const;
    // Pauses the grid and shows every camera one frame on or back.
    void stepAll(int direction);

    Tdbhouse &catalogue_;
    QString exportFolder_;
    QString workstation_;
    ClipTargetChooser chooseTarget_;
    DayTimeline day_;
    std::optional<ClipChoice> chosen_;
    std::shared_ptr<MomentClock> moments_ = std::make_shared<MomentClock>();
    std::array<std::unique_ptr<Player>, DayTimeline::cameras> players_;
    std::array<ImageView *, DayTimeline::cameras> views_{};
    std::array<bool, DayTimeline::cameras> opened_{};
    // Where each player was sent when opened, until a frame from there is shown.
    std::array<std::optional<qint64>, DayTimeline::cameras> seekingTo_{};
    QDateEdit *date_ = nullptr;
    TimelineView *timeline_ = nullptr;
    PlayerControls *controls_ = nullptr;
    QPushButton *exportButton_ = nullptr;
    QLabel *status_ = nullptr;
    QProgressDialog *progress_ = nullptr;
    std::shared_ptr<std::atomic<bool>> cancelExport_;
    bool exporting_ = false;
    bool playing_ = false;
    int dayLoads_ = 0;
};
