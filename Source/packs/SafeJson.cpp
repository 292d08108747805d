#include "packs/SafeJson.h"

namespace vd
{
juce::var parseJsonSafely (const juce::String& text)
{
    if (text.getNumBytesAsUTF8() > 67108864)
        return {};

    return juce::JSON::parse (text);
}

juce::var readJsonFile (const juce::File& file)
{
    return parseJsonSafely (file.loadFileAsString());
}
}
