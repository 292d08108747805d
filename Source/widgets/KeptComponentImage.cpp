#include "widgets/KeptComponentImage.h"

namespace vd
{
void KeptComponentImage::paint (juce::Graphics& g)
{
    kept.draw (g, component.getLocalBounds(), {}, [this] (juce::Graphics& cg) { component.paintEntireComponent (cg, false); });
}

bool KeptComponentImage::invalidateAll()
{
    kept.forget();
    return true;
}

bool KeptComponentImage::invalidate (const juce::Rectangle<int>&)
{
    kept.forget();
    return true;
}

void KeptComponentImage::releaseResources()
{
    kept.forget();
}

void keepDrawingAsImage (juce::Component& component)
{
    component.setCachedComponentImage (new KeptComponentImage (component));
}
}
