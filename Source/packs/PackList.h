#pragma once

#include <juce_core/juce_core.h>

namespace vd
{
/** One entry of the pack list. */
struct PackInfo
{
    juce::String name;
    juce::String id;
    juce::String created;
    juce::File folder;
    /** The sounds the pack shows: its manifest's "samples" less those it drops. */
    int sampleCount = 0;
};

/** Every pack in every packs folder, newest first. */
juce::Array<PackInfo> listPacks();

/** Every pack in the given folders, newest first; ties keep the order of their paths, and a
    pack folder reached twice (through a link or a folder given twice) is listed once. */
juce::Array<PackInfo> listPacksIn (const juce::StringArray& folders);
}
