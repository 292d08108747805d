#include "pages/BrowserPanel.h"

#include "pages/PagePlaceholder.h"
#include "processor/VendaroProcessor.h"

BrowserPanel::BrowserPanel (VendaroProcessor& p) : processor (p)
{
    setWantsKeyboardFocus (true);
}

void BrowserPanel::refreshTexts() { repaint(); }

void BrowserPanel::refreshPackList()
{
    packs = vd::listPacks();
}

void BrowserPanel::openPack (const juce::File& folder)
{
    packFolder = folder;
    processor.state.setProperty ("lastPack", folder.getFullPathName(), nullptr);
    repaint();
}

void BrowserPanel::paint (juce::Graphics& g)
{
    vd::drawPageName (g, getLocalBounds(), "BROWSE");
}
