/*
 * Computes the rectangles of the browse page by cutting strips off a shrinking remainder, so the
 * order of the cuts decides which area runs out of room first. browseLayout splits the page into
 * bands, left column and list panel; the three layOut functions then divide those areas and need
 * them set beforehand. The functions for category rows and sound rows stand apart: they work from
 * a given rectangle or size and keep no state, so painting and hit testing agree as long as both
 * pass the same arguments.
 */
#include "pages/BrowseLayout.h"

#include "look/Fonts.h"

namespace vd
{
namespace
{
    constexpr int gap = 14;
    constexpr int controlHeight = 30;

    /** A control row of the header: controlHeight high, 22 px below the column's top. */
    juce::Rectangle<int> headerRow (juce::Rectangle<int> column)
    {
        return { column.getX(), column.getY() + 22, column.getWidth(), controlHeight };
    }

    void layOutHeader (BrowseLayout& l, int titleWidth)
    {
        constexpr int minimumPackColumn = 160, titleGap = 18, tileAndGap = 66;
        auto header = l.topBand.reduced (18, 14);
        l.shipColumn = header.removeFromRight (196);
        header.removeFromRight (gap);
        l.editColumn = header.removeFromRight (330);
        header.removeFromRight (gap);
        const auto roomy = juce::jlimit (minimumPackColumn, 260, header.getWidth() - 300);
        // With 600 px left, roomy is 260. A 300 px title leaves 600 - 18 - 66 - 300 = 216, so the
        // pack column shrinks to 216; a 400 px title would leave 116, and the column stops at 160.
        const auto leftForTitle = header.getWidth() - titleGap - tileAndGap - titleWidth;
        l.packColumn = header.removeFromRight (juce::jmin (roomy, juce::jmax (minimumPackColumn, leftForTitle)));
        header.removeFromRight (titleGap);
        l.packNameArea = header;

        l.packSwitcher = headerRow (l.packColumn);

        auto edit = headerRow (l.editColumn);
        l.renameButton = edit.removeFromLeft (95);
        edit.removeFromLeft (6);
        l.showButton = edit.removeFromLeft (95);
        edit.removeFromLeft (6);
        l.makeAgainButton = edit;

        auto ship = headerRow (l.shipColumn);
        l.exportButton = ship.removeFromLeft (juce::jmin (ship.getWidth(), ship.getWidth() / 2 - 3));
        ship.removeFromLeft (6);
        l.deleteButton = ship;
    }

    void layOutListPanel (BrowseLayout& l)
    {
        auto panel = l.listPanel.reduced (14);
        auto toolbar = panel.removeFromTop (32);
        const auto toolbarLeft = toolbar.getX();

        l.sortBox = toolbar.removeFromRight (130);
        toolbar.removeFromRight (8);
        // Each share is a fraction of what is still left: with 562 px here the filter gets 187,
        // then the search field half of the remaining 367, which is 183.
        l.trackFilter = toolbar.removeFromRight (juce::jlimit (120, 220, toolbar.getWidth() / 3));
        toolbar.removeFromRight (8);
        l.searchField = toolbar.removeFromRight (juce::jlimit (120, 200, toolbar.getWidth() / 2));
        l.listTitleArea = { toolbarLeft, toolbar.getY(), juce::jmax (0, l.searchField.getX() - 10 - toolbarLeft),
                            toolbar.getHeight() };

        panel.removeFromTop (10);
        l.list = panel;
    }

