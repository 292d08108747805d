/*
 * Exercises the sampler page on a real processor: host changes, marker drags, loading, audition
 * notes, layout and painting, read back from raw parameters, the state tree, the engine or pixels.
 * The panel does not exist until show() is called, so that comes before any use of it. Values sent
 * by setFromHost come from another thread and are awaited on the message loop with a time limit,
 * while synchronous changes are checked at once. Modes 0, 1 and 2 are classic, one-shot and slice,
 * and the slice choice is an index, not a count. The language is global and outlives a panel.
 */
#include <gtest/gtest.h>

#include "SamplerPanelFixture.h"

#include "Language.h"
#include "look/Categories.h"
#include "look/Fonts.h"
#include "pages/EnvelopeScreen.h"
#include "pages/Keys.h"
#include "pages/SoundRow.h"
#include "pages/WaveScreen.h"

namespace
{
using namespace vdtest;

//==============================================================================
TEST_F (GuiSamplerPanel, HostAutomationOfTheModeShowsWithinATickWithItsRules)
{
    struct Case
    {
        // slicesIndex is the parameter's value: 2 stands for 16 slices, 3 for 32 and 4 for 64.
        int mode, slicesIndex, root;
        bool classic, oneShot, slice, loopEnabled, slicesShown;
        int lowestKey, highestKey;
    };

    // With root 60 the keys run from 36 to 96. Root 30 lies below 36, so in classic and one-shot
    // the range drops an octave, to 24 to 84. Slice keys begin at 36 whatever the root is; 32 of
    // them end at 67, but 64 end at 36 + 64 - 1 = 99, beyond 96, so the range then reaches 108.
    const Case cases[] = {
        { 0, 2, 60, true, false, false, true, false, 36, 96 },
        { 0, 2, 30, true, false, false, true, false, 24, 84 },
        { 1, 2, 60, false, true, false, false, false, 36, 96 },
        { 1, 2, 30, false, true, false, false, false, 24, 84 },
        { 2, 2, 30, false, false, true, false, true, 36, 96 },
        { 2, 3, 60, false, false, true, false, true, 36, 96 },
        { 2, 4, 60, false, false, true, false, true, 36, 108 },
    };

    show().addToDesktop (0); // the page ticks on its window's refreshes

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mode " + juce::String (c.mode) + ", slices " + juce::String (c.slicesIndex) + ", root " + juce::String (c.root));
        // Goes through the processor because it takes the root as an argument, where the page's
        // loadSound takes it from the pack. It comes before the parameters are set, so the values
        // under test are the last ones written. 0.0 is the tempo.
        ASSERT_TRUE (processor->loadSamplerSound (packFolder.getChildFile ("kick.wav"), c.root, 0.0, "kick"));

        for (const auto loop : { 0.0f, 1.0f })
        {
            setFromHost (*processor, "smp_mode", (float) c.mode);
            setFromHost (*processor, "smp_slices", (float) c.slicesIndex);
            setFromHost (*processor, "smp_loop", loop);
            // Tempo is kept opposite to loop, so a page that mixed up the two buttons would fail.
            setFromHost (*processor, "smp_tempo", 1.0f - loop);

            // The four values arrive one by one and a tick may fall between them. Waiting for the
            // mode alone could catch the page half updated, so the wait covers the keys and both
            // toggles too.
            ASSERT_TRUE (vdtest::runMessageLoopUntil ([&] { return panel->getModeButton (c.mode).getToggleState()
                                                                   && panel->getKeys().getHighestKey() == c.highestKey
                                                                   && panel->getKeys().getLowestKey() == c.lowestKey
                                                                   && panel->getLoopButton().getToggleState() == (loop > 0.5f)
                                                                   && panel->getTempoButton().getToggleState() == (loop < 0.5f); }, 1000));
            EXPECT_EQ (panel->getModeButton (0).getToggleState(), c.classic);
            EXPECT_EQ (panel->getModeButton (1).getToggleState(), c.oneShot);
            EXPECT_EQ (panel->getModeButton (2).getToggleState(), c.slice);
            // In one-shot and slice the loop button is disabled, yet it still shows the
            // parameter's value, as the wait above requires.
            EXPECT_EQ (panel->getLoopButton().isEnabled(), c.loopEnabled);
            EXPECT_TRUE (panel->getTempoButton().isEnabled());
            EXPECT_EQ (panel->getTempoButton().getToggleState(), loop < 0.5f);
            EXPECT_EQ (panel->getSlicesBox().isVisible(), c.slicesShown);
            // A combo box in JUCE keeps id 0 for no selection, so ids are one above the index:
            // index 2 is id 3.
            EXPECT_EQ (panel->getSlicesBox().getSelectedId(), c.slicesIndex + 1);
            EXPECT_EQ (panel->getKeys().getRangeStart(), c.lowestKey);
            EXPECT_EQ (panel->getKeys().getRangeEnd(), c.highestKey);
        }
    }
}

TEST_F (GuiSamplerPanel, ModeButtonsSetTheModeInOneGestureEach)
{
    show();
    GestureCounter gestures;
    auto* mode = processor->parameters.getParameter ("smp_mode");
    mode->addListener (&gestures);

    panel->getModeButton (2).triggerClick();
    // triggerClick() only posts the click, so nothing has changed until the message loop runs.
    ASSERT_TRUE (vdtest::runMessageLoopUntil ([&] { return gestures.ends >= 1; }, 1000));
    // Leaves time for a surplus gesture to arrive before the exact count is checked; the wait
    // above would already be content with the first.
    settle();
    EXPECT_EQ (gestures.ends, 1); // the mode button turned off by the radio group sets nothing
    EXPECT_FLOAT_EQ (raw ("smp_mode"), 2.0f);

    panel->getModeButton (2).triggerClick(); // the active mode again: the same value, one more gesture
    ASSERT_TRUE (vdtest::runMessageLoopUntil ([&] { return gestures.ends >= 2; }, 1000));
    settle();
    EXPECT_EQ (gestures.ends, 2);
    EXPECT_FLOAT_EQ (raw ("smp_mode"), 2.0f);
    EXPECT_TRUE (panel->getModeButton (2).getToggleState());
    EXPECT_EQ (gestures.begins, 2);

    mode->removeListener (&gestures);
}

