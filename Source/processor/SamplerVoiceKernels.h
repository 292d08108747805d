#pragma once

#include "processor/ChannelPointers.h"
#include "processor/SamplerEngine.h"

#include <array>

namespace vd
{
/** What every voice shares in one render call. */
struct RenderContext
{
    vd::ChannelPointers pointers;
    int frames;
    double increment;
    float gain;
    double edgeInverse;
    double loopStart, loopEnd, loopLength, crossfade;
    bool looping;
    float k;
    float cutoff;
    float envAmount;
    float modWheel;
    float pitchBend;
    double hostRate;

    void wrapIntoLoop (double& position) const
    {
        if (looping && position >= loopEnd)
            position = loopStart + std::fmod (position - loopStart, loopLength);
    }

    double semitonesAt (double pitch) const
    {
        // The pitch wheel spans two semitones either way.
        return 2.0 * pitchBend + pitch;
    }

    double speedAt (double pitch) const
    {
        return std::pow (2.0, semitonesAt (pitch) / 12.0) * increment;
    }

    /** The voice's kept speed when it was worked out from the same pitch and step. */
    double speedOf (const SamplerVoice& voice) const
    {
        if (voice.speedSemitones == semitonesAt (voice.pitch) && voice.speedIncrement == increment)
            return voice.speed;

        return speedAt (voice.pitch);
    }
};

/** Renders output frames [start, start + count) of every active voice with the filter (0 off,
    1 low-pass, 2 high-pass, 3 band-pass), one filter update (16 frames) at a time; four voices
    go through the vector lanes together where they can. */
void renderSamplerVoices (std::array<SamplerVoice, SamplerEngine::numVoices>& voices, const RenderContext& context,
                          int filter, int start, int count);
}
