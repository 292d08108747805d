#pragma once

#include "packs/Pack.h"

namespace vd
{
/** The category's name, with the subkind's short name after a middle dot when it says more
    than the category does. */
juce::String sampleCategoryLabel (const Sound& sound);

/** Two spaces, a middle dot and two spaces: the separator of the page's summary lines. */
juce::String dotSeparator();

/** A track's display name: its file name (storedFileName) without extension, "_" as spaces. */
juce::String trackNameOf (const juce::String& path);

/** The display name of the track the sound was cut from. */
juce::String sourceTrackName (const Sound& sound);

/** The key's pitch class 0..11 for the key order, enharmonic names alike ("C#m" and "Db"
    together); 99 when the text names none. */
int pitchClassOfNote (const juce::String& text);

/** Whether the preview treats the sound as a loop: its section is exactly "loop". */
bool isLoop (const Sound& sound);

/** "1 BAR" or "%1 BARS" for a loop with bars, else the length in seconds ("1.23 s"). */
juce::String sampleLengthLabel (const Sound& sound);

/** The row pill's text: the key, the tempo of a loop ("97.5 BPM"), or both. */
juce::String keyAndTempoText (const Sound& sound);

/** The tempo and beats a sound is previewed with: a loop's own, else none (0, 0). */
struct PreviewRequest
{
    double tempo = 0.0;
    int beats = 0;
};

PreviewRequest previewRequestFor (const Sound& sound);
}
