// The BROWSE page's layout, what it paints around its controls, and the mouse on its own surface.

#include "pages/BrowserPanel.h"

#include "Language.h"
#include "look/Categories.h"
#include "look/Drawing.h"
#include "look/Fonts.h"
#include "look/Icons.h"
#include "look/Palette.h"
#include "pages/SoundLabels.h"
#include "platform/FileSystem.h"
#include "processor/VendaroProcessor.h"

namespace
{
namespace palette = vd::palette;

using Rect = juce::Rectangle<float>;

/** The colour that marks a category filter; every category is the pack colour. */
juce::Colour filterColour (const juce::String& category)
{
    // The empty id means every category and has no colour of its own, so it gets the accent
    // orange.
    return category.isEmpty() ? palette::orange : vd::categoryColour (category);
}

/** A tempo as the now-playing line shows it: whole numbers without decimals, else one. */
juce::String tempoText (double bpm)
{
    // 120.0 becomes "120" and 127.5 stays "127.5". The test is on the exact value, so 119.98 is
    // not whole and reads "120.0".
    return bpm == std::floor (bpm) ? juce::String ((juce::int64) bpm) : juce::String (bpm, 1);
}

void drawPackTile (juce::Graphics& g, juce::Rectangle<int> column)
{
    // Centres a 48-pixel tile in the column: one 52 wide leaves 2 pixels on either side.
    const Rect tile ((float) column.getX() + (float) (column.getWidth() - 48) / 2.0f,
                     (float) column.getY() + (float) (column.getHeight() - 48) / 2.0f, 48.0f, 48.0f);

    g.setColour (palette::orange.withAlpha (0.16f));
    g.fillRoundedRectangle (tile, 11.0f);
    g.setColour (palette::orange.withAlpha (0.4f));
    // The half-pixel offset and the size of 47 put the 1-pixel stroke on pixel centres, so the
    // outline stays crisp and inside the tile.
    g.drawRoundedRectangle (tile.getX() + 0.5f, tile.getY() + 0.5f, 47.0f, 47.0f, 11.0f, 1.0f);
    // 14 + 20 + 14 = 48 keeps the icon in the middle; a new tile size needs new insets.
    vd::drawIcon (g, { tile.getX() + 14.0f, tile.getY() + 14.0f, 20.0f, 20.0f }, vd::iconBox, palette::orange);
}

void drawHeading (juce::Graphics& g, juce::Rectangle<int> column, const char* text, juce::Colour colour)
{
    // The heading takes the top 16 pixels of its column, or the column's whole height when it is
    // lower than that.
    g.setFont (vd::capsFont (10.5f));
    g.setColour (colour);
    g.drawText (vd::tr (text), column.withHeight (juce::jmin (16, column.getHeight())), juce::Justification::centredLeft, true);
}

juce::String keyHints()
{
    // These are the keys handed to vd::tr, so rewording one here also changes what is looked up.
    const char* hints[] = { "Drag sounds into your DAW", "shift / ctrl picks several", "space plays / stops",
                            "a MIDI note plays the last sound" };
    juce::StringArray texts;

    for (const auto* hint : hints)
        texts.add (vd::tr (hint));

    return texts.joinIntoString (vd::dotSeparator());
}
}

//==============================================================================
void BrowserPanel::resized()
{
    // The layout takes the width of the title and summary, so the bounds fit the pack shown when
    // this ran. A change to either text needs another call, even if the page keeps its size.
    layout = vd::browseLayout (getWidth(), getHeight(), headerTitleWidth());

    packSwitcher.setBounds (layout.packSwitcher);
    renameButton.setBounds (layout.renameButton);
    showButton.setBounds (layout.showButton);
    makeAgainButton.setBounds (layout.makeAgainButton);
    exportButton.setBounds (layout.exportButton);
    deleteButton.setBounds (layout.deleteButton);
    searchField.setBounds (layout.searchField);
    trackFilter.setBounds (layout.trackFilter);
    sortBox.setBounds (layout.sortBox);
    list.setBounds (layout.list);
    volumeKnob.setBounds (layout.volumeKnob);
    stopOnReleaseToggle.setBounds (layout.stopOnReleaseToggle);
    inTimeButton.setBounds (layout.inTimeButton);
}

