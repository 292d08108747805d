#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vd
{
/** Where the BROWSE page puts its areas and controls for a page of a given size. */
struct BrowseLayout
{
    // Areas the page paints.
    juce::Rectangle<int> topBand, packNameArea, packColumn, editColumn, shipColumn, leftColumn, listPanel,
        listTitleArea, bottomBand, playButtonArea, nowPlayingArea, waveArea, volumeLabelArea;

    // Bounds of the child controls.
    juce::Rectangle<int> packSwitcher, renameButton, showButton, makeAgainButton, exportButton, deleteButton,
        searchField, trackFilter, sortBox, list, volumeKnob, stopOnReleaseToggle, inTimeButton;
};

/** The layout of a page of the size; titleWidth is the width the pack's title and summary
    need: the pack column gives up to 100 px of its room for them. */
BrowseLayout browseLayout (int width, int height, int titleWidth = 0);

/** Row i of the category rows (at least 12 px high, so that all eighteen categories and
    "Everything" fit the column at the smallest editor size) in the left column, for a list of entries categories. */
juce::Rectangle<int> categoryRowBounds (juce::Rectangle<int> leftColumn, int entries, int i);

/** The text size of a category row. */
float categoryRowTextSize (juce::Rectangle<int> row);

/** A category row's name and count areas: the count right-aligned 10 px before the row's
    end, the name in the room left of it (6 px apart), after the row's dot. */
struct CategoryRowTexts
{
    juce::Rectangle<int> name, count;
};

CategoryRowTexts categoryRowTexts (juce::Rectangle<int> row, const juce::String& count, float size, int styleFlags);

/** How many of the category rows fit the left column: the rows drawn and clicked. */
int visibleCategoryRows (juce::Rectangle<int> leftColumn, int entries);

/** The columns of a sound row of the given width, each over the row's full height. */
struct SampleRowColumns
{
    juce::Rectangle<int> play, wave, text, length, key, star;
};

SampleRowColumns sampleRowColumns (int width, int height);

/** The columns with the length text and the key pill given the widths their texts need: the
    pill stays right-aligned in its column and grows to the left over the length column, the
    length column keeps its text's width by taking room from the name, and 8 px separate them. */
SampleRowColumns fitSampleRowTexts (SampleRowColumns columns, int lengthTextWidth, int pillWidth);

/** The favourite star's hit area: the rightmost 40 px of the row (all of a narrower row). */
juce::Rectangle<int> starArea (int width, int height);
}
