#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The 22 sampler parameters in engine units, plus the host tempo: the plain snapshot
    that the audio block takes once per block and the exports fill from the controls. */
struct SamplerSettings
{
    int slices = 16;
    int mode = 0;     // 0 Classic, 1 One-shot, 2 Slice
    int voices = 0;   // 0 Poly, 1 Mono, 2 Legato
    int filter = 0;   // 0 Off, 1 Low-pass, 2 High-pass, 3 Band-pass
    bool loop = false;
    bool followTempo = false;
    float start = 0.0f;
    float end = 1.0f;
    float loopStart = 0.0f;
    float loopEnd = 1.0f;
    float attack = 1.0f;
    float decay = 300.0f;
    float sustain = 1.0f;
    float release = 200.0f;
    float cutoff = 20000.0f;
    float resonance = 0.1f;
    float envAmount = 0.0f;
    float transpose = 0.0f;
    float fine = 0.0f;
    float glide = 0.0f;
    float velocity = 0.5f;
    float volume = 0.0f;
    double hostBpm = 0.0;
};

namespace vd
{
/** The parameter IDs in the order of the host's parameter list. */
namespace paramIds
{
    inline constexpr const char* mode        = "smp_mode";
    inline constexpr const char* loop        = "smp_loop";
    inline constexpr const char* tempo       = "smp_tempo";
    inline constexpr const char* start       = "smp_start";
    inline constexpr const char* end         = "smp_end";
    inline constexpr const char* loopStart   = "smp_loop_start";
    inline constexpr const char* loopEnd     = "smp_loop_end";
    inline constexpr const char* volume      = "smp_volume";
    inline constexpr const char* attack      = "smp_attack";
    inline constexpr const char* decay       = "smp_decay";
    inline constexpr const char* sustain     = "smp_sustain";
    inline constexpr const char* release     = "smp_release";
    inline constexpr const char* velocity    = "smp_velocity";
    inline constexpr const char* filter      = "smp_filter";
    inline constexpr const char* cutoff      = "smp_cutoff";
    inline constexpr const char* resonance   = "smp_reso";
    inline constexpr const char* envAmount   = "smp_env";
    inline constexpr const char* transpose   = "smp_transpose";
    inline constexpr const char* fine        = "smp_fine";
    inline constexpr const char* glide       = "smp_glide";
    inline constexpr const char* voices      = "smp_voices";
    inline constexpr const char* slices      = "smp_slices";

    inline constexpr int count = 22;
    inline constexpr const char* all[count] = { mode, loop, tempo, start, end, loopStart, loopEnd,
                                                volume, attack, decay, sustain, release, velocity,
                                                filter, cutoff, resonance, envAmount, transpose,
                                                fine, glide, voices, slices };
}

/** A range whose normalised middle (0.5) maps to centre. */
juce::NormalisableRange<float> rangeWithCentre (float start, float end, float centre);

// Value-to-text functions of the parameters (the whole text is always returned).
juce::String formatMilliseconds (float value, int maximumLength = 0);
juce::String formatPercent (float value, int maximumLength = 0);
juce::String formatSignedPercent (float value, int maximumLength = 0);
juce::String formatDecibels (float value, int maximumLength = 0);
juce::String formatFrequency (float value, int maximumLength = 0);
juce::String formatCents (float value, int maximumLength = 0);
juce::String formatSemitones (int value, int maximumLength = 0);

// Text-to-value functions of the parameters.
float parseMilliseconds (const juce::String& text);
float parsePercent (const juce::String& text);
float parseDecibels (const juce::String& text);
float parseFrequency (const juce::String& text);
float parseCents (const juce::String& text);
int parseSemitones (const juce::String& text);

/** The 22 sampler parameters, in the host's order. */
juce::AudioProcessorValueTreeState::ParameterLayout createSamplerParameterLayout();

/** Builds a snapshot from raw parameter values given in the order of paramIds::all;
    a value that is not finite takes its parameter's fallback. */
SamplerSettings samplerSettingsFromRaw (const float (&raw)[paramIds::count]);

/** The fallback of each parameter for a raw value that is not finite, in paramIds::all order. */
float samplerParameterFallback (int index);
}
