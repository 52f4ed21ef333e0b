#pragma once

#include "record/RecordingChannel.h"

#include <QWidget>

class ChannelPanel;

// A never-shown window with the control panel of the recording channel of
// camera 2, 3 or 4; the channel itself belongs to the station.
class ChannelForm : public QWidget
{
    Q_OBJECT
public:
    explicit ChannelForm(RecordingChannel &channel);
    ~ChannelForm() override;

    RecordingChannel &channel() { return channel_; }

private:
    RecordingChannel &channel_;
    ChannelPanel *panel_ = nullptr;
};

class TForm2 final : public ChannelForm
{
    Q_OBJECT
public:
    explicit TForm2(RecordingChannel &channel) : ChannelForm(channel) { setObjectName("Form2"); }
};

class TForm3 final : public ChannelForm
{
    Q_OBJECT
public:
    explicit TForm3(RecordingChannel &channel) : ChannelForm(channel) { setObjectName("Form3"); }
};

class TForm4 final : public ChannelForm
{
    Q_OBJECT
public:
    explicit TForm4(RecordingChannel &channel) : ChannelForm(channel) { setObjectName("Form4"); }
};
