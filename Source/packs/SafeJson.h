#pragma once

#include <juce_core/juce_core.h>

namespace vd
{
/** The most JSON text, in UTF-8 bytes, that is ever parsed. */
constexpr size_t maxJsonBytes = 67108864;

/** The deepest nesting of arrays and objects that is ever parsed. */
constexpr int maxJsonDepth = 32;

/** The most distinct property names one text may use. JUCE keeps each name in one sorted
    global pool, where every new name costs a shift of all the others. */
constexpr int maxJsonPropertyNames = 4096;

/** What the parsed tree may cost, for a text of the given size: twelve times the text, and
    never less than a floor that small texts of tiny values stay under. Arrays of numbers
    and strings and real manifests fit; millions of empty objects or arrays do not. */
size_t jsonMemoryBudget (size_t textBytes);

/** The only JSON parser of the program. The text must be strict JSON (RFC 8259, UTF-8)
    whose outermost value is an object or an array. Text beyond maxJsonBytes, nested deeper
    than maxJsonDepth, with more than maxJsonPropertyNames distinct names, with a NUL in a
    string or a name, whose tree would cost more than jsonMemoryBudget, or not valid JSON,
    reads as a void var. Integers within int's range become int, other integers int64
    (double beyond int64), and numbers with a fraction or exponent double. */
juce::var parseJsonSafely (const char* utf8, size_t numBytes);
juce::var parseJsonSafely (const juce::String& text);

/** A number from outside as an int: doubles and int64 values beyond int's range are clamped
    to it before they are converted, and a NaN gives fallback. Other vars convert as
    juce::var does. */
int intFromVar (const juce::var& value, int fallback = 0);

/** A file's JSON, or a void var when the path is empty or the file is not a regular file
    of at most maxJsonBytes. */
juce::var readJsonFile (const juce::File& file);
}
