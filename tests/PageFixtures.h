#pragma once

#include "TestHelpers.h"
#include "processor/VendaroProcessor.h"

#include <optional>

namespace vdtest
{
/** Lets pending asynchronous work run for a while, for steps that must have no effect. */
inline void settle()
{
    runMessageLoopUntil ([] { return false; }, 150);
}

/** A mouse event on the target at the position, as if it had been pressed at downAt (and
    dragged since, when that is elsewhere). */
inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods = {},
                                    std::optional<juce::Point<float>> downAt = {})
{
    const auto now = juce::Time::getCurrentTime();
    const auto down = downAt.value_or (position);
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, juce::MouseInputSource::defaultPressure,
             0.0f, 0.0f, 0.0f, 0.0f, &target, &target, now, down, now, 1, down != position };
}

inline juce::Point<float> centreOf (juce::Rectangle<int> area)
{
    return area.toFloat().getCentre();
}

/** Leaves the processor with a job that stays "submitting": its client's thread is stopped,
    so the request is never taken. */
inline void makeJobActive (VendaroProcessor& processor)
{
    processor.engineClient.stopThread (4000);
    processor.engineClient.submitJob (juce::var (new juce::DynamicObject()));
}
}
