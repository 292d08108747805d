#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vd
{
/** Calls a function on the display's refreshes, about every intervalMs (a steady schedule, each
    call on the first refresh that finds it due), while it runs and its component is on a window.
    JUCE wakes the message thread at every refresh of a window's display anyway, so a tick adds
    no wake-up of its own where a timer would add one each time it fires. Message thread. */
class FrameTicker
{
public:
    FrameTicker (juce::Component& owner, int intervalMs, std::function<void()> tick);
    ~FrameTicker();

    /** Starts the ticks, the first intervalMs after now (a millisecond counter). */
    void start (juce::uint32 now = juce::Time::getMillisecondCounter());
    void stop();
    bool isRunning() const noexcept { return attachment != nullptr; }

    /** One refresh at the given millisecond counter: ticks when the next tick is due. */
    void refresh (juce::uint32 now);

private:
    juce::Component& owner;
    int intervalMs;
    std::function<void()> tick;
    std::unique_ptr<juce::VBlankAttachment> attachment;
    juce::uint32 due = 0;

    JUCE_DECLARE_NON_COPYABLE (FrameTicker)
};
}
