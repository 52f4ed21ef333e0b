#pragma once

#include "playback/Player.h"

#include <QDialog>

#include <optional>

class ImageView;
class PlayerControls;
class QLabel;
class QPushButton;

// "程序内回放": one recording played inside the program, from a moment of
// it, on into the camera's next recordings. "抓拍" saves the frame shown as
// a live snapshot is saved.
class PlayerWindow : public QDialog
{
    Q_OBJECT
public:
    // snapshotFolder: where "抓拍" saves ("<save folder>zpjpg").
    PlayerWindow(const QString &recording, qint64 fromMs, const QString &snapshotFolder, QWidget *parent = nullptr);
    ~PlayerWindow() override;

    Player &player() { return player_; }
    ImageView *view() const { return view_; }
    PlayerControls *controls() const { return controls_; }
    QLabel *failureText() const { return failure_; }
    // Saves the frame shown; its path, or empty when nothing is shown or it cannot be saved.
    QString takeSnapshot();

private:
    void showNewestFrame();

    Player player_;
    ImageView *view_ = nullptr;
    PlayerControls *controls_ = nullptr;
    QPushButton *snapshotButton_ = nullptr;
    QLabel *failure_ = nullptr;
    QString snapshotFolder_;
    std::optional<qint64> seekingTo_;
};
