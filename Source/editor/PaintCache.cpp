/*
 * Paints through an image that is redrawn only when its key, area or scale differs. The key must
 * therefore reflect everything else the paint callback depends on, or an old picture stays.
 */
#include "editor/PaintCache.h"

namespace vd
{
void PaintCache::draw (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& key,
                       const std::function<void (juce::Graphics&)>& paint)
{
    if (area.isEmpty())
        return;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (key != cachedKey || area != cachedArea || scale != cachedScale || ! image.isValid())
    {
        image = juce::Image (juce::Image::ARGB, juce::roundToInt ((float) area.getWidth() * scale),
                             juce::roundToInt ((float) area.getHeight() * scale), true);
        juce::Graphics cacheGraphics (image);
        // Lets paint use the same coordinates as on screen: area's corner lands on pixel 0, 0.
        cacheGraphics.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled (scale));
        paint (cacheGraphics);

        cachedKey = key;
        cachedArea = area;
        cachedScale = scale;
    }

    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale).translated ((float) area.getX(), (float) area.getY()));
}
}
