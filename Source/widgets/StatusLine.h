#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vd
{
/** A page's passing message: a failure in red, anything else in green, until 12 s after it
    was shown. Message thread. */
class StatusLine
{
public:
    void show (const juce::String& message, bool isFailure);

    /** Clears a message shown more than its lifetime before now (a millisecond counter);
        true when it did. */
    bool expire (juce::uint32 now);

    const juce::String& getText() const noexcept { return text; }
    bool isError() const noexcept { return error; }
    juce::uint32 getTime() const noexcept { return time; }

    /** The message, or the hint in hintColour when there is none, left-aligned on at most two
        lines in the current font. */
    void draw (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& hint, juce::Colour hintColour) const;

private:
    juce::String text;
    bool error = false;
    juce::uint32 time = 0;
};
}
