/*
 * Draws panels from images kept at two levels. find holds short lists of single panels and of bare
 * shadows, most recently used first, and drawPanels keeps a whole set of panels as one layer. A
 * missing panel is composed from its cached shadow and a fresh face, so a new accent does not blur
 * the shadow again. Images are made in physical pixels and scaled back when drawn.
 */
#include "editor/PanelCache.h"

#include "editor/Drawing.h"

namespace vd
{
namespace
{
    /** Room around a panel for its shadows: the large one reaches 31 px out and 16 px down. */
    constexpr int shadowMargin = 48;

    /** The four panels of a page and one accent more; shadows for the four sizes. Shadows are
        kept as alpha alone, a quarter of the memory of a panel. */
    constexpr size_t maxPanels = 5, maxShadows = 4;
}

void PanelCache::drawPanel (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour accent, bool accentBar)
{
    if (area.isEmpty())
        return;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The panel sits at the margin instead of its place on the page, so panels of equal size and
    // look share one image wherever they are.
    const auto local = juce::Rectangle<int> (shadowMargin, shadowMargin, area.getWidth(), area.getHeight()).toFloat();

    const auto& panel = find (panels, { area.getWidth(), area.getHeight(), scale, false, accent.getARGB(), accentBar, {} },
                              [&] (juce::Graphics& pg)
                              {
                                  // Accent and bar are left neutral in the key, so panels of one
                                  // size share a shadow. The shadow goes into the other list, so
                                  // this nested call cannot disturb the panel search.
                                  const auto& shadow = find (shadows, { area.getWidth(), area.getHeight(), scale, true, 0, false, {} },
                                                             [&] (juce::Graphics& sg) { drawPanelShadow (sg, local); });
                                  pg.setColour (juce::Colours::black);
                                  // The final true fills the image's alpha with the current
                                  // colour, hence the black set before.
                                  pg.drawImageTransformed (shadow.image, juce::AffineTransform::scale (1.0f / scale), true);
                                  drawPanelFace (pg, local, accent, accentBar);
                              });

    // A panel at 100, 60 has its image drawn at 52, 12.
    const auto origin = area.getPosition() - juce::Point<int> (shadowMargin, shadowMargin);

    if (scale == 1.0f)
        g.drawImageAt (panel.image, origin.x, origin.y);
    else
        g.drawImageTransformed (panel.image, juce::AffineTransform::scale (1.0f / scale).translated (origin.toFloat()));
}

void PanelCache::drawPanels (juce::Graphics& g, juce::Rectangle<int> bounds, const std::vector<Panel>& panelsToDraw)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (bounds.isEmpty())
        return;

    if (layer.isNull() || bounds != layerBounds || scale != layerScale || panelsToDraw != layerPanels)
    {
        layer = juce::Image (juce::Image::ARGB, juce::roundToInt ((float) bounds.getWidth() * scale),
                             juce::roundToInt ((float) bounds.getHeight() * scale), true);
        juce::Graphics lg (layer);
        // Besides enlarging the drawing, this makes drawPanel read the same scale from lg, so its
        // cached images match the screen's pixels.
        lg.addTransform (juce::AffineTransform::scale (scale));

        for (const auto& panel : panelsToDraw)
            drawPanel (lg, panel.area - bounds.getPosition(), panel.accent, panel.accentBar);

        layerBounds = bounds;
        layerScale = scale;
        layerPanels = panelsToDraw;
    }

    if (scale == 1.0f)
        g.drawImageAt (layer, bounds.getX(), bounds.getY());
    else
        g.drawImageTransformed (layer, juce::AffineTransform::scale (1.0f / scale).translated (bounds.getPosition().toFloat()));
}

const PanelCache::Entry& PanelCache::find (std::list<Entry>& entries, Entry key, const std::function<void (juce::Graphics&)>& render)
{
    const auto sameKey = [&key] (const Entry& e)
    {
        return e.width == key.width && e.height == key.height && e.scale == key.scale && e.shadowAlone == key.shadowAlone
            && e.accent == key.accent && e.accentBar == key.accentBar;
    };

    for (auto it = entries.begin(); it != entries.end(); ++it)
    {
        if (sameKey (*it))
        {
            // Moves the entry to the front without copying it, which keeps the last entry the
            // least recently used.
            entries.splice (entries.begin(), entries, it);
            return entries.front();
        }
    }

    // Makes room by dropping the oldest entry. A returned reference is valid only until its entry
    // is dropped, so callers use it before searching the same list again.
    if (entries.size() >= (key.shadowAlone ? maxShadows : maxPanels))
        entries.pop_back();

    // A width of 200 at scale 1.5 gives (200 + 96) * 1.5 = 444 pixels.
    const auto pixels = [&] (int size) { return juce::roundToInt ((float) (size + 2 * shadowMargin) * key.scale); };
    const auto format = key.shadowAlone ? juce::Image::SingleChannel : juce::Image::ARGB;
    key.image = juce::Image (format, pixels (key.width), pixels (key.height), true);

    {
        // The block ends the Graphics before the image is moved into the list.
        juce::Graphics g (key.image);
        g.addTransform (juce::AffineTransform::scale (key.scale));
        render (g);
    }

    entries.push_front (std::move (key));
    return entries.front();
}
}
