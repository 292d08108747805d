#include "editor/CachedPanel.h"

#include "editor/Drawing.h"

namespace vd
{
namespace
{
// Room around the panel for its shadows: the widest reaches 30 px out, 16 px further down.
constexpr int shadowMargin = 48;
}

void CachedPanel::draw (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour accent, bool accentBar)
{
    if (area.isEmpty())
        return;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (image.isNull() || area != panelArea || accent != imageAccent || accentBar != imageBar || scale != imageScale)
    {
        panelArea = area;
        imageAccent = accent;
        imageBar = accentBar;
        imageScale = scale;
        imageArea = area.expanded (shadowMargin);
        image = juce::Image (juce::Image::ARGB, juce::roundToInt ((float) imageArea.getWidth() * scale),
                             juce::roundToInt ((float) imageArea.getHeight() * scale), true, juce::SoftwareImageType());

        juce::Graphics ig (image);
        ig.addTransform (juce::AffineTransform::translation ((float) -imageArea.getX(), (float) -imageArea.getY()).scaled (scale));
        drawPanel (ig, area.toFloat(), accent, accentBar);
    }

    // An image is drawn at the opacity of the current colour: draw it opaque.
    g.setOpacity (1.0f);
    g.drawImage (image, imageArea.toFloat());
}
}
