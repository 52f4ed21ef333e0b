/*
 * Plays one recording in a dialog that deletes itself when closed. The constructor wires the
 * player's signals to the view and the controls, and the controls' signals back to the player,
 * then opens, seeks and plays. Frames come in through showNewestFrame, which skips the file's
 * first frame while a seek of 1 s or more is pending. takeSnapshot writes the last shown frame as
 * a BMP named after its recorded second.
 */
#include "review/ui/PlayerWindow.h"

#include "monitor/ui/ImageView.h"
#include "review/ui/PlayerControls.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PlayerWindow::PlayerWindow(const QString &recording, qint64 fromMs, const QString &snapshotFolder, QWidget *parent)
    : QDialog(parent), snapshotFolder_(snapshotFolder)
{
    setWindowTitle(QStringLiteral("程序内回放 - %1").arg(QFileInfo(recording).fileName()));
    // Closing deletes the window, and the destructor then stops the player.
    setAttribute(Qt::WA_DeleteOnClose);
    view_ = new ImageView(this);
    view_->setMinimumSize(640, 480);
    controls_ = new PlayerControls(this);
    snapshotButton_ = new QPushButton(QStringLiteral("抓拍"), this);
    snapshotButton_->setObjectName("snapshotButton");
    failure_ = new QLabel(this);
    failure_->setObjectName("failure");
    failure_->setStyleSheet(QStringLiteral("color: red"));
    failure_->setWordWrap(true);
    failure_->hide();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addWidget(failure_);
    auto *row = new QHBoxLayout;
    row->addWidget(controls_, 1);
    row->addWidget(snapshotButton_);
    layout->addLayout(row);

    connect(&player_, &Player::frameShown, this, &PlayerWindow::showNewestFrame);
    connect(&player_, &Player::durationChanged, controls_, &PlayerControls::showDuration);
    connect(&player_, &Player::stateChanged, controls_, &PlayerControls::showState);
    // Said in the window, not in a box: a box would stop the play of the files that can be read.
    connect(&player_, &Player::failed, this, [this](const QString &reason) {
        failure_->setText(QStringLiteral("无法播放：%1").arg(reason));
        failure_->show();
    });
    connect(controls_, &PlayerControls::playToggled, this, [this] {
        // Waiting counts as playing, so the toggle pauses it.
        if (player_.state() == PlayerState::Playing || player_.state() == PlayerState::Waiting)
            player_.pause();
        else
            player_.play();
    });
    connect(controls_, &PlayerControls::stepBack, &player_, &Player::stepBack);
    connect(controls_, &PlayerControls::stepForward, &player_, &Player::stepForward);
    connect(controls_, &PlayerControls::speedChosen, &player_, &Player::setSpeed);
    connect(controls_, &PlayerControls::seekRequested, this, [this](qint64 ms) { player_.seek(ms); });
    connect(snapshotButton_, &QPushButton::clicked, this, [this] { takeSnapshot(); });

    player_.open({recording});
    // When fromMs is zero or less, nothing is sought and seekingTo_ stays empty, so the first
    // frame is shown.
    if (fromMs > 0) {
        player_.seek(fromMs);
        seekingTo_ = fromMs;
    }
    player_.play();
}

PlayerWindow::~PlayerWindow()
{
    player_.stop();
}

void PlayerWindow::showNewestFrame()
{
    // Example: when opened at 5000 ms, a frame at 300 ms is skipped, and one at 4990 ms is shown
    // and ends the wait.
    if (std::optional<ShownFrame> shown = player_.takeShownFrame()) {
        // The file's first frame comes before the seek to the moment asked for lands: not that one.
        if (seekingTo_ && *seekingTo_ >= 1000 && shown->positionMs < 500)
            return;
        seekingTo_.reset();
        view_->setPicture(shown->frame->picture);
        controls_->showPosition(shown->stretchMs, shown->shownAt);
    }
}

QString PlayerWindow::takeSnapshot()
{
    const ShownFrame shown = player_.lastShownFrame();
    // With no frame, or a null picture, nothing is written and the path is empty.
    if (!shown.frame || shown.frame->picture.isNull())
        return {};
    QDir().mkpath(snapshotFolder_);
    // Named like a live snapshot, after the moment the frame was recorded.
    const QString path = QDir(snapshotFolder_).filePath(shown.shownAt.toString(QStringLiteral("yyyyMMddHHmmss")) + ".bmp");
    // If the image cannot be saved, the path is empty.
    return shown.frame->picture.image().save(path, "BMP") ? path : QString();
}
