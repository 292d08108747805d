#pragma once

#include "editor/TrackList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VendaroProcessor;

/** The MAKE page: the tracks to use and what to make of them. */
class MakePanel : public juce::Component
{
public:
    explicit MakePanel (VendaroProcessor& processor);

    /** The gate before a job starts: given the rest of MAKE PACK as a continuation. */
    std::function<void (std::function<void()>)> onBeforeMake;

    /** Called with the folder of a pack the engine has finished. */
    std::function<void (const juce::File&)> onPackMade;

    void refreshTexts();

    /** Takes over a pack's tracks and settings; ignored while a job is being made. */
    void applyPackRequest (const vd::TrackList& request);

    /** The last request taken over. */
    const vd::TrackList& packRequest() const { return request; }

    void paint (juce::Graphics& g) override;

private:
    VendaroProcessor& processor;
    vd::TrackList request;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MakePanel)
};
