#include <gtest/gtest.h>

#include "PageFixtures.h"

#include "look/Categories.h"
#include "pages/CandidateRow.h"
#include "pages/Keys.h"
#include "pages/SoundRow.h"

// The SAMPLER and KIT rows and the keyboard built without their pages: they draw what they are
// handed and report a press with their row.
namespace
{
vd::Sound kick()
{
    vd::Sound sound;
    sound.category = "kick";
    sound.file = juce::File ("/packs/A/sounds/012_deep_kick.wav");
    sound.waveform.assign (64, 40);
    return sound;
}

/** Whether the row's accent bar at its left edge is drawn in the sound's colour. */
template <typename Row>
bool showsAccentBar (Row& row)
{
    const auto pixel = row.createComponentSnapshot (row.getLocalBounds()).getPixelAt (1, row.getHeight() / 2);
    const auto colour = vd::categoryColour ("kick");
    return pixel.getAlpha() > 0xc0 && std::abs (pixel.getHue() - colour.getHue()) < 0.05f;
}

/** The rows of both pages: marked is SoundRow's loaded or CandidateRow's onPad. */
template <typename Row>
void checkRow (bool hasMark (const typename Row::Item&), typename Row::Item (*make) (bool marked))
{
    Row row;
    row.setSize (300, 40);
    std::vector<int> pressed;
    row.onPress = [&] (int r) { pressed.push_back (r); };

    row.setRow (3, make (false));
    EXPECT_FALSE (showsAccentBar (row));
    row.setRow (3, make (true));
    ASSERT_TRUE (hasMark (row.getItem()));
    EXPECT_TRUE (showsAccentBar (row));

    row.mouseDown (vdtest::mouseEvent (row, { 100.0f, 20.0f }));
    EXPECT_EQ (pressed, std::vector<int> { 3 });

    // A row past the end draws nothing.
    row.setRow (9, {});
    const auto image = row.createComponentSnapshot (row.getLocalBounds());
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
}

TEST (GuiRowsAlone, ASoundRowShowsTheLoadedSoundAndReportsAPress)
{
    checkRow<SoundRow> ([] (const SoundRow::Item& item) { return item.loaded; },
                        [] (bool loaded) { return SoundRow::Item { kick(), loaded }; });

    SoundRow empty;
    bool pressed = false;
    empty.onPress = [&] (int) { pressed = true; };
    empty.mouseDown (vdtest::mouseEvent (empty, { 10.0f, 10.0f }));
    EXPECT_FALSE (pressed) << "a row without a sound loads nothing";
}

TEST (GuiRowsAlone, ACandidateRowShowsTheSoundOnThePadAndReportsAPress)
{
    checkRow<CandidateRow> ([] (const CandidateRow::Item& item) { return item.onPad; },
                            [] (bool onPad) { return CandidateRow::Item { kick(), onPad }; });
}

TEST (GuiRowsAlone, TheKeysMarkWhatTheyAreHanded)
{
    juce::MidiKeyboardState state;
    Keys keys (state);
    keys.setSize (766, 83);

    keys.setRangeForMode (60, true, 8);
    EXPECT_TRUE (keys.isSliceKey (36));
    EXPECT_TRUE (keys.isSliceKey (43));
    EXPECT_FALSE (keys.isSliceKey (44));
    EXPECT_FALSE (keys.showsRootDot (60));

    keys.setRangeForMode (30, false, 8);
    EXPECT_FALSE (keys.isSliceKey (36));
    EXPECT_TRUE (keys.showsRootDot (30));
    EXPECT_FALSE (keys.showsRootDot (60));
    EXPECT_EQ (keys.getRangeStart(), 24);
}
}
