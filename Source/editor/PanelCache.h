#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <list>
#include <vector>

namespace vd
{
/** Draws panels like drawPanel from images it keeps: each panel's shadows by size, and each
    whole panel by size and accent. A page that repaints often (while a preview plays) then
    neither blurs shadows nor fills its large gradients again on every paint. */
class PanelCache
{
public:
    void drawPanel (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour accent, bool accentBar);

    struct Panel
    {
        juce::Rectangle<int> area;
        juce::Colour accent;
        bool accentBar;

        bool operator== (const Panel& other) const
        {
            return area == other.area && accent == other.accent && accentBar == other.accentBar;
        }
    };

    /** Draws the panels, in order, as one layer over bounds, kept until a panel or the size
        changes: a repaint then copies one image instead of one per panel. */
    void drawPanels (juce::Graphics& g, juce::Rectangle<int> bounds, const std::vector<Panel>& panelsToDraw);

private:
    struct Entry
    {
        int width, height;
        float scale;
        bool shadowAlone;
        juce::uint32 accent;
        bool accentBar;
        /** The panel with its shadows around it. */
        juce::Image image;
    };

    /** The entry, made by render when it is missing; the most recently used entries are kept. */
    const Entry& find (std::list<Entry>& entries, Entry key, const std::function<void (juce::Graphics&)>& render);

    std::list<Entry> shadows, panels;

    juce::Image layer;
    juce::Rectangle<int> layerBounds;
    float layerScale = 0.0f;
    std::vector<Panel> layerPanels;
};
}