TEST_F (GuiSamplerPanel, KnobsAndChoicesFollowTheParametersBothWays)
{
    show();
    auto* attack = panel->knobSlider ("smp_attack");
    ASSERT_NE (attack, nullptr);

    // With a synchronous notification the parameter is set before this call returns, so no message
    // loop is needed. Changes from the host's thread, below, have to be awaited.
    attack->setValue (250.0, juce::sendNotificationSync);
    EXPECT_NEAR (raw ("smp_attack"), 250.0f, 1.0f);

    setFromHost (*processor, "smp_attack", 1200.0f);
    EXPECT_TRUE (vdtest::runMessageLoopUntil ([&] { return std::abs (attack->getValue() - 1200.0) < 1.0; }, 1000));

    // Id 3 sets the value 2 here, and the value 2 selects id 3 for the voices below: the same
    // shift by one in both directions.
    panel->getFilterBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw ("smp_filter"), 2.0f);

    setFromHost (*processor, "smp_voices", 2.0f);
    EXPECT_TRUE (vdtest::runMessageLoopUntil ([&] { return panel->getVoicesBox().getSelectedId() == 3; }, 1000));

    // A knob with narrower limits than its parameter could not show each value a host may send, so
    // both ends must match exactly.
    for (const auto* id : { "smp_volume", "smp_attack", "smp_decay", "smp_sustain", "smp_release", "smp_velocity",
                            "smp_cutoff", "smp_reso", "smp_env", "smp_transpose", "smp_fine", "smp_glide" })
    {
        auto* slider = panel->knobSlider (id);
        ASSERT_NE (slider, nullptr) << id;
        const auto& range = processor->parameters.getParameter (id)->getNormalisableRange();
        EXPECT_DOUBLE_EQ (slider->getMinimum(), range.start) << id;
        EXPECT_DOUBLE_EQ (slider->getMaximum(), range.end) << id;
    }
}

//==============================================================================
class GuiSamplerMarkers : public GuiSamplerPanel
{
protected:
    // One counter serves all the parameters passed to listen(), so its totals run across markers.
    // As a member it still exists when the destructor below takes it off them.
    GestureCounter gestures;

    /** Presses at x (in the upper or lower half of the plot), drags to toX and releases. */
    juce::String drag (float x, bool lowerHalf, float toX)
    {
        auto& screen = panel->getWaveScreen();
        const auto plot = screen.plotArea();
        // Four pixels inside the top or bottom edge. The height matters because it decides between
        // trim and loop markers that share a position.
        const auto y = lowerHalf ? plot.getBottom() - 4.0f : plot.getY() + 4.0f;
        const juce::Point<float> down (x, y), to (toX, y);

        screen.mouseDown (mouseEvent (screen, down));
        // Read between press and release, while the drag is under way.
        const auto caught = screen.getDraggedMarker();
        screen.mouseDrag (mouseEvent (screen, to, {}, down));
        screen.mouseUp (mouseEvent (screen, to, {}, down));
        return caught;
    }

    // The plot begins 16 pixels from the screen's left edge and 0 to 1 spans its width. On a plot
    // 700 pixels wide, 0.5 lies at 16 + 350 = 366. The 16 must agree with the margin the wave
    // screen uses.
    float xOf (float value) const { return 16.0f + value * panel->getWaveScreen().plotArea().getWidth(); }

    // Opt-in, so that a test counts gestures just for the markers it moves.
    void listen (std::initializer_list<const char*> ids)
    {
        for (const auto* id : ids)
            processor->parameters.getParameter (id)->addListener (&gestures);
    }

    // Removes the counter from all four parameters, whichever were listened to; JUCE ignores a
    // listener that was not added. This runs before the base fixture destroys the processor, so
    // the parameters are still there.
    ~GuiSamplerMarkers() override
    {
        for (const auto* id : { "smp_start", "smp_end", "smp_loop_start", "smp_loop_end" })
            processor->parameters.getParameter (id)->removeListener (&gestures);
    }
};

TEST_F (GuiSamplerMarkers, ADragIsOneGestureAndStopsAtItsPartner)
{
    show();
    listen ({ "smp_start", "smp_end" });
    panel->setParameter ("smp_start", 0.3f);
    // Drops whatever the call above may have counted. The object stays the same one, so it remains
    // registered with the parameters.
    gestures = {};

    // The end is pulled towards 0.1 but stops 0.002 above the start: 0.3 + 0.002 = 0.302.
    EXPECT_EQ (drag (xOf (1.0f), false, xOf (0.1f)), "smp_end");
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_NEAR (raw ("smp_end"), 0.302f, 1.0e-4f);

    // The markers are now less than two pixels apart, well within reach of each other, yet a press
    // at 0.3 takes the start and one at 0.302 takes the end.
    EXPECT_EQ (drag (xOf (0.3f), false, xOf (0.9f)), "smp_start");
    EXPECT_NEAR (raw ("smp_start"), 0.3f, 1.0e-4f); // the end now lies at 0.302
    EXPECT_EQ (gestures.begins, 2);
    EXPECT_EQ (gestures.ends, 2);

    // Beyond the plot's ends: 0 and 1.
    drag (xOf (0.302f), false, 5000.0f);
    EXPECT_FLOAT_EQ (raw ("smp_end"), 1.0f);
    drag (xOf (0.3f), false, -200.0f);
    EXPECT_FLOAT_EQ (raw ("smp_start"), 0.0f);

    // A press away from every marker starts no gesture and changes nothing.
    EXPECT_EQ (drag (xOf (0.5f), false, xOf (0.7f)), "");
    // Two drags stopped at the partner and two ran past the plot's ends, which makes four; the
    // press on empty ground added none.
    EXPECT_EQ (gestures.begins, 4);
    EXPECT_EQ (gestures.ends, 4);
}

