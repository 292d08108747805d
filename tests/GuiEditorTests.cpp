/*
 * Exercises a real VendaroEditor over a real VendaroProcessor: which page shows, where MIDI goes,
 * size, language, dialogs, repeating a pack and update checks. A test first prepares the
 * processor's state, the settings file or the packs folder, then calls open(), because the editor
 * reads them while it is being built. Afterwards it calls tick() by hand in place of the editor's
 * timer, and pumps the message loop for whatever arrives asynchronously, such as clicks and dialog
 * results. Settings, language and packs folder outlive a single test, so the base fixture resets
 * them before and after. The derived fixtures add a host window, track files or a fake update
 * endpoint.
 */
#include <gtest/gtest.h>

#include "Language.h"
#include "PackFixtures.h"
#include "PageFixtures.h"
#include "TestHelpers.h"
#include "packs/Folders.h"
#include "packs/PackList.h"
#include "packs/Settings.h"
#include "processor/VendaroProcessor.h"
#include "window/SettingsMenu.h"
#include "window/UpdateChecker.h"
#include "window/VendaroEditor.h"

#include <atomic>
#include <cmath>

namespace
{
using Release = vd::updates::Release;

using vdtest::alertWindows;
using vdtest::makeJobActive;
using vdtest::messageBoxes;
using vdtest::settle;
using vdtest::waitForMessageBox;

// The name goes unescaped into the manifest's JSON, so it must hold no quote or backslash. The
// pack lands in whatever packsFolder() returns at the time of the call.
juce::File writeTestPack (const juce::String& name)
{
    return vdtest::writePack (vd::packsFolder(), name, vdtest::manifestWith ("\"name\": \"" + name + "\", \"created\": \"2024-01-01\""));
}

/** Settings hold only autoUpdateCheck "0"; no pack exists; English. */
class GuiEditor : public ::testing::Test
{
protected:
    // Declared before the editor, so it is destroyed after it: the editor is built on a reference
    // to this processor. It is also created before the constructor's body runs.
    std::unique_ptr<VendaroProcessor> processor = std::make_unique<VendaroProcessor>();
    std::unique_ptr<VendaroEditor> editor;

    GuiEditor()
    {
        vd::setLanguageIndex (0);
        // Deleting the file before writing drops any key an earlier test left, which would
        // otherwise decide how the next editor opens.
        vd::settingsFile().deleteFile();
        vd::writeSettings ({ { "autoUpdateCheck", "0" } });
        vdtest::freshFolder ("packs");
    }

    ~GuiEditor() override
    {
        // The editor goes first, while its processor still lives. Cancelled modal windows are
        // deleted from the message loop, so the loop is pumped until none is left; a leftover
        // would be counted by the next test's alertWindows().
        editor.reset();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        vdtest::runMessageLoopUntil ([] { return alertWindows().empty(); }, 2000);
        vd::setLanguageIndex (0);
        vd::settingsFile().deleteFile();
        vdtest::freshFolder ("packs");
    }

    VendaroEditor& open()
    {
        // When an editor is already open, the new one is built before the assignment deletes the
        // old one, so both briefly share the processor. A test that must not have that resets the
        // editor itself.
        editor = std::make_unique<VendaroEditor> (*processor);
        return *editor;
    }

    void reopenWithFreshProcessor()
    {
        // The editor must go before the assignment destroys the processor it refers to. The new
        // processor starts with none of the properties set on the former one, and open() is left
        // to the caller.
        editor.reset();
        processor = std::make_unique<VendaroProcessor>();
    }

    /** The one page index for which holds is true: -1 for none, -2 for several. */
    static int onlyPageWhere (const std::function<bool (int)>& holds)
    {
        // The first hit replaces -1 with its index and a later hit makes it -2, which then sticks.
        // With hits at 1 and 3, found goes -1, 1, -2; a third hit would leave -2.
        int found = -1;

        for (int i = 0; i < 4; ++i)
            if (holds (i))
                found = found == -1 ? i : -2;

        return found;
    }

    // isVisible() is the page's own flag, not whether it can be seen on screen, so this works for
    // an editor without a window.
    int visiblePage() const { return onlyPageWhere ([this] (int i) { return editor->getPage (i).isVisible(); }); }
    int toggledButton() const { return onlyPageWhere ([this] (int i) { return editor->getPageButton (i).getToggleState(); }); }

