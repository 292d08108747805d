#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SamplerPanel;

/** The SAMPLER page's envelope screen: the amplitude envelope of the attack, decay, sustain
    and release parameters as a filled curve, with a note when the mode plays the sound to its
    end whatever the key does. It takes no clicks. */
class EnvelopeScreen : public juce::Component
{
public:
    explicit EnvelopeScreen (SamplerPanel& panel);
    ~EnvelopeScreen() override;

    /** The stages on the time axis: attack, decay, the fixed sustain plateau and release, each
        on a square-root scale of its parameter's maximum. */
    struct Times
    {
        float attack, decay, release, total;
    };

    static Times timesFor (float attackMs, float decayMs, float releaseMs);

    /** Where the screen draws: the one-shot caption (empty unless the sound plays to its end),
        the curve and the stage letters; the caption has a band of its own above the curve. */
    struct Areas
    {
        juce::Rectangle<float> caption, plot, labels;
    };

    static Areas areasFor (int width, int height, bool playsToEnd);

    void paint (juce::Graphics& g) override;

private:
    SamplerPanel& panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeScreen)
};
