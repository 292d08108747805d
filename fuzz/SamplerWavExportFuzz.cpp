// The SAMPLER's WAV export of a sound from outside (its format picked by the first byte): a
// header's length never makes it allocate or write more than the sound the sampler plays.
#include "SoundDecoding.h"
#include "packs/SamplerWavExport.h"
#include "processor/LoadedSound.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vdfuzz::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    SamplerSoundInfo sound;
    sound.file = vdfuzz::soundAfterFormatByte (data, size, vdfuzz::root().getChildFile ("packs/Fuzzed Pack/sampled"));
    sound.name = "fuzzed";

    if (sound.file == juce::File())
        return 0;

    SamplerSettings settings;
    settings.start = (float) (data[0] >> 4) / 16.0f;
    settings.loop = (data[0] & 8) != 0;
    settings.loopStart = 0.25f;
    settings.loopEnd = 0.75f;

    const auto folder = vdfuzz::root().getChildFile ("export");
    folder.deleteRecursively();
    juce::File wav;

    if (vd::exportSamplerWav (sound, settings, folder, wav).wasOk())
    {
        // 24-bit stereo of the sampler's longest sound, and room for the header and chunks.
        constexpr juce::int64 largest = (juce::int64) vd::maxPlayerSeconds * 48000 * 2 * 3 + 4096;
        vdfuzz::require (wav.getSize() <= largest, "no longer than the sound the sampler plays");
    }

    return 0;
}