    // A property that isn't set comes back as a void var, which casts to 0. Where unset and 0 must
    // be told apart, check the type as well.
    juce::var stateOf (const char* key) const { return processor->state.getProperty (key); }
};

//==============================================================================
TEST_F (GuiEditor, FirstPageFollowsPacksJobAndStoredPage)
{
    struct Case
    {
        const char* what;
        bool packs, activeJob;
        // A void var means the property is left unset, which differs from false: with packs and no
        // page stored, an unset browse opens page 1 and a false one page 0.
        juce::var page, browse;
        int expected;
    };

    // The rows show the precedence: without a pack page 0 wins over a stored 2, an active job wins
    // over a stored 1, and only then does the stored page count, with browse deciding when there
    // is none.
    const Case cases[] = {
        { "no pack, page 2 stored", false, false, 2, {}, 0 },
        { "packs and an active job", true, true, 1, {}, 0 },
        { "packs, nothing stored", true, false, {}, {}, 1 },
        { "packs, browse false", true, false, {}, false, 0 },
        { "packs, page 2 stored", true, false, 2, {}, 2 },
    };

    for (const auto& c : cases)
    {
        // A new processor for each row keeps the page and browse values of the row before from
        // leaking into this one.
        reopenWithFreshProcessor();
        vdtest::freshFolder ("packs");

        if (c.packs)
            writeTestPack ("One");

        if (c.activeJob)
            makeJobActive (*processor);

        if (! c.page.isVoid())
            processor->state.setProperty ("page", c.page, nullptr);

        if (! c.browse.isVoid())
            processor->state.setProperty ("browse", c.browse, nullptr);

        open();
        EXPECT_EQ (visiblePage(), c.expected) << c.what;
        EXPECT_EQ (toggledButton(), c.expected) << c.what;
        // The page chosen at opening is written back to the state, even where it overrules the
        // stored one: 2 becomes 0 in the first row.
        EXPECT_EQ ((int) stateOf ("page"), c.expected) << c.what;
    }
}

TEST_F (GuiEditor, StoredSamplerPageTakesTheMidi)
{
    writeTestPack ("One");
    // Restoring page 3 must route the MIDI just as switching to it does, so both the processor's
    // midiTarget and the stored property have to become 1.
    processor->state.setProperty ("page", 3, nullptr);
    open();

    EXPECT_EQ (visiblePage(), 3);
    EXPECT_EQ (processor->midiTarget.load(), 1);
    EXPECT_EQ ((int) stateOf ("midiTarget"), 1);
}

TEST_F (GuiEditor, StoredPageOutsideTheRangeShowsNoPageUntilAButtonIsClicked)
{
    writeTestPack ("One");
    processor->state.setProperty ("page", 7, nullptr);
    open();

    EXPECT_EQ (visiblePage(), -1);
    EXPECT_EQ (toggledButton(), -1);
    // Opening leaves the odd value in the state instead of correcting it to a page that exists.
    EXPECT_EQ ((int) stateOf ("page"), 7);

    // triggerClick() posts the click, so the page changes only once the message loop has run.
    editor->getPageButton (2).triggerClick();
    vdtest::runMessageLoopUntil ([this] { return visiblePage() == 2; }, 2000);
    EXPECT_EQ (visiblePage(), 2);
    EXPECT_EQ (toggledButton(), 2);
}

TEST_F (GuiEditor, KitAndSamplerRouteTheMidiWhileMakeAndBrowseLeaveIt)
{
    open();
    // The held note is a probe: it stays on when the target is unchanged and is released when the
    // target moves from 0 to 1.
    processor->keyboardState.noteOn (1, 60, 1.0f);
    // With the property gone, the test can see that setPage (2) writes it although the target was
    // 0 already. A missing property would also read as 0, hence the isInt() check.
    processor->state.removeProperty ("midiTarget", nullptr);

    editor->setPage (2); // already the kit: nothing to release
    EXPECT_TRUE (processor->keyboardState.isNoteOn (1, 60));
    EXPECT_EQ ((int) stateOf ("midiTarget"), 0);
    EXPECT_TRUE (stateOf ("midiTarget").isInt());

    editor->setPage (3);
    EXPECT_FALSE (processor->keyboardState.isNoteOn (1, 60));
    EXPECT_EQ (processor->midiTarget.load(), 1);

    // These pages come after the sampler, so a target of 1 shows that they left it alone; a reset
    // to 0 would fail.
    for (int page : { 0, 1 })
    {
        editor->setPage (page);
        EXPECT_EQ (processor->midiTarget.load(), 1) << page;
        EXPECT_EQ ((int) stateOf ("midiTarget"), 1) << page;
        EXPECT_EQ ((int) stateOf ("page"), page);
    }
}

TEST_F (GuiEditor, MidiLightFadesBackToRestAfterNineTicks)
{
    open();
    processor->noteOnCount += 1;

    editor->tick();
    EXPECT_EQ (editor->getMidiLevel(), 1.0f);

    // The first tick after the new note lifts the level to 1. This loop runs eight more, 1 to 8,
    // with the light still above 0; the ninth, after the check, brings it to exactly 0.
    for (int tick = 1; tick < 9; ++tick)
        editor->tick();

    EXPECT_GT (editor->getMidiLevel(), 0.0f);
    editor->tick();
    EXPECT_EQ (editor->getMidiLevel(), 0.0f);
}

TEST_F (GuiEditor, TheHostsNotesLightTheKeysOnTheEditorsTicksOnAWindowAndOnTheirOwnTimerOtherwise)
{
    processor->prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    const auto play = [&] (int note)
    {
        auto midi = vdtest::midiWith (juce::MidiMessage::noteOn (1, note, 0.8f));
        processor->processBlock (buffer, midi);
    };

    open();
    EXPECT_TRUE (processor->keyboardNotes.marksOnItsOwn()) << "no window: no ticks";

    // Having a window of its own is what hands the marking to the editor. From here a note in a
    // block waits for tick(), so the key is still up right after processBlock().
    editor->addToDesktop (0);
    EXPECT_FALSE (processor->keyboardNotes.marksOnItsOwn());
    play (60);
    EXPECT_FALSE (processor->keyboardState.isNoteOn (1, 60));
    editor->tick();
    EXPECT_TRUE (processor->keyboardState.isNoteOn (1, 60));

    editor.reset();
    EXPECT_TRUE (processor->keyboardNotes.marksOnItsOwn());
    play (62);
    // With the editor gone no tick will come. The processor's own timer marks the key, and it
    // needs the message loop to run.
    EXPECT_TRUE (vdtest::runMessageLoopUntil ([&] { return processor->keyboardState.isNoteOn (1, 62); }, 1000));
}

TEST_F (GuiEditor, TheTooltipsWindowLivesWhileTheMouseIsOverTheEditor)
{
    open();
    EXPECT_FALSE (editor->hasTooltipWindow());

    const auto overButton = vdtest::mouseEvent (editor->getPageButton (1), { 5.0f, 5.0f });
    // Entering and leaving are only noted by the mouse handlers; the tick that follows creates or
    // deletes the tooltip window.
    editor->mouseEnter (overButton);
    editor->tick();
    ASSERT_TRUE (editor->hasTooltipWindow());

    editor->mouseExit (overButton); // the test's mouse is over nothing
    EXPECT_TRUE (editor->hasTooltipWindow()) << "deleted on the next tick";
    editor->tick();
    EXPECT_FALSE (editor->hasTooltipWindow());
}

TEST_F (GuiEditor, SizeComesFromTheHostProjectWithinTheLimits)
{
    // Each side is clamped by itself, width to 1000 to 2600 and height to 660 to 1800. So 99999 by
    // -5 becomes 2600 by 660, and 10 by 5000 becomes 1000 by 1800; with nothing stored it is 1180
    // by 760.
    const struct
    {
        juce::var width, height;
        int expectedWidth, expectedHeight;
    } cases[] = {
        { {}, {}, 1180, 760 },
        { 1400, 900, 1400, 900 },
        { 99999, -5, 2600, 660 },
        { 10, 5000, 1000, 1800 },
    };

    for (const auto& c : cases)
    {
        reopenWithFreshProcessor();

        if (! c.width.isVoid())
        {
            processor->state.setProperty ("width", c.width, nullptr);
            processor->state.setProperty ("height", c.height, nullptr);
        }

        open();
        EXPECT_EQ (editor->getWidth(), c.expectedWidth);
        EXPECT_EQ (editor->getHeight(), c.expectedHeight);
        // The size after clamping replaces the stored one, so an out-of-range value doesn't stay
        // in the state.
        EXPECT_EQ ((int) stateOf ("width"), c.expectedWidth);
        EXPECT_EQ ((int) stateOf ("height"), c.expectedHeight);
    }
}

TEST_F (GuiEditor, LaysOutHeaderPagesAndFooterAtTheDefaultSize)
{
    open();

    // The parts add up: the header's 76, the page's 652 and the footer's 32 make the height of
    // 760. In the strip, four buttons of 102 with gaps of 2 take 414, which with 5 at either end
    // gives 424. Changing one of these numbers means changing its neighbours.
    EXPECT_EQ (editor->getBannerArea(), juce::Rectangle<int> (878, 18, 280, 40));
    EXPECT_EQ (editor->getStripArea(), juce::Rectangle<int> (318, 18, 424, 40));
    EXPECT_EQ (editor->getPageButton (0).getBounds(), juce::Rectangle<int> (323, 22, 102, 32));
    EXPECT_EQ (editor->getPageButton (3).getBounds(), juce::Rectangle<int> (635, 22, 102, 32));
    EXPECT_EQ (editor->getFooter().getBounds(), juce::Rectangle<int> (0, 728, 1180, 32));
    EXPECT_EQ (editor->getPage (2).getBounds(), juce::Rectangle<int> (0, 76, 1180, 652));
}

TEST_F (GuiEditor, NewPackOpensInBrowse)
{
    open();
    // Written after the editor opened, so the pack can be listed only if onPackMade refreshes
    // BROWSE.
    const auto pack = writeTestPack ("Fresh");

    editor->getMakePanel().onPackMade (pack);

    EXPECT_EQ (visiblePage(), 1);
    EXPECT_EQ (editor->getBrowserPanel().openedPack(), pack);
    ASSERT_EQ (editor->getBrowserPanel().listedPacks().size(), 1);
    EXPECT_EQ (editor->getBrowserPanel().listedPacks()[0].folder, pack);
}

//==============================================================================
TEST_F (GuiEditor, MenuTogglesTheAutomaticCheckAndIgnoresAClosedEditor)
{
    open();
    // The pointer turns null when the editor is deleted, which lets a menu's result arrive after
    // its editor has closed.
    const VendaroEditor::SafeEditor safe (editor.get());

    VendaroEditor::handleMenuResult (safe, vd::menuIds::autoCheck);
    EXPECT_EQ (vd::readSetting ("autoUpdateCheck", {}), "1");
    VendaroEditor::handleMenuResult (safe, vd::menuIds::autoCheck);
    EXPECT_EQ (vd::readSetting ("autoUpdateCheck", {}), "0");

    // The two toggles above ended on "0"; a third that still took effect would leave "1".
    editor.reset();
    VendaroEditor::handleMenuResult (safe, vd::menuIds::autoCheck);
    EXPECT_EQ (vd::readSetting ("autoUpdateCheck", {}), "0");
}

TEST_F (GuiEditor, MenuLanguageChoiceIsWrittenAndTheTextsFollow)
{
    open();

    // The order starts away from English, the fixture's language, and never repeats the language
    // in force, so every step is a real change. It ends on English for the literal check below.
    for (int index : { 3, 1, 2, 0 })
    {
        VendaroEditor::handleMenuResult (VendaroEditor::SafeEditor (editor.get()), vd::menuIds::firstLanguage + index);
        EXPECT_EQ (vd::currentLanguage(), index);
        EXPECT_EQ (vd::readSetting ("language", {}), vd::languageCode (index));
        EXPECT_EQ (editor->getPageButton (0).getButtonText(), vd::tr ("MAKE")) << index;
        EXPECT_EQ (editor->getPageButton (2).getTooltip(),
                   vd::tr ("The pack's sounds on sixteen pads (C1 to D#2). Opening it sends your MIDI to the KIT"));
    }

    EXPECT_EQ (editor->getPageButton (0).getButtonText(), "MAKE");
}

TEST_F (GuiEditor, ALanguageWrittenByAnotherInstanceReachesTheTextsWithinASecond)
{
    open();
    // This changes only the file, as another instance would; the language in this process stays
    // English until the editor rereads the setting.
    vd::writeSettings ({ { "language", "ja" } });

    // 29 ticks pass with the old text still showing, and the 30th picks up the change. If the
    // interval changes, this bound must change with it.
    for (int tick = 1; tick < 30; ++tick)
        editor->tick();

    EXPECT_EQ (editor->getPageButton (0).getButtonText(), "MAKE");
    editor->tick();
    EXPECT_EQ (vd::currentLanguage(), 3);
    EXPECT_EQ (editor->getPageButton (0).getButtonText(), vd::tr ("MAKE"));
    // Without this, the check above would also pass if the translation were the same word and the
    // button had never been updated.
    EXPECT_NE (editor->getPageButton (0).getButtonText(), "MAKE");
}

TEST_F (GuiEditor, ChangingThePacksFolderSaysWhereNewPacksGo)
{
    // packsFolder() has to follow applyPacksFolder() here, so the environment variable is taken
    // away until the test ends.
    vdtest::ScopedEnvironment noOverride ("VENDARO_PACKS_DIR", nullptr);
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto first = home.getChildFile ("First"), second = home.getChildFile ("Second");
    open();

    // Applying the folder already in use is no change and must bring no message.
    editor->applyPacksFolder (vd::packsFolder());
    settle();
    EXPECT_TRUE (messageBoxes().isEmpty());

    editor->applyPacksFolder (first);
    EXPECT_TRUE (waitForMessageBox ("Packs folder", "New packs go to ~/First."));
    EXPECT_EQ (vd::packsFolder(), first);

    // The pack left in First is what adds the second paragraph to the next message; the first
    // change had no pack to mention. BROWSE must go on listing it from the former folder.
    const auto pack = vdtest::writePack (first, "Kept", vdtest::manifestWith ("\"name\": \"Kept\""));
    editor->applyPacksFolder (second);
    EXPECT_TRUE (waitForMessageBox ("Packs folder", "New packs go to ~/Second.\n\nThe packs you already made stay where "
                                                    "they are, and BROWSE still shows them."));
    ASSERT_EQ (editor->getBrowserPanel().listedPacks().size(), 1);
    EXPECT_EQ (editor->getBrowserPanel().listedPacks()[0].folder, pack);

    // The fixture renews just its own packs folder, so this one is removed here.
    first.deleteRecursively();
}

//==============================================================================
TEST_F (GuiEditor, PackNoticeGateRunsAtOnceOnlyForAnExactAcceptance)
{
    open();

    // The accepted row stands first because each of the others leaves a dialog open, which would
    // spoil its check that there is none. "1 " with a trailing space shows that the value is
    // compared exactly.
    const struct
    {
        const char* stored;
        bool runsAtOnce;
    } cases[] = { { "1", true }, { "1 ", false }, { "yes", false }, { "", false } };

    for (const auto& c : cases)
    {
        vd::writeSettings ({ { "packNoticeAccepted", c.stored } });
        int runs = 0;
        editor->confirmBeforeMake ([&runs] { ++runs; });

        EXPECT_EQ (runs, c.runsAtOnce ? 1 : 0) << '"' << c.stored << '"';
        EXPECT_EQ (editor->getOpenDialog() != nullptr, ! c.runsAtOnce) << '"' << c.stored << '"';
    }
}

TEST_F (GuiEditor, AcceptingTheNoticeStoresItAndRunsTheJobOnce)
{
    open();
    int runs = 0;
    editor->getMakePanel().onBeforeMake ([&runs] { ++runs; });

    auto* notice = editor->getOpenDialog();
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getName(), "Before your first pack");
    EXPECT_EQ (runs, 0);

