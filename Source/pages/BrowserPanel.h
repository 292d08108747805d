#pragma once

#include "packs/Pack.h"
#include "packs/PackList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VendaroProcessor;

/** The BROWSE page: the packs and their sounds. */
class BrowserPanel : public juce::Component
{
public:
    explicit BrowserPanel (VendaroProcessor& processor);

    /** Called by MAKE AGAIN with the open pack. */
    std::function<void (const vd::Pack&)> onMakeAgain;

    void refreshTexts();

    /** Reads the pack list of every packs folder again. */
    void refreshPackList();

    /** Opens the pack in the folder. */
    void openPack (const juce::File& packFolder);

    const juce::Array<vd::PackInfo>& listedPacks() const { return packs; }
    const juce::File& openedPack() const { return packFolder; }

    void paint (juce::Graphics& g) override;

private:
    VendaroProcessor& processor;
    juce::Array<vd::PackInfo> packs;
    juce::File packFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserPanel)
};
