#pragma once

#include <juce_core/juce_core.h>

#include <utility>

namespace vd
{
/** What MAKE AGAIN hands to the MAKE page: the pack's tracks that still exist and the
    counts, loop length, quality and name it was made with. */
struct TrackList
{
    /** (path, stem) pairs in the pack's order; the stem is empty for a whole track. */
    juce::Array<std::pair<juce::String, juce::String>> sources;
    /** Category id to the count asked for. */
    juce::NamedValueSet counts;
    int bars = 4;
    juce::String quality { "fast" };
    juce::String name;
};
}
