#include "pages/KitPanel.h"

#include "pages/PagePlaceholder.h"

KitPanel::KitPanel (VendaroProcessor& p) : processor (p) {}

void KitPanel::refreshTexts() { repaint(); }

void KitPanel::paint (juce::Graphics& g)
{
    vd::drawPageName (g, getLocalBounds(), "KIT");
}
