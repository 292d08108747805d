/*
 * Defines the sampler's host parameters and turns their raw values into the plain settings struct.
 * The layout pairs each range and default with functions that write a value as text and read typed
 * text back, so the two directions have to agree on units. Raw values travel another way: an array
 * in the order of paramIds::all is checked against a fallback table, then unpacked by position.
 * The ID list, that table and the unpacking indices therefore have to change together.
 */
#include "processor/SamplerParameters.h"

namespace vd
{
namespace
{
    // The plus is added by hand because the number's own text only carries a minus; zero gets no
    // sign.
    juce::String withSign (int value, const char* unit)
    {
        return (value > 0 ? "+" : "") + juce::String (value) + unit;
    }

    using FloatAttributes = juce::AudioParameterFloatAttributes;

    // Takes plain function pointers, so a format and its parser are handed over as a pair and
    // neither can hold state.
    FloatAttributes attributes (juce::String (*format) (float, int), float (*parse) (const juce::String&))
    {
        return FloatAttributes().withStringFromValueFunction (format).withValueFromStringFunction (parse);
    }

    // Without attrs the parameter keeps JUCE's default text conversion, as the start, end and loop
    // points do. The 1 is the ID's version hint; hosts and saved states find a parameter by its
    // ID, so the ID strings have to stay stable.
    std::unique_ptr<juce::AudioParameterFloat> floatParameter (const char* id, const char* name,
                                                               juce::NormalisableRange<float> range, float defaultValue,
                                                               FloatAttributes attrs = {})
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, range,
                                                            defaultValue, attrs);
    }

    juce::NormalisableRange<float> linear (float start, float end)
    {
        return { start, end };
    }

    std::unique_ptr<juce::AudioParameterChoice> choiceParameter (const char* id, const char* name,
                                                                 const juce::StringArray& choices, int defaultIndex)
    {
        return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, defaultIndex);
    }

    std::unique_ptr<juce::AudioParameterBool> boolParameter (const char* id, const char* name)
    {
        return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, false);
    }

    // Fallbacks for raw values that are not finite, in paramIds::all order.
    constexpr float fallbacks[paramIds::count] = { 0, 0, 0, 0, 1, 0, 1, 0, 1, 600, 1, 150, 0.5f,
                                                   0, 20000, 0.15f, 0, 0, 0, 0, 0, 2 };
}

// The centre must lie strictly between start and end, since the skew comes from the logarithm of
// its proportion. For glide, 200 in 0 to 2000 is proportion 0.1, giving a skew of log 0.5 / log
// 0.1, about 0.301, and 0.1 to that power is 0.5.
juce::NormalisableRange<float> rangeWithCentre (float start, float end, float centre)
{
    juce::NormalisableRange<float> range (start, end);
    range.setSkewForCentre (centre);
    return range;
}

juce::String formatMilliseconds (float value, int)
{
    if (value < 10.0f)
        return juce::String (value, 1) + " ms";

    if (value < 1000.0f)
        return juce::String (juce::roundToInt (value)) + " ms";

    return juce::String (value / 1000.0f, 2) + " s";
}

juce::String formatPercent (float value, int)
{
    return juce::String (juce::roundToInt (value * 100.0f)) + " %";
}

juce::String formatSignedPercent (float value, int)
{
    // The sign is chosen after rounding, so 0.004 reads "0 %" and not "+0 %".
    return withSign (juce::roundToInt (value * 100.0f), " %");
}

juce::String formatDecibels (float value, int)
{
    // Values that would round to zero are caught first, or -0.04 could read "-0.0 dB" and 0.04
    // "+0.0 dB".
    if (std::abs (value) < 0.05f)
        return "0.0 dB";

    return (value > 0.0f ? "+" : "") + juce::String (value, 1) + " dB";
}

juce::String formatFrequency (float value, int)
{
    if (value < 1000.0f)
        return juce::String (juce::roundToInt (value)) + " Hz";

    // Two decimals below 10 kHz, one from there on: 1500 gives "1.50 kHz", 12000 gives "12.0 kHz".
    return juce::String (value / 1000.0f, value < 10000.0f ? 2 : 1) + " kHz";
}

juce::String formatCents (float value, int)
{
    return withSign (juce::roundToInt (value), " ct");
}

juce::String formatSemitones (int value, int)
{
    return withSign (value, " st");
}

float parseMilliseconds (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto number = trimmed.getFloatValue();

    // This test has to come first, because "ms" also ends with "s" and "150 ms" would become
    // 150000. Text without a unit counts as milliseconds.
    if (trimmed.endsWithIgnoreCase ("ms"))
        return number;

    return trimmed.endsWithIgnoreCase ("s") ? number * 1000.0f : number;
}

// Undoes both percent formats, as the number is read up to the unit: "50 %" gives 0.5.
float parsePercent (const juce::String& text)
{
    return text.getFloatValue() / 100.0f;
}

float parseDecibels (const juce::String& text)
{
    return text.getFloatValue();
}

float parseFrequency (const juce::String& text)
{
    // The k of "kHz" scales the number: "1.50 kHz" gives 1500, "440 Hz" gives 440.
    return text.getFloatValue() * (text.containsChar ('k') ? 1000.0f : 1.0f);
}

float parseCents (const juce::String& text)
{
    return text.getFloatValue();
}