    // Result 1 means accepted and 0 cancelled. The callback comes through the message loop, so the
    // job hasn't run yet when this returns.
    notice->exitModalState (1);
    ASSERT_TRUE (vdtest::runMessageLoopUntil ([&] { return runs > 0; }, 2000));
    // Gives a mistaken second run time to happen before the count is checked.
    settle();

    EXPECT_EQ (runs, 1);
    EXPECT_EQ (editor->getOpenDialog(), nullptr);
    EXPECT_EQ (vd::readSetting ("packNoticeAccepted", {}), "1");

    const auto accepted = juce::Time::fromISO8601 (vd::readSetting ("packNoticeDate", {}));
    EXPECT_LT (std::abs ((juce::Time::getCurrentTime() - accepted).inSeconds()), 60.0);
}

TEST_F (GuiEditor, CancellingOrClosingTheNoticeStartsNothingAndWritesNothing)
{
    for (const bool closeEditor : { false, true })
    {
        // In the second round this also replaces the editor the first one left open.
        open();
        bool ran = false;
        editor->confirmBeforeMake ([&ran] { ran = true; });
        ASSERT_NE (editor->getOpenDialog(), nullptr);

        if (closeEditor)
            editor.reset();
        else
            editor->getOpenDialog()->exitModalState (0);

        // A late callback would arrive now, after the dialog or the whole editor is gone, and must
        // not run the job.
        settle();
        EXPECT_FALSE (ran) << closeEditor;
        // The fallback "none" comes back only when the key is missing, so this tells a value that
        // was never written from an empty one.
        EXPECT_EQ (vd::readSetting ("packNoticeAccepted", "none"), "none") << closeEditor;
        EXPECT_EQ (vd::readSetting ("packNoticeDate", "none"), "none") << closeEditor;

        if (! closeEditor)
            EXPECT_EQ (editor->getOpenDialog(), nullptr);
    }
}

