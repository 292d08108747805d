#include "packs/SafeJson.h"

#include "platform/FileSystem.h"

#include <cstring>

namespace vd
{
bool isJsonWithinLimits (const juce::String& text)
{
    // juce::String holds UTF-8, so its raw bytes are the text's UTF-8 form. Every character
    // that matters here is ASCII, and no byte of a multi-byte character is, so the bytes
    // can be walked directly.
    const auto* bytes = text.toRawUTF8();
    const auto size = std::strlen (bytes);

    if (size > maxJsonBytes)
        return false;

    int depth = 0;

    for (size_t i = 0; i < size; ++i)
    {
        const auto c = bytes[i];

        if (c == '"' || c == '\'')
        {
            // Skip the string up to the same quote; a backslash takes the next byte with it.
            for (++i; i < size && bytes[i] != c; ++i)
                if (bytes[i] == '\\')
                    ++i;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxJsonDepth)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
    }

    return true;
}

juce::var parseJsonSafely (const juce::String& text)
{
    return isJsonWithinLimits (text) ? juce::JSON::parse (text) : juce::var();
}

juce::var readJsonFile (const juce::File& file)
{
    const auto text = readTextFile (file, (juce::int64) maxJsonBytes);
    return text.has_value() ? parseJsonSafely (*text) : juce::var();
}
}