    void layOutBottomBand (BrowseLayout& l)
    {
        auto inner = l.bottomBand.reduced (16, 11);
        l.playButtonArea = inner.removeFromLeft (56).withSizeKeepingCentre (52, 52);
        inner.removeFromLeft (gap);

        auto controls = inner.removeFromRight (410);
        l.stopOnReleaseToggle = controls.removeFromRight (140).withSizeKeepingCentre (140, 28);
        l.inTimeButton = controls.removeFromLeft (96).withSizeKeepingCentre (96, 30);
        controls.removeFromLeft (10);
        controls.removeFromRight (8);
        l.volumeKnob = controls.removeFromRight (50).withSizeKeepingCentre (50, 50);
        l.volumeLabelArea = controls;

        l.nowPlayingArea = inner.removeFromLeft (juce::jmin (inner.getWidth() / 3, 300));
        inner.removeFromLeft (gap);
        // The 44 px height (56 - 12) starts 17 px below the band's top, which leaves 17 px under
        // it in the 78 px band and so centres the wave.
        l.waveArea = { inner.getX(), l.bottomBand.getY() + 17, inner.getWidth(), juce::jmax (0, inner.getHeight() - 12) };
    }
}

BrowseLayout browseLayout (int width, int height, int titleWidth)
{
    BrowseLayout l;
    auto content = juce::Rectangle<int> (0, 0, width, height).reduced (18);

    l.topBand = content.removeFromTop (84);
    content.removeFromTop (gap);
    l.bottomBand = content.removeFromBottom (78);
    content.removeFromBottom (gap);
    l.leftColumn = content.removeFromLeft (228);
    content.removeFromLeft (gap);
    l.listPanel = content;

    layOutHeader (l, titleWidth);
    layOutListPanel (l);
    layOutBottomBand (l);
    return l;
}

juce::Rectangle<int> categoryRowBounds (juce::Rectangle<int> leftColumn, int entries, int i)
{
    // The 60 px are the 52 above the first row and 8 below the last. A 474 px column with 19
    // entries gives a step of 414 / 19 = 21 and rows 19 px high. Rows stop shrinking at 12 px and
    // may then run past the column, which visibleCategoryRows accounts for.
    const auto step = (leftColumn.getHeight() - 60) / juce::jmax (entries, 1);
    const auto h = juce::jlimit (12, 32, step - 2);
    return { leftColumn.getX() + 12, leftColumn.getY() + 52 + i * (h + 2), juce::jmax (0, leftColumn.getWidth() - 24), h };
}

float categoryRowTextSize (juce::Rectangle<int> row)
{
    return juce::jlimit (11.0f, 14.0f, (float) row.getHeight() * 0.62f);
}

CategoryRowTexts categoryRowTexts (juce::Rectangle<int> row, const juce::String& count, float size, int styleFlags)
{
    auto label = row.withTrimmedLeft (juce::jmin (30, row.getWidth()));
    label.removeFromRight (juce::jmin (10, label.getWidth()));
    const auto countWidth = (int) std::ceil (textFont (size - 1.5f, styleFlags).getStringWidthFloat (count));

    CategoryRowTexts texts;
    texts.count = label.removeFromRight (juce::jmin (countWidth, label.getWidth()));
    label.removeFromRight (juce::jmin (6, label.getWidth()));
    texts.name = label;
    return texts;
}

int visibleCategoryRows (juce::Rectangle<int> leftColumn, int entries)
{
    int rows = 0;

    while (rows < entries && categoryRowBounds (leftColumn, entries, rows).getBottom() <= leftColumn.getBottom() - 8)
        ++rows;

    return rows;
}

SampleRowColumns sampleRowColumns (int width, int height)
{
    SampleRowColumns c;
    juce::Rectangle<int> rest (0, 0, juce::jmax (0, width), juce::jmax (0, height));

    rest.removeFromLeft (12);
    c.play = rest.removeFromLeft (30);
    rest.removeFromLeft (14);
    c.wave = rest.removeFromLeft (juce::jmin (220, (int) ((float) rest.getWidth() * 0.32f)));
    rest.removeFromLeft (18);
    // Cut from the right edge inwards, so in a narrow row the text column is the first to reach
    // zero width, then the length column.
    c.star = rest.removeFromRight (34);
    c.key = rest.removeFromRight (96);
    c.length = rest.removeFromRight (78);
    c.text = rest;
    return c;
}

// At a row width of 800 the length column spans 592 to 670 and the key column ends at 766. A 120
// px pill then spans 634 to 754, length ends at 626, and a 50 px length text moves its left edge
// to 576, so the name ends at 568.
SampleRowColumns fitSampleRowTexts (SampleRowColumns c, int lengthTextWidth, int pillWidth)
{
    constexpr int pillMargin = 12, separation = 8;

    if (pillWidth > 0)
    {
        // A pill too wide for both columns stops at the length column's left edge.
        const auto pillLeft = juce::jmax (c.length.getX(), c.key.getRight() - pillMargin - pillWidth);
        c.key.setLeft (pillLeft);
        c.key.setRight (juce::jmax (pillLeft, c.key.getRight() - pillMargin));
        const auto lengthRight = pillLeft - separation;
        c.length = juce::Rectangle<int>::leftTopRightBottom (juce::jmin (c.length.getX(), lengthRight), c.length.getY(),
                                                             lengthRight, c.length.getBottom());
    }

    if (c.length.getWidth() < lengthTextWidth)
        c.length.setLeft (juce::jmax (c.text.getX(), c.length.getRight() - lengthTextWidth));

    c.text.setRight (juce::jmax (c.text.getX(), juce::jmin (c.text.getRight(), c.length.getX() - separation)));
    return c;
}

juce::Rectangle<int> starArea (int width, int height)
{
    // Wider than the 34 px star column, so the area reaches 6 px into the key column but not into
    // a fitted pill, which ends 12 px before that column's end.
    const auto w = juce::jmax (0, width);
    return { w - juce::jmin (w, 40), 0, juce::jmin (w, 40), juce::jmax (0, height) };
}
}