TEST_F (GuiSamplerMarkers, LoopMarkersAreCaughtOnlyInClassicWithLoopAndFromTheLowerHalf)
{
    show();
    // Start and loop start share 0.4 on purpose, so that a press there is ambiguous and the half
    // of the plot has to decide.
    panel->setParameter ("smp_start", 0.4f);
    panel->setParameter ("smp_loop_start", 0.4f);
    panel->setParameter ("smp_loop_end", 0.8f);
    auto& screen = panel->getWaveScreen();
    const auto plot = screen.plotArea();
    const auto upper = plot.getY() + 2.0f, lower = plot.getBottom() - 2.0f;

    struct Case
    {
        int mode;
        float loop;
        float x;
        bool lowerHalf;
        const char* caught;
    };

    // At the shared 0.4 the upper half gives the start and the lower half the loop start. In the
    // lower half a loop marker is caught 8.5 pixels away but not at 9.5; in the upper half it is
    // still caught, at 4.5 but not at 5.5. With the loop off, or outside classic, loop markers are
    // not caught at all: 0.8 gives nothing, and 0.4 gives the start even from the lower half.
    const Case cases[] = {
        { 0, 1.0f, xOf (0.4f), false, "smp_start" },
        { 0, 1.0f, xOf (0.4f), true, "smp_loop_start" },
        { 0, 1.0f, xOf (0.4f) + 8.5f, true, "smp_loop_start" },
        { 0, 1.0f, xOf (0.4f) + 9.5f, true, "" },
        { 0, 1.0f, xOf (0.8f) - 4.5f, false, "smp_loop_end" },
        { 0, 1.0f, xOf (0.8f) - 5.5f, false, "" },
        { 0, 0.0f, xOf (0.8f), true, "" },
        { 0, 0.0f, xOf (0.4f) + 4.0f, true, "smp_start" },
        { 1, 1.0f, xOf (0.8f), true, "" },
        { 2, 1.0f, xOf (0.4f), true, "smp_start" },
    };

    for (const auto& c : cases)
    {
        panel->setParameter ("smp_mode", (float) c.mode);
        panel->setParameter ("smp_loop", c.loop);
        // Asks for the marker without pressing, so no parameter moves and the cases do not affect
        // one another.
        EXPECT_EQ (screen.markerAt ({ c.x, c.lowerHalf ? lower : upper }), c.caught)
            << "mode " << c.mode << " loop " << c.loop << " x " << c.x << (c.lowerHalf ? " lower" : " upper");
    }
}

TEST_F (GuiSamplerMarkers, LoopMarkersDragWithinEachOtherOnly)
{
    show();
    listen ({ "smp_loop_start", "smp_loop_end" });
    panel->setParameter ("smp_mode", 0.0f);
    panel->setParameter ("smp_loop", 1.0f);
    // The loop end is placed below the end marker, so the drags below can show which of the two
    // limits a loop marker.
    panel->setParameter ("smp_loop_end", 0.5f);
    panel->setParameter ("smp_end", 0.6f);
    gestures = {};

    // Aimed at 0.9, the loop start stops 0.002 below the loop end: 0.5 - 0.002 = 0.498.
    EXPECT_EQ (drag (xOf (0.0f), true, xOf (0.9f)), "smp_loop_start");
    EXPECT_NEAR (raw ("smp_loop_start"), 0.498f, 1.0e-4f);
    EXPECT_EQ (drag (xOf (0.5f), true, xOf (0.95f)), "smp_loop_end");
    EXPECT_NEAR (raw ("smp_loop_end"), 0.95f, 2.0e-3f); // not held by the end marker
    // The loop end went past the end marker without pushing it along.
    EXPECT_FLOAT_EQ (raw ("smp_end"), 0.6f);
    EXPECT_EQ (gestures.begins, 2);
    EXPECT_EQ (gestures.ends, 2);
}

//==============================================================================
TEST_F (GuiSamplerPanel, LoadingPicksTheModeResetsTheMarkersAndAuditions)
{
    struct Case
    {
        const char* file;
        int mode;
        float loop, tempo;
        int beats, auditionNote;
        const char* category;
    };

    // The kick has no note and gets 60, in one-shot. The percussion loop goes to slice, is
    // auditioned on 36, the first slice key, and has 2 bars of 4 beats, so 8. The chord loop goes
    // to classic with the loop on, plays its root D at 62, and its single bar gives 4 beats. Both
    // loops switch tempo on; the kick has no bars and stores 0 beats.
    const Case cases[] = {
        { "012_deep_kick.wav", 1, 0.0f, 0.0f, 0, 60, "kick" },
        { "perc_loop_01.wav", 2, 0.0f, 1.0f, 8, 36, "perc_loop" },
        { "chord_loop_01.wav", 0, 1.0f, 1.0f, 4, 62, "chord_loop" },
    };

    show();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        // Moves all four markers off 0 and 1 first; otherwise the reset could not be told from
        // markers that were left alone.
        panel->setParameter ("smp_start", 0.2f);
        panel->setParameter ("smp_end", 0.7f);
        panel->setParameter ("smp_loop_start", 0.3f);
        panel->setParameter ("smp_loop_end", 0.6f);

        // Taken before the load, so the time measured below also includes loading.
        const auto started = juce::Time::getMillisecondCounterHiRes();
        panel->loadSound (sound (c.file));

        // No message loop has run since the load, so the note must start within loadSound itself.
        EXPECT_TRUE (processor->keyboardState.isNoteOn (1, c.auditionNote));
        EXPECT_FLOAT_EQ (raw ("smp_mode"), (float) c.mode);
        EXPECT_FLOAT_EQ (raw ("smp_loop"), c.loop);
        EXPECT_FLOAT_EQ (raw ("smp_tempo"), c.tempo);
        EXPECT_FLOAT_EQ (raw ("smp_start"), 0.0f);
        EXPECT_FLOAT_EQ (raw ("smp_end"), 1.0f);
        EXPECT_FLOAT_EQ (raw ("smp_loop_start"), 0.0f);
        EXPECT_FLOAT_EQ (raw ("smp_loop_end"), 1.0f);

        const auto sampler = processor->state.getChildWithName ("Sampler");
        EXPECT_EQ (sampler.getProperty ("category").toString(), c.category);
        EXPECT_EQ ((int) sampler.getProperty ("beats"), c.beats);
        // The state keeps the whole base name, here "012_deep_kick", not the shortened form the
        // rows show.
        EXPECT_EQ (sampler.getProperty ("name").toString(), juce::File (c.file).getFileNameWithoutExtension());
        EXPECT_EQ (processor->samplerEngine.soundFile(), packFolder.getChildFile (c.file).getFullPathName());
        EXPECT_EQ (panel->getOverview().size(), 2400u);

        ASSERT_TRUE (vdtest::runMessageLoopUntil ([&] { return ! processor->keyboardState.isNoteOn (1, c.auditionNote); }, 2000));
        // The note is held, not let go at once; on a loaded machine JUCE's timer thread catches up
        // on late ticks, so its 450 ms may end tens of milliseconds early.
        EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, vd::AuditionNote::lengthMs / 2.0);
    }
}

