// A pack's manifest.json: every sound the pack lists lies inside the pack folder.
#include "FuzzHelpers.h"
#include "packs/Pack.h"
#include "packs/PackPaths.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vdfuzz::root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto folder = vdfuzz::root().getChildFile ("packs/Fuzzed Pack");
    vdfuzz::writeInput (folder.getChildFile ("manifest.json"), data, size);

    if (const auto pack = vd::readPack (folder))
        for (const auto& sound : pack->sounds)
            vdfuzz::require (vd::isInsidePack (sound.file, folder), "a sound inside its pack folder");

    return 0;
}