TEST_F (GuiEditor, AReplacedDialogsLateCallbackLeavesTheNewDialogOpen)
{
    open();
    bool ran = false;
    editor->confirmBeforeMake ([&ran] { ran = true; });
    // Opening About replaces the notice, whose own callback arrives during settle(). That callback
    // must neither run the job nor clear the pointer, which by then belongs to About.
    editor->showAbout();

    settle();
    ASSERT_NE (editor->getOpenDialog(), nullptr);
    EXPECT_EQ (editor->getOpenDialog()->getName(), "About Vendaro");
    EXPECT_FALSE (ran);

    editor->getOpenDialog()->exitModalState (0);
    ASSERT_TRUE (vdtest::runMessageLoopUntil ([this] { return editor->getOpenDialog() == nullptr; }, 2000));
}

TEST_F (GuiEditor, AboutCreditsWhatThisBuildUses)
{
    const auto text = VendaroEditor::aboutText();

    EXPECT_TRUE (text.startsWith ("Vendaro 1.2.0 by Marrowick, marrowick.com\n\n"));
    // The literal is split because a hex escape takes in every hex digit that follows, and the
    // next letter, f, is one.
    EXPECT_TRUE (text.contains (juce::String (juce::CharPointer_UTF8 ("by Alexandre D\xc3\xa9" "fossez, Meta AI Research"))));
    EXPECT_TRUE (text.contains ("\n\nIN TIME uses the Rubber Band Library (Particular Programs), GPL licence."));
    EXPECT_TRUE (text.contains ("the plug-in is made with JUCE and decodes with FFmpeg."));
    // A percent sign left in the text would mean a placeholder that was not filled in.
    EXPECT_FALSE (text.contains ("%"));

    open();
    const auto engine = vdtest::freshFolder ("engine").getChildFile ("vendaro-engine");
    const vdtest::ScopedEnvironment engineHere ("VENDARO_ENGINE_EXE", engine.getFullPathName().toRawUTF8());

    for (const bool withLicences : { false, true })
    {
        // The second button depends on a Licenses folder beside the engine's path, looked up each
        // time About opens. The engine file itself is never created.
        if (withLicences)
            engine.getSiblingFile ("Licenses").createDirectory();

        editor->showAbout();
        ASSERT_NE (editor->getOpenDialog(), nullptr);
        EXPECT_EQ (editor->getOpenDialog()->getNumButtons(), withLicences ? 2 : 1);
    }
}

