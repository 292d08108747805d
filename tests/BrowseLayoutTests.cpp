/*
 * Checks the arithmetic that places the browse page's areas and the texts that go into its rows,
 * without creating a component. The expected rectangles are written out as x, y, width and height,
 * so a change to a margin or column shows up as a difference in numbers. The layout tests go from
 * the whole page to the category column and then to a single sound row. The label tests build
 * vd::Sound values in memory and set the language first where the expected words depend on it.
 */
#include <gtest/gtest.h>

#include "pages/BrowseLayout.h"
#include "pages/SoundLabels.h"

#include "Language.h"

namespace
{
using Rect = juce::Rectangle<int>;

TEST (BrowseLayout, AreasAndControlsAtTheDefaultSmallestAndATallSize)
{
    struct Case
    {
        int width, height;
        Rect topBand, packNameArea, packColumn, editColumn, leftColumn, listPanel, listTitleArea, bottomBand,
            playButtonArea, nowPlayingArea, waveArea, volumeLabelArea;
        Rect packSwitcher, renameButton, makeAgainButton, exportButton, deleteButton, searchField, trackFilter, sortBox,
            list, volumeKnob, stopOnReleaseToggle, inTimeButton;
    };

    // Extra height goes to the middle areas alone. With margins of 18 and gaps of 14, a height of
    // 652 leaves 652 - 18 - 84 - 14 - 14 - 78 - 18 = 426 for the left column and the list panel.
    // At 1200 they get 974, while the top band stays and the bottom band moves down by 548. Less
    // width narrows the title, pack column, wave and search field, but the edit column keeps its
    // 330 and the left column its 228.
    const Case cases[] = {
        { 1180, 652,
          { 18, 18, 1144, 84 }, { 36, 32, 282, 56 }, { 336, 32, 254, 56 }, { 604, 32, 330, 56 }, { 18, 116, 228, 426 },
          { 260, 116, 902, 426 }, { 274, 130, 298, 32 }, { 18, 556, 1144, 78 }, { 36, 569, 52, 52 }, { 104, 567, 210, 56 },
          { 328, 573, 408, 44 }, { 842, 567, 106, 56 },
          { 336, 54, 254, 30 }, { 604, 54, 95, 30 }, { 806, 54, 128, 30 }, { 948, 54, 95, 30 }, { 1049, 54, 95, 30 },
          { 582, 130, 200, 32 }, { 790, 130, 220, 32 }, { 1018, 130, 130, 32 }, { 274, 172, 874, 356 },
          { 948, 570, 50, 50 }, { 1006, 581, 140, 28 }, { 736, 580, 96, 30 } },
        { 1000, 552,
          { 18, 18, 964, 84 }, { 36, 32, 196, 56 }, { 250, 32, 160, 56 }, { 424, 32, 330, 56 }, { 18, 116, 228, 326 },
          { 260, 116, 722, 326 }, { 274, 130, 172, 32 }, { 18, 456, 964, 78 }, { 36, 469, 52, 52 }, { 104, 467, 150, 56 },
          { 268, 473, 288, 44 }, { 662, 467, 106, 56 },
          { 250, 54, 160, 30 }, { 424, 54, 95, 30 }, { 626, 54, 128, 30 }, { 768, 54, 95, 30 }, { 869, 54, 95, 30 },
          { 456, 130, 181, 32 }, { 645, 130, 185, 32 }, { 838, 130, 130, 32 }, { 274, 172, 694, 256 },
          { 768, 470, 50, 50 }, { 826, 481, 140, 28 }, { 556, 480, 96, 30 } },
        { 1180, 1200,
          { 18, 18, 1144, 84 }, { 36, 32, 282, 56 }, { 336, 32, 254, 56 }, { 604, 32, 330, 56 }, { 18, 116, 228, 974 },
          { 260, 116, 902, 974 }, { 274, 130, 298, 32 }, { 18, 1104, 1144, 78 }, { 36, 1117, 52, 52 }, { 104, 1115, 210, 56 },
          { 328, 1121, 408, 44 }, { 842, 1115, 106, 56 },
          { 336, 54, 254, 30 }, { 604, 54, 95, 30 }, { 806, 54, 128, 30 }, { 948, 54, 95, 30 }, { 1049, 54, 95, 30 },
          { 582, 130, 200, 32 }, { 790, 130, 220, 32 }, { 1018, 130, 130, 32 }, { 274, 172, 874, 904 },
          { 948, 1118, 50, 50 }, { 1006, 1129, 140, 28 }, { 736, 1128, 96, 30 } },
    };

    for (const auto& c : cases)
    {
        const auto l = vd::browseLayout (c.width, c.height);
        const auto size = juce::String (c.width) + " x " + juce::String (c.height);

        // A failure message gives the position in this list, counted from 0: area 4 is the left
        // column.
        const std::pair<Rect, Rect> pairs[] = {
            { l.topBand, c.topBand }, { l.packNameArea, c.packNameArea }, { l.packColumn, c.packColumn },
            { l.editColumn, c.editColumn }, { l.leftColumn, c.leftColumn }, { l.listPanel, c.listPanel },
            { l.listTitleArea, c.listTitleArea }, { l.bottomBand, c.bottomBand }, { l.playButtonArea, c.playButtonArea },
            { l.nowPlayingArea, c.nowPlayingArea }, { l.waveArea, c.waveArea }, { l.volumeLabelArea, c.volumeLabelArea },
            { l.packSwitcher, c.packSwitcher }, { l.renameButton, c.renameButton }, { l.makeAgainButton, c.makeAgainButton },
            { l.exportButton, c.exportButton }, { l.deleteButton, c.deleteButton }, { l.searchField, c.searchField },
            { l.trackFilter, c.trackFilter }, { l.sortBox, c.sortBox }, { l.list, c.list }, { l.volumeKnob, c.volumeKnob },
            { l.stopOnReleaseToggle, c.stopOnReleaseToggle }, { l.inTimeButton, c.inTimeButton },
        };

        for (size_t i = 0; i < std::size (pairs); ++i)
            EXPECT_EQ (pairs[i].first, pairs[i].second) << size << ", area " << i;

        EXPECT_EQ (l.shipColumn.getRight(), c.topBand.getRight() - 18) << size;
        // The show button is placed by its neighbour: at 1180 wide, rename ends at 699, so show
        // starts at 705.
        EXPECT_EQ (l.showButton.getX(), c.renameButton.getRight() + 6) << size;
    }
}

TEST (BrowseLayout, ATinyPageShrinksItsAreasToNothingRatherThanBelow)
{
    // The side margins alone take 36 pixels. A page of 40 x 30 has 4 left across and would come
    // out at -6 in height if nothing stopped at zero.
    for (const auto& [w, h] : { std::pair { 0, 0 }, { 40, 30 }, { 300, 200 } })
    {
        const auto l = vd::browseLayout (w, h);

        for (const auto& r : { l.topBand, l.packNameArea, l.packColumn, l.leftColumn, l.listPanel, l.listTitleArea,
                               l.bottomBand, l.nowPlayingArea, l.waveArea, l.volumeLabelArea, l.list, l.makeAgainButton })
        {
            EXPECT_GE (r.getWidth(), 0) << w << " x " << h;
            EXPECT_GE (r.getHeight(), 0) << w << " x " << h;
        }
    }
}

TEST (BrowseLayout, CategoryRowsShrinkWithTheirNumberAndStopBeforeTheColumnEnds)
{
    struct Case
    {
        int columnHeight, entries, rowHeight, visible;
    };

    // Rows start 52 below the column's top and stop 8 above its bottom, with 2 between them, so a
    // height of 426 leaves 366. For 19 entries that is 19 each, or 17 without the gap. Height is
    // held between 12 and 32. At 250 there are 190 left: the minimum of 12 takes 14 a row, so 13
    // rows fit.
    const Case cases[] = {
        { 426, 2, 32, 2 },   // default size, one category
        { 426, 19, 17, 19 }, // default size, every category
        { 326, 19, 12, 19 }, // smallest size: compact rows, every category fits
        { 250, 19, 12, 13 }, // a shorter column than the editor allows drops the rows that do not fit
        { 974, 19, 32, 19 }, // tall
        { 326, 1, 32, 1 },
    };

    for (const auto& c : cases)
    {
        const Rect column (18, 116, 228, c.columnHeight);
        const auto first = vd::categoryRowBounds (column, c.entries, 0);
        EXPECT_EQ (first, Rect (30, 168, 204, c.rowHeight)) << c.columnHeight << " / " << c.entries;
        EXPECT_EQ (vd::categoryRowBounds (column, c.entries, 1).getY(), 168 + c.rowHeight + 2);
        EXPECT_EQ (vd::visibleCategoryRows (column, c.entries), c.visible) << c.columnHeight << " / " << c.entries;
        // The last visible row has to end above the bottom margin. In the 250 case it ends at 348
        // with the limit at 358; a fourteenth would end at 362.
        EXPECT_LE (vd::categoryRowBounds (column, c.entries, c.visible - 1).getBottom(), column.getBottom() - 8);
    }
}

TEST (BrowseLayout, SoundRowColumnsAtANarrowAndAWideWidth)
{
    struct Case
    {
        int width;
        int play, wave, waveWidth, text, textWidth, length, lengthWidth, key, star;
    };

    // Play, key and star keep their widths of 30, 96 and 34. A narrow row takes the space from the
    // others: at 300 the wave shrinks from 220 to 78, the text to nothing and the length from 78
    // to 18. The 18 pixels between wave and text remain.
    const Case cases[] = {
        { 1000, 12, 56, 220, 294, 498, 792, 78, 870, 966 },
        { 300, 12, 56, 78, 152, 0, 152, 18, 170, 266 },
    };

    for (const auto& c : cases)
    {
        const auto columns = vd::sampleRowColumns (c.width, 56);
        EXPECT_EQ (columns.play, Rect (c.play, 0, 30, 56)) << c.width;
        EXPECT_EQ (columns.wave, Rect (c.wave, 0, c.waveWidth, 56)) << c.width;
        EXPECT_EQ (columns.text, Rect (c.text, 0, c.textWidth, 56)) << c.width;
        EXPECT_EQ (columns.length, Rect (c.length, 0, c.lengthWidth, 56)) << c.width;
        EXPECT_EQ (columns.key, Rect (c.key, 0, 96, 56)) << c.width;
        EXPECT_EQ (columns.star, Rect (c.star, 0, 34, 56)) << c.width;
    }

    // This area is 40 wide and so reaches 6 pixels further left than the star column. In a row
    // narrower than that it takes the full width and starts at 0.
    EXPECT_EQ (vd::starArea (300, 56), Rect (260, 0, 40, 56));
    EXPECT_EQ (vd::starArea (30, 56), Rect (0, 0, 30, 56));
}

TEST (BrowseLayout, LengthAndKeyPillShareTheRowWithoutMeeting)
{
    // At 1000 px: text 294..792, length 792..870, key 870..966; the pill ends 12 px before its
    // column does, and 8 px separate the texts.
    struct Case
    {
        const char* name;
        int lengthText, pill;
        Rect text, length, key;
    };

    // The pill is right-aligned at 954. At 60 wide it starts at 894, so the length may run to 886.
    // At 120 it starts at 834; the length keeps the 52 its text needs, moves left to 774, and the
    // name ends at 766. A pill of 400 is cut to 162, because it may not start left of 792, the
    // length column's own start. Without a key, only the name gives up its 8 pixels.
    const Case cases[] = {
        { "no key", 40, 0, { 294, 0, 490, 56 }, { 792, 0, 78, 56 }, { 870, 0, 96, 56 } },
        { "short pill", 40, 60, { 294, 0, 490, 56 }, { 792, 0, 94, 56 }, { 894, 0, 60, 56 } },
        { "long pill", 52, 120, { 294, 0, 472, 56 }, { 774, 0, 52, 56 }, { 834, 0, 120, 56 } },
        { "pill wider than both", 52, 400, { 294, 0, 430, 56 }, { 732, 0, 52, 56 }, { 792, 0, 162, 56 } },
    };

    for (const auto& c : cases)
    {
        const auto fitted = vd::fitSampleRowTexts (vd::sampleRowColumns (1000, 56), c.lengthText, c.pill);
        EXPECT_EQ (fitted.text, c.text) << c.name;
        EXPECT_EQ (fitted.length, c.length) << c.name;
        EXPECT_EQ (fitted.key, c.key) << c.name;
    }
}

TEST (BrowseLayout, TheTitleTakesRoomFromThePackColumnDownToItsMinimum)
{
    const auto roomy = vd::browseLayout (1180, 652);
    EXPECT_EQ (roomy.packColumn.getWidth(), 254);

    // The title area is given 66 pixels more than the title. A title of 100 fits the default 282,
    // so nothing moves. One of 250 needs 316, 34 more than there are, and the pack column drops
    // from 254 to 220. One of 600 would take more than the column can give, so it stops at 160.
    for (const auto& [titleWidth, packColumn] : { std::pair { 100, 254 }, { 250, 220 }, { 600, 160 } })
    {
        const auto l = vd::browseLayout (1180, 652, titleWidth);
        EXPECT_EQ (l.packColumn.getWidth(), packColumn) << titleWidth;
        EXPECT_EQ (l.packNameArea.getRight() + 18, l.packColumn.getX()) << titleWidth;
        EXPECT_EQ (l.editColumn, roomy.editColumn) << "the buttons keep their room";
    }
}

//==============================================================================
vd::Sound soundWith (const char* section, int bars, int lengthMs, double bpm, const char* key = "")
{
    vd::Sound sound;
    sound.category = juce::String (section) == "loop" ? "chord_loop" : "chord";
    sound.section = section;
    sound.bars = bars;
    sound.lengthMs = lengthMs;
    sound.bpm = bpm;
    sound.key = key;
    sound.chord = sound.section == "loop" ? "" : key;
    return sound;
}

TEST (SoundLabels, LengthReadsInBarsForLoopsAndInSecondsOtherwise)
{
    vd::setLanguageIndex (0);
    EXPECT_EQ (vd::sampleLengthLabel (soundWith ("loop", 1, 2000, 120.0)), "1 BAR");
    EXPECT_EQ (vd::sampleLengthLabel (soundWith ("loop", 4, 8000, 120.0)), "4 BARS");
    EXPECT_EQ (vd::sampleLengthLabel (soundWith ("oneshot", 0, 1234, 0.0)), "1.23 s");
    // Bars are used only if the sound is a loop and has some: a loop with 0 bars and a one-shot
    // with 2 both fall back to seconds. 1234 ms are shown with two decimals as 1.23.
    EXPECT_EQ (vd::sampleLengthLabel (soundWith ("loop", 0, 500, 120.0)), "0.50 s");
    EXPECT_EQ (vd::sampleLengthLabel (soundWith ("oneshot", 2, 500, 0.0)), "0.50 s");
}

TEST (SoundLabels, PillShowsTheKeyAndALoopsTempo)
{
    EXPECT_EQ (vd::keyAndTempoText (soundWith ("oneshot", 0, 500, 0.0, "Am")), "Am");
    EXPECT_EQ (vd::keyAndTempoText (soundWith ("loop", 2, 500, 120.0)), "120 BPM");
    // The key comes before the tempo, and the tempo has a decimal only when it needs one. The
    // one-shot below has a tempo but no key, and its text is empty.
    EXPECT_EQ (vd::keyAndTempoText (soundWith ("loop", 2, 500, 97.5, "F#m")), "F#m 97.5 BPM");
    EXPECT_EQ (vd::keyAndTempoText (soundWith ("oneshot", 0, 500, 120.0)), "");
}

TEST (SoundLabels, CategoryLabelAndTrackName)
{
    vd::setLanguageIndex (0);
    vd::Sound sound;
    sound.category = "hat_closed";

    // Of these subkinds only hat_open adds to the label; an empty one, the category itself, kick
    // and perc leave it alone.
    const std::pair<const char*, const char*> subkinds[] = {
        { "", "Closed hats" }, { "hat_open", "Closed hats \xc2\xb7 open hat" }, { "kick", "Closed hats" },
        { "perc", "Closed hats" }, { "hat_closed", "Closed hats" },
    };

    for (const auto& [subkind, label] : subkinds)
    {
        sound.subkind = subkind;
        // The label contains a middle dot in UTF-8, and juce::String expects plain ASCII from a
        // bare char pointer, hence the explicit wrapper.
        EXPECT_EQ (vd::sampleCategoryLabel (sound), juce::String (juce::CharPointer_UTF8 (label))) << subkind;
    }

    // Packs made on Windows store their tracks with backslashes.
    const std::pair<const char*, const char*> tracks[] = {
        { "/music/My_Song.v2.wav", "My Song.v2" }, { "C:\\Music\\Night_Drive.wav", "Night Drive" },
        { "\\\\nas\\share\\Mix/Final.wav", "Final" }, { "D:\\.hidden", ".hidden" }, { "", "" },
    };

    for (const auto& [path, name] : tracks)
        EXPECT_EQ (vd::trackNameOf (path), name) << path;

    // Enharmonic names sort together.
    const std::pair<const char*, int> keys[] = {
        { "C#m", 1 }, { "Db", 1 }, { "D#", 3 }, { "Ebm", 3 }, { "Gb", 6 }, { "Ab", 8 }, { "Bb", 10 }, { "A#", 10 },
        { "Cb", 11 }, { "E#", 5 },  { "B#", 0 }, { "cm", 99 }, { "H", 99 }, { "", 99 },
    };

    for (const auto& [key, pitchClass] : keys)
        EXPECT_EQ (vd::pitchClassOfNote (key), pitchClass) << key;
}
}