int BrowserPanel::categoryRowAt (juce::Point<int> position) const
{
    // The entries include the leading "" for every category, so row 0 is that one. The count and
    // bounds come from the same helpers as in paintCategories, so the row hit is the row drawn;
    // change both together. Entries beyond the visible rows can't be hit, and -1 means no row.
    const auto entries = categoriesInPack().size();
    const auto rows = vd::visibleCategoryRows (layout.leftColumn, entries);

    for (int i = 0; i < rows; ++i)
        if (vd::categoryRowBounds (layout.leftColumn, entries, i).contains (position))
            return i;

    return -1;
}

//==============================================================================
void BrowserPanel::paint (juce::Graphics& g)
{
    // The sound may be one that has stopped, so current being set doesn't mean it is playing;
    // paintNowPlaying asks for that separately.
    const auto* current = currentPreviewSound();
    const auto nowPlayingColour = current != nullptr ? vd::categoryColour (current->category) : palette::orange;

    const auto listColour = filterColour (categoryFilter);
    // The two colours form the key under which the panels' image is kept. Orange and violet are
    // constant and need no place in it, but anything else variable that the lambda comes to draw
    // with must join the key, or the old image would remain.
    backdrop.draw (g, getLocalBounds(), listColour.toString() + " " + nowPlayingColour.toString(),
                   [&] (juce::Graphics& bg)
                   {
                       vd::drawPanel (bg, layout.topBand.toFloat(), palette::orange, true);
                       vd::drawPanel (bg, layout.leftColumn.toFloat(), palette::violet, true);
                       vd::drawPanel (bg, layout.listPanel.toFloat(), listColour, true);
                       vd::drawPanel (bg, layout.bottomBand.toFloat(), nowPlayingColour, false);
                   },
                   { vd::panelBody (layout.topBand), vd::panelBody (layout.leftColumn), vd::panelBody (layout.listPanel),
                     vd::panelBody (layout.bottomBand) });

    // Everything from here on changes more often than the panels, so it is painted afresh over the
    // backdrop on each call.
    paintHeader (g);
    paintCategories (g);
    paintListPanel (g);
    paintNowPlaying (g, current, nowPlayingColour);

    g.setFont (vd::capsFont (10.0f));
    g.setColour (palette::dimText);
    g.drawText (vd::tr ("VOLUME"), layout.volumeLabelArea, juce::Justification::centredRight, true);
}

juce::RectangleList<int> BrowserPanel::opaqueAreas() const
{
    // Must name the same panels as the backdrop in paint, as a body listed here but not painted
    // would break the promise of being opaque. Adding without merging skips the overlap check and
    // counts on the four bodies lying apart.
    juce::RectangleList<int> areas;

    for (const auto& panel : { layout.topBand, layout.leftColumn, layout.listPanel, layout.bottomBand })
        areas.addWithoutMerging (vd::panelBody (panel));

    return areas;
}

// Kept in one place because headerTitleWidth measures with these fonts and paintHeader draws with
// them; if they differed, the reserved width would no longer fit the text.
juce::Font BrowserPanel::titleFont() { return vd::boldDisplayFont (24.0f); }
juce::Font BrowserPanel::summaryFont() { return vd::font (12.5f, false); }

juce::String BrowserPanel::headerTitle() const
{
    return pack == nullptr ? vd::tr ("No packs yet") : packDisplayName();
}

int BrowserPanel::headerTitleWidth() const
{
    // Takes the wider of the two lines and rounds up, so that a fraction isn't cut off: 180.2 and
    // 210.4 give 211. The status message isn't measured and may end in an ellipsis when it is
    // longer.
    return (int) std::ceil (juce::jmax (titleFont().getStringWidthFloat (headerTitle()),
                                        summaryFont().getStringWidthFloat (packSummary())));
}

