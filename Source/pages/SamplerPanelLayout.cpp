// The SAMPLER page's geometry and drawing: where every child goes and what the page paints
// around them.

#include "pages/SamplerPanel.h"

#include "Language.h"
#include "look/Categories.h"
#include "look/Drawing.h"
#include "look/Fonts.h"
#include "look/Icons.h"
#include "pages/EnvelopeScreen.h"
#include "pages/Keys.h"
#include "pages/WaveScreen.h"
#include "processor/VendaroProcessor.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace
{
const juce::Colour teal { 0xff4ddbcc }, dimText { 0x8cf2ede6 };

/** The rectangle less the given margins, never below a size of 0. */
juce::Rectangle<int> inset (juce::Rectangle<int> r, int left, int top, int right, int bottom)
{
    return { r.getX() + left, r.getY() + top, juce::jmax (r.getWidth() - left - right, 0), juce::jmax (r.getHeight() - top - bottom, 0) };
}

juce::Rectangle<int> box (int x, int y, int width, int height)
{
    return { x, y, juce::jmax (width, 0), juce::jmax (height, 0) };
}

/** A tempo in the general number format: at most six significant digits, no trailing zeros. */
juce::String tempoText (double bpm)
{
    std::ostringstream text;
    // The classic locale keeps the decimal mark a point whatever the global locale is: 97.5 gives
    // "97.5", 120.0 gives "120" and 123.4567 gives "123.457".
    text.imbue (std::locale::classic());
    text << std::setprecision (6) << bpm;
    return text.str();
}

juce::String noteName (int note)
{
    // Sharps, with the octave, and middle C (60) as C3, so 36 reads "C1".
    return juce::MidiMessage::getMidiNoteName (note, true, true, 3);
}
}

void SamplerPanel::layoutKnob (Knob& knob, juce::Rectangle<int> column)
{
    // The slider ends 30 px above the column's bottom; paintKnobTexts() draws the caption and the
    // value into that space, so the two methods must change together.
    knob.slider.setBounds (box (column.getX() + 6, column.getY() + 2, column.getWidth() - 12, column.getHeight() - 32));
}