TEST_F (GuiSamplerPanel, TheAuditionEndsEvenWhenThePageIsGoneWithinItsTime)
{
    show();
    panel->loadSound (sound ("kick.wav"));
    ASSERT_TRUE (processor->keyboardState.isNoteOn (1, 60));

    // The panel lets go of the look before it is destroyed, in the same order as the fixture's
    // destructor.
    panel->setLookAndFeel (nullptr);
    panel.reset();

    // Destroying the page does not cut the note short. Its end must come from something that
    // outlives the page, which is why the processor holds the audition.
    EXPECT_TRUE (processor->keyboardState.isNoteOn (1, 60));
    EXPECT_TRUE (vdtest::runMessageLoopUntil ([&] { return ! processor->keyboardState.isNoteOn (1, 60); }, 2000));
}

TEST_F (GuiSamplerPanel, ANewAuditionReleasesTheOneStillSounding)
{
    show();
    panel->loadSound (sound ("kick.wav"));
    // Follows with no message loop between, so the first note has had no chance to time out; the
    // second load itself has to release it.
    panel->loadSound (sound ("chord_loop_01.wav"));

    EXPECT_FALSE (processor->keyboardState.isNoteOn (1, 60));
    EXPECT_TRUE (processor->keyboardState.isNoteOn (1, 62));
    // The second note must still get an end of its own after replacing the first.
    EXPECT_TRUE (vdtest::runMessageLoopUntil ([&] { return ! processor->keyboardState.isNoteOn (1, 62); }, 2000));
}

TEST_F (GuiSamplerPanel, ASoundThatCannotBeLoadedLeavesTheSamplerAsItWas)
{
    show();
    panel->loadSound (sound ("chord_loop_01.wav"));
    // Lets the audition finish first, so that the check for no pending note further down speaks
    // about the failed load and not about this one.
    ASSERT_TRUE (vdtest::runMessageLoopUntil ([&] { return ! processor->keyboardState.isNoteOn (1, 62); }, 2000));
    // An end other than 1 reveals a failed load that reset the markers before giving up.
    panel->setParameter ("smp_end", 0.75f);

    // A ValueTree is a handle to shared data. Without createCopy() this would be compared with
    // itself and match whatever had changed.
    const auto samplerBefore = processor->state.getChildWithName ("Sampler").createCopy();
    const auto fileBefore = processor->samplerEngine.soundFile();
    std::vector<float> before;

    // Stored in the order of vd::paramIds::all, since the comparison at the end finds each value
    // by the same index.
    for (const auto* id : vd::paramIds::all)
        before.push_back (raw (id));

    panel->loadSound (sound ("broken.wav"));

    EXPECT_EQ (panel->getStatusText(), "Couldn't load broken.wav");
    EXPECT_TRUE (panel->statusShowsError());
    EXPECT_EQ (processor->samplerEngine.soundFile(), fileBefore);
    EXPECT_TRUE (processor->state.getChildWithName ("Sampler").isEquivalentTo (samplerBefore));
    EXPECT_EQ (processor->samplerAudition.pendingNote(), -1);

    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_FLOAT_EQ (raw (vd::paramIds::all[i]), before[i]) << vd::paramIds::all[i];
}

TEST_F (GuiSamplerPanel, RowsShowTheNameAfterTheFirstUnderscoreAndLoadOnAPress)
{
    // Nothing after an underscore, or none at all: the whole base name, never an empty row.
    const std::pair<const char*, const char*> names[] = {
        { "012_deep_kick.wav", "deep kick" }, { "kick.wav", "kick" }, { "a_b_c.wav", "b c" }, { "_x.wav", "x" },
        { "a_.wav", "a_" },                  { "take_ _.wav", "take_ _" }, { "_.wav", "_" },   { "snare", "snare" },
    };

    // Just the name is used, so the files need not exist. Only the first underscore cuts: "a_b_c"
    // leaves "b_c", and the later underscore becomes a space. For "take_ _" what remains would be
    // blank, so the base name is shown unchanged.
    for (const auto& [file, shown] : names)
        EXPECT_EQ (SoundRow::displayName (juce::File ("/p/" + juce::String (file))), shown) << file;

    show();
    panel->getCategoryBox().setSelectedId (2, juce::sendNotificationSync); // Kicks
    ASSERT_EQ (panel->getList().getModel()->getNumRows(), 2);

    auto* row = dynamic_cast<SoundRow*> (panel->getList().getComponentForRowNumber (1));
    ASSERT_NE (row, nullptr);
    // Row numbers count within the chosen category, in the pack's order: row 0 is the deep kick
    // and row 1 is kick.wav.
    ASSERT_EQ (panel->soundAt (row->getRow())->file.getFileName(), "kick.wav");

    // The press alone loads the sound; no release is sent.
    row->mouseDown (mouseEvent (*row, { 20.0f, 20.0f }));
    EXPECT_EQ (processor->samplerEngine.soundFile(), packFolder.getChildFile ("kick.wav").getFullPathName());
    EXPECT_TRUE (panel->isLoadedSound (*panel->soundAt (1)));
    EXPECT_FALSE (panel->isLoadedSound (*panel->soundAt (0)));
    EXPECT_EQ (processor->state.getChildWithName ("Sampler").getProperty ("name").toString(), "kick");
}

