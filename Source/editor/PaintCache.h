#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace vd
{
/** Keeps a drawing that changes only with its key as an image at the context's pixel scale,
    so that layers of shadows and gradients are drawn once and then copied. The drawing is
    made again when the key, the area or the scale changes. Message thread. */
class PaintCache
{
public:
    void draw (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& key,
               const std::function<void (juce::Graphics&)>& paint);

private:
    juce::Image image;
    juce::String cachedKey;
    juce::Rectangle<int> cachedArea;
    float cachedScale = 0.0f;
};
}
