/*
 * Drives the rows of the BROWSE list with made-up mouse events and checks what a press, drag or
 * release does, and what a row draws. Most tests use rows of a real page over a pack of three
 * sounds, so selection, favourites and preview are read back from the page and the processor. The
 * last test builds a row by itself and records its callbacks instead. A gesture has to run in the
 * order down, drag, up, with the down position repeated in each event, because drag distance is
 * measured from it.
 */
#include "BrowseFixtures.h"

namespace
{
/** The mouse at a whole-pixel position of the row, pressed at down. */
juce::MouseEvent pointerAt (juce::Component& row, juce::Point<int> position, juce::Point<int> down)
{
    return vdtest::mouseEvent (row, position.toFloat(), {}, down.toFloat());
}

// Counts the pixels of an area, given in the row's coordinates, that are more than half opaque and
// strong in red and green but weak in blue. White text fails on blue: 255 is not below 0x90 (144).
// Each test result adds 0 or 1.
int goldPixels (vd::SampleRow& target, juce::Rectangle<int> area)
{
    const auto image = target.createComponentSnapshot (target.getLocalBounds());
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            count += pixel.getAlpha() > 0x80 && pixel.getRed() > 0xc0 && pixel.getGreen() > 0xa0 && pixel.getBlue() < 0x90;
        }

    return count;
}

class GuiSampleRow : public vdtest::BrowsePage
{
public:
    juce::File folder;

    GuiSampleRow()
    {
        // The pack is written before the page opens, so that the page finds it.
        folder = vdtest::writeSoundPack (packsRoot(), "A", "2024-01-01",
                                         { vdtest::oneShot ("Kick.wav"), vdtest::oneShot ("Snare.wav", "snare_clap"),
                                           vdtest::loopSound ("Groove.wav", 120.0, 2) });
        open();
    }

    vd::SampleRow& row (int index)
    {
        auto* component = rowComponent (index);
        EXPECT_NE (component, nullptr);
        return *component;
    }

    /** A press at from, a drag to to and a release there. */
    void gesture (vd::SampleRow& target, juce::Point<int> from, juce::Point<int> to)
    {
        target.mouseDown (pointerAt (target, from, from));
        target.mouseDrag (pointerAt (target, to, from));
        target.mouseUp (pointerAt (target, to, from));
    }
};

TEST_F (GuiSampleRow, TheStarTogglesTheFavouriteWithoutSelectingPlayingDraggingOrStopping)
{
    auto& target = row (1);
    // This is the area that takes the press; the drawn star comes from sampleRowColumns in the
    // drawing tests.
    const auto star = vd::starArea (target.getWidth(), target.getHeight());
    const auto onStar = star.getCentre();
    page->getStopOnReleaseToggle().setToggleState (true, juce::dontSendNotification);
    processor->stopPreview();

    // Thirty pixels would be far enough to start a drag from elsewhere on the row, so this also
    // shows that a press on the star rules out a drag for the rest of the gesture.
    gesture (target, onStar, onStar + juce::Point<int> (-30, 0));

    EXPECT_TRUE (vd::isFavourite (page->soundAtRow (1)->file));
    EXPECT_EQ (page->getList().getNumSelectedRows(), 0);
    EXPECT_TRUE (processor->previewFile().isEmpty());
    EXPECT_FALSE (target.hasStartedDrag());

    // A release on the star leaves a playing preview alone, even with Stop on release on.
    playRow (0);
    // The second press on the star takes the favourite away again, hence the false expected below.
    target.mouseDown (pointerAt (target, onStar, onStar));
    target.mouseUp (pointerAt (target, onStar, onStar));
    // Blocks are processed before the flag is read, so that a stop requested by the release would
    // have had time to show.
    playBlocks (2);
    EXPECT_TRUE (processor->previewPlaying.load());
    EXPECT_FALSE (vd::isFavourite (page->soundAtRow (1)->file));

    // Just left of the star area the press is a row click.
    target.mouseDown (pointerAt (target, { star.getX() - 1, 20 }, { star.getX() - 1, 20 }));
    // The area's left edge belongs to it, so getX() - 1 is the nearest column outside.
    EXPECT_TRUE (page->getList().isRowSelected (1));
}

TEST_F (GuiSampleRow, ADragStartsOnceTheMouseIsMoreThanSixPixelsAway)
{
    // Row 0 serves as a marker: it is selected before a step, and if it is still selected
    // afterwards, the step did not select the dragged row.
    page->getList().selectRow (0);
    auto& target = row (2);
    const juce::Point<int> press (300, 20);

    target.mouseDown (pointerAt (target, press, press));
    target.mouseDrag (pointerAt (target, press + juce::Point<int> (4, 5), press)); // 6.4 px: 6
    EXPECT_FALSE (target.hasStartedDrag());

    // The press selected row 2 alone; select row 0 again to see whether a drag takes row 2.
    page->getList().selectRow (0);
    target.mouseDrag (pointerAt (target, press + juce::Point<int> (5, 5), press)); // 7.07 px: 7
    EXPECT_TRUE (target.hasStartedDrag());
    EXPECT_TRUE (page->getList().isRowSelected (2));
    EXPECT_FALSE (page->getList().isRowSelected (0));

    // A second drag would select row 2 and clear row 0 again, so row 0 staying selected shows that
    // one gesture starts one drag at most.
    page->getList().selectRow (0);
    target.mouseDrag (pointerAt (target, press + juce::Point<int> (40, 0), press));
    EXPECT_TRUE (page->getList().isRowSelected (0)); // no second drag in the same gesture
}