TEST_F (GuiSamplerPanel, TheListShowsTheLastPackByTheLoadedCategory)
{
    show();
    auto& box = panel->getCategoryBox();

    // Nothing loaded yet: the bass sounds.
    EXPECT_EQ (box.getText(), "Bass one-shots   (1)");
    EXPECT_EQ (box.getNumItems(), 6); // Every sound and five categories
    EXPECT_EQ (box.getItemText (1), "Kicks   (2)");
    EXPECT_EQ (panel->getList().getModel()->getNumRows(), 1);

    box.setSelectedId (1, juce::sendNotificationSync);
    // All six entries are listed, broken.wav among them: a file that is no audio is found out when
    // it is loaded, not when the pack is listed.
    EXPECT_EQ (panel->getList().getModel()->getNumRows(), 6);

    panel->loadSound (sound ("perc_loop_01.wav"));
    // Becoming visible again is the moment at which the page looks up the last pack and the loaded
    // sound's category.
    panel->setVisible (false);
    panel->setVisible (true);
    EXPECT_EQ (box.getText(), "Percussion loops   (1)");

    // The same pack is not read again; another pack is.
    const auto* listed = panel->listedPack();
    // The same address afterwards means the pack was kept rather than rebuilt.
    panel->setVisible (false);
    panel->setVisible (true);
    EXPECT_EQ (panel->listedPack(), listed);

    processor->state.setProperty ("lastPack", "", nullptr);
    panel->setVisible (false);
    panel->setVisible (true);
    // Without a pack the pointer is null, so the fixture's sound() cannot be used from here on.
    EXPECT_EQ (panel->listedPack(), nullptr);
    EXPECT_EQ (box.getNumItems(), 1);
    EXPECT_EQ (box.getText(), "Every sound");
    EXPECT_EQ (panel->getList().getModel()->getNumRows(), 0);
}

TEST_F (GuiSamplerPanel, ALanguageChangeKeepsTheChosenCategory)
{
    show();
    panel->getCategoryBox().setSelectedId (2, juce::sendNotificationSync);
    // Setting the index changes a global and not the page; refreshTexts() brings the new texts in.
    // The choice is compared by id because the item's text depends on the language.
    vd::setLanguageIndex (1);
    panel->refreshTexts();

    EXPECT_EQ (panel->getCategoryBox().getSelectedId(), 2);
    EXPECT_EQ (panel->getList().getModel()->getNumRows(), 2);
    EXPECT_EQ (panel->getModeButton (0).getButtonText(), "CLASSIC");
}

TEST_F (GuiSamplerPanel, OneShotAndVolumeReadAsTheOtherPagesSayThem)
{
    show();

    // English has the singular on the button, while the other languages take their translation of
    // the plural "ONE-SHOTS". CUTOFF and SLICE are the same words in all three.
    for (const auto language : { 0, 2, 3 })
    {
        vd::setLanguageIndex (language);
        panel->refreshTexts();
        // MAKE's heading and BROWSE's volume label use these words for the same things.
        EXPECT_EQ (panel->getModeButton (1).getButtonText(), language == 0 ? "ONE-SHOT" : vd::tr ("ONE-SHOTS")) << language;
        EXPECT_EQ (panel->knobCaption ("smp_volume"), vd::tr ("VOLUME")) << language;
        EXPECT_EQ (panel->knobCaption ("smp_cutoff"), "CUTOFF") << language;
        EXPECT_EQ (panel->getModeButton (2).getButtonText(), "SLICE") << language;
    }
}

//==============================================================================
TEST_F (GuiSamplerPanel, TheKeyboardMarksSliceKeysAndTheRootAndFillsItsWidth)
{
    show();
    auto& keys = panel->getKeys();
    ASSERT_TRUE (processor->loadSamplerSound (packFolder.getChildFile ("kick.wav"), 60, 0.0, "kick"));

    struct Case
    {
        int mode, slicesIndex;
        std::vector<int> sliceKeys, notSliceKeys, dots, noDots;
    };

    // 16 slices fill keys 36 to 51, so 52 is free; 64 fill 36 to 99, so 100 is free. The root dot
    // on 60 belongs to classic and one-shot: slice mode hides it, whether or not 60 is a slice
    // key. Outside slice mode the slice choice marks nothing.
    const Case cases[] = {
        { 2, 2, { 36, 37, 51 }, { 35, 52, 60 }, {}, { 60 } },
        { 2, 4, { 36, 99 }, { 100 }, {}, { 60 } },
        { 0, 2, {}, { 36, 40 }, { 60 }, { 59, 61 } },
        { 1, 4, {}, { 36 }, { 60 }, {} },
    };

    for (const auto& c : cases)
    {
        panel->setParameter ("smp_mode", (float) c.mode);
        panel->setParameter ("smp_slices", (float) c.slicesIndex);
        // Called by hand because this page is not on the desktop and so gets no ticks.
        panel->updateModeControls();
        SCOPED_TRACE ("mode " + juce::String (c.mode) + " slices " + juce::String (c.slicesIndex));

        for (auto note : c.sliceKeys)
            EXPECT_TRUE (keys.isSliceKey (note)) << note;
        for (auto note : c.notSliceKeys)
            EXPECT_FALSE (keys.isSliceKey (note)) << note;
        for (auto note : c.dots)
            EXPECT_TRUE (keys.showsRootDot (note)) << note;
        for (auto note : c.noDots)
            EXPECT_FALSE (keys.showsRootDot (note)) << note;
    }

    // An octave has 7 white keys and the closing C adds one: 36 to 96 is five octaves, 5 * 7 + 1 =
    // 36, and 36 to 108 is six, 6 * 7 + 1 = 43.
    for (const auto& [range, whiteKeys] : { std::pair<std::pair<int, int>, int> { { 36, 96 }, 36 }, { { 36, 108 }, 43 }, { { 24, 84 }, 36 } })
    {
        // Works back from the wanted range to arguments that produce it: a root of 30 for the one
        // from 24, and slice mode with 64 slices for the one up to 108.
        keys.setRangeForMode (range.first == 24 ? 30 : 60, range.second == 108, range.second == 108 ? 64 : 16);
        for (const auto width : { 766, 634 })
        {
            keys.setSize (width, 83);
            // The key width may be a fraction of a pixel, so the white keys fill the width with no
            // strip left over.
            EXPECT_NEAR (keys.getKeyWidth() * (float) whiteKeys, (float) width, 0.01f) << range.first << ".." << range.second;
        }
    }

    // A root above the range does not move it; 35, just below 36, does. Outside slice mode the 64
    // is ignored, and in slice mode the root of 0 is.
    EXPECT_EQ (Keys::rangeForMode (100, false, 16), (std::pair<int, int> { 36, 96 }));
    EXPECT_EQ (Keys::rangeForMode (35, false, 64), (std::pair<int, int> { 24, 84 }));
    EXPECT_EQ (Keys::rangeForMode (0, true, 32), (std::pair<int, int> { 36, 96 }));
}

