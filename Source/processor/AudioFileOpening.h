#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vd
{
/** The largest sound file that is opened, copied or exported: over 90 minutes of 48 kHz
    24-bit stereo WAV. */
constexpr juce::int64 maxSoundFileBytes = (juce::int64) 1 << 30;

/** Whether a file may be opened, copied or exported as a sound by its name alone: a regular
    file of at most maxSoundFileBytes. */
bool isOpenableSoundFile (const juce::File& file);

/** The one way an audio file from outside is opened: a reader for a regular file of at most
    maxSoundFileBytes, by the format its extension names (by any format when the extension
    names none); null for anything else, which callers treat as an unreadable file.

    AIFF, FLAC, Ogg Vorbis and MP3 files are read through libsndfile (see openSoundFile):
    their headers' lengths are not trusted, and reading a sound from its start finds how
    many frames it really holds. WAV files are read by the format manager's WAV reader,
    which gives their loop points and root note.

    A RIFF or RF64 WAV file must agree with its real size: every chunk within the file (only
    the data chunk may run past its end, as a cut-short recording does, and only the frames
    there are offered), each smpl, cue and adtl entry count within its chunk, and one format
    chunk before the data, of 8, 16, 24, 32 or 64-bit samples and a frame JUCE can read (at
    most 5,760 bytes). Its axml and iXML chunks are hidden from JUCE's reader, which would
    parse their text with JUCE's own XML parser; no metadata is read from them. */
std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file, juce::AudioFormatManager& formats);

/** Copies a sound file from outside by the rules of opening one: only a regular file of at
    most maxSoundFileBytes, opened without blocking (a FIFO or a device behind the name is
    refused at once, and the destination left alone). True when every byte reached the
    destination, which is replaced; when the copy fails, or the calling thread is asked to
    exit, the destination file is deleted. */
bool copySoundFile (const juce::File& source, const juce::File& destination);
}
