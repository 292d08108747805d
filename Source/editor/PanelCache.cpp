#include "editor/PanelCache.h"

#include "editor/Drawing.h"

namespace vd
{
namespace
{
    /** Room around a panel for its shadows: the large one reaches 31 px out and 16 px down. */
    constexpr int shadowMargin = 48;

    /** Enough for every panel of a page and a few accents or sizes more. */
    constexpr size_t maxEntries = 8;

    template <typename Key>
    bool sameKey (const Key& a, const Key& b)
    {
        return a.width == b.width && a.height == b.height && a.scale == b.scale && a.accent == b.accent
            && a.accentBar == b.accentBar;
    }
}

void PanelCache::drawPanel (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour accent, bool accentBar)
{
    if (area.isEmpty())
        return;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto local = juce::Rectangle<int> (shadowMargin, shadowMargin, area.getWidth(), area.getHeight()).toFloat();

    const auto& panel = find (panels, { area.getWidth(), area.getHeight(), scale, accent.getARGB(), accentBar, {} },
                              [&] (juce::Graphics& pg)
                              {
                                  const auto& shadow = find (shadows, { area.getWidth(), area.getHeight(), scale, 0, false, {} },
                                                             [&] (juce::Graphics& sg) { drawPanelShadow (sg, local); });
                                  pg.drawImageTransformed (shadow.image, juce::AffineTransform::scale (1.0f / scale));
                                  drawPanelFace (pg, local, accent, accentBar);
                              });

    const auto origin = area.getPosition() - juce::Point<int> (shadowMargin, shadowMargin);

    if (scale == 1.0f)
        g.drawImageAt (panel.image, origin.x, origin.y);
    else
        g.drawImageTransformed (panel.image, juce::AffineTransform::scale (1.0f / scale).translated (origin.toFloat()));
}

const PanelCache::Entry& PanelCache::find (std::list<Entry>& entries, Entry key, const std::function<void (juce::Graphics&)>& render)
{
    for (auto it = entries.begin(); it != entries.end(); ++it)
    {
        if (sameKey (*it, key))
        {
            entries.splice (entries.begin(), entries, it);
            return entries.front();
        }
    }

    if (entries.size() >= maxEntries)
        entries.pop_back();

    const auto pixels = [&] (int size) { return juce::roundToInt ((float) (size + 2 * shadowMargin) * key.scale); };
    key.image = juce::Image (juce::Image::ARGB, pixels (key.width), pixels (key.height), true);

    {
        juce::Graphics g (key.image);
        g.addTransform (juce::AffineTransform::scale (key.scale));
        render (g);
    }

    entries.push_front (std::move (key));
    return entries.front();
}
}
