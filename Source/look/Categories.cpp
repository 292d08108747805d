/*
 * Turns a sound category's id into a translated name or a colour by searching two constant tables
 * from the front. The tables are independent, so a new category needs an entry in both. An id
 * found in neither still gets a label and a half-transparent colour.
 */
#include "look/Categories.h"

#include "Language.h"

namespace vd
{
const std::array<SoundCategory, 18> soundCategories { {
    { "kick", "Kicks", 0 },
    { "snare_clap", "Snares & claps", 0 },
    { "hat_closed", "Closed hats", 0 },
    { "hat_open", "Open hats", 0 },
    { "perc", "Percussion", 0 },
    { "bass", "Bass one-shots", 0 },
    { "chord", "Chords", 0 },
    { "vocal", "Vocal chops", 0 },
    { "drum_loop", "Drum loops", 1 },
    { "top_loop", "Top loops", 1 },
    { "perc_loop", "Percussion loops", 1 },
    { "bass_loop", "Bass loops", 1 },
    { "chord_loop", "Chord loops", 1 },
    { "pad_loop", "Pad loops", 1 },
    { "vocal_loop", "Vocal loops", 1 },
    { "fx", "FX one-shots", 2 },
    { "fx_loop", "FX loops", 2 },
    { "texture_loop", "Texture loops", 2 },
} };

namespace
{
    struct CategoryColour
    {
        const char* id;
        juce::uint32 argb;
    };

    // A loop shares the colour of its one-shot, as bass_loop does with bass; drum_loop goes with
    // kick and top_loop with hat_closed.
    constexpr CategoryColour categoryColours[] = {
        { "kick", 0xffff5c75 },       { "drum_loop", 0xffff5c75 },
        { "snare_clap", 0xffff9e33 },
        { "hat_closed", 0xff8ce673 }, { "top_loop", 0xff8ce673 },
        { "hat_open", 0xffd4e86a },
        { "perc", 0xffa885ff },       { "perc_loop", 0xffa885ff },
        { "pad_loop", 0xffa9d4ff },
        { "fx", 0xffffd166 },         { "fx_loop", 0xffffd166 },
        { "texture_loop", 0xff8fe3ff },
        { "bass", 0xff4ddbcc },       { "bass_loop", 0xff4ddbcc },
        { "chord", 0xff6cb8ff },      { "chord_loop", 0xff6cb8ff },
        { "vocal", 0xffff7ad9 },      { "vocal_loop", 0xffff7ad9 },
    };

    // Alpha 0x8c makes this about 55% opaque, while every colour in the table is fully opaque.
    constexpr juce::uint32 unknownCategoryColour = 0x8cf2ede6;
}

juce::String categoryDisplayName (const juce::String& id)
{
    for (const auto& category : soundCategories)
        if (id == category.id)
            return tr (category.pluralName);

    return id;
}

juce::String categoryShortName (const juce::String& id)
{
    // The prefix moves to the end: hat_closed becomes "closed", then "closed hat", while drum_loop
    // only becomes "drum loop".
    auto label = id.replace ("hat_", {}).replace ("_", " ");

    if (id.startsWith ("hat_"))
        label << " hat";

    // The text to translate is built from the id, so renaming an id also changes what is looked up
    // here.
    return tr (label);
}

juce::Colour categoryColour (const juce::String& id)
{
    for (const auto& entry : categoryColours)
        if (id == entry.id)
            return juce::Colour (entry.argb);

    return juce::Colour (unknownCategoryColour);
}
}
