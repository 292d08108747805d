#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vd
{
/** The one way an audio file from outside is opened: a reader for a regular file, by the
    format its extension names (by any format when the extension names none); null for
    anything else, which callers treat as an unreadable file.

    A RIFF or RF64 WAV file must agree with its real size: every chunk within the file (only
    the data chunk may run past its end, as a cut-short recording does, and only the frames
    there are offered), each smpl, cue and adtl entry count within its chunk, and one format
    chunk before the data, of 8, 16, 24, 32 or 64-bit samples and a frame JUCE can read (at
    most 5,760 bytes). Its axml and iXML chunks are hidden from JUCE's reader, which would
    parse their text with JUCE's own XML parser; no metadata is read from them. */
std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file, juce::AudioFormatManager& formats);
}
