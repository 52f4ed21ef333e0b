#pragma once

#include "playback/Player.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

// The controls under a played picture: play/pause, one frame back and on,
// the speed, a position slider over what has been recorded so far, and the
// time of the frame shown. They command one player (or the window that
// keeps several in step, through the same signals).
class PlayerControls : public QWidget
{
    Q_OBJECT
public:
    explicit PlayerControls(QWidget *parent = nullptr);

    void showState(PlayerState state);
    void showPosition(qint64 stretchMs, const QDateTime &shownAt);
    void showDuration(qint64 stretchMs);

    QPushButton *playButton = nullptr;
    QPushButton *backButton = nullptr;
    QPushButton *forwardButton = nullptr;
    QComboBox *speedChoice = nullptr;
    QSlider *position = nullptr;
    QLabel *timeText = nullptr;

signals:
    void playToggled();
    void stepBack();
    void stepForward();
    void speedChosen(double speed);
    void seekRequested(qint64 stretchMs);
};