void SamplerPanel::resized()
{
    // Each removeFrom call cuts its piece off what is left of a rectangle, so the order of the
    // calls is the layout. The areas kept here are what paint() and opaqueAreas() read later.
    auto work = inset (getLocalBounds(), 18, 18, 18, 18);
    // 27 percent of the width, held within 240 to 320: 1000 gives 270. The outer limit lets the
    // list shrink further when the page itself is narrower.
    const auto listWidth = juce::jmin (work.getWidth(), juce::jlimit (240, 320, work.getWidth() * 27 / 100));
    areas.listArea = work.removeFromLeft (listWidth);
    work.removeFromLeft (16);
    areas.samplerArea = work;

    // SOUNDS
    auto inner = inset (areas.listArea, 16, 16, 16, 16);
    areas.listHeader = inner.removeFromTop (30);
    inner.removeFromTop (12);
    categoryBox.setBounds (inner.removeFromTop (32));
    inner.removeFromTop (8);
    areas.statusArea = inner.removeFromBottom (36);
    list.setBounds (inner);

    // SAMPLER
    inner = inset (areas.samplerArea, 18, 16, 18, 16);
    // Taken before the cuts below, which shorten inner only at its top and bottom, so both hold
    // for all rows.
    const auto x0 = inner.getX(), d = inner.getWidth();
    areas.samplerHeader = inner.removeFromTop (30);
    const auto textWidth = getLookAndFeel().getTextButtonFont (exportButton, 28).getStringWidthFloat (exportButton.getButtonText());
    const auto exportWidth = juce::jmax (100, (int) std::ceil (textWidth) + 24);
    exportButton.setBounds (areas.samplerHeader.getRight() - exportWidth, areas.samplerHeader.getY() + 1, exportWidth, 28);

    inner.removeFromTop (12);
    auto modeRow = inner.removeFromTop (32);
    auto left = modeRow;

    for (auto* button : { &classicButton, &oneShotButton, &sliceButton })
    {
        button->setBounds (left.removeFromLeft (100));
        left.removeFromLeft (6);
    }

    slicesBox.setBounds (inset (left.removeFromLeft (118), 0, 1, 0, 1));
    tempoButton.setBounds (modeRow.removeFromRight (84));
    modeRow.removeFromRight (6);
    loopButton.setBounds (modeRow.removeFromRight (84));

    inner.removeFromTop (12);
    const auto remaining = inner.getHeight();
    // A sixth of the height left, within 64 to 96 px but never more than there is: 480 gives 80.
    keys->setBounds (inner.removeFromBottom (juce::jmin (remaining, juce::jlimit (64, 96, remaining / 6))));
    inner.removeFromBottom (12);
    const auto between = inner.getHeight();
    const auto rowHeight = juce::jlimit (78, 96, between / 4);
    // The 38 px are two headings of 13 and the gap of 12 between the rows, which leaves row2
    // exactly rowHeight high. With 388 px between, a quarter is 97, limited to 96; the block takes
    // 230 and the wave screen gets 158 - 10 = 148.
    auto block = inner.removeFromBottom (juce::jmin (between, 2 * rowHeight + 38));
    waveScreen->setBounds (inset (inner, 0, 0, 0, 10));

    auto row1 = block.removeFromTop (juce::jmin (block.getHeight(), rowHeight + 13));
    areas.ampHeading = row1.removeFromTop (13);
    block.removeFromTop (12);
    const auto strip = block.removeFromTop (13);
    const auto row2 = block;
    const auto n = d / 8;

    for (int i = 0; i < 6; ++i)
        layoutKnob (*knobs[i], box (x0 + i * n, row1.getY(), n, row1.getHeight()));

    // Takes the last two columns and the pixels d / 8 dropped: with d = 803, n is 100 and the
    // screen runs from 608 to 795, 8 px clear at either side.
    envelopeScreen->setBounds (box (x0 + 6 * n + 8, row1.getY() + 4, d - 6 * n - 16, row1.getHeight() - 14));

    areas.filterHeading = box (x0, strip.getY(), 4 * n, 13);
    areas.pitchHeading = box (x0 + 4 * n, strip.getY(), 4 * n, 13);
    const auto l2 = row2.getHeight();
    // Centres the 30 px box above the 28 px label: in a row of 96 it starts 19 px down. The
    // label's top is also where the knob captions start, so TYPE and VOICES line up with them.
    const auto boxY = row2.getY() + (l2 - 28 - 30) / 2;
    areas.typeLabelArea = box (x0, row2.getY() + l2 - 28, n, 28);
    filterBox.setBounds (box (x0 + 4, boxY, n - 8, 30));

    // The knobs are placed by their position in the array: 0 to 5 fill the upper row, 6 to 8 take
    // columns 1 to 3 and 9 to 11 columns 4 to 6. Columns 0 and 7 hold the filter and voices boxes.
    for (int i = 0; i < 3; ++i)
    {
        layoutKnob (*knobs[6 + i], box (x0 + (1 + i) * n, row2.getY(), n, l2));
        layoutKnob (*knobs[9 + i], box (x0 + (4 + i) * n, row2.getY(), n, l2));
    }

    const auto voicesWidth = juce::jmin (n, d - 7 * n);
    areas.voicesLabelArea = box (x0 + 7 * n, row2.getY() + l2 - 28, voicesWidth, 28);
    voicesBox.setBounds (box (x0 + 7 * n + 4, boxY, voicesWidth - 8, 30));
}

//==============================================================================
juce::Colour SamplerPanel::loadedCategoryColour() const
{
    return vd::categoryColour (loadedCategory.isNotEmpty() ? loadedCategory : samplerTree().getProperty ("category").toString());
}

