#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vd
{
/** drawPanel kept as an image: a panel's soft shadows take far longer to blur than the rest of
    a page takes to draw, so a page that repaints often draws its panels from this cache. The
    image is made again when the area, the accent, the bar or the display scale changes. */
class CachedPanel
{
public:
    void draw (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour accent, bool accentBar);

private:
    juce::Image image;
    juce::Rectangle<int> imageArea, panelArea;
    juce::Colour imageAccent;
    bool imageBar = false;
    float imageScale = 0.0f;
};
}
