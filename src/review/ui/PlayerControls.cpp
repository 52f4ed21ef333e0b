/*
 * A row of buttons, a speed list, a position slider and a time label that turn clicks into signals
 * and show what a player reports back, without holding a player themselves. showState sets the
 * play button's text and lets the frame steps work only while paused or ended. showDuration sets
 * the slider's range and showPosition moves the slider within it.
 */
#include "review/ui/PlayerControls.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

PlayerControls::PlayerControls(QWidget *parent) : QWidget(parent)
{
    playButton = new QPushButton(QStringLiteral("播放"), this);
    playButton->setObjectName("playButton");
    backButton = new QPushButton(QStringLiteral("上一帧"), this);
    backButton->setObjectName("backButton");
    forwardButton = new QPushButton(QStringLiteral("下一帧"), this);
    forwardButton->setObjectName("forwardButton");
    speedChoice = new QComboBox(this);
    speedChoice->setObjectName("speedChoice");
    // Slow speeds are written as fractions: 0.25 shows "1/4x" and 2 shows "2x". The item's data
    // keeps the speed itself.
    for (double speed : Player::speeds)
        speedChoice->addItem(speed < 1 ? QStringLiteral("1/%1x").arg(int(1 / speed)) : QStringLiteral("%1x").arg(speed),
                             speed);
    speedChoice->setCurrentIndex(2); // 1x
    position = new QSlider(Qt::Horizontal, this);
    position->setObjectName("position");
    // The range stays 0 to 0 until showDuration is first called.
    position->setRange(0, 0);
    timeText = new QLabel(this);
    timeText->setObjectName("timeText");
    // The label is sized for a full timestamp, so the row does not shift as the text changes.
    timeText->setMinimumWidth(timeText->fontMetrics().horizontalAdvance(QStringLiteral("2026-12-12 00:00:00.000")));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : {static_cast<QWidget *>(playButton), static_cast<QWidget *>(backButton),
                            static_cast<QWidget *>(forwardButton), static_cast<QWidget *>(speedChoice)})
        row->addWidget(widget);
    row->addWidget(position, 1);
    row->addWidget(timeText);

    connect(playButton, &QPushButton::clicked, this, &PlayerControls::playToggled);
    connect(backButton, &QPushButton::clicked, this, &PlayerControls::stepBack);
    connect(forwardButton, &QPushButton::clicked, this, &PlayerControls::stepForward);
    // activated fires only for the user's own choice, not for setCurrentIndex.
    connect(speedChoice, &QComboBox::activated, this,
            [this](int index) { emit speedChosen(speedChoice->itemData(index).toDouble()); });
    // A drag seeks when let go; a click on the groove or a key seeks at once.
    connect(position, &QSlider::sliderReleased, this, [this] { emit seekRequested(position->value()); });
    connect(position, &QSlider::actionTriggered, this, [this](int action) {
        // actionTriggered fires before the value changes, but sliderPosition already holds the new
        // place. Plain drags are left to the release handler.
        if (action != QAbstractSlider::SliderMove)
            emit seekRequested(position->sliderPosition());
    });
}

void PlayerControls::showState(PlayerState state)
{
    // Waiting counts as playing, so the button offers a pause.
    playButton->setText(state == PlayerState::Playing || state == PlayerState::Waiting ? QStringLiteral("暂停")
                                                                                          : QStringLiteral("播放"));
    const bool paused = state == PlayerState::Paused || state == PlayerState::Ended;
    backButton->setEnabled(paused);
    forwardButton->setEnabled(paused);
}

void PlayerControls::showPosition(qint64 stretchMs, const QDateTime &shownAt)
{
    // While the user holds the slider it is not moved under them; the value is capped at the
    // maximum.
    if (!position->isSliderDown())
        position->setValue(int(std::min<qint64>(stretchMs, position->maximum())));
    timeText->setText(shownAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

void PlayerControls::showDuration(qint64 stretchMs)
{
    // Capped because QSlider holds an int; ms past that limit, about 24.8 days, would wrap.
    position->setMaximum(int(std::min<qint64>(stretchMs, std::numeric_limits<int>::max())));
}
