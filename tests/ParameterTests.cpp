/*
 * Checks how the sampler's parameters look to a host: the text of a value, the value of a typed
 * text, the middle of skewed ranges, and the order, names and defaults of the whole set. Two
 * tables drive the text tests, which look up each parameter by id in a fresh processor. The last
 * two tests follow the values into the settings struct, once through readSamplerSettings() and
 * once through samplerSettingsFromRaw() with a bare array.
 */
#include <gtest/gtest.h>

#include "processor/VendaroProcessor.h"

namespace
{
struct TextCase
{
    const char* id;
    // In the parameter's own unit (ms, Hz, dB, or the index of a choice), not the host's 0 to 1.
    float value;
    const char* text;
};

// Value texts as the host shows them, taken through the parameters themselves.
const TextCase valueTexts[] = {
    { "smp_attack", 4.5f, "4.5 ms" },      { "smp_glide", 0.0f, "0.0 ms" },
    { "smp_release", 150.0f, "150 ms" },   { "smp_decay", 1500.0f, "1.50 s" },
    { "smp_glide", 1999.9f, "2.00 s" },    { "smp_sustain", 0.15f, "15 %" },
    { "smp_env", 0.5f, "+50 %" },          { "smp_env", 0.0f, "0 %" },
    { "smp_env", -0.25f, "-25 %" },        { "smp_volume", 0.04f, "0.0 dB" },
    { "smp_volume", 6.0f, "+6.0 dB" },     { "smp_volume", -12.0f, "-12.0 dB" },
    { "smp_volume", 3.5f, "+3.5 dB" },     { "smp_cutoff", 440.0f, "440 Hz" },
    { "smp_cutoff", 2500.0f, "2.50 kHz" }, { "smp_cutoff", 12500.0f, "12.5 kHz" },
    { "smp_fine", 12.0f, "+12 ct" },       { "smp_fine", -3.4f, "-3 ct" },
    { "smp_transpose", 7.0f, "+7 st" },    { "smp_transpose", -12.0f, "-12 st" },
    { "smp_transpose", 0.0f, "0 st" },     { "smp_mode", 2.0f, "Slice" },
    { "smp_slices", 4.0f, "64" },          { "smp_voices", 2.0f, "Legato" },
};

struct ParseCase
{
    const char* id;
    const char* text;
    float value;
};

// Typed texts and the value the parameter takes (after its range limits it).
const ParseCase typedTexts[] = {
    { "smp_attack", "2 s", 2000.0f },      { "smp_attack", "150", 150.0f },
    { "smp_attack", "1.5 S", 1500.0f },    { "smp_attack", "20 ms", 20.0f },
    { "smp_release", "40MS", 40.0f },      { "smp_cutoff", "2.5k", 2500.0f },
    { "smp_cutoff", "2.5 kHz", 2500.0f },  { "smp_cutoff", "2.5 KHZ", 20.0f },
    { "smp_sustain", "50 %", 0.5f },       { "smp_env", "-25 %", -0.25f },
    { "smp_volume", "-6 dB", -6.0f },      { "smp_fine", "+12 ct", 12.0f },
    { "smp_transpose", "  -7 st", -7.0f }, { "smp_transpose", "st", 0.0f },
};

juce::RangedAudioParameter& parameter (VendaroProcessor& processor, const char* id)
{
    auto* p = processor.parameters.getParameter (id);
    EXPECT_NE (p, nullptr) << id;
    return *p;
}
}

TEST (SamplerParameters, ValueTexts)
{
    VendaroProcessor processor;

    for (const auto& c : valueTexts)
    {
        auto& p = parameter (processor, c.id);
        // getText() takes a normalised value, so each number goes through its range first; for
        // "smp_slices" 4 is the index whose text is "64".
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.value), 100), juce::String (c.text)) << c.id << " " << c.value;
    }
}

TEST (SamplerParameters, TypedTexts)
{
    VendaroProcessor processor;

    for (const auto& c : typedTexts)
    {
        auto& p = parameter (processor, c.id);
        // The tolerance covers the float round trip through 0 to 1. A capital K does not count as
        // thousands: "2.5 KHZ" comes out at 20, while "2.5k" gives 2500.
        EXPECT_NEAR (p.convertFrom0to1 (p.getValueForText (c.text)), c.value, 1.0e-3f) << c.id << " '" << c.text << "'";
    }
}

