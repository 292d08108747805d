#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vd
{
/** Keeps a component's drawing as an image between its changes, in place of JUCE's
    setBufferedToImage, which at every new size draws the component into a new image and then
    blends that image (twice the work of a first paint and of each frame of a live resize).
    Met at a new size or after a repaint of the whole component, the component is drawn
    directly; drawn again with nothing changed, it is kept as an image and copied from then on.
    A repaint of a part (one key of a keyboard) draws only that part into the kept image. A
    component that changes whole at every frame, like a playing row, is thus drawn directly
    each time. Message thread. */
class KeptComponentImage : public juce::CachedComponentImage
{
public:
    explicit KeptComponentImage (juce::Component& owner) : component (owner) {}

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    juce::Component& component;
    juce::Image image;
    juce::RectangleList<int> stale; // the parts of the kept image to draw again
    juce::Rectangle<int> seen;      // the pixel size last drawn directly
    bool unchanged = false;         // nothing asked to be drawn again since

    void makeImage (juce::Rectangle<int> size);
    void redrawStaleParts (float scale);
};

/** Gives the component a KeptComponentImage. */
void keepDrawingAsImage (juce::Component& component);
}