void BrowserPanel::paintHeader (juce::Graphics& g)
{
    auto area = layout.packNameArea;
    drawPackTile (g, area.removeFromLeft (juce::jmin (area.getWidth(), 52)));
    area.removeFromLeft (14);

    const auto n = juce::jmin (area.getHeight() / 2 + 4, area.getHeight());
    g.setFont (titleFont());
    g.setColour (palette::text);
    g.drawText (headerTitle(), area.withHeight (n),
                juce::Justification::bottomLeft, true);

    const auto below = area.withTrimmedTop (juce::jmin (n + 4, area.getHeight()));

    // The status and the summary share one place, so clearing statusText is enough to bring the
    // summary back at the next repaint.
    if (statusText.isEmpty())
    {
        g.setFont (summaryFont());
        g.setColour (palette::dimText);
        g.drawText (packSummary(), below, juce::Justification::topLeft, true);
    }
    else
    {
        g.setFont (vd::uiFont (13.0f, juce::Font::bold));
        g.setColour (statusIsError ? palette::failure : palette::success);
        g.drawText (statusText, below, juce::Justification::topLeft, true);
    }

    drawHeading (g, layout.packColumn, "PACK", palette::dimText);
    drawHeading (g, layout.editColumn, "EDIT", palette::dimText);
    drawHeading (g, layout.shipColumn, "SHIP", palette::pink);
}

void BrowserPanel::paintCategories (juce::Graphics& g)
{
    const auto& column = layout.leftColumn;
    // The inset of 16 on each side is taken off the width, held at 0 so that a column narrower
    // than 32 gives no negative size.
    juce::Rectangle<int> title (column.getX() + 16, column.getY() + 14, juce::jmax (0, column.getWidth() - 32), 26);
    vd::drawIconTitle (g, title, vd::iconSquares, palette::violet, vd::tr ("CATEGORIES"), {});

    const auto categories = categoriesInPack();
    const auto rows = vd::visibleCategoryRows (column, categories.size());

    for (int i = 0; i < rows; ++i)
    {
        const auto& category = categories[i];
        const auto row = vd::categoryRowBounds (column, categories.size(), i);
        const auto rowF = row.toFloat();
        // Compares ids and not row numbers, so the mark follows the category when the pack's list
        // of categories changes. The empty filter matches the first entry.
        const auto selected = category == categoryFilter;
        const auto colour = filterColour (category);

        // The selected row keeps its stronger fill while hovered, since selected decides the
        // opacity.
        if (selected || i == hoverCategoryRow)
        {
            g.setColour (juce::Colours::white.withAlpha (selected ? 0.08f : 0.04f));
            g.fillRoundedRectangle (rowF, 8.0f);
        }

        if (selected)
        {
            // The bar is 7 pixels shorter than the row at either end: a 32-pixel row gets one 18
            // high. Its radius of 1.5 is half the width, which makes the ends round.
            const auto bar = vd::roundedRectPath (vd::clampedRect (rowF.getX(), rowF.getY() + 7.0f, 3.0f, rowF.getHeight() - 14.0f), 1.5f);
            vd::drawShadow (g, bar, colour, 8, {});
            g.setColour (colour);
            g.fillPath (bar);
        }

        // The dot sits 16 pixels from the row's left edge; only a row narrower than 12 pulls it
        // closer.
        vd::drawGlowDot (g, { rowF.getX() + (float) juce::jmin (row.getWidth(), 12) + 4.0f, rowF.getCentreY() },
                         colour, selected ? 1.0f : 0.6f);

        // Size and style go into both the measuring of the text boxes and the fonts below. A
        // selected row is bold and so wider, and measuring it as plain could cut its count.
        const auto size = vd::categoryRowTextSize (row);
        const auto style = selected ? juce::Font::bold : juce::Font::plain;
        const auto texts = vd::categoryRowTexts (row, juce::String (countInCategory (category)), size, style);
        g.setColour (selected ? palette::text : palette::dimText);
        g.setFont (vd::uiFont (size, style));
        g.drawText (category.isEmpty() ? vd::tr ("Everything") : vd::categoryDisplayName (category), texts.name,
                    juce::Justification::centredLeft, true);
        g.setFont (vd::textFont (size - 1.5f, style));
        g.drawText (juce::String (countInCategory (category)), texts.count, juce::Justification::centredRight, true);
    }
}

