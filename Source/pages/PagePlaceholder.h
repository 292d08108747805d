#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vd
{
/** Draws a page's translated name centred in the page, until the page has its own content. */
void drawPageName (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& englishName);
}