//==============================================================================
/** The editor on screen in a window of its own, as a host embeds it. */
class GuiEditorWindows : public GuiEditor
{
protected:
    juce::Component hostWindow;

    GuiEditorWindows()
    {
        hostWindow.setBounds (0, 0, 1200, 800);
        hostWindow.addToDesktop (0);
        hostWindow.setVisible (true);
        open();
        // The editor gets a native window inside the host's, but doesn't become a JUCE child of
        // hostWindow. Hiding the host therefore leaves the editor's own visible flag set.
        editor->addToDesktop (0, hostWindow.getWindowHandle());
        editor->setVisible (true);
        tick();
    }

    // hostWindow is destroyed before the base fixture's destructor runs, so the editor, whose
    // window sits inside it, has to go here.
    ~GuiEditorWindows() override { editor.reset(); }

    /** A third of a second of the editor's timer, which looks whether its window is seen. */
    void tick()
    {
        for (int i = 0; i < 10; ++i)
            editor->tick();
    }

    /** Opens About and a message box over the editor, and one over the BROWSE page. */
    void openWindows()
    {
        editor->showAbout();
        editor->showMessage ("Packs folder", "New packs go to ~/First.");
        juce::AlertWindow::showAsync (juce::MessageBoxOptions().withTitle ("Rename pack").withMessage ("Taken.").withButton ("OK")
                                          .withAssociatedComponent (&editor->getBrowserPanel()),
                                      nullptr);
        // A failed ASSERT leaves just this helper, not the test that called it; the test goes on
        // and fails at its later checks.
        ASSERT_TRUE (vdtest::runMessageLoopUntil ([] { return alertWindows().size() == 3; }, 2000));
        ASSERT_NE (editor->getOpenDialog(), nullptr);
    }

