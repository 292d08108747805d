#include "look/PaintCache.h"

#include "look/Drawing.h"

#include <cmath>

namespace vd
{
void PaintCache::draw (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& key,
                       const std::function<void (juce::Graphics&)>& paint,
                       const juce::Array<juce::Rectangle<int>>& opaqueParts)
{
    if (area.isEmpty())
        return;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    const auto isCached = key == cachedKey && area == cachedArea && scale == cachedScale && image.isValid();

    // A drawing met for the first time (a page's first paint, each frame of a live resize) is
    // painted directly, which spares rendering it into an image and blending that: it is kept
    // only when it comes back.
    if (! isCached && ! (key == seenKey && area == seenArea && scale == seenScale))
    {
        seenKey = key;
        seenArea = area;
        seenScale = scale;

        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);
        g.setColour (juce::Colours::black);
        g.setFont (juce::Font());
        return paint (g);
    }

    if (! isCached)
    {
        image = juce::Image (juce::Image::ARGB, juce::roundToInt ((float) area.getWidth() * scale),
                             juce::roundToInt ((float) area.getHeight() * scale), true);
        {
            juce::Graphics cacheGraphics (image);
            cacheGraphics.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled (scale));
            paint (cacheGraphics);
        }

        opaque.clear();
        cachedKey = key;
        cachedArea = area;
        cachedScale = scale;
        opaqueMade = false;
    }
    else if (! opaqueMade)
    {
        // Opaque parts are kept as RGB copies, which draw without blending, once the drawing
        // is drawn a second time (not while a window is resized). At a fractional scale their
        // pixels would not line up with the rest, so then there are none.
        const auto wholeScale = std::abs (scale - std::round (scale)) < 0.001f;

        for (const auto& part : opaqueParts)
        {
            const auto local = (part - area.getPosition()).getIntersection (area.withZeroOrigin());

            if (wholeScale && ! local.isEmpty())
                opaque.emplace_back (local, opaqueCopy (image, local * (int) std::round (scale)));
        }

        opaqueMade = true;
    }

    const auto placedAt = [&] (juce::Point<int> position)
    { return juce::AffineTransform::scale (1.0f / scale).translated ((float) position.x, (float) position.y); };

    g.setOpacity (1.0f); // an image takes the opacity of the current colour

    {
        juce::Graphics::ScopedSaveState state (g);

        for (const auto& part : opaque)
            g.excludeClipRegion (part.first + area.getPosition());

        g.drawImageTransformed (image, placedAt (area.getPosition()));
    }

    for (const auto& [part, pixels] : opaque)
        g.drawImageTransformed (pixels, placedAt (area.getPosition() + part.getPosition()));
}
}
