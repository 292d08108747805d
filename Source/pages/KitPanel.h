#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VendaroProcessor;

/** The KIT page: sixteen pads playing the pack's sounds. */
class KitPanel : public juce::Component
{
public:
    explicit KitPanel (VendaroProcessor& processor);

    void refreshTexts();

    void paint (juce::Graphics& g) override;

private:
    VendaroProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KitPanel)
};
