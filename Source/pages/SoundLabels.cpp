/*
 * Turns the fields of a sound into the short texts and values used to show, order and preview it.
 * The functions keep no state of their own. isLoop() decides for three of them: only a loop can
 * show bars or a tempo, or get a preview tempo.
 */
#include "pages/SoundLabels.h"

#include "Language.h"
#include "look/Categories.h"
#include "packs/MusicalKeys.h"
#include "platform/FileSystem.h"

namespace vd
{
juce::String sampleCategoryLabel (const Sound& sound)
{
    auto label = categoryDisplayName (sound.category);
    const auto& subkind = sound.subkind;

    if (subkind.isNotEmpty() && subkind != "kick" && subkind != "perc" && subkind != sound.category)
        label << juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) << categoryShortName (subkind);

    return label;
}

juce::String dotSeparator()
{
    return juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  "));
}

juce::String trackNameOf (const juce::String& path)
{
    const auto name = storedFileName (path);
    const auto dot = name.lastIndexOfChar ('.');
    // A dot in first place starts no extension: ".take" stays whole, while "My_Song.v2.wav" gives
    // "My Song.v2".
    return (dot > 0 ? name.substring (0, dot) : name).replaceCharacter ('_', ' ');
}

juce::String sourceTrackName (const Sound& sound)
{
    return trackNameOf (sound.source);
}

int pitchClassOfNote (const juce::String& text)
{
    const auto pitchClass = enharmonicPitchClassOf (text);
    // 99 puts sounds without a key after 0 to 11 in ascending order.
    return pitchClass < 0 ? 99 : pitchClass;
}

bool isLoop (const Sound& sound)
{
    return sound.section == "loop";
}

juce::String sampleLengthLabel (const Sound& sound)
{
    if (isLoop (sound) && sound.bars > 0)
        return sound.bars == 1 ? tr ("1 BAR") : tr ("%1 BARS", { juce::String (sound.bars) });

    return juce::String (sound.lengthMs / 1000.0, 2) + " s";
}

juce::String keyAndTempoText (const Sound& sound)
{
    const auto key = keyLabel (sound);
    const auto tempo = isLoop (sound) && sound.bpm > 0.0 ? juce::String (sound.bpm) + " BPM" : juce::String();
    // With one part empty, plain joining gives the other without a stray space.
    return key.isNotEmpty() && tempo.isNotEmpty() ? key + " " + tempo : key + tempo;
}

PreviewRequest previewRequestFor (const Sound& sound)
{
    if (isLoop (sound) && sound.bpm > 0.0 && sound.bars > 0)
        return { sound.bpm, sound.bars * 4 };

    return {};
}
}
