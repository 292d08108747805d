#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vd
{
/** True for the inputs the engine gets as decoded WAV files: m4a, aac, mp4, alac, caf. */
bool isCompressedInput (const juce::String& path);

/** The folder holding one entry folder per decoded input; not created here. */
juce::File decodeCacheFolder();

/** The request with every compressed input replaced by its decoded WAV file; an input
    that cannot be decoded stays as it was. */
juce::var rewriteJobInputs (const juce::var& request);

/** The decoded WAV file of the input, decoding it when no usable entry exists; empty on failure. */
juce::String decodeToCache (const juce::String& path);

/** The trim's order: true when a was written before b. */
bool olderThan (const juce::File& a, const juce::File& b);

/** The entry folder name of a cache key: its 64-bit hash in lower-case hexadecimal. */
juce::String cacheEntryName (const juce::String& key);

/** Deletes the oldest entry folders while the cache holds 2 GiB or more, stopping at current. */
void trimDecodeCache (const juce::File& cacheFolder, const juce::File& current);

/** Whether a decoded file is complete: a 58-byte header whose data size matches the file. */
bool isUsableEntryFile (const juce::File& file);

/** The 58-byte header of a 32-bit float WAV file. */
std::vector<juce::uint8> floatWavHeader (juce::uint32 channels, juce::uint32 sampleRate, juce::uint64 dataBytes);

void appendLE16 (std::vector<juce::uint8>& bytes, juce::uint16 value);
void appendLE32 (std::vector<juce::uint8>& bytes, juce::uint32 value);
}