TEST_F (GuiSamplerPanel, TheKeyboardRedrawsItsTintWhenTheModeChangesWithinTheSameRange)
{
    show().addToDesktop (0); // the page ticks on its window's refreshes
    auto& keys = panel->getKeys();
    // Key 38 is one of the slice keys, which start at 36, so its colour depends on the mode.
    const auto key = keys.getRectangleForKey (38).getCentre().toInt();
    const auto colourOfKey = [&] { return keys.createComponentSnapshot (keys.getLocalBounds()).getPixelAt (key.x, key.y); };

    setFromHost (*processor, "smp_mode", 0.0f);
    ASSERT_TRUE (vdtest::runMessageLoopUntil ([&] { return panel->getModeButton (0).getToggleState(); }, 1000));
    const auto untinted = colourOfKey();

    setFromHost (*processor, "smp_mode", 2.0f);
    ASSERT_TRUE (vdtest::runMessageLoopUntil ([&] { return panel->getModeButton (2).getToggleState(); }, 1000));
    // The range has not moved, so the new colour comes from the mode and not from keys shifting
    // under the pixel.
    EXPECT_EQ (keys.getRangeEnd(), 96);
    EXPECT_NE (colourOfKey(), untinted);
}

TEST_F (GuiSamplerPanel, TheWaveformDimsWhatLiesOutsideTheMarkersAndFollowsThem)
{
    show();
    panel->loadSound (sound ("chord_loop_01.wav"));
    auto& screen = panel->getWaveScreen();
    const auto plot = screen.plotArea().toNearestInt();
    // A start at 0.5 puts exactly this half outside the markers.
    const auto firstHalf = plot.withWidth (plot.getWidth() / 2);

    const auto brightness = [&]
    {
        const auto image = screen.createComponentSnapshot (screen.getLocalBounds());
        double sum = 0.0;

        // The columns begin 12 pixels in, which leaves out the left edge, where the start marker
        // stands at 0.
        for (int y = firstHalf.getY(); y < firstHalf.getBottom(); ++y)
            for (int x = firstHalf.getX() + 12; x < firstHalf.getRight(); ++x)
                sum += image.getPixelAt (x, y).getBrightness();

        return sum;
    };

    const auto whole = brightness();
    panel->setParameter ("smp_start", 0.5f);
    const auto dimmed = brightness();
    panel->setParameter ("smp_start", 0.0f);

    // Dimming has to take away more than a fifth of the summed brightness.
    EXPECT_LT (dimmed, 0.8 * whole);
    // Exact equality: with the marker back at 0 the picture must be the same again, with nothing
    // left from the dimmed paint.
    EXPECT_DOUBLE_EQ (brightness(), whole);
}

TEST_F (GuiSamplerPanel, TheInformationLineNamesTheRootOrTheSliceRangeAndTheTempo)
{
    show();
    EXPECT_EQ (panel->waveInfoText(), "");

    struct Case
    {
        int mode, slicesIndex, root;
        double bpm;
        const char* text;
    };

    // Note names count 60 as C3, so 33 is A0. Slices are named from 36, C1, to the last key: 16
    // end at 51, D#2; 8 at 43, G1; 64 at 99, D#6. A tempo of 0 is left out, and others show at
    // most three decimals without trailing zeros, so 123.456789 reads 123.457 and 120.0 reads 120.
    const Case cases[] = {
        { 0, 2, 60, 0.0, "ROOT C3" },
        { 1, 2, 33, 120.0, "ROOT A0  \xc2\xb7  120 BPM" },
        { 0, 2, 60, 95.5, "ROOT C3  \xc2\xb7  95.5 BPM" },
        { 2, 2, 60, 0.0, "16 SLICES C1-D#2" },
        { 2, 1, 60, 0.0, "8 SLICES C1-G1" },
        { 2, 4, 60, 123.456789, "64 SLICES C1-D#6  \xc2\xb7  123.457 BPM" },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (processor->loadSamplerSound (packFolder.getChildFile ("kick.wav"), c.root, c.bpm, "kick"));
        panel->setParameter ("smp_mode", (float) c.mode);
        panel->setParameter ("smp_slices", (float) c.slicesIndex);
        // The separating middle dot is written as two UTF-8 bytes, so the text must be decoded as
        // UTF-8 before comparing.
        EXPECT_EQ (panel->waveInfoText(), juce::String::fromUTF8 (c.text));
    }
}

TEST_F (GuiSamplerPanel, TheEnvelopeKeepsItsPlateauAndTheColourFollowsARestoredSound)
{
    const auto shortest = EnvelopeScreen::timesFor (0.5f, 1.0f, 2.0f);
    // With the shortest times the plateau of 0.45 must fill over 80 percent, which keeps the total
    // below 0.5625. With the longest the total is 3.45, so 3.0 is left for the rest of the curve.
    EXPECT_GT (0.45f / shortest.total, 0.8f);
    const auto longest = EnvelopeScreen::timesFor (4000.0f, 8000.0f, 10000.0f);
    EXPECT_FLOAT_EQ (longest.total, 3.45f);

    // Written before the page exists, as in a restored session. No sound is loaded, so the colour
    // can come only from this property.
    processor->state.getOrCreateChildWithName ("Sampler", nullptr).setProperty ("category", "bass", nullptr);
    show();
    EXPECT_EQ (panel->loadedCategoryColour(), vd::categoryColour ("bass"));
    panel->loadSound (sound ("012_deep_kick.wav"));
    EXPECT_EQ (panel->loadedCategoryColour(), vd::categoryColour ("kick"));
}