juce::String SamplerPanel::waveInfoText() const
{
    const auto sampler = samplerTree();

    if (! sampler.isValid())
        return {};

    juce::String text;

    // The mode arrives as a float, so it is tested halfway between 1 and 2.
    if (rawValue ("smp_mode") > 1.5f)
    {
        const auto n = sliceCount();
        // Slices are counted on consecutive notes from 36: 16 of them end at 35 + 16 = 51, giving
        // "16 SLICES C1-D#2".
        text << n << " SLICES " << noteName (36) << "-" << noteName (35 + n);
    }
    else
    {
        text << "ROOT " << noteName (rootNote());
    }

    if (const auto bpm = (double) sampler.getProperty ("bpm", 0.0); bpm > 0.0)
        text << juce::String::fromUTF8 ("  \xc2\xb7  ") << tempoText (bpm) << " BPM";

    return text;
}

//==============================================================================
juce::RectangleList<int> SamplerPanel::opaqueAreas() const
{
    juce::RectangleList<int> bodies;
    bodies.addWithoutMerging (vd::panelBody (areas.listArea));
    bodies.addWithoutMerging (vd::panelBody (areas.samplerArea));
    return bodies;
}

void SamplerPanel::paint (juce::Graphics& g)
{
    vd::drawPanel (g, areas.listArea.toFloat(), teal, false);

    auto header = areas.listHeader;
    const auto packTitle = pack == nullptr ? vd::tr ("No pack yet") : pack->isFavourites ? vd::tr ("Favourites") : pack->name;
    vd::drawIconTitle (g, header, vd::iconLevels, teal, vd::tr ("SOUNDS"), packTitle);

    g.setFont (vd::uiFont (12.0f));
    status.draw (g, areas.statusArea, vd::tr ("Click a sound to load it. Play it from your MIDI keyboard or the keys."), dimText);

    const auto accent = loadedCategoryColour();
    vd::drawPanel (g, areas.samplerArea.toFloat(), accent, false);

    // The title stops 8 px before the export button. On a narrow page its right edge is held at
    // the header's left, so it becomes empty instead of moving.
    auto title = areas.samplerHeader.withRight (juce::jmax (areas.samplerHeader.getX(), exportButton.getX() - 8));
    const auto name = samplerTree().getProperty ("name").toString();
    vd::drawIconTitle (g, title, vd::iconGrid, accent, vd::tr ("SAMPLER"), name.isNotEmpty() ? name : vd::tr ("No sound loaded"));

    vd::drawSectionHeading (g, areas.ampHeading, "AMP", juce::Colour (0xffffbd6b));
    // The pitch area begins where the filter area ends; the 12 px keep the two headings apart.
    vd::drawSectionHeading (g, inset (areas.filterHeading, 0, 0, 12, 0), "FILTER", juce::Colour (0xff6cb8ff));
    vd::drawSectionHeading (g, areas.pitchHeading, "PITCH", juce::Colour (0xffff7ad9));

    paintKnobTexts (g);

    // paintKnobTexts() changes the font and colour of g, so both are set again.
    g.setFont (vd::capsFont (9.5f));
    g.setColour (dimText);
    g.drawText ("TYPE", areas.typeLabelArea.withHeight (juce::jmin (12, areas.typeLabelArea.getHeight())), juce::Justification::centred, true);
    g.drawText ("VOICES", areas.voicesLabelArea.withHeight (juce::jmin (12, areas.voicesLabelArea.getHeight())), juce::Justification::centred, true);
}

void SamplerPanel::paintKnobTexts (juce::Graphics& g)
{
    const auto captionFont = vd::capsFont (9.5f);
    const auto valueFont = vd::textFont (10.5f);

    for (auto* knob : knobs)
    {
        const auto s = knob->slider.getBounds();
        g.setFont (captionFont);
        g.setColour (dimText);
        g.drawText (knob->label, s.getX() - 6, s.getBottom() + 2, s.getWidth() + 12, 12, juce::Justification::centred, true);

        // A knob whose parameter is not found still has its caption, but no value.
        if (auto* p = parameter (knob->paramId))
        {
            const auto label = p->getLabel();
            g.setFont (valueFont);
            g.setColour (juce::Colour (0xfff2ede6));
            g.drawText (p->getCurrentValueAsText() + (label.isNotEmpty() ? " " + label : juce::String()),
                        s.getX() - 6, s.getBottom() + 14, s.getWidth() + 12, 14, juce::Justification::centred, true);
        }
    }
}
