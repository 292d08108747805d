#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <utility>
#include <vector>

namespace vd
{
/** Keeps a drawing that changes only with its key as an image at the context's pixel scale,
    so that layers of shadows and gradients are drawn once and then copied. A drawing met for
    the first time is painted directly; the image is made when it comes back, and made again
    when the key, the area or the scale changes, or after forget(). Parts that the
    drawing covers opaquely may be named: from its second use on, they are copied without
    blending, which is faster.
    Message thread. */
class PaintCache
{
public:
    void draw (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& key,
               const std::function<void (juce::Graphics&)>& paint,
               const juce::Array<juce::Rectangle<int>>& opaqueParts = {});

    /** Drops the drawing, so that the next draw makes it again. */
    void forget()
    {
        image = {};
        seenKey = {};
        seenArea = {};
    }

private:
    juce::Image image;
    /** The opaque parts, in the area's coordinates, each with its pixels as an RGB image. */
    std::vector<std::pair<juce::Rectangle<int>, juce::Image>> opaque;
    juce::String cachedKey;
    juce::Rectangle<int> cachedArea;
    float cachedScale = 0.0f;
    /** The drawing last painted directly, which is kept when it comes back. */
    juce::String seenKey;
    juce::Rectangle<int> seenArea;
    float seenScale = 0.0f;
    bool opaqueMade = false;
};
}