//==============================================================================
TEST_F (GuiSamplerPanel, LayoutAtTheDefaultSmallestAndATallSize)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> listArea, samplerArea, list, keys, wave, volumeKnob, envelope, cutoffKnob, voicesBox;
    };

    // The cards sit 18 pixels from the edges with 16 between them: 18 + 308 + 16 = 342, and 342 +
    // 820 = 1162 = 1180 - 18. The small size narrows the list and shrinks the knobs and keys. At
    // the tall size the knobs stay as they are at the default, the keys grow to 96, and the
    // waveform takes most of the extra height.
    const Case cases[] = {
        { 1180, 652, { 18, 18, 308, 616 }, { 342, 18, 820, 616 }, { 34, 116, 276, 466 }, { 360, 535, 784, 83 },
          { 360, 120, 784, 163 }, { 366, 308, 86, 64 }, { 956, 310, 180, 82 }, { 464, 429, 86, 64 }, { 1050, 446, 90, 30 } },
        { 1000, 552, { 18, 18, 260, 516 }, { 294, 18, 688, 516 }, { 34, 116, 228, 366 }, { 312, 452, 652, 66 },
          { 312, 120, 652, 112 }, { 318, 257, 69, 48 }, { 806, 259, 150, 66 }, { 399, 362, 69, 48 }, { 883, 371, 73, 30 } },
        { 1180, 1292, { 18, 18, 308, 1256 }, { 342, 18, 820, 1256 }, { 34, 116, 276, 1106 }, { 360, 1162, 784, 96 },
          { 360, 120, 784, 790 }, { 366, 935, 86, 64 }, { 956, 937, 180, 82 }, { 464, 1056, 86, 64 }, { 1050, 1073, 90, 30 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        // Builds a new panel for each size, so no bounds carry over from the case before.
        show (c.width, c.height);
        EXPECT_EQ (panel->getAreas().listArea, c.listArea);
        EXPECT_EQ (panel->getAreas().samplerArea, c.samplerArea);
        EXPECT_EQ (panel->getList().getBounds(), c.list);
        EXPECT_EQ (boundsOf (panel->getKeys()), c.keys);
        EXPECT_EQ (boundsOf (panel->getWaveScreen()), c.wave);
        EXPECT_EQ (panel->knobSlider ("smp_volume")->getBounds(), c.volumeKnob);
        EXPECT_EQ (boundsOf (panel->getEnvelopeScreen()), c.envelope);
        EXPECT_EQ (panel->knobSlider ("smp_cutoff")->getBounds(), c.cutoffKnob);
        EXPECT_EQ (panel->getVoicesBox().getBounds(), c.voicesBox);

        const auto header = panel->getAreas().samplerHeader;
        EXPECT_EQ (panel->getExportButton().getRight(), header.getRight());
        EXPECT_GE (panel->getExportButton().getWidth(), 100);
        EXPECT_EQ (panel->getModeButton (0).getBounds(), juce::Rectangle<int> (header.getX(), 76, 100, 32));
        EXPECT_EQ (panel->getTempoButton().getBounds(), juce::Rectangle<int> (header.getRight() - 84, 76, 84, 32));
        // 174 is the tempo button's 84, a gap of 6 and the loop button's own 84.
        EXPECT_EQ (panel->getLoopButton().getBounds(), juce::Rectangle<int> (header.getRight() - 174, 76, 84, 32));
    }

    show (200, 100); // far too small: every area shrinks to nothing, none goes negative
    EXPECT_GE (panel->getWaveScreen().getHeight(), 0);
    EXPECT_GE (panel->getAreas().samplerArea.getWidth(), 0);
}

//==============================================================================
TEST_F (GuiSamplerPanel, AKnobIsDrawnAtItsValueAfterItsImageWasKeptAndAtANewSize)
{
    show();
    auto& slider = *panel->knobSlider ("smp_cutoff");
    auto* cutoff = processor->parameters.getParameter ("smp_cutoff");

    // A point of the value arc near its top end, in the page's coordinates.
    const auto arcPoint = [&]
    {
        const auto bounds = slider.getBounds().toFloat();
        const auto rotary = slider.getRotaryParameters();
        // Must follow the knob's drawing to land on the arc. For a knob of 86 by 64 it gives 32 -
        // 2 - 3 = 27.
        const auto r = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.0f - 2.0f - 3.0f;
        // Nine tenths along the sweep: dark at value 0, lit at value 1. JUCE measures these angles
        // clockwise from the top, hence the sine for x and the minus before the cosine for y.
        const auto a = rotary.startAngleRadians + 0.9f * (rotary.endAngleRadians - rotary.startAngleRadians);
        return juce::Point<float> (bounds.getCentreX() + r * std::sin (a), bounds.getCentreY() - r * std::cos (a)).toInt();
    };
    const auto arcLit = [&]
    {
        const auto pixel = panel->createComponentSnapshot (panel->getLocalBounds()).getPixelAt (arcPoint().x, arcPoint().y);
        return pixel.getBlue() > 150 && pixel.getBrightness() > 0.4f;
    };

    for (const auto size : { juce::Point<int> (1180, 652), juce::Point<int> (1400, 800) })
    {
        SCOPED_TRACE (size.toString());
        panel->setSize (size.x, size.y);

        // The return to 0 matters: an image kept from value 1 and wrongly reused would still show
        // the arc lit.
        for (const auto value : { 0.0f, 1.0f, 0.0f })
        {
            // Takes the normalised value, 0 to 1, and not the knob's own unit.
            cutoff->setValueNotifyingHost (value);

            for (int paint = 0; paint < 3; ++paint) // drawn directly, then kept, then from what was kept
                EXPECT_EQ (arcLit(), value > 0.5f) << value << " paint " << paint;
        }
    }
}

/** How many pixels of two images of one size differ by more than three levels in a channel. */
int pixelsDiffering (const juce::Image& a, const juce::Image& b)
{
    int differing = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            // A difference of 3 still passes and 4 counts. Alpha is not compared.
            const auto apart = [] (juce::uint8 u, juce::uint8 v) { return std::abs ((int) u - (int) v) > 3; };
            differing += apart (p.getRed(), q.getRed()) || apart (p.getGreen(), q.getGreen()) || apart (p.getBlue(), q.getBlue()) ? 1 : 0;
        }

    return differing;
}

