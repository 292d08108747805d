#pragma once

#include <juce_core/juce_core.h>

namespace vd
{
/** The only JSON parser of the program: at most 64 MiB and 32 levels of nesting;
    anything else reads as a void var. */
juce::var parseJsonSafely (const juce::String& text);

/** A file's JSON, or a void var. */
juce::var readJsonFile (const juce::File& file);
}
