#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

namespace vd
{
/** The formats read through libsndfile, a decoder built for files from outside. */
enum class SoundFileFormat
{
    aiff,
    flac,
    oggVorbis,
    mp3,
    anyOfThese
};

/** The format a file extension (with or without its dot, any case) names, or nothing for an
    extension that names none of these. */
std::optional<SoundFileFormat> soundFileFormatForExtension (const juce::String& extension);

/** A reader of 32-bit float samples for a regular file of at most maxBytes that really is of
    the given format (AIFF and AIFF-C, FLAC, Ogg Vorbis, MP3); null for anything else. The file is opened
    without blocking, so a FIFO or a device behind the name is refused at once.

    A header's length is not trusted: when decoding ends before it (the file holds less, or
    the decoder has read more bytes than the frames so far can take up, as in a file of
    padding or garbage), the frames after that point read as silence and lengthInSamples
    shrinks to the frames the file really gave. Reading the whole sound from its start
    therefore finds its real length. */
std::unique_ptr<juce::AudioFormatReader> openSoundFile (const juce::File& file, SoundFileFormat format, juce::int64 maxBytes);
}