void BrowserPanel::paintListPanel (juce::Graphics& g)
{
    const auto colour = filterColour (categoryFilter);
    const auto& title = layout.listTitleArea;
    // The number beside the heading is that of the sounds left after all filters, while the column
    // on the left counts whole categories. A search can therefore show 3 here next to a row that
    // says 12.
    const auto heading = categoryFilter.isEmpty() ? vd::tr ("EVERYTHING") : vd::upperText (vd::categoryDisplayName (categoryFilter));
    vd::drawSectionHeading (g, { title.getX() + 4, title.getY(), juce::jmax (0, title.getWidth() - 4), title.getHeight() },
                            heading + "  " + juce::String ((int) visibleSounds.size()), colour);

    const auto b = list.getBounds();

    if (pack == nullptr)
    {
        // Both lines are centred in boxes of the same height, the second moved down by 30. In a
        // list 330 high the boxes are 300, with centres at 150 and 180. Each text is painted
        // beneath the list, a child component drawn afterwards, and shows where that leaves its
        // area unpainted.
        const auto textHeight = juce::jmax (0, b.getHeight() - 30);
        g.setFont (vd::boldDisplayFont (18.0f));
        g.setColour (palette::text);
        g.drawText (vd::tr ("NO PACKS YET"), b.withHeight (textHeight), juce::Justification::centred, true);
        g.setFont (vd::uiFont (14.0f));
        g.setColour (palette::dimText);
        g.drawText (vd::tr ("Drop some tracks on the MAKE page and make your first one."),
                    juce::Rectangle<int> (b.getX(), b.getY() + 30, b.getWidth(), textHeight), juce::Justification::centred, true);
    }
    else if (visibleSounds.empty())
    {
        g.setFont (vd::uiFont (14.0f));
        g.setColour (palette::dimText);
        g.drawText (vd::tr ("Nothing matches."), b, juce::Justification::centred, true);
    }
}

void BrowserPanel::paintNowPlaying (juce::Graphics& g, const vd::Sound* current, juce::Colour colour)
{
    const auto playing = isPlayingSound (current);

    paintPlayButton (g, current, playing, colour);

    const auto& area = layout.nowPlayingArea;
    const auto h = area.getHeight();
    // Splits the area just below its middle. At a height of 56, n is 30: the name stands on the
    // bottom of 6 to 30 and the details hang from the top of 34 to 56, leaving a gap of 4. In a
    // very low area the box heights stop at 0.
    const auto n = juce::jmin (h / 2 + 2, h);
    const juce::Rectangle<int> nameBox (area.getX(), area.getY() + 6, area.getWidth(), juce::jmax (0, n - 6));
    const juce::Rectangle<int> detailBox (area.getX(), area.getY() + n + 4, area.getWidth(), juce::jmax (0, h - n - 4));
    const auto& wave = layout.waveArea;

    // Without a current sound the wave area holds the key hints in place of a waveform, on up to
    // two lines. The return is needed, as everything after it dereferences current.
    if (current == nullptr)
    {
        g.setFont (vd::font (14.0f, true));
        g.setColour (palette::text);
        g.drawText (vd::tr ("Nothing playing"), nameBox, juce::Justification::bottomLeft, true);
        g.setFont (vd::uiFont (12.0f));
        g.setColour (palette::dimText);
        g.drawText (vd::tr ("Click a sound, or use the arrow keys"), detailBox, juce::Justification::topLeft, true);
        g.setColour (palette::faintText);
        g.drawFittedText (keyHints(), wave.withTrimmedRight (juce::jmin (20, wave.getWidth())),
                          juce::Justification::centredLeft, 2);
        return;
    }

    g.setFont (vd::textFont (14.0f, juce::Font::bold));
    g.setColour (palette::text);
    g.drawText (current->file.getFileNameWithoutExtension(), nameBox, juce::Justification::bottomLeft, true);

    auto details = vd::sampleCategoryLabel (*current) + vd::dotSeparator() + vd::sourceTrackName (*current);

    // The tempo is asked for only during playback, and 0 counts as not following one, so a stopped
    // sound or a free-running preview gets no tempo text.
    if (const auto tempo = playing ? processor.previewSyncedTempo() : 0.0; tempo > 0.0)
        details << vd::dotSeparator() << vd::tr ("in time at %1 BPM", { tempoText (tempo) });

    g.setFont (vd::uiFont (12.0f));
    g.setColour (palette::dimText);
    g.drawText (details, detailBox, juce::Justification::topLeft, true);

    const auto waveF = wave.toFloat();
    vd::drawScreen (g, waveF, colour, 9.0f);
    // Inset by 12 at the sides and 8 above and below, inside the screen drawn before it. A sound
    // that isn't playing passes -1 in place of a position, so its waveform stays in view after the
    // stop.
    vd::drawWaveform (g, vd::clampedRect (waveF.getX() + 12.0f, waveF.getY() + 8.0f, waveF.getWidth() - 24.0f, waveF.getHeight() - 16.0f),
                      current->waveform, colour, playing ? processor.previewPosition.load() : -1.0f, 0.85f);
}

