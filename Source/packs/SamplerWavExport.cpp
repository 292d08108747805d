/*
 * Cuts the marked region out of the sampler's sound and encodes it as a WAV with root note, loop
 * and tempo metadata. exportSamplerWav decodes the file, regionOf turns the fractional markers
 * into frames, and metadataFor expresses the loop relative to that region. All of them work from
 * the same decoded length, so the markers and the samples agree. The result is encoded in memory
 * and handed to writeNewFile only once it is complete; a failing step returns its message before
 * that.
 */
#include "packs/SamplerWavExport.h"

#include "packs/ExportFiles.h"
#include "processor/AudioFileOpening.h"
#include "processor/AudioFileReading.h"
#include "processor/LoadedSound.h"

namespace vd
{
namespace
{
    /** The frames [start, start + count) of the sound that the export writes. */
    struct Region
    {
        int start = 0;
        int count = 0;
    };

    // Truncates, so 0.5 of 44101 frames is 22050. Region and loop points share this rounding, so
    // equal fractions give equal frames.
    int framesAt (float length, float position)
    {
        return (int) (length * position);
    }

    // The region holds at least one frame even when the markers cross. With 1000 frames, 0.25 to
    // 0.75 gives start 250 and count 500; an end of 0.1 is raised to 251, for a count of 1. A
    // start of 1.0 is held at 998. The upper limit on the end also matters for long sounds, where
    // a float can round the length up: 16777219 becomes 16777220.
    Region regionOf (int length, const SamplerSettings& settings)
    {
        const auto lengthAsFloat = (float) length;
        const auto start = juce::jlimit (0, juce::jmax (0, length - 2), framesAt (lengthAsFloat, settings.start));
        const auto end = juce::jmax (start + 1, juce::jmin (length, framesAt (lengthAsFloat, settings.end)));
        return { start, end - start };
    }

    // Decides both whether loop points are written and whether the edges are faded, so the two
    // cannot disagree.
    bool exportsLoop (const SamplerSettings& settings)
    {
        return settings.loop && settings.mode == 0;
    }

    // Beats and tempo describe the whole sound, so they hold only for an untrimmed one, and 0
    // means unknown. The small tolerance accepts markers a rounding error away from 0 and 1.
    bool isWholeLoop (const SamplerSoundInfo& sound, const SamplerSettings& settings)
    {
        return sound.beats > 0 && sound.bpm > 0.0 && settings.start <= 0.0001f && settings.end >= 0.9999f;
    }

    // Ramps of 2 ms avoid clicks where the cut falls on a non-zero sample: 96 frames at 48000 Hz.
    // The limit of a quarter keeps the two ramps apart, so 100 frames get 25 at each end; fewer
    // than 4 frames are left as they are.
    void fadeEdges (juce::AudioBuffer<float>& buffer, double sampleRate)
    {
        const auto count = buffer.getNumSamples();
        const auto fade = juce::jmin ((int) (sampleRate * 0.002), count / 4);

        if (fade <= 0)
            return;

        buffer.applyGainRamp (0, fade, 0.0f, 1.0f);
        buffer.applyGainRamp (count - fade, fade, 1.0f, 0.0f);
    }

    juce::StringPairArray metadataFor (const SamplerSoundInfo& sound, const SamplerSettings& settings, int length, Region region)
    {
        const auto lengthAsFloat = (float) length;
        // Positions are fractions of the whole sound, but the WAV starts at the region, so its
        // start is subtracted. The end frame is inclusive, hence its offset of 1. For 1000 frames
        // and a region of 250 to 750, a loop from 0.5 to 0.75 becomes 250 to 499. Points outside
        // the region are clamped to its first or last frame.
        const auto loopFrame = [&] (float position, int offset)
        {
            return juce::String (juce::jlimit (0, region.count - 1, framesAt (lengthAsFloat, position) - region.start - offset));
        };

        juce::StringPairArray metadata;
        metadata.set ("MidiUnityNote", juce::String (sound.rootNote));

        if (exportsLoop (settings))
        {
            metadata.set ("NumSampleLoops", "1");
            metadata.set ("Loop0Type", "0");
            metadata.set ("Loop0Start", loopFrame (settings.loopStart, 0));
            metadata.set ("Loop0End", loopFrame (settings.loopEnd, 1));
        }
        else
        {
            metadata.set ("NumSampleLoops", "0");
        }

        if (isWholeLoop (sound, settings))
        {
            metadata.set ("acid stretch", "1");
            metadata.set ("acid beats", juce::String (sound.beats));
            metadata.set ("acid tempo", juce::String (sound.bpm));
            metadata.set ("acid denominator", "4");
            metadata.set ("acid numerator", "4");
        }
        else
        {
            metadata.set ("acid one shot", "1");
        }

        // Written for loops and one-shots alike; the flag marks the note that follows as valid.
        metadata.set ("acid root set", "1");
        metadata.set ("acid root note", juce::String (sound.rootNote));
        return metadata;
    }
}

juce::Result exportSamplerWav (const SamplerSoundInfo& sound,
                               const SamplerSettings& settings,
                               const juce::File& folder,
                               juce::File& wavFile)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (openAudioFile (sound.file, formats));

    // The sound as the sampler plays it: its length is what the file really holds (within
    // the player's limit), never what a header claims.
    juce::AudioBuffer<float> decoded;
    double sampleRate = 0.0;

    if (! readAudio (reader.get(), decoded, sampleRate, maxPlayerSeconds))
        return exportFailure ("No sound in the sampler");

    const auto length = decoded.getNumSamples();
    const auto region = regionOf (length, settings);
    const auto channels = decoded.getNumChannels();
    // This buffer refers to decoded's memory without copying it, so decoded must outlive it and
    // the fade changes decoded too.
    juce::AudioBuffer<float> buffer (decoded.getArrayOfWritePointers(), channels, region.start, region.count);

    // A loop keeps its edges, because a fade there would be heard as a dip on each repeat.
    if (! exportsLoop (settings))
        fadeEdges (buffer, sampleRate);

    const auto metadata = metadataFor (sound, settings, length, region);

    if (! folder.createDirectory())
        return exportFailure ("Couldn't make %1", folder.getFullPathName());

    // From here on the caller's wavFile is set, even when a later step fails.
    wavFile = uniqueFile (folder, exportFileName (sound.name, sound.file) + " (Sampler)", ".wav");

    // The WAV is built in memory and then written in one piece, so that a short write is
    // seen and reported rather than leaving a truncated file behind.
    juce::MemoryBlock wav;

    {
        // The inner scope matters: destroying the writer completes the WAV header and its stream,
        // so wav is whole only after the closing brace.
        auto memory = std::make_unique<juce::MemoryOutputStream> (wav, false);
        const std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (memory.get(), sampleRate,
                                                                                                       (unsigned int) channels, 24,
                                                                                                       metadata, 0));
        // Without a writer the stream still belongs to memory, which frees it; with one, keeping
        // both owners would delete it twice.
        if (writer != nullptr)
            memory.release(); // the writer owns its stream now

        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (buffer, 0, region.count))
            return exportFailure ("Couldn't write a WAV");
    }

    return writeNewFile (wavFile, wav);
}
}
