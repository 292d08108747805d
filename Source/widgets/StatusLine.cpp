/*
 * Holds one message with its kind and time; drawing does not look at the age, so an old message
 * stays until expire clears it or show replaces it.
 */
#include "widgets/StatusLine.h"

namespace vd
{
namespace
{
constexpr juce::uint32 lifetimeMs = 12000;
}

void StatusLine::show (const juce::String& message, bool isFailure)
{
    text = message;
    error = isFailure;
    time = juce::Time::getMillisecondCounter();
}

bool StatusLine::expire (juce::uint32 now)
{
    // The unsigned difference stays right when the millisecond counter wraps; at exactly 12000 ms
    // the message still stands.
    if (text.isEmpty() || (juce::uint32) (now - time) <= lifetimeMs)
        return false;

    text.clear();
    return true;
}

void StatusLine::draw (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& hint, juce::Colour hintColour) const
{
    g.setColour (text.isEmpty() ? hintColour : juce::Colour (error ? 0xffff5a5a : 0xff8ce673));
    g.drawFittedText (text.isEmpty() ? hint : text, area, juce::Justification::centredLeft, 2);
}
}