TEST_F (GuiSampleRow, StopOnReleaseStopsThePreviewWhenTheRowIsLetGo)
{
    auto& target = row (0);
    const juce::Point<int> at (300, 20);

    // With the setting off, the preview of the first pass plays on into the second, where the same
    // row is pressed again.
    for (const auto stopOnRelease : { false, true })
    {
        // The notification is needed for the toggle's handler to store the setting in the
        // processor's state, which the next line reads.
        page->getStopOnReleaseToggle().setToggleState (stopOnRelease, juce::sendNotificationSync);
        EXPECT_EQ ((bool) processor->state.getProperty ("stopOnRelease"), stopOnRelease);

        target.mouseDown (pointerAt (target, at, at));
        playBlocks (1);
        ASSERT_TRUE (processor->previewPlaying.load());
        target.mouseUp (pointerAt (target, at, at));
        // The release only counts once audio has been processed, so two blocks run before the flag
        // is compared.
        playBlocks (2);
        EXPECT_EQ (processor->previewPlaying.load(), ! stopOnRelease) << stopOnRelease;
    }
}

TEST_F (GuiSampleRow, TheStarIsDrawnForAFavouriteOrUnderTheMouseAndARowPastTheEndDrawsNothing)
{
    auto& target = row (0);
    const auto star = vd::sampleRowColumns (target.getWidth(), target.getHeight()).star;
    // No star is drawn at rest, so the gold counted after the toggle comes from the favourite
    // alone.
    EXPECT_EQ (goldPixels (target, star), 0);

    page->toggleFavourite (0);
    EXPECT_GT (goldPixels (target, star), 20);

    vd::SampleRow pastTheEnd;
    pastTheEnd.setSize (400, 56);
    pastTheEnd.setRow (7, {});
    // The snapshot starts transparent, so a single pixel with alpha above 0 means that something
    // was painted.
    const auto image = pastTheEnd.createComponentSnapshot (pastTheEnd.getLocalBounds());
    int drawn = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            drawn += image.getPixelAt (x, y).getAlpha() > 0;

    EXPECT_EQ (drawn, 0);
}

TEST (GuiSampleRowAlone, AFavouriteShowsItsStarAndPressesDragsAndReleasesReachTheCallbacks)
{
    vd::Sound sound;
    sound.category = "loop";
    sound.file = juce::File ("/packs/A/sounds/Groove.wav");
    sound.waveform.assign (64, 40);

    vd::SampleRow target;
    target.setSize (700, 56);
    const auto star = vd::sampleRowColumns (target.getWidth(), target.getHeight()).star;
    // The two calls differ only in the third flag, the favourite, so the gold pixels follow from
    // it.
    target.setRow (4, { sound, false, false, false, false, -1.0f });
    EXPECT_EQ (goldPixels (target, star), 0);
    target.setRow (4, { sound, false, false, true, false, -1.0f });
    EXPECT_GT (goldPixels (target, star), 20);

    juce::StringArray calls;
    target.onPress = [&] (int row, const juce::MouseEvent&) { calls.add ("press " + juce::String (row)); };
    target.onStarPress = [&] (int row) { calls.add ("star " + juce::String (row)); };
    target.onDragOut = [&] (int row) { calls.add ("drag " + juce::String (row)); };
    target.onRelease = [&] { calls.add ("release"); };

    const auto onStar = vd::starArea (target.getWidth(), target.getHeight()).getCentre();
    const juce::Point<int> offStar (300, 20);
    target.mouseDown (pointerAt (target, onStar, onStar));
    target.mouseDrag (pointerAt (target, onStar + juce::Point<int> (-30, 0), onStar));
    target.mouseUp (pointerAt (target, onStar, onStar));
    target.mouseDown (pointerAt (target, offStar, offStar));
    target.mouseDrag (pointerAt (target, offStar + juce::Point<int> (4, 5), offStar));
    target.mouseDrag (pointerAt (target, offStar + juce::Point<int> (5, 5), offStar));
    target.mouseDrag (pointerAt (target, offStar + juce::Point<int> (40, 0), offStar));
    target.mouseUp (pointerAt (target, offStar, offStar));

    // The star gesture leaves a single entry: its 30 pixel drag and its release are not reported.
    // Off the star, the drag of 6.4 pixels adds nothing, the one of 7.07 adds "drag 4", and the
    // one of 40 adds no second drag.
    EXPECT_EQ (calls, juce::StringArray ({ "star 4", "press 4", "drag 4", "release" }));
}
}
