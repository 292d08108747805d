// The KIT page's layout and the drawing of everything that is not a child component.

#include "pages/KitPanel.h"

#include "Language.h"
#include "look/Categories.h"
#include "look/Drawing.h"
#include "look/Fonts.h"
#include "look/Icons.h"
#include "packs/MusicalKeys.h"
#include "pages/PadView.h"
#include "pages/SoundLabels.h"
#include "processor/KitModel.h"

namespace
{
const juce::Colour kitAccent { 0xffff9e33 };
const juce::Colour emptyPadColour { 0xff4ddbcc };
// Colours are written alpha first: 0x8c is 140 of 255, about 55 % opaque.
const juce::Colour dimText { 0x8cf2ede6 };

/** The width a header button needs for its text at a height of 28 px, at least minimum. */
int textWidth (juce::TextButton& button, int minimum)
{
    const auto font = button.getLookAndFeel().getTextButtonFont (button, 28);
    // The 24 px leave 12 on each side of centred text. With a minimum of 110, a text 70.3 px wide
    // needs 71 + 24 = 95 and gets 110.
    return juce::jmax (minimum, (int) std::ceil (font.getStringWidthFloat (button.getButtonText())) + 24);
}

/** Takes a slot of the button's text width from the right of the row and centres the
    button, at its full width, on that slot. */
void placeHeaderButton (juce::TextButton& button, int minimum, juce::Rectangle<int>& row, int y)
{
    const auto width = textWidth (button, minimum);
    const auto slot = row.removeFromRight (width);
    // removeFromRight gives no more than the row still has. In a slot of 60 px a 100 px button
    // starts 20 px before it and overhangs both sides equally; with enough room the offset is 0.
    button.setBounds (slot.getX() + (slot.getWidth() - width) / 2, y, width, 28);
}
}

void KitPanel::resized()
{
    auto area = getLocalBounds().reduced (18);
    // The grid is square, so the tighter of width and height decides, with 240 as the floor. The
    // 52 px are the column's margins, 2 x 18, plus the 8 px by which the well extends past the
    // grid on each side. The 128 px are 120 for margins, title row, gaps and status line, and 8 to
    // spare. An area of 964 x 664 gives min (539 - 52, 536) = 487.
    const auto gridSide = juce::jmax (240, juce::jmin (area.getWidth() * 56 / 100 - 52, area.getHeight() - 128));

    layout.leftArea = area.removeFromLeft (gridSide + 52);
    area.removeFromLeft (16);
    layout.rightArea = area;

    // The left column: title row with the kit buttons, the pads, the status line.
    auto left = layout.leftArea.reduced (18, 16);
    layout.kitHeader = left.removeFromTop (30);

    // A copy, so that kitHeader keeps the full row. The buttons are taken from the right, which
    // leaves exportButton leftmost; paintLeftColumn relies on that to know where the title must
    // end.
    auto header = layout.kitHeader;
    placeHeaderButton (resetButton, 70, header, layout.kitHeader.getY() + 1);
    header.removeFromRight (6);
    placeHeaderButton (shuffleKitButton, 110, header, layout.kitHeader.getY() + 1);
    header.removeFromRight (6);
    placeHeaderButton (exportButton, 104, header, layout.kitHeader.getY() + 1);

    left.removeFromTop (22);
    layout.statusLine = left.removeFromBottom (24);
    left.removeFromBottom (12);
    layout.padGrid = { left.getX() + (left.getWidth() - gridSide) / 2, left.getY() + (left.getHeight() - gridSide) / 2,
                       gridSide, gridSide };

    // Three gaps of 10 px make the 30. A grid of 487 gives pads of 114, and the odd pixel stays at
    // the right and top edges' far side.
    const auto padSide = (gridSide - 30) / 4;

    for (int pad = 0; pad < pads.size(); ++pad)
    {
        // Counts from the bottom left upwards: pad 0 is in column 0, row 3, pad 5 in column 1, row
        // 2, and pad 15 at the top right.
        const auto column = pad % 4, row = 3 - pad / 4;
        pads[pad]->setBounds (layout.padGrid.getX() + column * (padSide + 10), layout.padGrid.getY() + row * (padSide + 10),
                              padSide, padSide);
    }

    // The right column: the selected pad's detail, its buttons, the combos and the list.
    auto right = layout.rightArea.reduced (18, 16);
    const auto innerWidth = right.getWidth();
    layout.padHeader = right.removeFromTop (30);
    right.removeFromTop (14);
    right.removeFromTop (4);
    // Kept directly above padSoundArea, because paint() draws one screen around the union of the
    // two.
    layout.padInfoArea = right.removeFromTop (48);
    layout.padSoundArea = right.removeFromTop (70);
    right.removeFromTop (20);

    auto buttonRow = right.removeFromTop (32);

    for (auto* button : { &playButton, &shuffleButton, &lockButton, &clearButton })
    {
        // The 24 px are the three gaps between four buttons; an inner width of 400 gives 94 each.
        // innerWidth is used because buttonRow shrinks with each step.
        button->setBounds (buttonRow.removeFromLeft (juce::jmin (buttonRow.getWidth(), (innerWidth - 24) / 4)));
        buttonRow.removeFromLeft (8);
    }

    right.removeFromTop (18);
    auto comboRow = right.removeFromTop (30);
    // Also filled from the right, and the rest becomes the heading's place. An inner width of 400
    // gives 133 for the category, 129 for the source and 130 for swapRow.
    categoryBox.setBounds (comboRow.removeFromRight (juce::jmin (200, innerWidth / 3)));
    comboRow.removeFromRight (8);
    sourceBox.setBounds (comboRow.removeFromRight (juce::jmin (240, comboRow.getWidth() / 2)));
    layout.swapRow = comboRow;

    right.removeFromTop (8);
    list.setBounds (right);
}