int parseSemitones (const juce::String& text)
{
    return text.getIntValue();
}

// Each choice's position in its list is the number the engine receives, so reordering or inserting
// entries changes what saved values mean. The slices default, index 2, stands for 16.
juce::AudioProcessorValueTreeState::ParameterLayout createSamplerParameterLayout()
{
    const auto time = attributes (formatMilliseconds, parseMilliseconds);
    const auto percent = attributes (formatPercent, parsePercent);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (choiceParameter (paramIds::mode, "Sampler Mode", { "Classic", "One-shot", "Slice" }, 0),
                boolParameter (paramIds::loop, "Sampler Loop"),
                boolParameter (paramIds::tempo, "Sampler Follow Tempo"),
                floatParameter (paramIds::start, "Sampler Start", linear (0, 1), 0),
                floatParameter (paramIds::end, "Sampler End", linear (0, 1), 1),
                floatParameter (paramIds::loopStart, "Sampler Loop Start", linear (0, 1), 0),
                floatParameter (paramIds::loopEnd, "Sampler Loop End", linear (0, 1), 1),
                floatParameter (paramIds::volume, "Sampler Volume", linear (-36, 6), 0,
                                attributes (formatDecibels, parseDecibels)),
                floatParameter (paramIds::attack, "Sampler Attack", rangeWithCentre (0.5f, 4000, 80), 1, time),
                floatParameter (paramIds::decay, "Sampler Decay", rangeWithCentre (1, 8000, 400), 600, time),
                floatParameter (paramIds::sustain, "Sampler Sustain", linear (0, 1), 1, percent),
                floatParameter (paramIds::release, "Sampler Release", rangeWithCentre (2, 10000, 400), 150, time),
                floatParameter (paramIds::velocity, "Sampler Velocity", linear (0, 1), 0.5f, percent),
                choiceParameter (paramIds::filter, "Sampler Filter", { "Off", "Low-pass", "High-pass", "Band-pass" }, 0),
                floatParameter (paramIds::cutoff, "Sampler Cutoff", rangeWithCentre (20, 20000, 1000), 20000,
                                attributes (formatFrequency, parseFrequency)),
                floatParameter (paramIds::resonance, "Sampler Resonance", linear (0, 1), 0.15f, percent),
                floatParameter (paramIds::envAmount, "Sampler Filter Envelope", linear (-1, 1), 0,
                                attributes (formatSignedPercent, parsePercent)),
                std::make_unique<juce::AudioParameterInt> (juce::ParameterID { paramIds::transpose, 1 },
                                                           "Sampler Transpose", -24, 24, 0,
                                                           juce::AudioParameterIntAttributes()
                                                               .withStringFromValueFunction (formatSemitones)
                                                               .withValueFromStringFunction (parseSemitones)),
                floatParameter (paramIds::fine, "Sampler Fine", linear (-100, 100), 0,
                                attributes (formatCents, parseCents)),
                floatParameter (paramIds::glide, "Sampler Glide", rangeWithCentre (0, 2000, 200), 0, time),
                choiceParameter (paramIds::voices, "Sampler Voices", { "Poly", "Mono", "Legato" }, 0),
                choiceParameter (paramIds::slices, "Sampler Slices", { "4", "8", "16", "32", "64" }, 2));
    return layout;
}

// The index is not checked; it must be from 0 to paramIds::count - 1.
float samplerParameterFallback (int index)
{
    return fallbacks[index];
}

// Expects values in real units, such as milliseconds and hertz, not normalised ones. All 22
// parameter fields are overwritten, so the struct's own initial values do not show through;
// hostBpm is not among them and stays 0.
SamplerSettings samplerSettingsFromRaw (const float (&raw)[paramIds::count])
{
    float v[paramIds::count];

    // Replaced before any use, since a NaN would otherwise spread into the rounding and
    // comparisons below.
    for (int i = 0; i < paramIds::count; ++i)
        v[i] = std::isfinite (raw[i]) ? raw[i] : fallbacks[i];

    SamplerSettings s;
    s.mode = juce::roundToInt (v[0]);
    s.loop = v[1] > 0.5f;
    s.followTempo = v[2] > 0.5f;
    s.start = v[3];
    // Keeps the region from being empty or reversed: start 0.8 with end 0.3 gives end 0.801. The
    // start wins, so start 1 puts the end at 1.001.
    s.end = juce::jmax (v[4], s.start + 0.001f);
    s.loopStart = v[5];
    s.loopEnd = juce::jmax (v[6], s.loopStart + 0.001f);
    s.volume = v[7];
    s.attack = v[8];
    s.decay = v[9];
    s.sustain = v[10];
    s.release = v[11];
    s.velocity = v[12];
    s.filter = juce::roundToInt (v[13]);
    s.cutoff = v[14];
    s.resonance = v[15];
    s.envAmount = v[16];
    s.transpose = v[17];
    s.fine = v[18];
    s.glide = v[19];
    s.voices = juce::roundToInt (v[20]);
    // Turns the choice index into a count by doubling from 4: index 0 gives 4, 2 gives 16, 4 gives
    // 64. The limit keeps the shift inside that list.
    s.slices = 4 << juce::jlimit (0, 4, juce::roundToInt (v[21]));
    return s;
}
}