    static bool noWindowLeft()
    {
        return vdtest::runMessageLoopUntil ([] { return alertWindows().empty(); }, 2000);
    }
};

TEST_F (GuiEditorWindows, HidingOrDestroyingTheEditorClosesItsWindows)
{
    openWindows();
    // Hiding the editor closes About within the call, with no tick in between. The other two
    // windows are given time on the message loop.
    editor->setVisible (false);
    EXPECT_EQ (editor->getOpenDialog(), nullptr);
    EXPECT_TRUE (noWindowLeft());

    editor->setVisible (true);
    tick();
    openWindows();
    editor.reset();
    EXPECT_TRUE (noWindowLeft());
}

TEST_F (GuiEditorWindows, AHostHidingItsOwnWindowClosesAbout)
{
    openWindows();
    tick();
    ASSERT_NE (editor->getOpenDialog(), nullptr); // seen: nothing closes

    hostWindow.setVisible (false); // the editor itself stays visible, inside a hidden window
    // The editor finds out that its window is hidden by looking during its ticks, so About stays
    // open until they have run.
    tick();
    EXPECT_EQ (editor->getOpenDialog(), nullptr);
    EXPECT_TRUE (noWindowLeft());

    hostWindow.setVisible (true);
    tick();
    editor->showAbout();
    tick();
    EXPECT_NE (editor->getOpenDialog(), nullptr); // shown again, it opens windows as before
}

//==============================================================================
class GuiMakeAgain : public GuiEditor
{
protected:
    // Must stay above kick, which is built from it: members are initialised in the order they are
    // declared.
    juce::File tracks = vdtest::freshFolder ("tracks");
    juce::File kick = tracks.getChildFile ("kick.wav");

    GuiMakeAgain() { vdtest::writeWav (kick, 100); }

