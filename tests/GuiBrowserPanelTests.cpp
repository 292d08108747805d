/*
 * Drives the browse page through clicks, keys, box choices and ticks, and checks what follows on
 * the page, in the processor and in the stored favourites. A typical test writes packs to disk,
 * opens the page, which reads them, and then acts through the fixture's helpers. Button clicks,
 * search changes and preview loading complete on the message loop, so tests run that loop before
 * they look, while playBlocks moves the playback on. One test needs no page and checks the preview
 * request built from a sound alone.
 */
#include "BrowseFixtures.h"

#include "look/Categories.h"
#include "pages/SoundLabels.h"
#include "platform/FileSystem.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace
{
using vdtest::loopSound;
using vdtest::oneShot;
using vdtest::TestSound;

class GuiBrowserPanel : public vdtest::BrowsePage
{
public:
    juce::File writePack (const juce::String& name, const juce::String& created, const std::vector<TestSound>& sounds,
                          const juce::StringArray& tracks = {})
    {
        return vdtest::writeSoundPack (packsRoot(), name, created, sounds, tracks);
    }

    // The saved path of the pack to open next time; an empty string when the property was never
    // set.
    juce::String lastPack() const { return processor->state.getProperty ("lastPack").toString(); }

    // Holds the process's working directory while one case changes it. The directory is shared by
    // the whole process, so that case's after step must put it back.
    juce::File savedWorkingFolder;

    // The enabled states in button order: RENAME, SHOW, MAKE AGAIN, EXPORT, DELETE. Comparing the
    // whole vector shows in one failure which buttons differ.
    std::vector<bool> enabledActions()
    {
        std::vector<bool> enabled;

        for (int i = 0; i < 5; ++i)
            enabled.push_back (page->getActionButton (i).isEnabled());

        return enabled;
    }

    // Finds the row by category id, with the empty id standing for the row of all categories, and
    // releases the mouse at its centre. A failed assertion here leaves this helper only; the
    // calling test goes on.
    void clickCategory (const juce::String& category)
    {
        const auto index = page->categoriesInPack().indexOf (category);
        ASSERT_GE (index, 0) << category;
        const auto row = vd::categoryRowBounds (page->getLayout().leftColumn, page->categoriesInPack().size(), index);
        page->mouseUp (vdtest::mouseEvent (*page, vdtest::centreOf (row)));
    }

    // Sends press and release to the row's component. The default x of 300 lies on the part of the
    // row that starts the sound, while an x of 30 hits the play mark, which stops a playing row.
    void clickRow (int row, juce::ModifierKeys mods = {}, int x = 300)
    {
        auto* component = rowComponent (row);
        ASSERT_NE (component, nullptr) << row;
        const juce::Point<int> at (x, 20);
        component->mouseDown (vdtest::mouseEvent (*component, at.toFloat(), mods));
        component->mouseUp (vdtest::mouseEvent (*component, at.toFloat(), mods));
    }

    /** Types the text into the search field, whose change message arrives asynchronously. */
    void search (const juce::String& text)
    {
        page->getSearchField().setText (text, true);
        vdtest::runMessageLoopUntil ([] { return false; }, 20);
    }

    /** Whether the preview comes to hold the file of the row's sound. */
    bool previewHoldsRow (int row)
    {
        // The path is taken before the wait, so a list that changes meanwhile cannot change what
        // is waited for. Loading is asynchronous, hence up to two seconds.
        const auto path = page->soundAtRow (row)->file.getFullPathName();
        return vdtest::runMessageLoopUntil ([&] { return processor->previewFile() == path; }, 2000);
    }
};

const std::vector<TestSound> threeSounds { oneShot ("Kick 1.wav"), oneShot ("Snare 1.wav", "snare_clap"),
                                           loopSound ("Groove.wav", 120.0, 2) };

//==============================================================================
TEST_F (GuiBrowserPanel, PackStatesAfterOpeningTheSwitcherAndTheButtons)
{
    // One way to reach a pack and the state expected then. The before step prepares the disk and
    // the saved state the page reads on opening; the after step acts on the open page. Switcher ID
    // 0 means nothing selected, 1 the Favourites, and packs count from 2, newest first.
    struct Case
    {
        const char* what;
        std::function<void (GuiBrowserPanel&)> before, after;
        juce::String openName; // "Favourites" for the pseudo-pack, "" for none
        int switcherId;
        std::vector<bool> enabled; // RENAME, SHOW, MAKE AGAIN, EXPORT, DELETE
    };

    // MAKE AGAIN needs source tracks and EXPORT needs sounds, so a pack with both has all five
    // buttons enabled. The Favourites and an empty page have none.
    const std::vector<bool> none (5, false), realPack { true, true, true, true, true };

    const Case cases[] = {
        { "no pack on disk, no lastPack", {}, {}, "", 0, none },
        { "lastPack deleted: the newest opens",
          [] (GuiBrowserPanel& t)
          {
              t.writePack ("Old", "2023-01-01", threeSounds, { "/music/a.wav" });
              t.writePack ("New", "2024-01-01", threeSounds, { "/music/a.wav" });
              t.processor->state.setProperty ("lastPack", packsRoot().getChildFile ("Gone").getFullPathName(), nullptr);
          },
          {}, "New", 2, realPack },
        { "a relative lastPack is not looked up in the working folder",
          [] (GuiBrowserPanel& t)
          {
              // "Stray" exists in the working folder and is newer than "Main". If the relative
              // path were resolved there, "Stray" would open, so "Main" shows that it was not.
              t.writePack ("Main", "2024-01-01", threeSounds);
              const auto elsewhere = vdtest::freshFolder ("working-folder");
              vdtest::writeSoundPack (elsewhere, "Stray", "2025-01-01", threeSounds);
              t.savedWorkingFolder = juce::File::getCurrentWorkingDirectory();
              ASSERT_TRUE (elsewhere.setAsCurrentWorkingDirectory());
              t.processor->state.setProperty ("lastPack", "Stray", nullptr);
          },
          [] (GuiBrowserPanel& t) { t.savedWorkingFolder.setAsCurrentWorkingDirectory(); },
          "Main", 2, { true, true, false, true, true } },
        { "lastPack names a missing Favourites folder",
          [] (GuiBrowserPanel& t)
          {
              t.writePack ("A", "2024-01-01", threeSounds);
              t.processor->state.setProperty ("lastPack", vd::favouritesFolder().getFullPathName(), nullptr);
          },
          {}, "Favourites", 1, none },
        { "a pack without sources cannot be made again",
          [] (GuiBrowserPanel& t) { t.writePack ("A", "2024-01-01", threeSounds); }, {}, "A", 2,
          { true, true, false, true, true } },
        { "a pack outside the packs folders opens, the switcher stays",
          [] (GuiBrowserPanel& t) { t.writePack ("A", "2024-01-01", threeSounds); },
          [] (GuiBrowserPanel& t)
          {
              // This pack has neither tracks nor sounds, so MAKE AGAIN and EXPORT are off. It is
              // no item of the switcher, which therefore keeps ID 2, the item of "A".
              const auto outside = vdtest::writeSoundPack (vdtest::freshFolder ("elsewhere"), "Outside", "2025-01-01", {});
              t.page->openPack (outside);
          },
          "Outside", 2, { true, true, false, false, true } },
        { "shown again after its pack was deleted elsewhere: the newest opens",
          [] (GuiBrowserPanel& t)
          {
              t.writePack ("Old", "2023-01-01", threeSounds);
              t.writePack ("New", "2024-01-01", {});
          },
          [] (GuiBrowserPanel& t)
          {
              // Becoming visible again is what makes the page notice the deletion. "New" was open
              // as the newest pack, and "Old" then moves up to ID 2.
              t.page->setVisible (false);
              packsRoot().getChildFile ("New").deleteRecursively();
              t.page->setVisible (true);
          },
          "Old", 2, { true, true, false, true, true } },
        { "the finished-pack path lists and selects the new pack",
          [] (GuiBrowserPanel& t) { t.writePack ("Old", "2023-01-01", threeSounds); },
          [] (GuiBrowserPanel& t)
          {
              const auto made = t.writePack ("Made", "2024-06-01", threeSounds, { "/music/a.wav" });
              // The list is read again before the pack opens, so that the switcher has an item to
              // select. "Made" is newer than "Old" and so gets ID 2.
              t.page->refreshPackList();
              t.page->openPack (made);
          },
          "Made", 2, realPack },
    };

    for (const auto& c : cases)
    {
        // Each case starts without packs and without a saved lastPack; otherwise the previous case
        // would decide which pack opens.
        vdtest::freshFolder ("packs");
        processor->state.removeAllProperties (nullptr);

        if (c.before)
            c.before (*this);

        open();

        if (c.after)
            c.after (*this);

        const auto* open = page->openPackContents();
        EXPECT_EQ (open == nullptr ? juce::String() : open->name, c.openName) << c.what;
        // The saved path follows the pack that is open, also after a fallback to another pack.
        // With no pack open, both are empty.
        EXPECT_EQ (lastPack(), page->openedPack().getFullPathName()) << c.what;
        EXPECT_EQ (page->getPackSwitcher().getSelectedId(), c.switcherId) << c.what;
        EXPECT_EQ (enabledActions(), c.enabled) << c.what;
        EXPECT_EQ (page->getTrackFilter().getSelectedId(), 1) << c.what;
    }

    // The last case's switcher: the Favourites, a separator, then the packs newest first.
    auto& switcher = page->getPackSwitcher();
    // The separator is not counted by getNumItems() and takes no index, so index 1 is already the
    // first pack. Its ID is 2, and "Old" at index 2 has ID 3.
    EXPECT_EQ (switcher.getNumItems(), 3);
    EXPECT_EQ (switcher.getItemText (0), juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85 FAVOURITES   (0)")));
    EXPECT_EQ (switcher.getItemText (1), "Made   (3)");
    EXPECT_EQ (switcher.getItemText (2), "Old   (3)");
    EXPECT_EQ (switcher.getItemId (2), 3);
}

TEST_F (GuiBrowserPanel, NoPackLeavesAnEmptyPageThatIgnoresItsKeys)
{
    open();

    EXPECT_EQ (page->getPackSwitcher().getNumItems(), 1);
    EXPECT_EQ (page->getPackSwitcher().getTextWhenNothingSelected(), "No packs yet");
    EXPECT_EQ (page->getTrackFilter().getNumItems(), 1);
    EXPECT_EQ (page->getList().getModel()->getNumRows(), 0);
    // Space counts as handled even with nothing to play, while F is passed on when there is no
    // sound to mark.
    EXPECT_TRUE (page->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (page->keyPressed (juce::KeyPress ('f', {}, 'f')));
    EXPECT_TRUE (processor->previewFile().isEmpty());
    EXPECT_TRUE (page->packSummary().isEmpty());
}

TEST_F (GuiBrowserPanel, SortSettingAndSwitcherChoicesOpenThePacks)
{
    writePack ("B", "2023-01-01", {});
    writePack ("A", "2024-01-01", threeSounds);
    // 7 matches no sort order. The page must open all the same, with nothing selected in the box.
    processor->state.setProperty ("sort", 7, nullptr);
    open();

    EXPECT_EQ (page->getSortBox().getSelectedId(), 0);

    // The saved value is the item's ID minus one, so choosing ID 2 stores 1.
    page->getSortBox().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ ((int) processor->state.getProperty ("sort"), 1);

    // "A" is newer and has ID 2, so ID 3 is "B".
    page->getPackSwitcher().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (page->openPackContents()->name, "B");
    EXPECT_EQ (lastPack(), packsRoot().getChildFile ("B").getFullPathName());

    // The Favourites item re-reads the pack list first: a pack made meanwhile is listed.
    writePack ("C", "2025-01-01", {});
    page->getPackSwitcher().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_TRUE (page->openPackContents()->isFavourites);
    EXPECT_EQ (page->listedPacks().size(), 3);
    EXPECT_EQ (lastPack(), vd::favouritesFolder().getFullPathName());
}

TEST_F (GuiBrowserPanel, ACategoryStaysOnlyForAPackThatHasIt)
{
    writePack ("Kicks", "2023-01-01", { oneShot ("k.wav") });
    writePack ("Snares", "2022-01-01", { oneShot ("s.wav", "snare_clap") });
    writePack ("More kicks", "2021-01-01", { oneShot ("k2.wav"), oneShot ("s2.wav", "snare_clap") });
    open();

    clickCategory ("kick");
    EXPECT_EQ (page->getCategoryFilter(), "kick");

    // "More kicks" has a kick, so the filter stays and hides its snare. "Snares" below has none;
    // keeping the filter there would show an empty list, so it is cleared.
    page->openPack (packsRoot().getChildFile ("More kicks"));
    EXPECT_EQ (page->getCategoryFilter(), "kick");
    EXPECT_EQ (visibleFileNames(), juce::StringArray ("k2.wav"));

    page->openPack (packsRoot().getChildFile ("Snares"));
    EXPECT_TRUE (page->getCategoryFilter().isEmpty());
    EXPECT_EQ (visibleFileNames(), juce::StringArray ("s.wav"));
}

TEST_F (GuiBrowserPanel, EveryCategoryRowIsReachableByAClickAtTheSmallestSize)
{
    std::vector<TestSound> sounds;

    // One sound for each category gives every category a row. With the row for all categories on
    // top, 18 categories make 19 rows.
    for (const auto& category : vd::soundCategories)
        sounds.push_back (oneShot (juce::String (category.id) + ".wav", category.id));

    writePack ("All", "2024-01-01", sounds);
    open (1000, 552); // the page at the smallest editor size, 1000 x 660

    const auto& column = page->getLayout().leftColumn;
    ASSERT_EQ (page->categoriesInPack().size(), 19);
    ASSERT_EQ (vd::visibleCategoryRows (column, 19), 19);

    // Row 0 is the row for all categories, so row r shows soundCategories[r - 1]: row 1 is index 0
    // and row 18 is index 17.
    for (int row = 1; row < 19; ++row)
    {
        const auto bounds = vd::categoryRowBounds (column, 19, row);
        EXPECT_LE (bounds.getBottom(), column.getBottom() - 8);
        page->mouseUp (vdtest::mouseEvent (*page, vdtest::centreOf (bounds)));
        EXPECT_EQ (page->getCategoryFilter(), vd::soundCategories[(size_t) row - 1].id) << row;
    }

    // Below the last row a click changes nothing.
    page->mouseUp (vdtest::mouseEvent (*page, vdtest::centreOf (vd::categoryRowBounds (column, 19, 19))));
    EXPECT_EQ (page->getCategoryFilter(), vd::soundCategories[17].id);

    // Clicking the selected row again rebuilds the list and clears the selection.
    page->getList().selectRow (0);
    page->mouseUp (vdtest::mouseEvent (*page, vdtest::centreOf (vd::categoryRowBounds (column, 19, 18))));
    EXPECT_EQ (page->getList().getNumSelectedRows(), 0);
}

TEST_F (GuiBrowserPanel, MakeAgainHandsOverTheOpenPack)
{
    writePack ("A", "2024-01-01", threeSounds, { "/music/song.wav" });
    open();

    juce::String handed;
    page->onMakeAgain = [&] (const vd::Pack& pack) { handed = pack.name; };
    // triggerClick() posts the click instead of making it at once, so the callback has run only
    // after the message loop has.
    page->getActionButton (2).triggerClick();
    vdtest::runMessageLoopUntil ([&] { return handed.isNotEmpty(); }, 1000);
    EXPECT_EQ (handed, "A");
}

//==============================================================================
TEST (BrowsePreviewRequest, LoopsAskForTheirTempoAndBeatsAndEverythingElseForNone)
{
    struct Case
    {
        const char* what;
        TestSound sound;
        double tempo;
        int beats;
    };

    auto capitalLoop = loopSound ("x.wav", 120.0, 2);
    capitalLoop.section = "Loop";

    // Beats are bars times four, so 2 bars give 8. Tempo and beats go together: if either the
    // tempo or the bars are 0, both are 0 in the request. The section is compared with its case,
    // so "Loop" is not taken for a loop.
    const Case cases[] = {
        { "a loop of 2 bars at 120 BPM", loopSound ("x.wav", 120.0, 2), 120.0, 8 },
        { "a one-shot", oneShot ("x.wav"), 0.0, 0 },
        { "a loop at tempo 0", loopSound ("x.wav", 0.0, 2), 0.0, 0 },
        { "a loop of 0 bars", loopSound ("x.wav", 120.0, 0), 0.0, 0 },
        { "a section spelled Loop", capitalLoop, 0.0, 0 },
    };

    for (const auto& c : cases)
    {
        vd::Sound sound;
        sound.section = c.sound.section;
        sound.bpm = c.sound.bpm;
        sound.bars = c.sound.bars;
        const auto request = vd::previewRequestFor (sound);
        EXPECT_EQ (request.tempo, c.tempo) << c.what;
        EXPECT_EQ (request.beats, c.beats) << c.what;
    }
}

TEST_F (GuiBrowserPanel, InTimeRestartsAPlayingLoopOnly)
{
    writePack ("A", "2024-01-01", { loopSound ("Loop.wav", 120.0, 2), oneShot ("Kick.wav") });
    open();

    struct Case
    {
        const char* what;
        int row; // -1: nothing plays
        bool restarts;
    };

    const Case cases[] = { { "a loop plays", 0, true }, { "a one-shot plays", 1, false }, { "nothing plays", -1, false } };

    for (const auto& c : cases)
    {
        // Ends what the previous case played and processes two blocks so that the stop takes
        // effect. The case in which nothing plays relies on this.
        processor->stopPreview();
        playBlocks (2);

        if (c.row >= 0)
        {
            playRow (c.row);
            playBlocks (3);
        }

        // The position after three blocks is the yardstick. One block after the click, a restarted
        // loop stands below it and a sound that played on stands above it. The button is not reset
        // between cases, so the clicks switch the setting both on and off.
        const auto before = processor->previewPosition.load();
        const auto wasOn = page->getInTimeButton().getToggleState();
        page->getInTimeButton().triggerClick();
        vdtest::runMessageLoopUntil ([&] { return page->getInTimeButton().getToggleState() != wasOn; }, 1000);
        playBlocks (1);

        EXPECT_EQ ((bool) processor->state.getProperty ("previewInTime"), ! wasOn) << c.what;
        EXPECT_EQ (processor->previewInTime.load(), ! wasOn) << c.what;

        if (c.row < 0)
            EXPECT_FALSE (processor->previewPlaying.load()) << c.what;
        else if (c.restarts)
            EXPECT_LT (processor->previewPosition.load(), before) << c.what;
        else
            EXPECT_GT (processor->previewPosition.load(), before) << c.what;
    }
}

TEST_F (GuiBrowserPanel, TimerRepaintsOnceAfterThePreviewStops)
{
    writePack ("A", "2024-01-01", threeSounds);
    open();
    page->addToDesktop (0);

    // The list is drawn through this effect, which makes each of its paints countable. It must
    // pass the image on, or the list would not appear.
    struct PaintCounter : public juce::ImageEffectFilter
    {
        int paints = 0;
        void applyEffect (juce::Image& image, juce::Graphics& g, float, float alpha) override
        {
            ++paints;
            g.setOpacity (alpha);
            g.drawImageAt (image, 0, 0);
        }
    } counter;

    page->getList().setComponentEffect (&counter);
    page->stopTicks(); // the ticks are the test's own
    // Counts the list's paints caused by one tick. The first wait lets repaints already pending
    // run out before the counter is set to zero; the second gives the tick's own repaint time to
    // arrive.
    const auto paintsAfterTick = [&]
    {
        vdtest::runMessageLoopUntil ([] { return false; }, 60);
        counter.paints = 0;
        page->timerTick (0);
        vdtest::runMessageLoopUntil ([] { return false; }, 120);
        return counter.paints;
    };

    playRow (0);
    EXPECT_GT (paintsAfterTick(), 0);

    // The first tick after the stop must repaint once more, to take the playing look off the row.
    // The second finds nothing changed and must not repaint.
    processor->stopPreview();
    playBlocks (2);
    ASSERT_FALSE (processor->previewPlaying.load());
    EXPECT_GT (paintsAfterTick(), 0);
    EXPECT_EQ (paintsAfterTick(), 0);

    // The component keeps just a pointer to the effect, so it must be removed before the local
    // counter is destroyed.
    page->getList().setComponentEffect (nullptr);
    page->removeFromDesktop();
}

TEST_F (GuiBrowserPanel, StatusLineClearsAfterTenSecondsUnlessAnExportRuns)
{
    open();

    // The second start lies 4096 ms before the 32-bit counter wraps, so t + 10000 is 5904. Only an
    // unsigned difference gives the right age there; comparing the times themselves would fail.
    // The text still stands at exactly 10000 ms and goes at 10001.
    for (const juce::uint32 t : { 5000u, 0xfffff000u })
    {
        page->setStatus ("Exported", false, t);
        page->timerTick (t + 10000);
        EXPECT_EQ (page->getStatusText(), "Exported") << t;
        page->timerTick (t + 10001);
        EXPECT_TRUE (page->getStatusText().isEmpty()) << t;
    }

    // While an export runs, its text outlasts the limit: 60 seconds later it is still shown.
    page->setExportBusy (true);
    page->setStatus ("Exporting", false, 0);
    page->timerTick (60000);
    EXPECT_EQ (page->getStatusText(), "Exporting");
}

TEST_F (GuiBrowserPanel, VolumeKnobSetsTheMasterVolumeAndDoubleClickResetsIt)
{
    // 0.5 is exact both as float and as double, so the knob can be compared as a double. It also
    // differs from 0.8, the value a double click restores, so the reset is to a fixed default and
    // not to the value at opening.
    processor->volume = 0.5f;
    open();
    auto& knob = page->getVolumeKnob();
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.5);

    knob.setValue (0.3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor->volume.load(), 0.3f);

    knob.mouseDoubleClick (vdtest::mouseEvent (knob, { 25.0f, 25.0f }));
    EXPECT_FLOAT_EQ (processor->volume.load(), 0.8f);
}

TEST_F (GuiBrowserPanel, UnmarkingTheLastKickInTheFavouritesFallsBackToEveryCategory)
{
    const auto folder = writePack ("A", "2024-01-01", { oneShot ("Kick.wav"), oneShot ("Snare.wav", "snare_clap") });
    vd::setFavourite (folder.getChildFile ("Kick.wav"), folder, true);
    vd::setFavourite (folder.getChildFile ("Snare.wav"), folder, true);
    open();
    page->openPack (vd::favouritesFolder());
    clickCategory ("kick");
    ASSERT_EQ (visibleFileNames(), juce::StringArray ("Kick.wav"));

    // Under the kick filter row 0 is the only kick. Unmarking it takes it out of the Favourites,
    // which are open, so the category has no sounds left and the filter is cleared. The switcher's
    // count drops to 1 while its selection stays.
    page->toggleFavourite (0);

    EXPECT_FALSE (vd::isFavourite (folder.getChildFile ("Kick.wav")));
    EXPECT_TRUE (page->getCategoryFilter().isEmpty());
    EXPECT_EQ (visibleFileNames(), juce::StringArray ("Snare.wav"));
    EXPECT_EQ (page->getPackSwitcher().getSelectedId(), 1);
    EXPECT_EQ (page->getPackSwitcher().getItemText (0), juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85 FAVOURITES   (1)")));
    EXPECT_EQ (page->packDisplayName(), "Favourites");

    page->toggleFavourite (5); // out of range: nothing
    EXPECT_EQ (vd::favouriteCount(), 1);
}

//==============================================================================
TEST_F (GuiBrowserPanel, SummaryNamesTracksSoundsTempoRangeAndKeys)
{
    struct Case
    {
        const char* what;
        std::vector<TestSound> sounds;
        juce::StringArray tracks;
        const char* summary;
    };

    auto withKey = [] (TestSound s, const char* key)
    {
        s.key = key;
        return s;
    };

    // Tempos are given once when all loops agree, else as lowest to highest, without a thousands
    // separator. Each key is listed once: "Am" occurs twice in the third case and appears once.
    // One track reads "1 TRACK", but sounds keep their plural even for one.
    const Case cases[] = {
        { "no loops", { oneShot ("a.wav"), oneShot ("b.wav") }, { "/t/one.wav" }, "1 TRACK  \xc2\xb7  2 SOUNDS" },
        { "one tempo", { loopSound ("a.wav", 128.0, 1), loopSound ("b.wav", 128.0, 2) }, {}, "0 TRACKS  \xc2\xb7  2 SOUNDS  \xc2\xb7  128 BPM" },
        { "a range and keys",
          { withKey (loopSound ("a.wav", 90.0, 1), "Am"), withKey (loopSound ("b.wav", 120.0, 1), "C"), withKey (oneShot ("c.wav"), "Am") },
          { "/t/one.wav", "/t/two.wav" },
          "2 TRACKS  \xc2\xb7  3 SOUNDS  \xc2\xb7  90-120 BPM  \xc2\xb7  Am C" },
        { "tempos of 1000 and more", { loopSound ("a.wav", 1200.0, 1), loopSound ("b.wav", 1000.0, 1) }, {},
          "0 TRACKS  \xc2\xb7  2 SOUNDS  \xc2\xb7  1000-1200 BPM" },
        { "all at 1500", { loopSound ("a.wav", 1500.0, 1) }, {}, "0 TRACKS  \xc2\xb7  1 SOUNDS  \xc2\xb7  1500 BPM" },
    };

    open();

    for (const auto& c : cases)
    {
        // Every case writes its pack to the same path, so openPack must read the folder again even
        // when that path is already open.
        vdtest::freshFolder ("packs");
        page->openPack (writePack ("P", "2024-01-01", c.sounds, c.tracks));
        EXPECT_EQ (page->packSummary(), juce::String (juce::CharPointer_UTF8 (c.summary))) << c.what;
    }
}

TEST_F (GuiBrowserPanel, TextsFollowTheLanguageWithoutChangingSelections)
{
    writePack ("A", "2024-01-01", threeSounds, { "/music/My_Song.wav" });
    open();
    page->getSortBox().setSelectedId (3, juce::sendNotificationSync);
    page->getTrackFilter().setSelectedId (2, juce::sendNotificationSync);
    // Taken with the track filter set, so that the comparison below shows the filter is still at
    // work after the language changes.
    const auto rows = page->getVisibleSounds().size();

    vd::setLanguageIndex (3);
    // Setting the language does not touch texts already on the page; this call puts them in again.
    // Selections are held by ID, so the boxes must show the same choices in new words. The track
    // name comes from a file and is not translated.
    page->refreshTexts();

    EXPECT_EQ (page->getActionButton (0).getButtonText(), vd::tr ("RENAME"));
    // tr() giving back its key would let the check above pass with an English button, so this one
    // makes sure that a translation exists.
    EXPECT_NE (vd::tr ("RENAME"), "RENAME");
    EXPECT_EQ (page->getSortBox().getText(), vd::tr ("Key"));
    EXPECT_EQ (page->getTrackFilter().getText(), "My Song");
    EXPECT_EQ (page->getTrackFilter().getItemText (0), vd::tr ("All tracks"));
    EXPECT_EQ (page->getPackSwitcher().getSelectedId(), 2);
    EXPECT_EQ (page->getVisibleSounds().size(), rows);
    EXPECT_TRUE (page->favouritesLabel().contains (vd::tr ("FAVOURITES")));
}

//==============================================================================
TEST_F (GuiBrowserPanel, SearchMatchesEveryWordInAnyPartIgnoringCase)
{
    // The three sounds differ in the field a search can find them by: the first by its track, the
    // second by its key, the third by its subkind. Each case can then single one out.
    auto kick = oneShot ("Big Kick.wav");
    kick.source = "/music/Night_Drive.wav";
    auto bass = loopSound ("Low.wav", 0.0, 0, "bass_loop");
    bass.key = "F#";
    auto hat = oneShot ("Tick.wav", "hat_closed");
    hat.subkind = "hat_open";
    writePack ("A", "2024-01-01", { kick, bass, hat });
    open();

    struct Case
    {
        const char* text;
        juce::StringArray expected;
    };

    // A sound must hold all the words, each in any of its texts. "kick low" finds nothing, because
    // one word fits the first sound and the other the second. Spaces alone are no words and hide
    // nothing.
    const Case cases[] = {
        { "   ", { "Big Kick.wav", "Low.wav", "Tick.wav" } },
        { "KICK", { "Big Kick.wav" } },
        { ".wav", { "Big Kick.wav", "Low.wav", "Tick.wav" } },     // file name with its extension
        { "bass loops", { "Low.wav" } },                          // category label, two words
        { "open hat", { "Tick.wav" } },                           // subkind's short name
        { "night drive", { "Big Kick.wav" } },                    // track name, "_" as a space
        { "f#", { "Low.wav" } },                                  // key
        { "kick low", {} },
    };

    for (const auto& c : cases)
    {
        search (c.text);
        EXPECT_EQ (visibleFileNames(), c.expected) << c.text;
    }

    // Category names are searched in the language shown, also after it changes.
    vd::setLanguageIndex (3);
    // The searched texts contain category names, so they must be made anew after a language
    // change; otherwise the Japanese name would find nothing.
    page->refreshTexts();
    search (vd::categoryDisplayName ("kick"));
    EXPECT_EQ (visibleFileNames(), juce::StringArray ("Big Kick.wav"));

    // Another pack's sounds are searched by their own texts.
    page->openPack (writePack ("B", "2023-01-01", { oneShot ("Other Kick.wav") }));
    // The search text stays in the field when another pack opens and is applied to that pack's
    // sounds.
    EXPECT_EQ (visibleFileNames(), juce::StringArray ("Other Kick.wav"));
}

TEST_F (GuiBrowserPanel, APackMadeOnWindowsNamesItsTracksByTheirFileNames)
{
    auto kick = oneShot ("Big Kick.wav");
    // The C++ literal leaves two backslashes in each place, which JSON reads as one. The name must
    // be cut at backslashes although this platform separates folders with slashes.
    kick.source = "C:\\\\Music\\\\Night_Drive.wav"; // written into the manifest's JSON as it stands
    writePack ("A", "2024-01-01", { kick, oneShot ("Snare.wav") }, { kick.source });
    open();

    // One item for all tracks and one for the pack's single track, whose name has lost its folders
    // and extension and shows "_" as a space.
    ASSERT_EQ (page->getTrackFilter().getNumItems(), 2);
    EXPECT_EQ (page->getTrackFilter().getItemText (1), "Night Drive");

    search ("music"); // the folders are no part of the name a row shows and is found by
    EXPECT_TRUE (visibleFileNames().isEmpty());
    search ("night drive");
    EXPECT_EQ (visibleFileNames(), juce::StringArray ("Big Kick.wav"));

    search ("");
    page->getTrackFilter().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (visibleFileNames(), juce::StringArray ("Big Kick.wav"));
}

TEST_F (GuiBrowserPanel, KeyAndLengthOrdersAreStableAndFileEnharmonicKeysTogether)
{
    std::vector<TestSound> sounds;

    // The written order matters: sounds that tie in key or length must keep it. C#m and Db name
    // the same pitch, Cm and C differ only in mode, and "am" is not recognised as a key.
    for (const auto& [name, key, length] : std::vector<std::tuple<const char*, const char*, int>> {
             { "b.wav", "B", 300 }, { "empty.wav", "", 100 }, { "csharp.wav", "C#m", 300 }, { "lower.wav", "am", 200 },
             { "d.wav", "D", 250 },         { "dflat.wav", "Db", 100 }, { "c1.wav", "Cm", 300 }, { "c2.wav", "C", 200 } })
    {
        auto sound = loopSound (name, 0.0, 0, "chord_loop");
        sound.key = key;
        sound.lengthMs = length;
        sounds.push_back (sound);
    }

    writePack ("A", "2024-01-01", sounds);
    open();

    page->getSortBox().setSelectedId (3, juce::sendNotificationSync);
    // Keys go up by pitch from C, with major and minor together, so Cm and C tie and C# ties with
    // Db. The empty key and "am" come last, in written order.
    EXPECT_EQ (visibleFileNames().joinIntoString (" "), "c1.wav c2.wav csharp.wav dflat.wav d.wav b.wav empty.wav lower.wav");

    page->getSortBox().setSelectedId (2, juce::sendNotificationSync);
    // Shortest first. The two sounds of 100 ms stand as written, "empty" before "dflat", although
    // the key order just shown had them the other way round: each sort starts from the pack's
    // order, not from the list on screen.
    EXPECT_EQ (visibleFileNames().joinIntoString (" "), "empty.wav dflat.wav lower.wav c2.wav d.wav b.wav csharp.wav c1.wav");

    page->getSortBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (visibleFileNames().joinIntoString (" "), "b.wav empty.wav csharp.wav lower.wav d.wav dflat.wav c1.wav c2.wav");
}

TEST_F (GuiBrowserPanel, EveryRebuildClearsTheSelectionWhileThePreviewPlaysOn)
{
    writePack ("A", "2024-01-01", threeSounds, { "/music/a.wav" });
    open();
    playRow (0);

    // Each entry builds the list again, some without changing what it holds, such as opening the
    // same pack or choosing the category already chosen. The selection is by row number, so
    // keeping it could leave another sound selected.
    const std::function<void()> rebuilds[] = {
        [&] { search ("k"); },
        [&] { search (""); },
        [&] { page->getSortBox().setSelectedId (2, juce::sendNotificationSync); },
        [&] { clickCategory (""); },
        [&] { page->openPack (page->openedPack()); },
        [&] { page->getTrackFilter().setSelectedId (2, juce::sendNotificationSync); },
    };

    for (const auto& rebuild : rebuilds)
    {
        page->getList().selectRow (0);
        rebuild();
        playBlocks (1);
        EXPECT_EQ (page->getList().getNumSelectedRows(), 0);
        EXPECT_TRUE (processor->previewPlaying.load());
    }
}

TEST_F (GuiBrowserPanel, SelectionAuditionsOneRowAndReturnReplaysIt)
{
    writePack ("A", "2024-01-01", threeSounds);
    open();

    page->getList().selectRow (1);
    EXPECT_TRUE (previewHoldsRow (1));

    // Selecting several rows must not start a sound. The wait gives a wrongly started preview time
    // to load and replace row 1's file.
    page->getList().selectRangeOfRows (0, 2);
    vdtest::runMessageLoopUntil ([] { return false; }, 100);
    EXPECT_TRUE (previewHoldsRow (1));

    // Return plays the row it is given, even though three rows are selected.
    page->returnKeyPressed (2);
    EXPECT_TRUE (previewHoldsRow (2));
}

TEST_F (GuiBrowserPanel, RowsKeptAsImagesFollowTheirFavouriteAndThePlayback)
{
    writePack ("A", "2024-01-01", threeSounds);
    open();
    page->stopTicks(); // the ticks are the test's own

    const auto rowPixels = [&]
    {
        // The row is cut out of a snapshot of the page, so its picture is compared as it appears
        // there, including what the page draws behind it.
        auto* row = rowComponent (0);
        return page->createComponentSnapshot (page->getLocalArea (row, row->getLocalBounds()));
    };
    // Differ by more than the rounding of a shadow drawn directly or copied from its image.
    const auto differ = [] (const juce::Image& a, const juce::Image& b) { return vdtest::largestDifference (a, b) > 3; };

    const auto resting = rowPixels();
    page->toggleFavourite (0);
    const auto favourite = rowPixels();
    EXPECT_TRUE (differ (resting, favourite));

    playRow (0);
    // With the page's own ticks stopped, the row takes up the playback's state only here. The same
    // holds for the later calls.
    page->timerTick (0);
    const auto playing = rowPixels();
    EXPECT_TRUE (differ (favourite, playing));

    playBlocks (8);
    page->timerTick (0);
    EXPECT_TRUE (differ (playing, rowPixels())) << "the play position moves on";

    processor->stopPreview();
    playBlocks (2);
    page->timerTick (0);
    // Once stopped, the row must look as it did before playing, still marked as a favourite; a
    // playing image kept too long would show here.
    EXPECT_FALSE (differ (favourite, rowPixels()));
}

TEST_F (GuiBrowserPanel, ThePlayMarkStopsThePlayingRowAndTheRestOfTheRowRestartsIt)
{
    writePack ("A", "2024-01-01", threeSounds);
    open();
    clickRow (0);
    playBlocks (4);
    ASSERT_TRUE (processor->previewPlaying.load());

    // Four blocks have been played. After a restart and one more block the position must be lower;
    // had the click left the sound playing, it would be higher.
    const auto before = processor->previewPosition.load();
    clickRow (0, {}, 200);
    playBlocks (1);
    EXPECT_LT (processor->previewPosition.load(), before);

    clickRow (0, {}, 30);
    playBlocks (2);
    EXPECT_FALSE (processor->previewPlaying.load());
}

TEST_F (GuiBrowserPanel, ShiftSelectionThenFUnmarksAllWhenTheFirstIsAFavourite)
{
    const auto folder = writePack ("A", "2024-01-01", threeSounds);
    open();
    // Marked behind the page's back after it opened, so the F key must go by the stored favourites
    // and not by what the page knew before.
    vd::setFavourite (page->soundAtRow (0)->file, folder, true);

    clickRow (0);
    clickRow (2, juce::ModifierKeys::shiftModifier);
    ASSERT_EQ (page->getList().getNumSelectedRows(), 3);

    // The first selected row decides for the whole selection. Row 0 is a favourite, so all are
    // unmarked, including rows 1 and 2, which were not marked. Now row 0 is none, and the next
    // press marks all three.
    EXPECT_TRUE (page->keyPressed (juce::KeyPress ('f', {}, 'f')));
    EXPECT_EQ (vd::favouriteCount(), 0);

    EXPECT_TRUE (page->keyPressed (juce::KeyPress ('F', juce::ModifierKeys::shiftModifier, 'F')));
    EXPECT_EQ (vd::favouriteCount(), 3);
    EXPECT_EQ (page->getPackSwitcher().getItemText (0), juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85 FAVOURITES   (3)")));
    EXPECT_EQ (page->getPackSwitcher().getSelectedId(), 2);
}

TEST_F (GuiBrowserPanel, FOverASelectionWritesTheFavouritesOnceAndReportsTheCap)
{
    const auto folder = writePack ("A", "2024-01-01", threeSounds);
    juce::StringArray elements;

    // Fills the store to two below the limit. Of the three rows marked later, rows 0 and 1 fit and
    // row 2 is refused. The entries name files that do not exist, which still count.
    for (int i = 0; i < vd::maxFavourites - 2; ++i)
        elements.add ("{ \"file\": \"" + folder.getFullPathName() + "/s" + juce::String (i) + ".wav\", \"pack\": \""
                      + folder.getFullPathName() + "\" }");

    ASSERT_TRUE (vd::favouritesFile().replaceWithText ("{ \"sounds\": [" + elements.joinIntoString (",") + "] }"));
    open();
    page->getList().selectRangeOfRows (0, 2);

    // Each save replaces the file by a rename into the data folder.
    const auto watch = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE (watch, 0);
    ASSERT_GE (::inotify_add_watch (watch, vd::dataFolder().getFullPathName().toRawUTF8(), IN_MOVED_TO), 0);

    EXPECT_TRUE (page->keyPressed (juce::KeyPress ('f', {}, 'f')));

    int saves = 0;
    // The buffer is read through inotify_event pointers and must be aligned for them. Events vary
    // in length: each is followed by len bytes of name, which the loop adds to find the next one.
    alignas (inotify_event) char events[4096];

    for (auto got = ::read (watch, events, sizeof (events)); got > 0; got = ::read (watch, events, sizeof (events)))
        for (auto* p = events; p < events + got; p += sizeof (inotify_event) + reinterpret_cast<inotify_event*> (p)->len)
            saves += juce::String (reinterpret_cast<inotify_event*> (p)->name) == "Favourites.json" ? 1 : 0;

    ::close (watch);
    EXPECT_EQ (saves, 1);
    EXPECT_EQ (vd::favouriteCount(), vd::maxFavourites);
    EXPECT_TRUE (vd::isFavourite (page->soundAtRow (1)->file));
    EXPECT_FALSE (vd::isFavourite (page->soundAtRow (2)->file));
    EXPECT_EQ (page->getStatusText(), "You have 10,000 favourites, the most Vendaro keeps. Unmark some to add others.");
}

TEST_F (GuiBrowserPanel, SpaceTogglesThePreviewButTypesIntoTheSearchField)
{
    writePack ("A", "2024-01-01", threeSounds);
    open();

    // Nothing is selected, so space plays the first row.
    EXPECT_TRUE (page->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ')));
    // Blocks are processed inside the condition, because loading and starting alternate between
    // the message loop and the audio side; waiting on the loop alone would not make the preview
    // start.
    ASSERT_TRUE (vdtest::runMessageLoopUntil ([&] { playBlocks (1); return processor->previewPlaying.load(); }, 1000));
    EXPECT_TRUE (previewHoldsRow (0));

    EXPECT_TRUE (page->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ')));
    playBlocks (2);
    EXPECT_FALSE (processor->previewPlaying.load());

    // The search field uses the key itself, so it never reaches the page.
    EXPECT_TRUE (page->getSearchField().keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ')));
    EXPECT_EQ (page->getSearchField().getText(), " ");
    // With Ctrl held, space is not the page's key and is left for others.
    EXPECT_FALSE (page->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::ctrlModifier, ' ')));
}

TEST_F (GuiBrowserPanel, ADragFromOutsideTheSelectionTakesThatRowAlone)
{
    writePack ("A", "2024-01-01", threeSounds);
    open();
    page->getList().selectRangeOfRows (0, 1);

    // Row 1 belongs to the selection, so the drag takes all selected files, in row order.
    EXPECT_EQ (page->filesToDrag (1), juce::StringArray (page->soundAtRow (0)->file.getFullPathName(),
                                                          page->soundAtRow (1)->file.getFullPathName()));
    // Row 2 lies outside the selection, so asking for its files also changes the selection to that
    // row alone, and the list shows what is being dragged.
    EXPECT_EQ (page->filesToDrag (2), juce::StringArray (page->soundAtRow (2)->file.getFullPathName()));
    EXPECT_EQ (page->getList().getNumSelectedRows(), 1);
    EXPECT_TRUE (page->getList().isRowSelected (2));
}

TEST_F (GuiBrowserPanel, APlainClickInsideASelectionKeepsItAndPlaysTheClickedRow)
{
    writePack ("A", "2024-01-01", threeSounds);
    open();
    page->getList().selectRangeOfRows (0, 2);

    // A click that reduced the selection to one row would make it impossible to press on a
    // selected row and drag the whole group. The click therefore plays row 1 and leaves all three
    // selected.
    clickRow (1);

    EXPECT_EQ (page->getList().getNumSelectedRows(), 3);
    EXPECT_TRUE (previewHoldsRow (1));
}
}
