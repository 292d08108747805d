#include "packs/SafeJson.h"

#include "platform/FileSystem.h"

namespace vd
{
bool isJsonWithinLimits (const juce::String& text)
{
    const auto size = text.getNumBytesAsUTF8();

    if (size > maxJsonBytes)
        return false;

    // Every character that matters here is ASCII, and no byte of a multi-byte UTF-8
    // character is, so the bytes can be walked directly.
    const auto* bytes = text.toRawUTF8();
    char quote = 0;
    bool escaped = false;
    int depth = 0;

    for (size_t i = 0; i < size; ++i)
    {
        const auto c = bytes[i];

        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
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