TEST (SamplerParameters, CentredRangesHaveTheirCentreInTheMiddle)
{
    VendaroProcessor processor;
    const std::pair<const char*, float> centres[] = {
        { "smp_attack", 80.0f }, { "smp_decay", 400.0f }, { "smp_release", 400.0f },
        { "smp_cutoff", 1000.0f }, { "smp_glide", 200.0f },
    };

    // The tolerance is relative to the centre: 0.1 Hz at 1000 Hz, 0.008 ms at 80 ms.
    for (const auto& [id, centre] : centres)
        EXPECT_NEAR (parameter (processor, id).convertFrom0to1 (0.5f), centre, centre * 1.0e-4f) << id;
}

TEST (SamplerParameters, LayoutOrderIdsAndDefaults)
{
    VendaroProcessor processor;
    const auto& params = processor.getParameters();
    // Fatal on purpose, because the loop below uses the same index for the parameters, the ids and
    // the defaults.
    ASSERT_EQ (params.size(), vd::paramIds::count);

    // In the order of vd::paramIds::all and in each parameter's own unit. A parameter inserted in
    // the middle shifts every entry after it.
    const float defaults[] = { 0, 0, 0, 0, 1, 0, 1, 0, 1, 600, 1, 150, 0.5f, 0, 20000, 0.15f, 0, 0, 0, 0, 0, 2 };

    for (int i = 0; i < params.size(); ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), juce::String (vd::paramIds::all[i]));
        EXPECT_TRUE (p->getName (100).startsWith ("Sampler "));
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), defaults[i], 1.0e-3f) << p->getParameterID();
        // -99 is no default in the table, so getting it back would fail the comparison.
        EXPECT_NEAR (processor.rawParameterValue (vd::paramIds::all[i], -99.0f), defaults[i], 1.0e-3f);
    }
}

TEST (SamplerParameters, SnapshotRules)
{
    VendaroProcessor processor;
    auto set = [&] (const char* id, float value)
    {
        auto& p = parameter (processor, id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    };

    // Start lies behind end and the two loop points coincide. The snapshot moves each end to 0.001
    // after its start: 0.6 gives 0.601 and 0.5 gives 0.501.
    set ("smp_start", 0.6f);
    set ("smp_end", 0.2f);
    set ("smp_loop_start", 0.5f);
    set ("smp_loop_end", 0.5f);
    set ("smp_slices", 4.0f);
    set ("smp_loop", 1.0f);

    const auto s = processor.readSamplerSettings();
    EXPECT_FLOAT_EQ (s.end, 0.601f);
    EXPECT_FLOAT_EQ (s.loopEnd, 0.501f);
    EXPECT_EQ (s.slices, 64);
    EXPECT_TRUE (s.loop);
    // No play head was set and no block has run, so there is no host tempo to report.
    EXPECT_EQ (s.hostBpm, 0.0);
    EXPECT_NEAR (processor.rawParameterValue ("smp_end", -1.0f), 0.2f, 1.0e-6f) << "the parameter keeps the host's value";

    set ("smp_slices", 0.0f);
    EXPECT_EQ (processor.readSamplerSettings().slices, 4);
}

TEST (SamplerParameters, NonFiniteRawValuesTakeTheirFallback)
{
    float raw[vd::paramIds::count];
    // A NaN makes every ordered comparison false, so a plain range limit can let it through; each
    // setting needs a fallback of its own.
    std::fill (std::begin (raw), std::end (raw), std::numeric_limits<float>::quiet_NaN());

    const auto s = vd::samplerSettingsFromRaw (raw);
    EXPECT_EQ (s.slices, 16);
    EXPECT_EQ (s.mode, 0);
    EXPECT_FALSE (s.loop);
    EXPECT_FLOAT_EQ (s.end, 1.0f);
    EXPECT_FLOAT_EQ (s.decay, 600.0f);
    EXPECT_FLOAT_EQ (s.release, 150.0f);
    EXPECT_FLOAT_EQ (s.cutoff, 20000.0f);
    EXPECT_FLOAT_EQ (s.resonance, 0.15f);
    EXPECT_FLOAT_EQ (s.velocity, 0.5f);
}