void BrowserPanel::paintPlayButton (juce::Graphics& g, const vd::Sound* current, bool playing, juce::Colour colour)
{
    const auto circle = layout.playButtonArea.toFloat();
    juce::Path shape;
    shape.addEllipse (circle);

    if (playing)
    {
        // The cast selects the overload that takes 0 to 255: 0x99 is 153, which is 60 %. A bare
        // int would fit the float overload equally well and not compile.
        vd::drawShadow (g, shape, colour.withAlpha ((juce::uint8) 0x99), 14, {});
        g.setColour (colour);
        g.fillEllipse (circle);
        vd::drawIcon (g, circle.reduced (18.0f), vd::iconStop, palette::ink);
        return;
    }

    vd::drawShadow (g, shape, palette::orange.withAlpha (current != nullptr ? 0.35f : 0.1f), 10, {});
    g.setGradientFill (vd::wordmarkGradient (circle));
    // Has to follow setGradientFill, which sets a new fill and would undo an opacity set earlier.
    // The button is faded when there is no sound to play again.
    g.setOpacity (current != nullptr ? 1.0f : 0.35f);
    g.fillEllipse (circle);
    // The triangle is moved 2 pixels right because its weight lies towards its flat left side,
    // which makes an exactly centred one look off. In a 52-pixel circle it is 18 wide, against 16
    // for the stop square.
    vd::drawIcon (g, circle.reduced (17.0f).translated (2.0f, 0.0f), vd::iconPlay, palette::ink);
}

//==============================================================================
void BrowserPanel::mouseMove (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();
    const auto row = categoryRowAt (position);

    // Mouse moves arrive in quick succession, so the column is repainted only when the row under
    // the pointer changes, including the change to -1 on leaving the rows.
    if (row != hoverCategoryRow)
    {
        hoverCategoryRow = row;
        repaint (layout.leftColumn);
    }

    setMouseCursor (row >= 0 || layout.playButtonArea.contains (position) ? juce::MouseCursor::PointingHandCursor
                                                                           : juce::MouseCursor::NormalCursor);
}

void BrowserPanel::mouseExit (const juce::MouseEvent&)
{
    // No further move arrives once the pointer has left, so the highlight must be taken off here
    // or it would stay.
    if (hoverCategoryRow != -1)
    {
        hoverCategoryRow = -1;
        repaint (layout.leftColumn);
    }
}

void BrowserPanel::mouseUp (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();

    // Acts on where the button is let go, not where it was pressed. The play button is tested
    // first and returns, so one click never also changes the filter.
    if (layout.playButtonArea.contains (position))
    {
        togglePreview();
        return;
    }

    if (const auto row = categoryRowAt (position); row >= 0)
    {
        // The row indexes the same list that categoryRowAt counted, so it is in range, and row 0
        // stores the empty id for every category. The filter must be set before applyFilter, which
        // builds the visible sounds from it and clears the selection.
        categoryFilter = categoriesInPack()[row];
        applyFilter();
    }
}
