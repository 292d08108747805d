// The JSON reader: nothing beyond the depth and size limits, an object or an array at the
// top, and what it accepts reads back the same after writing.
#include "FuzzHelpers.h"
#include "packs/SafeJson.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto parsed = vd::parseJsonSafely (reinterpret_cast<const char*> (data), size);

    if (parsed.isVoid())
        return 0;

    vdfuzz::require (size <= vd::maxJsonBytes, "within the size limit");
    vdfuzz::require (parsed.isArray() || parsed.isObject(), "an object or an array at the top");
    vdfuzz::require (vdfuzz::depthOf (parsed) <= vd::maxJsonDepth, "within the depth limit");

    const auto written = juce::JSON::toString (parsed, true);
    const auto again = vd::parseJsonSafely (written);
    vdfuzz::require (! again.isVoid() && juce::JSON::toString (again, true) == written, "reads back the same");
    return 0;
}
