#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace vd
{
/** One sound category: its id, its plural English name and its group (0 one-shots, 1 loops, 2 effects). */
struct SoundCategory
{
    const char* id;
    const char* pluralName;
    int group;
};

/** The eighteen categories in their fixed order. */
extern const std::array<SoundCategory, 18> soundCategories;

/** The translated plural name; an unknown id comes back unchanged. */
juce::String categoryDisplayName (const juce::String& id);

/** The translated short label of list rows and pads. */
juce::String categoryShortName (const juce::String& id);

/** The colour that marks everything of the category. */
juce::Colour categoryColour (const juce::String& id);
}