// A promise to whoever skips painting behind the page: paint() has to keep covering these bodies
// opaquely. The columns lie 16 px apart, so there is nothing to merge.
juce::RectangleList<int> KitPanel::opaqueAreas() const
{
    juce::RectangleList<int> bodies;
    bodies.addWithoutMerging (vd::panelBody (layout.leftArea));
    bodies.addWithoutMerging (vd::panelBody (layout.rightArea));
    return bodies;
}

void KitPanel::paint (juce::Graphics& g)
{
    const auto* sound = padSound (selectedPad);
    const auto colour = sound != nullptr ? vd::categoryColour (sound->category) : emptyPadColour;

    // Everything but a playing waveform changes only with what the key holds (and the size), so
    // it is drawn once into the cache and then copied.
    juce::String key;
    // Whatever the cached drawing depends on has to be in this key, or the page keeps showing an
    // old picture. The two x positions stand for the room left for the title and the heading,
    // which changes with the buttons' texts. Extend the key when the columns draw something new.
    key << juce::String::toHexString ((juce::int64) colour.getARGB()) << "|" << selectedPad << "|"
        << (sound != nullptr ? sound->file.getFullPathName() : juce::String()) << "|" << (int) hasPack() << "|" << openPackName()
        << "|" << (int) status.isError() << status.getText() << "|" << vd::currentLanguage() << "|" << exportButton.getX() << "|" << sourceBox.getX();

    backdrop.draw (g, getLocalBounds(), key, [&] (juce::Graphics& cg)
    {
        {
            // The pads' faces cover most of the grid opaquely: the panel and the well are not
            // filled under them.
            juce::Graphics::ScopedSaveState state (cg);

            // opaqueArea is in the pad's own coordinates, so it is moved by the pad's position.
            // The saved state ends with this block, which leaves the texts drawn afterwards
            // unclipped.
            for (const auto* pad : pads)
                cg.excludeClipRegion (pad->opaqueArea() + pad->getPosition());

            vd::drawPanel (cg, layout.leftArea.toFloat(), kitAccent, true);
            vd::drawInset (cg, layout.padGrid.expanded (8).toFloat(), 16.0f);
        }

        paintLeftColumn (cg);
        vd::drawPanel (cg, layout.rightArea.toFloat(), colour, true);
        vd::drawScreen (cg, layout.padInfoArea.getUnion (layout.padSoundArea).expanded (0, 4).toFloat(), colour, 12.0f);
        paintRightColumn (cg, sound, colour);
    }, { layout.leftArea.reduced (16, 2), layout.rightArea.reduced (16, 2) });

    if (sound == nullptr)
        return;

    const auto waveArea = layout.padSoundArea.reduced (16, 8);
    const auto drawWave = [&] (juce::Graphics& wg, float position)
    { vd::drawWaveform (wg, waveArea.toFloat(), sound->waveform, colour, position, 0.85f); };

    // A moving position would make the cached picture useless at every step, so the playing
    // waveform is drawn directly. At rest it is drawn once with position -1 and copied.
    if (isPadPlaying (selectedPad))
        drawWave (g, padPosition (selectedPad));
    else
        waveform.draw (g, waveArea, key, [&] (juce::Graphics& wg) { drawWave (wg, -1.0f); });
}

