#include "pages/MakePanel.h"

#include "pages/PagePlaceholder.h"
#include "processor/VendaroProcessor.h"

MakePanel::MakePanel (VendaroProcessor& p) : processor (p) {}

void MakePanel::refreshTexts() { repaint(); }

void MakePanel::applyPackRequest (const vd::TrackList& newRequest)
{
    if (vd::isJobActive (processor.engineClient.jobStatus()))
        return;

    request = newRequest;

    if (! request.sources.isEmpty())
        processor.engineClient.startEngine();

    repaint();
}

void MakePanel::paint (juce::Graphics& g)
{
    vd::drawPageName (g, getLocalBounds(), "MAKE");
}
