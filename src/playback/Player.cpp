/*
 * Owns a PlayerLoop and its decoding thread. open replaces any previous loop with one built from
 * the stretch, the mailbox, the slot, the stored speed and the moment clock. The other commands
 * only forward requests to the loop.
 */
#include "playback/Player.h"

#include <QMetaObject>

#include <cmath>

Player::Player(QObject *parent)
    : QObject(parent), mailbox_([this] { emit frameShown(); })
{
    qRegisterMetaType<PlayerState>();
    // The state as the GUI thread sees it follows the signal it receives.
    connect(this, &Player::stateChanged, this, [this](PlayerState state) { state_ = state; });
}

Player::~Player()
{
    stop();
}

void Player::open(const QStringList &recordings, PlaybackStretch::NextRecording nextRecording)
{
    stop();
    // Cleared so that no frame from the previous stretch can be taken after the new open.
    mailbox_.clear();
    PlaybackStretch stretch(recordings, std::move(nextRecording));
    stretchStart_ = stretch.start();
    // The loop's events are this object's signals, emitted on the decoding
    // thread and so queued to receivers on the GUI thread.
    PlayerEvents events;
    events.durationChanged = [this](qint64 stretchMs) { emit durationChanged(stretchMs); };
    events.stateChanged = [this](PlayerState state) { emit stateChanged(state); };
    events.failed = [this](const QString &reason) { emit failed(reason); };
    loop_ = std::make_unique<PlayerLoop>(std::move(stretch), mailbox_, slot_, std::move(events), growthTimeoutMs_);
    loop_->requestSpeed(speed_);
    loop_->followClock(moments_);
    thread_ = std::thread([loop = loop_.get()] { loop->run(); });
}

void Player::play()
{
    if (loop_)
        loop_->requestPlaying(true);
}

void Player::pause()
{
    if (loop_)
        loop_->requestPlaying(false);
}

void Player::seek(const QDateTime &moment)
{
    if (loop_)
        loop_->requestSeek(moment);
}

void Player::seek(qint64 stretchMs)
{
    if (loop_ && stretchStart_.isValid())
        loop_->requestSeek(stretchStart_.addMSecs(stretchMs));
}

void Player::setSpeed(double speed)
{
    double nearest = speeds.front();
    for (double allowed : speeds) {
        // Picks the nearest speed by ratio, not by difference. In log2, 3 is 0.415 from 4 and
        // 0.585 from 2, so it becomes 4. Zero or negative speeds become 0.25, and a tie keeps the
        // slower speed.
        if (std::abs(std::log2(allowed) - std::log2(std::max(speed, 1e-6)))
            < std::abs(std::log2(nearest) - std::log2(std::max(speed, 1e-6))))
            nearest = allowed;
    }
    speed_ = nearest;
    if (loop_)
        loop_->requestSpeed(nearest);
}

void Player::stepForward()
{
    if (loop_)
        loop_->requestStep(1);
}

void Player::stepBack()
{
    if (loop_)
        loop_->requestStep(-1);
}

void Player::stop()
{
    if (!loop_)
        return;
    loop_->requestStop();
    if (thread_.joinable())
        thread_.join();
    // The loop is destroyed only after the join, because the thread holds a raw pointer to it.
    loop_.reset();
    state_ = PlayerState::Idle;
}