juce::Rectangle<int> KitPanel::packNameLine (int x) const
{
    // Between the title row and the pads' well, which starts 14 px below the row at the least.
    return { x, layout.kitHeader.getBottom() + 1, juce::jmax (0, layout.kitHeader.getRight() - x), 12 };
}

void KitPanel::paintLeftColumn (juce::Graphics& g)
{
    // Ends 8 px before the leftmost button; a row that is too narrow gives width 0 instead of a
    // negative one.
    auto title = layout.kitHeader.withWidth (juce::jmax (0, exportButton.getX() - 8 - layout.kitHeader.getX()));
    const auto packName = pack != nullptr ? openPackName() : vd::tr ("No pack yet");
    const auto inHeader = vd::iconTitleWidth (title.getHeight(), vd::tr ("KIT"), packName) <= title.getWidth();
    // Taken before the title is drawn, so the name's line doesn't depend on what drawIconTitle
    // does with the rectangle.
    const auto titleStart = title.getX();
    vd::drawIconTitle (g, title, vd::iconGrid, kitAccent, vd::tr ("KIT"), inHeader ? packName : juce::String());

    // Where the buttons leave too little room, the pack's name takes the line below the title.
    if (! inHeader)
    {
        // The row is 30 px high, so the name starts 42 px from the title's left edge.
        const auto textX = titleStart + layout.kitHeader.getHeight() + 12;
        g.setFont (vd::uiFont (11.5f));
        g.setColour (dimText);
        g.drawText (packName, packNameLine (textX),
                    juce::Justification::centredLeft, true);
    }

    if (pack == nullptr)
    {
        g.setColour (dimText);
        g.setFont (vd::uiFont (15.0f));
        g.drawFittedText (vd::tr ("Make a pack first: its kit appears here, ready to play."), layout.padGrid.reduced (40),
                          juce::Justification::centred, 3);
    }

    // Built from the first and last pad's note names, so the hint follows padNoteName.
    const auto range = vd::padNoteName (0, true, true) + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x93 "))
                     + vd::padNoteName (15, true, true);
    g.setFont (vd::uiFont (12.5f));
    status.draw (g, layout.statusLine,
                 vd::tr ("Play %1 from a MIDI track or click a pad. Drag a pad into your DAW. Right-click: shuffle, lock, clear.",
                         { range }),
                 dimText);
}

void KitPanel::paintRightColumn (juce::Graphics& g, const vd::Sound* sound, juce::Colour colour)
{
    auto header = layout.padHeader;
    vd::drawIconTitle (g, header, vd::iconLevels, colour,
                       vd::tr ("PAD %1", { vd::padNoteName (selectedPad, true, true) }),
                       sound != nullptr ? vd::categoryDisplayName (sound->category) : vd::tr ("Empty"));

    auto text = layout.padInfoArea.withTrimmedLeft (16).withTrimmedRight (16).withTrimmedTop (6);

    if (sound == nullptr)
    {
        g.setColour (dimText);
        g.setFont (vd::font (13.0f));
        g.drawText (vd::tr ("NO SOUND ON THIS PAD: PICK ONE FROM THE LIST"), text, juce::Justification::centredLeft, true);
    }
    else
    {
        g.setColour (vd::brightenedBy (colour, 0.5f));
        g.setFont (vd::textFont (14.5f, juce::Font::bold));
        // Takes the first 20 of the 42 px left in the area; the key and source share the rest.
        g.drawText (sound->file.getFileNameWithoutExtension(), text.removeFromTop (juce::jmin (20, text.getHeight())),
                    juce::Justification::centredLeft, true);

        const auto key = vd::keyLabel (*sound);
        const auto sourceName = vd::sourceTrackName (*sound);
        g.setColour (dimText);
        g.setFont (vd::textFont (11.5f));
        // The dot is a separator, so it appears only when there is a key in front of it.
        g.drawText (key.isEmpty() ? sourceName : key + juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  ")) + sourceName,
                    text, juce::Justification::centredLeft, true);
    }

    // sourceBox starts where swapRow ends, so this keeps the heading 12 px clear of it.
    const auto heading = layout.swapRow.withWidth (juce::jmax (0, sourceBox.getX() - 12 - layout.swapRow.getX()));
    vd::drawSectionHeading (g, heading, vd::tr ("SWAP FOR"), colour);
}
