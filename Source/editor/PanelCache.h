#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <list>

namespace vd
{
/** Draws panels like drawPanel from images it keeps: each panel's shadows by size, and each
    whole panel by size and accent. A page that repaints often (while a preview plays) then
    neither blurs shadows nor fills its large gradients again on every paint. */
class PanelCache
{
public:
    void drawPanel (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour accent, bool accentBar);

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
};
}