    // Sets a value in every field the MAKE page should take over, so a forgotten one shows up as a
    // mismatch.
    vd::Pack packWith (std::initializer_list<std::pair<juce::String, juce::String>> sources)
    {
        vd::Pack pack;
        pack.name = "Night Pack";
        pack.bars = 8;
        pack.quality = "best";
        pack.requested.set ("kick", 12);

        for (const auto& source : sources)
            pack.sources.add (source);

        return pack;
    }
};

TEST_F (GuiMakeAgain, LoadsTheTracksStillThereAndListsTheMissingOnes)
{
    writeTestPack ("One");
    open();
    ASSERT_EQ (visiblePage(), 1);

    const auto gone = tracks.getChildFile ("gone.wav").getFullPathName();
    const auto nowAFolder = tracks.getChildFile ("vocals.wav");
    nowAFolder.createDirectory();

    // Four kinds of source: a file that exists, one that is gone, a folder bearing a track's name,
    // and an empty path. The first is loaded, the next two are reported as missing, and the empty
    // one is left out without a mention.
    editor->getBrowserPanel().onMakeAgain (packWith ({ { kick.getFullPathName(), "drums" }, { gone, {} },
                                                       { nowAFolder.getFullPathName(), "vocals" }, { {}, {} } }));

    auto& make = editor->getMakePanel();
    EXPECT_EQ (vdtest::pairsOf (make.getTracks()), (vdtest::TextPairs { { kick.getFullPathName(), "drums" } }));
    EXPECT_EQ (make.getCountControl (0).value, 12);
    EXPECT_TRUE (make.getBarButton (3).getToggleState());
    EXPECT_EQ (make.selectedQuality(), "best");
    EXPECT_EQ (make.getNameEditor().getText(), "Night Pack");
    EXPECT_EQ (visiblePage(), 0);
    EXPECT_TRUE (waitForMessageBox ("Some tracks are missing",
                                    "These aren't where they were any more, so they're left out:\n\ngone.wav\nvocals.wav\n"));
}

TEST_F (GuiMakeAgain, WithEveryTrackGoneOrAJobRunningNothingChanges)
{
    writeTestPack ("One");
    open();

    // The Windows path must be shortened to old.wav on every platform, including those where the
    // backslash is no separator.
    editor->makeAgain (packWith ({ { "C:\\Music\\old.wav", {} }, { tracks.getChildFile ("gone.wav").getFullPathName(), {} } }));
    EXPECT_TRUE (waitForMessageBox ("Vendaro can't find the tracks",
                                    "The tracks Night Pack was made from aren't where they were any more:\n\nold.wav\ngone.wav\n\n"
                                    "Put them back, or add them in MAKE again."));

    makeJobActive (*processor);
    // This track exists, so the refusal can come only from the running job.
    editor->makeAgain (packWith ({ { kick.getFullPathName(), {} } }));
    EXPECT_TRUE (waitForMessageBox ("Vendaro", "A pack is being made right now. MAKE AGAIN when it's done."));

    EXPECT_TRUE (editor->getMakePanel().getTracks().isEmpty());
    EXPECT_EQ (visiblePage(), 1);
}

