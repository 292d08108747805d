/*
 * Looks the name up through tr at every call, and shortens it with an ellipsis where it overruns
 * the area.
 */
#include "pages/PagePlaceholder.h"

#include "Language.h"
#include "editor/Fonts.h"

namespace vd
{
void drawPageName (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& englishName)
{
    g.setColour (juce::Colour (0x47f2ede6));
    g.setFont (boldDisplayFont (34.0f));
    g.drawText (tr (englishName), area, juce::Justification::centred, true);
}
}
