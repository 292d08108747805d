#include "widgets/FrameTicker.h"

namespace vd
{
FrameTicker::FrameTicker (juce::Component& component, int interval, std::function<void()> callback)
    : owner (component), intervalMs (interval), tick (std::move (callback))
{
}

FrameTicker::~FrameTicker() = default;

void FrameTicker::start (juce::uint32 now)
{
    if (attachment != nullptr)
        return;

    due = now + (juce::uint32) intervalMs;
    attachment = std::make_unique<juce::VBlankAttachment> (&owner, [this] { refresh (juce::Time::getMillisecondCounter()); });
}

void FrameTicker::stop()
{
    attachment.reset();
}

void FrameTicker::refresh (juce::uint32 now)
{
    if ((juce::int32) (now - due) < 0)
        return;

    // Keeps the schedule, so the ticks average intervalMs whatever the display's rate; after a
    // gap (a busy message thread) the schedule starts again from now.
    due += (juce::uint32) intervalMs;

    if ((juce::int32) (now - due) >= 0)
        due = now + (juce::uint32) intervalMs;

    tick();
}
}
