#include "pages/SamplerPanel.h"

#include "pages/PagePlaceholder.h"

SamplerPanel::SamplerPanel (VendaroProcessor& p) : processor (p) {}

void SamplerPanel::refreshTexts() { repaint(); }

void SamplerPanel::paint (juce::Graphics& g)
{
    vd::drawPageName (g, getLocalBounds(), "SAMPLER");
}
