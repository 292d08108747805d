#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vd
{
/** Whether a RIFF or RF64 WAV file's structure agrees with the file's real size: every
    chunk within the file (only the data chunk may run past its end, as a cut-short
    recording does), each smpl, cue and adtl entry count within its chunk, and one format
    chunk before the data, of 8, 16, 24, 32 or 64-bit samples and a frame JUCE can read
    (at most 5,760 bytes). Writes the
    frames the file really holds to framesHeld. Files of other formats pass with
    framesHeld negative. */
bool checkWavStructure (juce::InputStream& input, juce::int64& framesHeld);

/** The one way an audio file from outside is opened: a reader for a regular file whose
    WAV structure passes checkWavStructure, limited to the frames the file really holds, by
    the format its extension names (by any format when the extension names none); null for
    anything else, which callers treat as an unreadable file. */
std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file, juce::AudioFormatManager& formats);
}