TEST_F (GuiSamplerPanel, SnapshotsInEnglishAndJapanese)
{
    // The loop below starts by using the panel, so one must exist before the first shot.
    show();

    struct Shot
    {
        const char* name;
        const char* sound;
        int width, height;
    };

    // The names steer the set-up as well as naming the files: "classic" at the start turns the
    // loop on, "slice" plays notes, and "knobs" at the end sets the knob values. Renaming a shot
    // can change what it shows.
    const Shot shots[] = {
        { "no-sound", nullptr, 1180, 652 },
        { "classic-loop", "bass_01.wav", 1180, 652 },
        { "slice-voices", "perc_loop_01.wav", 1180, 652 },
        { "slice-voices-small", "perc_loop_01.wav", 1000, 552 },
        { "slice-voices-large", "perc_loop_01.wav", 1600, 892 },
        { "classic-knobs", "bass_01.wav", 1180, 652 },
    };

    for (const auto language : { 0, 3 })
    {
        // Set before the panel is built, so no refreshTexts() is needed.
        vd::setLanguageIndex (language);

        for (const auto& shot : shots)
        {
            const auto name = juce::String ("sampler-") + shot.name + (language == 0 ? "-en" : "-ja");
            SCOPED_TRACE (name);
            panel->setLookAndFeel (nullptr);
            // The panel goes before the processor it was built on is replaced on the next line.
            panel.reset();
            // A new processor for each shot keeps sounds, parameters and held notes from reaching
            // the next picture. It lacks what the fixture's constructor set, so the last pack is
            // given again here, and the MIDI target further down.
            processor = std::make_unique<VendaroProcessor>();
            processor->prepareToPlay (44100.0, 512);
            processor->state.setProperty ("lastPack", packFolder.getFullPathName(), nullptr);
            show (shot.width, shot.height);

            if (shot.sound != nullptr)
                panel->loadSound (sound (shot.sound));

            // Comes after the load, because loading sets the loop parameter itself.
            if (juce::String (shot.name).startsWith ("classic"))
                panel->setParameter ("smp_loop", 1.0f);

            if (juce::String (shot.name).endsWith ("knobs"))
            {
                // Arcs on both sides of the bipolar knobs' middle, at both ends and in between; a held key.
                for (const auto& [id, value] : { std::pair { "smp_volume", 1.0f }, { "smp_attack", 0.0f }, { "smp_sustain", 0.3f },
                                                 { "smp_cutoff", 800.0f }, { "smp_env", -60.0f }, { "smp_transpose", 7.0f },
                                                 { "smp_fine", -35.0f } })
                    panel->setParameter (id, value);

                processor->keyboardState.noteOn (1, 62, 1.0f);
                panel->getKeys().repaint();
            }

            if (juce::String (shot.name).startsWith ("slice"))
            {
                juce::AudioBuffer<float> buffer (2, 512);
                juce::MidiBuffer midi;

                // Eight notes from 36 to 43, one for each of the first eight slices, all at the
                // start of the block.
                for (int note = 36; note < 44; ++note)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), 0);

                processor->setMidiTarget (1);
                processor->processBlock (buffer, midi);
                juce::MidiBuffer none;
                // A second block without events lets the voices move on from where they started.
                processor->processBlock (buffer, none);
            }

            const auto folder = juce::File (VENDARO_BUILD_DIR).getChildFile ("sampler");
            const auto image = panel->createComponentSnapshot (panel->getLocalBounds());
            // The pictures are written for viewing; no check compares them with stored ones.
            EXPECT_TRUE (vdtest::savePng (image, folder.getChildFile (name + ".png")));

            // Painted again, from what the first paint kept, the page looks the same: only a few
            // antialiased edges, blended through an image, round to other levels.
            panel->createComponentSnapshot (panel->getLocalBounds());
            const auto again = panel->createComponentSnapshot (panel->getLocalBounds());
            EXPECT_TRUE (vdtest::savePng (again, folder.getChildFile (name + "-again.png")));
            EXPECT_LT (pixelsDiffering (image, again), 100);

            const auto& areas = panel->getAreas();

            // Both panels are dark cards, whatever was drawn before them.
            for (const auto& card : { areas.listArea, areas.samplerArea })
                EXPECT_LT (image.getPixelAt (card.getX() + 9, card.getCentreY()).getBrightness(), 0.25f);

            EXPECT_GT (markedPixels (image, areas.listHeader), 100);       // SOUNDS and its pack
            EXPECT_GT (markedPixels (image, areas.samplerHeader), 100);    // SAMPLER and the EXPORT button
            EXPECT_GT (markedPixels (image, panel->getKeys().getBounds()), 1000);
            // The height of 100 reaches below the knob, which is 64 high at the default size.
            EXPECT_GT (markedPixels (image, panel->knobSlider ("smp_volume")->getBounds().withHeight (100)), 50);
            // Without a sound there is no waveform to count, so 50 pixels are enough there instead
            // of 2000.
            EXPECT_GT (markedPixels (image, panel->getWaveScreen().getBounds().reduced (20)), shot.sound != nullptr ? 2000 : 50);

            if (juce::String (shot.name).startsWith ("slice"))
            {
                int sounding = 0;

                // A voice that is not playing has a negative position.
                for (const auto& p : processor->samplerEngine.voicePositions)
                    sounding += p.load() >= 0.0f ? 1 : 0;

                // One voice for each of the eight notes: none was dropped, and none had ended
                // after the two blocks.
                EXPECT_EQ (sounding, 8);
            }
        }
    }
}
}
