#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VendaroProcessor;

/** The SAMPLER page: one sound across the keyboard. */
class SamplerPanel : public juce::Component
{
public:
    explicit SamplerPanel (VendaroProcessor& processor);

    void refreshTexts();

    void paint (juce::Graphics& g) override;

private:
    VendaroProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplerPanel)
};
