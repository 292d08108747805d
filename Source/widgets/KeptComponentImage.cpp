/*
 * Chooses at each paint between drawing the component directly and copying a kept image. With no
 * fitting image, the first paint only records the pixel size and sets unchanged; a second one at
 * that size builds the image. Partial invalidations gather in stale, which the next paint redraws
 * into the image before copying it.
 */
#include "widgets/KeptComponentImage.h"

namespace vd
{
void KeptComponentImage::paint (juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto size = component.getLocalBounds() * scale;

    if (image.isNull() || image.getBounds() != size)
    {
        if (! unchanged || seen != size)
        {
            image = {};
            seen = size;
            unchanged = true;
            component.paintEntireComponent (g, false);
            return;
        }

        makeImage (size);
    }

    if (! stale.isEmpty())
        redrawStaleParts (scale);

    g.setColour (juce::Colours::black.withAlpha (component.getAlpha())); // the image takes the component's alpha
    g.drawImage (image, component.getLocalBounds().toFloat());
}

void KeptComponentImage::makeImage (juce::Rectangle<int> size)
{
    image = juce::Image (component.isOpaque() ? juce::Image::RGB : juce::Image::ARGB,
                         juce::jmax (1, size.getWidth()), juce::jmax (1, size.getHeight()), true);
    // Marking the whole area stale lets redrawStaleParts fill the new image within the same paint.
    stale = component.getLocalBounds();
}

void KeptComponentImage::redrawStaleParts (float scale)
{
    // Drawing blends onto the old pixels of a see-through image, so those are cleared first.
    if (! component.isOpaque())
        for (const auto& part : stale)
            image.clear ((part.toFloat() * scale).getSmallestIntegerContainer());

    juce::Graphics ig (image);
    ig.addTransform (juce::AffineTransform::scale (scale));
    ig.reduceClipRegion (stale);
    // True leaves the alpha out here, since paint applies it when copying.
    component.paintEntireComponent (ig, true);
    stale.clear();
}

bool KeptComponentImage::invalidateAll()
{
    image = {};
    stale.clear();
    unchanged = false;
    return true;
}

bool KeptComponentImage::invalidate (const juce::Rectangle<int>& area)
{
    const auto part = area.getIntersection (component.getLocalBounds());

    if (image.isNull() || part == component.getLocalBounds())
        return invalidateAll();

    stale.add (part);
    unchanged = false;
    return true;
}

// Leaves unchanged as it is, so a component that had not changed gets its image back at the next
// paint of the same size.
void KeptComponentImage::releaseResources()
{
    image = {};
    stale.clear();
}

void keepDrawingAsImage (juce::Component& component)
{
    component.setCachedComponentImage (new KeptComponentImage (component));
}
}
