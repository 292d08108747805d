#pragma once

#include <juce_core/juce_core.h>

namespace vd
{
/** The most JSON text, in UTF-8 bytes, that is ever parsed. */
constexpr size_t maxJsonBytes = 67108864;

/** The deepest nesting of "[" and "{" outside strings that is ever parsed. */
constexpr int maxJsonDepth = 32;

/** Whether the text is within both limits. Strings are followed from the quote that opened
    them, double or single (JUCE's parser takes both), so brackets inside strings never count. */
bool isJsonWithinLimits (const juce::String& text);

/** The only JSON parser of the program: text beyond the limits above, or not valid JSON,
    reads as a void var. */
juce::var parseJsonSafely (const juce::String& text);

/** A file's JSON, or a void var when the path is empty or the file is not a regular file
    of at most maxJsonBytes. */
juce::var readJsonFile (const juce::File& file);
}
