#include "record/ui/ChannelForms.h"

#include "record/ui/ChannelPanel.h"

ChannelForm::ChannelForm(RecordingChannel &channel) : channel_(channel)
{
    panel_ = new ChannelPanel(channel_, this);
}

// The panel goes before the channel it follows.
ChannelForm::~ChannelForm()
{
    delete panel_;
}