//==============================================================================
/** Every check asks a fake endpoint that answers 1.3.0 once the test opens the gate. */
class GuiEditorUpdates : public GuiEditor
{
protected:
    vd::updates::FetchResult answer { 200, R"({"vendaro": {"version": "1.3.0", "page": "https://marrowick.com/v"}})" };
    std::atomic<int> fetches { 0 };
    // Manual reset: once signalled, the gate stays open for every later wait.
    juce::WaitableEvent gate { true };

    GuiEditorUpdates()
    {
        // The fetcher captures the fixture and runs on the checker's thread, which is why the
        // counter is atomic and why the destructor has to take the fetcher out again.
        vd::updates::setFetcher ([this] (juce::Thread& thread) -> vd::updates::FetchResult {
            ++fetches;

            // Waits in steps of 10 ms so that a thread told to stop leaves soon, with an empty
            // result, even if the gate is never opened.
            while (! gate.wait (10))
                if (thread.threadShouldExit())
                    return {};

            return answer;
        });
    }

    ~GuiEditorUpdates() override
    {
        // Opening the gate first frees a fetch that is still waiting. The editor and the fetcher
        // then go before the members the fetcher uses.
        gate.signal();
        editor.reset();
        vd::updates::setFetcher (nullptr);
    }
};

TEST_F (GuiEditorUpdates, TwoEditorsShareOneFetchAndBothOfferTheRelease)
{
    open();
    VendaroProcessor otherProcessor;
    VendaroEditor other (otherProcessor);

    editor->startUpdateCheck (false);
    // The gate is still shut, so the first fetch is under way when the second editor asks; one
    // fetch must serve both.
    other.startUpdateCheck (false);
    gate.signal();

    ASSERT_TRUE (vdtest::runMessageLoopUntil ([&] {
        return editor->getFooter().offeredRelease().version == "1.3.0" && other.getFooter().offeredRelease().version == "1.3.0";
    }, 5000));
    EXPECT_EQ (fetches.load(), 1);
    EXPECT_EQ (vd::readSetting ("latestVersion", {}), "1.3.0");
}

TEST_F (GuiEditorUpdates, AnAnswerIsStoredAfterItsEditorClosed)
{
    // Holding the shared checker keeps it alive once the editor is gone, so the answer can still
    // be stored.
    const auto keepsTheChecker = vd::updates::sharedChecker();
    open().startUpdateCheck (true);
    editor.reset();
    gate.signal();

    EXPECT_TRUE (vdtest::runMessageLoopUntil ([] { return vd::readSetting ("latestVersion", {}) == "1.3.0"; }, 5000));
    EXPECT_EQ (vd::readSetting ("latestPage", {}), "https://marrowick.com/v");
    // The check was a manual one, which would report its outcome, but with no editor left no
    // message may appear.
    settle();
    EXPECT_TRUE (messageBoxes().isEmpty());
}

TEST_F (GuiEditorUpdates, AStoredNewerAnswerShowsAtOnceWithoutAsking)
{
    vd::writeSettings ({ { "latestVersion", "1.3.0" }, { "latestPage", "https://marrowick.com/v" } });
    open();

    // Checked before the message loop runs: the offer comes from the stored answer while the
    // editor is being built.
    EXPECT_EQ (editor->getFooter().offeredRelease().version, "1.3.0");
    settle();
    EXPECT_EQ (fetches.load(), 0);
}

TEST_F (GuiEditorUpdates, AManualCheckOffersADismissedVersionAndReportsNothingNewer)
{
    vd::writeSettings ({ { "skippedVersion", "1.3.0" } });
    open();

    // The last argument marks a manual check. Without it the skipped 1.3.0 stays hidden; with it
    // the same release is offered.
    editor->handleUpdateResult (true, { "1.3.0", "https://marrowick.com/v", {}, {} }, false);
    EXPECT_TRUE (editor->getFooter().offeredRelease().version.isEmpty());

    editor->handleUpdateResult (true, { "1.3.0", "https://marrowick.com/v", {}, {} }, true);
    EXPECT_EQ (editor->getFooter().offeredRelease().version, "1.3.0");

    // 1.2.0 is the running version, so it counts as nothing newer. The call after it passes false
    // first, for a check that failed.
    editor->handleUpdateResult (true, { "1.2.0", {}, {}, {} }, true);
    EXPECT_TRUE (waitForMessageBox ("Vendaro updates", "Vendaro 1.2.0 is the latest version."));

    editor->handleUpdateResult (false, {}, true);
    EXPECT_TRUE (waitForMessageBox ("Vendaro updates",
                                    "Couldn't reach marrowick.com. Check your internet connection and try again."));
}

//==============================================================================
/** Writes the image into the build folder so that it can be looked at. */
void save (const juce::Image& image, const juce::String& name)
{
    EXPECT_TRUE (vdtest::savePng (image, juce::File (VENDARO_BUILD_DIR).getChildFile (name)));
}

/** How many pixels of the area differ clearly from the colour at its top-left corner. */
int markedPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    // The corner pixel stands for the background, so an area must be chosen with that corner clear
    // of text.
    const auto ground = image.getPixelAt (area.getX(), area.getY());
    int marked = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            // Only brightness counts: on a ground of 0.1 a pixel of 0.5 is marked and one of 0.35
            // is not. A different hue of equal brightness goes unnoticed.
            marked += std::abs (pixel.getBrightness() - ground.getBrightness()) > 0.3f ? 1 : 0;
        }

    return marked;
}

TEST_F (GuiEditor, ScreenshotsInEnglishAndJapaneseShowTheHeaderAndBanner)
{
    for (const auto& [index, name] : { std::pair<int, const char*> { 0, "editor-en.png" }, { 3, "editor-ja.png" } })
    {
        // Set before open(), so the editor builds its texts in this language from the start.
        vd::setLanguageIndex (index);
        open();
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        save (image, name);

        ASSERT_EQ (image.getWidth(), 1180) << name;
        ASSERT_EQ (image.getHeight(), 760) << name;
        // The limits are far below what a drawn text covers; they catch a blank area, not a wrong
        // word or font.
        EXPECT_GT (markedPixels (image, { 84, 14, 200, 30 }), 100) << name;            // VENDARO wordmark
        EXPECT_GT (markedPixels (image, { 914, 20, 230, 36 }), 100) << name;           // banner texts
        EXPECT_GT (markedPixels (image, editor->getPageButton (0).getBounds()), 20) << name;
        editor.reset();
    }
}
}
