/*
 * Drives the page for making packs through its public methods, mouse events and the message loop,
 * and checks the settings, the track list, the job request, the layout and the drawn pixels.
 * Opening a page reads the processor's state tree and later actions write back to it, so a second
 * open() on the same processor acts as a reload. Job status flows the other way, from the
 * processor's engine client to the page. Two derived fixtures deal with jobs: one stops the
 * client's thread so that a submitted job stays put, the other runs a scripted engine process
 * stage by stage. Language, environment variables and files in the support folder outlast a single
 * test, so the fixtures and scoped objects put them back.
 */
#include <gtest/gtest.h>

#include "GuiDriving.h"
#include "Language.h"
#include "PackFixtures.h"
#include "PageFixtures.h"
#include "TestHelpers.h"
#include "look/Categories.h"
#include "look/LookAndFeel.h"
#include "engine/EngineClient.h"
#include "packs/Folders.h"
#include "packs/SafeJson.h"
#include "pages/MakePanel.h"
#include "platform/UserFolders.h"
#include "pages/MakeProgressView.h"
#include "processor/VendaroProcessor.h"

#include <csignal>

namespace
{
using Tracks = vdtest::TextPairs;
using Rect = juce::Rectangle<int>;
using vdtest::centreOf;
using vdtest::makeJobActive;
using vdtest::mouseEvent;
using vdtest::settle;

// Sends the release without a press before it, so it reaches just what the target does in mouseUp.
void clickAt (juce::Component& target, juce::Point<float> position)
{
    target.mouseUp (mouseEvent (target, position));
}

// Writes one second of stereo sine at 44.1 kHz, creating the parent folders first. The check is an
// EXPECT because an ASSERT returns nothing and so cannot be used in a function that returns a
// value.
juce::File writeTrack (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (vdtest::writeWav (file, vdtest::makeBuffer (2, 44100, [] (int i) { return 0.4f * std::sin ((float) i * 0.05f); }), 44100.0));
    return file;
}

/** A page at the size of the editor's default page area, in the editor's look, with a fresh
    processor and no packs; English. */
class GuiMakePanel : public ::testing::Test
{
protected:
    // Declared before the page, and so destroyed after it: a JUCE component must not outlive the
    // look it uses. The processor stands before the page for the same reason, since the page is
    // built on a reference to it.
    vd::LookAndFeel look;
    std::unique_ptr<VendaroProcessor> processor = std::make_unique<VendaroProcessor>();
    std::unique_ptr<MakePanel> page;
    juce::File folder = vdtest::freshFolder ("make-tracks");

    GuiMakePanel()
    {
        // The tests compare English texts, and the language is a global setting that an earlier
        // test may have changed.
        vd::setLanguageIndex (0);
        vdtest::freshFolder ("packs");
    }

    // The page goes first, while the processor and the look still exist. JUCE removes cancelled
    // modal windows through the message loop, so the loop runs until no alert window is left, for
    // at most two seconds; otherwise a box could turn up in the next test's search.
    ~GuiMakePanel() override
    {
        close();
        juce::PopupMenu::dismissAllActiveMenus();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        vdtest::runMessageLoopUntil ([] { return vdtest::alertWindows().empty(); }, 2000);
        vd::setLanguageIndex (0);
    }

    // Replaces the current page with a new one that reads the processor's state as it is now.
    // refreshTexts() also fits the buttons to their texts, so it runs once the look and the size
    // are set. Callbacks set on the old page are gone afterwards and must be set again.
    MakePanel& open (int width = 1180, int height = 652)
    {
        close();
        page = std::make_unique<MakePanel> (*processor);
        page->setLookAndFeel (&look);
        page->setSize (width, height);
        page->refreshTexts();
        return *page;
    }

    // Detaches the look before the page is destroyed, and does nothing harmful without a page.
    // Derived destructors rely on that, because the base destructor calls it a second time.
    void close()
    {
        if (page != nullptr)
            page->setLookAndFeel (nullptr);

        page.reset();
    }

    // Writes a real file, which matters wherever the list is read back from the state: a saved
    // path whose file is gone is dropped then. addFiles() also takes paths that do not exist, so
    // several tests pass bare names instead.
    juce::String track (const juce::String& name) const { return writeTrack (folder.getChildFile (name)).getFullPathName(); }
    // An absent property comes back as a void var, which reads as 0 or as an empty string.
    juce::var stateOf (const char* key) const { return processor->state.getProperty (key); }

    // Gives the index of the single toggled bar button, -1 when none is on and -2 when several
    // are. With buttons 0 and 2 on, found goes from -1 to 0 and then to -2, where it stays.
    int toggledBarButton() const
    {
        int found = -1;

        for (int i = 0; i < 4; ++i)
            if (page->getBarButton (i).getToggleState())
                found = found == -1 ? i : -2;

        return found;
    }
};

//==============================================================================
TEST_F (GuiMakePanel, RestoresAndRepairsTheSavedSettings)
{
    const auto a = track ("a.wav"), b = track ("b.wav");

    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, juce::var>> stored;
        int kick, toggledBars;
        const char* quality;
        Tracks tracks;
    };
    // The bar buttons stand for 1, 2, 4 and 8 bars, so index 2 is the default of 4 bars and a
    // stored 8 gives index 3. A stored 3 has no button and toggles none. In the last case each
    // line is a path with an optional tab and kind: the entry whose file is gone disappears, while
    // the unknown kind "keys" only loses its kind.
    const Case cases[] = {
        { "fresh tree", {}, 16, 2, "fast", {} },
        { "unknown quality", { { "quality", "slow" } }, 16, 2, "fast", {} },
        { "bars outside the choices", { { "bars", 3 } }, 16, -1, "fast", {} },
        { "count above the limit", { { "count_kick", 99 } }, 64, 2, "fast", {} },
        { "best and 8 bars", { { "quality", "best" }, { "bars", 8 } }, 16, 3, "best", {} },
        { "a gone file and an unknown kind", { { "tracks", a + "\tdrums\n" + folder.getChildFile ("gone.wav").getFullPathName() + "\n" + b + "\tkeys" } },
          16, 2, "fast", { { a, "drums" }, { b, "" } } },
    };

    for (const auto& c : cases)
    {
        // Each case starts from an empty tree, so that a value from the case before cannot pass
        // for a default.
        processor->state.removeAllProperties (nullptr);

        for (const auto& [key, value] : c.stored)
            processor->state.setProperty (key, value, nullptr);

        // Copied after the case's values are in and before the page exists, so a write by the
        // constructor, setSize() or refreshTexts() shows up as a difference.
        const auto before = processor->state.createCopy();
        open();

        EXPECT_EQ (page->getCountControl (0).value, c.kick) << c.name;
        // No case stores a count for the last control, so it must keep 16 even when the kick count
        // is cut from 99 to 64.
        EXPECT_EQ (page->getCountControl (17).value, 16) << c.name;
        EXPECT_EQ (toggledBarButton(), c.toggledBars) << c.name;
        EXPECT_EQ (page->selectedQuality(), c.quality) << c.name;
        EXPECT_TRUE (page->getNameEditor().isEmpty()) << c.name;
        EXPECT_EQ (vdtest::pairsOf (page->getTracks()), c.tracks) << c.name;
        EXPECT_TRUE (processor->state.isEquivalentTo (before)) << c.name << ": building the page wrote to the tree";
    }

    // The last case's repairs reach the tree with the first save; a bars value of 3 stays.
    processor->state.removeAllProperties (nullptr);
    processor->state.setProperty ("bars", 3, nullptr);
    processor->state.setProperty ("quality", "slow", nullptr);
    processor->state.setProperty ("count_kick", 99, nullptr);
    // Saving writes what the page holds rather than what it read: "slow" has become "fast" and 99
    // has become 64. The bar count of 3 is carried through unchanged although no button shows it.
    open().saveSettings();
    EXPECT_EQ ((int) stateOf ("bars"), 3);
    EXPECT_EQ (stateOf ("quality").toString(), "fast");
    EXPECT_EQ ((int) stateOf ("count_kick"), 64);
    // triggerClick() posts a message instead of clicking at once, so the loop has to run before
    // the state can change. The wait's own result is not checked; the expectation after it reports
    // the value that was found.
    page->getBarButton (0).triggerClick();
    vdtest::runMessageLoopUntil ([this] { return (int) stateOf ("bars") == 1; }, 1000);
    EXPECT_EQ ((int) stateOf ("bars"), 1);
}

TEST_F (GuiMakePanel, SavesWholeTracksAndStemsAndReadsThemBack)
{
    const auto song = track ("Song.wav"), drums = track ("Loop - Drums.wav");
    open().addFiles ({ song, drums });
    // The choice is a number from the kind menu: 2 gives "drums" here, and 5 gives "vocals" in the
    // kind menu test.
    page->applyKindChoice (drums, 2);

    // One line for each track, with a tab and the kind only where there is one and no line break
    // at the end. This is why paths with tabs or line breaks are refused elsewhere.
    EXPECT_EQ (stateOf ("tracks").toString(), song + "\n" + drums + "\tdrums");
    EXPECT_EQ (stateOf ("packName").toString(), "Song Pack");

    // The editor reports its change through a posted message, hence the wait. The outer spaces are
    // saved as typed; trimming belongs to the job request.
    page->getNameEditor().setText ("  Night  ", true);
    vdtest::runMessageLoopUntil ([this] { return stateOf ("packName") == "  Night  "; }, 1000);
    EXPECT_EQ (stateOf ("packName").toString(), "  Night  ");

    open();
    EXPECT_EQ (vdtest::pairsOf (page->getTracks()), (Tracks { { song, "" }, { drums, "drums" } }));
    EXPECT_EQ (page->getNameEditor().getText(), "  Night  ");
}

TEST_F (GuiMakePanel, PresetsSetEveryCountWithoutTheirCallbacks)
{
    open();
    int changes = 0;

    // Overwrites the handlers the controls had, so a count that still reaches the state below was
    // saved by the preset itself and not by way of a control.
    for (int i = 0; i < 18; ++i)
        page->getCountControl (i).onChange = [&changes] { ++changes; };

    // Preset 1 is FEW, which sets 4 in each of the 18 categories, 72 in all.
    page->getPresetButton (1).triggerClick();
    vdtest::runMessageLoopUntil ([this] { return page->totalCount() == 18 * 4; }, 1000);

    EXPECT_EQ (page->totalCount(), 18 * 4);
    EXPECT_EQ (changes, 0);
    EXPECT_EQ ((int) stateOf ("count_texture_loop"), 4);
}

//==============================================================================
TEST_F (GuiMakePanel, ADroppedFolderGivesItsAudioFilesButNotResourceFilesTextOrALinkBack)
{
    // The audio lies two levels down while the outer folder is dropped, so the scan has to go into
    // subfolders.
    const auto sub = folder.getChildFile ("Album/Song");
    const auto drums = writeTrack (sub.getChildFile ("Song - Drums.wav")).getFullPathName();
    const auto bass = writeTrack (sub.getChildFile ("Song - Bass.wav")).getFullPathName();
    // Names starting with "._" are the resource files macOS leaves beside real ones; they end in
    // .wav but hold no audio. The next name contains a tab, which would be read as the start of
    // the kind in the saved list.
    writeTrack (sub.getChildFile ("._Song - Drums.wav"));
    writeTrack (sub.getChildFile ("Song\tTab.wav"));
    sub.getChildFile ("notes.txt").replaceWithText ("notes");
    // Makes Album/Song/up point back to Album. A scan that followed the link would meet the same
    // files again, or go round without end.
    ASSERT_TRUE (folder.getChildFile ("Album").createSymbolicLink (sub.getChildFile ("up"), true));

    open();
    const juce::StringArray dropped { folder.getChildFile ("Album").getFullPathName() };
    ASSERT_TRUE (page->isInterestedInFileDrag (dropped));
    page->fileDragEnter (dropped, 10, 10);
    EXPECT_TRUE (page->isDragOver());
    page->filesDropped (dropped, 10, 10);
    EXPECT_FALSE (page->isDragOver());

    // The order in which a folder's files are found is left open, so the two paths are looked up
    // in the batch rather than compared by position.
    const juce::StringArray batch { page->getTracks()[0].first, page->getTracks()[1].first };
    ASSERT_EQ (page->getTracks().size(), 2);
    EXPECT_TRUE (batch.contains (drums) && batch.contains (bass));

    // A kind is guessed from the path together with the whole batch, so the expected value must be
    // worked out with the same batch.
    for (const auto& [path, kind] : page->getTracks())
        EXPECT_EQ (kind, vd::guessTrackKind (path, batch)) << path;

    // Without this check the loop above would also pass if every guess were empty.
    EXPECT_TRUE (page->getTracks()[0].second.isNotEmpty());
    EXPECT_EQ (page->getNameEditor().getText(), "Song Pack");
}

/** The folder JUCE's own file chooser, opened by ADD, shows first; empty when none opened. */
juce::File addChooserFolder (MakePanel& page)
{
    // The dialog appears by way of the message loop, so it is polled for up to three seconds. An
    // empty file is returned when none shows, which then differs from the folder the caller
    // expects.
    page.chooseFiles();
    juce::FileChooserDialogBox* box = nullptr;

    if (! vdtest::runMessageLoopUntil ([&] { return (box = vdtest::fileChooserDialog()) != nullptr; }, 3000))
        return {};

    // Searches the dialog's children depth first. It is a std::function because a lambda cannot
    // name itself to recurse, and the cast on the last return is needed because a bare nullptr
    // would give the lambda a second, conflicting return type.
    std::function<juce::FileBrowserComponent* (juce::Component&)> browserIn = [&] (juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (child))
                return browser;

            if (auto* inner = browserIn (*child))
                return inner;
        }

        return static_cast<juce::FileBrowserComponent*> (nullptr);
    };

    const auto* browser = browserIn (*box);
    const auto shown = browser != nullptr ? browser->getRoot() : juce::File();
    // Ends the dialog as cancelled, after its folder has been read. Waiting until it is gone keeps
    // the next call from finding this dialog instead of its own.
    box->exitModalState (0);
    vdtest::runMessageLoopUntil ([] { return vdtest::fileChooserDialog() == nullptr; }, 2000);
    return shown;
}

TEST_F (GuiMakePanel, AddStartsInTheLastAddedTracksFolderElseMusicElseHome)
{
    const auto music = vd::musicFolder();
    // Must exist, because a folder that does not exist is passed over, as the last step of this
    // test shows.
    ASSERT_TRUE (music.createDirectory());
    open();
    EXPECT_EQ (addChooserFolder (*page), music);

    const auto album = folder.getChildFile ("Album");
    // The two tracks lie in different folders, and the later one decides where the chooser starts.
    page->addFiles ({ track ("first.wav"), writeTrack (album.getChildFile ("second.wav")).getFullPathName() });
    EXPECT_EQ (addChooserFolder (*page), album);

    // A new page knows the saved list's last track; a folder that is gone is passed over.
    open();
    EXPECT_EQ (addChooserFolder (*page), album);
    // The track stays in the page's list; only its folder has gone, so the choice falls through to
    // the music folder.
    album.deleteRecursively();
    EXPECT_EQ (addChooserFolder (*page), music);

    const auto bareHome = vdtest::freshFolder ("bare-home");
    // With HOME pointing at the bare folder there is no music folder to fall back to and the album
    // is already deleted, which leaves the home folder itself. The old value returns when the
    // object goes out of scope.
    const vdtest::ScopedEnvironment home ("HOME", bareHome.getFullPathName().toRawUTF8());
    EXPECT_EQ (addChooserFolder (*page), bareHome);
}

TEST_F (GuiMakePanel, ListedPathsCountExactlyButOneBatchIgnoresCase)
{
    open();
    const auto lower = folder.getChildFile ("x.wav").getFullPathName(), upper = folder.getChildFile ("X.WAV").getFullPathName();

    page->addFiles ({ lower });
    // The two paths differ only in case. Against the list the comparison is exact, so X.WAV counts
    // as new while x.wav is already there, and the list grows from 1 to 2.
    page->addFiles ({ upper, lower });
    EXPECT_EQ (page->getTracks().size(), 2);

    const auto b = folder.getChildFile ("b.wav").getFullPathName();
    // Within one batch b.wav and B.wav count as the same file and the text file is refused, so
    // only one entry is added. The check below shows that the first spelling is the one kept.
    page->addFiles ({ b, folder.getChildFile ("B.wav").getFullPathName(), folder.getChildFile ("c.txt").getFullPathName() });
    EXPECT_EQ (page->getTracks().size(), 3);
    EXPECT_TRUE (std::any_of (page->getTracks().begin(), page->getTracks().end(), [&] (const auto& e) { return e.first == b; }));
}

TEST_F (GuiMakePanel, TakesOggByDropOnlyAndWakesTheEngineAfterEveryAddition)
{
    open();
    EXPECT_EQ (processor->engineClient.status(), EngineClient::standby);

    const juce::StringArray ogg { folder.getChildFile ("song.ogg").getFullPathName() };
    EXPECT_TRUE (page->isInterestedInFileDrag (ogg));
    // Neither file qualifies: one is text, the other a macOS resource file in spite of its .wav
    // ending.
    EXPECT_FALSE (page->isInterestedInFileDrag ({ folder.getChildFile ("song.txt").getFullPathName(),
                                                  folder.getChildFile ("._song.wav").getFullPathName() }));
    page->filesDropped (ogg, 5, 5);
    EXPECT_EQ (page->getTracks().size(), 1);
    // Leaving standby happens some time after the drop. Which status comes next is not checked.
    EXPECT_TRUE (vdtest::runMessageLoopUntil ([this] { return processor->engineClient.status() != EngineClient::standby; }, 3000));

    // A path that the saved list cannot hold is not taken.
    page->addFiles ({ folder.getChildFile ("line\nbreak.wav").getFullPathName(), folder.getChildFile ("tab\t.wav").getFullPathName() });
    EXPECT_EQ (page->getTracks().size(), 1);

    // Changes the job behind the page's back, so the page has to be told to read it again before
    // its answer to a drag can change.
    makeJobActive (*processor);
    page->refreshFromJob();
    EXPECT_FALSE (page->isInterestedInFileDrag (ogg));
}

TEST (MakePanelNames, DefaultPackNameTable)
{
    // The folder, the ending and a trailing bracket are dropped and underscores become spaces, so
    // "drum_loop_01 (final).wav" gives "drum loop 01". When nothing is left, as with "(1).wav",
    // the name is "My Pack". The long name is cut between words: 39 characters stay, because the
    // next word would make it 53.
    const std::pair<const char*, const char*> cases[] = {
        { "drum_loop_01 (final).wav", "drum loop 01 Pack" },
        { "(1).wav", "My Pack" },
        { "/music/night/Deep_Song.flac", "Deep Song Pack" },
        { "   .wav", "My Pack" },
        { "Song", "Song Pack" },
        { "abcdefghij klmnopqrst uvwxyzabcd efghij klmnopqrstuvw xyzabcdefg.wav", "abcdefghij klmnopqrst uvwxyzabcd efghij Pack" },
    };

    for (const auto& [name, expected] : cases)
    {
        vd::SourceGroup group;
        group.name = name;
        EXPECT_EQ (MakePanel::defaultPackName (group), expected) << name;
    }
}

TEST (MakePanelNames, ElapsedTimesAndStageIndices)
{
    // The argument is in milliseconds. Minutes are not turned into hours and a started second is
    // not rounded up: 75 minutes and 3999 ms read 75:03.
    EXPECT_EQ (MakePanel::formatElapsed (0), "0:00");
    EXPECT_EQ (MakePanel::formatElapsed (75000), "1:15");
    EXPECT_EQ (MakePanel::formatElapsed (75 * 60000 + 3999), "75:03");

    // Stage names are matched exactly, including case; an unknown or empty name gives -1.
    EXPECT_EQ (MakePanel::makeStageIndex ("Loading"), 0);
    EXPECT_EQ (MakePanel::makeStageIndex ("Separating stems"), 1);
    EXPECT_EQ (MakePanel::makeStageIndex ("Writing the pack"), 7);
    EXPECT_EQ (MakePanel::makeStageIndex ("writing the pack"), -1);
    EXPECT_EQ (MakePanel::makeStageIndex ({}), -1);

    JobStatus job;
    job.percent = 36.375;
    job.track = 1;
    job.tracks = 4;
    // The second argument is a stage index as makeStageIndex() gives it, and 1 is the separation
    // stage. The expected share is 0.48 / 0.72, about 0.667. With no stage (-1) the result is 0,
    // and at a later stage (2) it is 1 whatever the percentage says.
    EXPECT_NEAR (stemProgressOf (job, 1), (0.5 - 0.02) / 0.72, 1e-9);
    EXPECT_EQ (stemProgressOf (job, -1), 0.0);
    EXPECT_EQ (stemProgressOf (job, 2), 1.0);
}

//==============================================================================
TEST_F (GuiMakePanel, KindMenuRemoveAndClearActOnShownRowsOnly)
{
    const auto a = track ("a.wav");
    open();
    MakePanel::PackRequest request;
    request.tracks.add ({ a, "" });
    request.tracks.add ({ a, "" });
    request.name = "Kept";
    // A pack request may carry the same path twice, whereas addFiles() skips a path that is
    // already listed. This is how the test gets two rows with one path.
    page->applyPackRequest (request);
    ASSERT_EQ (page->getTracks().size(), 2);

    // A click on the kind tag opens the menu; dismissing it changes nothing.
    clickAt (*page, centreOf (page->kindTagBounds (1)));
    // Returns true only when a menu was open, so this line also proves that the click opened one.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    settle();
    EXPECT_EQ (vdtest::pairsOf (page->getTracks()), (Tracks { { a, "" }, { a, "" } }));

    // A choice changes every entry of that path.
    page->applyKindChoice (a, 5);
    EXPECT_EQ (vdtest::pairsOf (page->getTracks()), (Tracks { { a, "vocals" }, { a, "vocals" } }));

    page->mouseMove (mouseEvent (*page, centreOf (page->removeMarkBounds (0))));
    clickAt (*page, centreOf (page->removeMarkBounds (0)));
    // Removing works on the row and not on the path: the other entry for the same file stays,
    // although a kind choice changed both.
    EXPECT_EQ (page->getTracks().size(), 1);

    juce::StringArray many;
    for (int i = 0; i < 12; ++i)
        many.add (folder.getChildFile ("t" + juce::String (i).paddedLeft ('0', 2) + ".wav").getFullPathName());

    page->getClearButton().triggerClick();
    vdtest::runMessageLoopUntil ([this] { return page->getTracks().isEmpty(); }, 1000);
    ASSERT_TRUE (page->getTracks().isEmpty());
    // Clearing the list leaves the pack name from the request alone.
    EXPECT_EQ (page->getNameEditor().getText(), "Kept");

    page->addFiles (many);
    ASSERT_EQ (page->getTracks().size(), 12);
    EXPECT_EQ (page->shownRowCount(), 11);

    // The twelfth row is not drawn, so its marks neither light up nor take a click.
    const auto pointsAt = [this] (Rect area) {
        // The cursor serves as the sign of a hover: the page shows the pointing hand over
        // something that can be clicked.
        page->mouseMove (mouseEvent (*page, centreOf (area)));
        return page->getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor);
    };
    EXPECT_TRUE (pointsAt (page->kindTagBounds (10)));
    EXPECT_FALSE (pointsAt (page->kindTagBounds (11)));
    EXPECT_FALSE (pointsAt (page->removeMarkBounds (11)));

    // A popup menu would add a component to the desktop, so an unchanged count means that the
    // clicks opened none. Row 11 still has bounds to click at, although it is not drawn.
    const auto windows = juce::Desktop::getInstance().getNumComponents();
    clickAt (*page, centreOf (page->removeMarkBounds (11)));
    clickAt (*page, centreOf (page->kindTagBounds (11)));
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windows);
    EXPECT_EQ (page->getTracks().size(), 12);

    // While a job is active list clicks are ignored.
    makeJobActive (*processor);
    page->refreshFromJob();
    clickAt (*page, centreOf (page->removeMarkBounds (0)));
    EXPECT_EQ (page->getTracks().size(), 12);
}

//==============================================================================
/** The jobs submitted while the client's thread is stopped, so that none starts. */
class GuiMakePanelSubmit : public GuiMakePanel
{
protected:
    int gateCalls = 0;
    std::function<void()> heldContinuation;

    // Keeps the continuation instead of calling it, so that a test decides when making goes on.
    // Call it after open(), since it is the current page that receives the callback.
    void holdTheGate()
    {
        page->onBeforeMake = [this] (std::function<void()> continuation) {
            ++gateCalls;
            heldContinuation = std::move (continuation);
        };
    }

    // Empty as long as no job has been submitted, which the tests use as proof that a request was
    // stopped.
    juce::String jobState() const { return processor->engineClient.jobStatus().state; }
};

TEST_F (GuiMakePanelSubmit, AllCountsOffIsToldAfterTheGate)
{
    open().addFiles ({ track ("a.wav") });
    processor->engineClient.stopThread (4000);
    holdTheGate();
    page->setAllCounts (0);

    page->getMakeButton().triggerClick();
    vdtest::runMessageLoopUntil ([this] { return gateCalls > 0; }, 1000);
    EXPECT_EQ (gateCalls, 1);
    // The gate comes before the check of the counts, so nothing may be reported while the
    // continuation is held.
    EXPECT_TRUE (vdtest::messageBoxes().isEmpty());

    // Going on must lead to the message without asking the gate a second time.
    heldContinuation();
    EXPECT_EQ (gateCalls, 1);
    EXPECT_TRUE (vdtest::waitForMessageBox ("Vendaro", "Every category is off. Choose how many sounds you want first."));
    EXPECT_TRUE (jobState().isEmpty());
}

TEST_F (GuiMakePanelSubmit, APacksFolderThatCannotBeReachedOrWrittenStopsMaking)
{
    // A path that exists but is a plain file, so it can be neither used nor created as a folder.
    const auto aFile = vdtest::testRoot().getChildFile ("packs-file");
    aFile.replaceWithText ("not a folder");

    struct Case
    {
        juce::String folder;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        { aFile.getFullPathName(), "Vendaro can't reach your packs folder",
          "%1\n\nIs its drive connected? Connect it, or choose another folder for new packs: MENU (bottom right) > Choose a folder for new packs." },
        { "/proc/vendaro-none/packs", "Vendaro can't reach your packs folder",
          "%1\n\nIs its drive connected? Connect it, or choose another folder for new packs: MENU (bottom right) > Choose a folder for new packs." },
        // Root may write wherever the permission bits say no; /proc refuses new files to anyone.
        { "/proc", "Vendaro can't save in your packs folder",
          "%1\n\nThis folder can't be written to. Choose another folder for new packs: MENU (bottom right) > Choose a folder for new packs." },
    };

    open().addFiles ({ track ("a.wav") });
    processor->engineClient.stopThread (4000);

    for (const auto& c : cases)
    {
        // Set anew for each case while the page stays open, so the folder has to be looked up when
        // making starts and not when the page is built.
        const vdtest::ScopedEnvironment packs ("VENDARO_PACKS_DIR", c.folder.toRawUTF8());
        page->startMaking();
        EXPECT_TRUE (vdtest::waitForMessageBox (c.title, juce::String (c.message).replace ("%1", c.folder))) << c.folder;
        EXPECT_TRUE (jobState().isEmpty()) << c.folder;
        // Closes the box and waits for it to go, because the next case may expect the same title.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        vdtest::runMessageLoopUntil ([] { return vdtest::alertWindows().empty(); }, 2000);
    }
}

TEST_F (GuiMakePanelSubmit, TheRequestCarriesTheListAndSettingsInOrder)
{
    // No button stands for 3 bars, yet the request at the end must carry the saved value.
    processor->state.setProperty ("bars", 3, nullptr);
    const auto song = track ("My_Song (mix).wav");
    const auto drums = track ("Other - Drums.wav"), bass = track ("Other - Bass.wav");
    // Added on its own, ahead of the two stems. Drums and bass of "Other" form one source, so
    // three files make two sources, and the default name comes from the first.
    open().addFiles ({ song });
    page->addFiles ({ drums, bass });
    page->getQualityButton (1).setToggleState (true, juce::sendNotificationSync);
    page->getCountControl (0).setValue (3, true);
    // A name of nothing but spaces counts as none, so starting fills the editor with the default
    // name.
    page->getNameEditor().setText ("   ", false);

    // With the thread stopped nobody takes the request, and the job stays at "submitting" for the
    // check below.
    processor->engineClient.stopThread (4000);
    page->startMaking();
    EXPECT_EQ (page->getNameEditor().getText(), "My Song Pack");
    EXPECT_EQ (jobState(), "submitting");

    const auto request = page->jobRequest();
    auto* object = request.getDynamicObject();
    ASSERT_NE (object, nullptr);

    // A DynamicObject keeps its properties in the order they were added, so the joined names check
    // the order as well as the set.
    juce::StringArray keys;
    for (const auto& property : object->getProperties())
        keys.add (property.name.toString());

    EXPECT_EQ (keys.joinIntoString (","), "out_dir,sources,quality,name,counts,bars");
    EXPECT_EQ (request["out_dir"].toString(), vd::packsFolder().getFullPathName());
    EXPECT_EQ (juce::JSON::toString (request["sources"], true),
               juce::JSON::toString (vd::sourcesJson (vd::groupSources (page->getTracks())), true));
    EXPECT_EQ (request["sources"].size(), 2);
    EXPECT_EQ (request["quality"].toString(), "best");
    EXPECT_EQ (request["name"].toString(), "My Song Pack");
    EXPECT_EQ ((int) request["bars"], 3);

    juce::String counts;
    // Builds the expected JSON text in the order of the category table. Control 0 is "kick", set
    // to 3 above; the others are at their default of 16.
    for (const auto& category : vd::soundCategories)
        counts << (counts.isEmpty() ? "" : ", ") << "\"" << category.id << "\": " << (juce::String (category.id) == "kick" ? 3 : 16);

    EXPECT_EQ (juce::JSON::toString (request["counts"], true), "{" + counts + "}");
}

TEST_F (GuiMakePanelSubmit, TheTypedNameIsSentAsItCanStandAsAFolderNameElseTheDefaultName)
{
    open().addFiles ({ track ("Dusk.wav") });

    // Outer spaces go, slashes become hyphens and leading dots are removed: "../../x" turns into
    // "..-..-x" and then "-..-x". When nothing is left, as with "..", the default name is used.
    // Characters such as #, : and ; stay as typed.
    const std::pair<const char*, const char*> cases[] = {
        { "Beats #1, Vol: 2", "Beats #1, Vol: 2" }, { "Lo-fi @ home; take 3", "Lo-fi @ home; take 3" },
        { "~lofi", "~lofi" }, { "  a/b  ", "a-b" }, { "../../x", "-..-x" }, { ".hidden", "hidden" },
        { "..", "Dusk Pack" }, { " . ", "Dusk Pack" }, { "Night Pack", "Night Pack" } };

    for (const auto& [typed, sent] : cases)
    {
        page->getNameEditor().setText (typed, true);
        EXPECT_EQ (page->jobRequest()["name"].toString(), sent) << typed;
        // Cleaning the name applies to the request alone; the editor keeps what was typed.
        EXPECT_EQ (page->getNameEditor().getText(), typed);
    }
}

TEST_F (GuiMakePanelSubmit, TheButtonCountsSourcesAndTheControlsFollowTheJob)
{
    open();
    EXPECT_FALSE (page->getMakeButton().isEnabled());
    EXPECT_FALSE (page->getClearButton().isEnabled());

    // Four stems of one tune are a single source, so the button stays in the singular until a
    // whole track joins them.
    juce::StringArray stems;
    for (const auto* stem : { "Drums", "Bass", "Other", "Vocals" })
        stems.add (track (juce::String ("Tune - ") + stem + ".wav"));

    page->addFiles (stems);
    EXPECT_EQ (page->getMakeButton().getButtonText(), "MAKE PACK");
    page->addFiles ({ track ("Whole.wav") });
    EXPECT_EQ (page->getMakeButton().getButtonText(), "MAKE PACK FROM 2 TRACKS");
    EXPECT_TRUE (page->getMakeButton().isEnabled() && page->getClearButton().isEnabled());

    makeJobActive (*processor);
    page->refreshFromJob();
    EXPECT_FALSE (page->getMakeButton().isVisible());
    EXPECT_TRUE (page->getCancelButton().isVisible());
    // The controls of the left side stay in view but are disabled, while the counts, presets and
    // bars are hidden altogether during the job.
    EXPECT_FALSE (page->getAddButton().isEnabled() || page->getClearButton().isEnabled() || page->getNameEditor().isEnabled()
                  || page->getQualityButton (0).isEnabled());
    EXPECT_FALSE (page->getCountControl (0).isVisible() || page->getPresetButton (0).isVisible() || page->getBarButton (0).isVisible());
    EXPECT_TRUE (page->isTimerRunning());

    // CANCEL before the client's thread took the request ends the job at once.
    page->getCancelButton().triggerClick();
    // Waits for the page and not just for the job, since the buttons follow the status only after
    // the change has reached the page.
    EXPECT_TRUE (vdtest::runMessageLoopUntil ([this] { return page->getMakeButton().isVisible(); }, 2000));
    EXPECT_EQ (jobState(), "cancelled");
    EXPECT_FALSE (page->getCancelButton().isVisible());
    EXPECT_FALSE (page->isTimerRunning());
    EXPECT_TRUE (page->getCountControl (0).isVisible() && page->getAddButton().isEnabled());
}

//==============================================================================
TEST_F (GuiMakePanel, LayoutFollowsThePageSize)
{
    struct Case
    {
        int width, height;
        Rect source, contents, list, hint;
        int rowHeight, columnWidth;
    };
    // With 18 px margins and a 16 px gap, 1180 px leave 434 for the source panel and 694 for the
    // contents. Inside it, 694 less two insets of 18 and a column gap of 14 leaves two columns of
    // 322. Rows go from 22 px on the smallest page to 34 on the tallest, where the hint takes 720
    // px; on the smallest page the hint has no height at all.
    const Case cases[] = {
        { 1180, 652, { 18, 18, 434, 548 }, { 468, 18, 694, 616 }, { 36, 78, 398, 360 }, { 486, 576, 658, 42 }, 27, 322 },
        { 1000, 552, { 18, 18, 366, 448 }, { 400, 18, 582, 516 }, { 36, 78, 330, 260 }, { 418, 518, 546, 0 }, 22, 266 },
        { 1180, 1400, { 18, 18, 434, 1296 }, { 468, 18, 694, 1364 }, { 36, 78, 398, 1108 }, { 486, 646, 658, 720 }, 34, 322 },
    };

    for (const auto& c : cases)
    {
        open (c.width, c.height);
        const auto& areas = page->getAreas();
        const auto tag = juce::String (c.width) + " x " + juce::String (c.height);
        EXPECT_EQ (areas.sourceArea, c.source) << tag;
        EXPECT_EQ (areas.contentsArea, c.contents) << tag;
        EXPECT_EQ (areas.listArea, c.list) << tag;
        EXPECT_EQ (areas.hintArea, c.hint) << tag;
        EXPECT_EQ (page->getCountControl (0).getHeight(), c.rowHeight) << tag;
        EXPECT_EQ (page->getCountControl (0).getWidth(), c.columnWidth) << tag;
        // MAKE and CANCEL share one place because only one of them is visible at a time.
        EXPECT_EQ (page->getMakeButton().getBounds(), page->getCancelButton().getBounds()) << tag;
        EXPECT_EQ (page->getMakeButton().getBounds(), Rect (18, c.height - 72, c.source.getWidth(), 54)) << tag;

        // Right column: perc (index 4) beside kick, texture_loop beside fx.
        EXPECT_EQ (page->getCountControl (4).getY(), page->getCountControl (0).getY()) << tag;
        EXPECT_EQ (page->getCountControl (4).getX(), page->getCountControl (0).getRight() + 14) << tag;
        EXPECT_EQ (page->getCountControl (17).getY(), page->getCountControl (15).getY()) << tag;
        EXPECT_EQ (page->getCountControl (16).getY(), page->getCountControl (15).getBottom() + 6) << tag;

        // ADD and CLEAR sit at the header's right end, 1 px below its top.
        const auto header = areas.sourceHeader;
        EXPECT_EQ (page->getClearButton().getRight(), header.getRight()) << tag;
        EXPECT_EQ (page->getClearButton().getY(), header.getY() + 1) << tag;
        EXPECT_EQ (page->getAddButton().getRight(), page->getClearButton().getX() - 6) << tag;
        EXPECT_EQ (areas.loopsHeading.getRight(), page->getBarButton (0).getX() - 16) << tag;
        EXPECT_EQ (page->getBarButton (3).getRight(), areas.contentsArea.getRight() - 18) << tag;
    }

    // Too narrow for both panels: the contents width stops at 0 instead of turning negative, and
    // the source panel gets the page less its two margins, 300 - 36 = 264.
    open (300, 400);
    EXPECT_EQ (page->getAreas().contentsArea.getWidth(), 0);
    EXPECT_EQ (page->getAreas().sourceArea.getWidth(), 264);
}

TEST_F (GuiMakePanel, LongerTextsWidenTheButtons)
{
    open();
    const auto englishAdd = page->getAddButton().getWidth();
    const auto englishBar = page->getCountControl (0).getBarBounds().getWidth();
    EXPECT_EQ (page->buttonWidthForText (page->getAddButton(), 60), englishAdd);

    // Any language will do here whose word for ADD is wider than the English one; the width check
    // below depends on that.
    vd::setLanguageIndex (1);
    page->refreshTexts();
    EXPECT_EQ (page->getAddButton().getButtonText(), vd::tr ("ADD"));
    EXPECT_GT (page->getAddButton().getWidth(), englishAdd);
    EXPECT_EQ (page->getBarButton (0).getButtonText(), vd::tr ("1 BAR"));
    // The number is put in after translation, so the key must keep its %1.
    EXPECT_EQ (page->getPresetButton (2).getTooltip(), vd::tr ("Up to %1 of everything").replace ("%1", "16"));

    // The count controls lay their label column out again for the language's labels.
    EXPECT_NE (page->getCountControl (0).getBarBounds().getWidth(), englishBar);
    // The first and the last control must agree, so that the bars line up below each other
    // whatever the length of their own labels.
    EXPECT_EQ (page->getCountControl (0).getBarBounds(), page->getCountControl (17).getBarBounds());
}

TEST_F (GuiMakePanel, TextsAndTooltips)
{
    open();
    const char* presets[] = { "OFF", "FEW", "NORMAL", "LOTS" };
    const char* presetTips[] = { "Every category off", "Up to 4 of everything", "Up to 16 of everything", "Up to 32 of everything" };
    const char* bars[] = { "1 BAR", "2 BARS", "4 BARS", "8 BARS" };

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (page->getPresetButton (i).getButtonText(), presets[i]);
        EXPECT_EQ (page->getPresetButton (i).getTooltip(), presetTips[i]);
        EXPECT_EQ (page->getBarButton (i).getButtonText(), bars[i]);
    }

    for (int i = 0; i < 18; ++i)
        EXPECT_EQ (page->getCountControl (i).getTooltip(), "Drag, scroll or click - / +. Shift: steps of 4. Double-click the number for 16.");

    EXPECT_EQ (page->getQualityButton (0).getButtonText(), "FAST");
    EXPECT_EQ (page->getQualityButton (1).getButtonText(), "BEST");
    EXPECT_EQ (page->getAddButton().getTooltip(), "Choose tracks or stems");
    EXPECT_EQ (page->getNameEditor().getTextToShowWhenEmpty(), "Name of the pack");
}

//==============================================================================
/** How many pixels of the area are close to the colour. */
int pixelsLike (const juce::Image& image, Rect area, juce::Colour colour, int tolerance = 40)
{
    int count = 0;
    // Clipped to the image first, so an area that reaches past the edge counts just the part
    // inside.
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // The difference must stay below the tolerance in each of the three channels; alpha is
            // ignored. For 0xffff9e33 and 40 this means red from 216, green 119 to 197 and blue 12
            // to 90.
            count += std::abs (p.getRed() - colour.getRed()) < tolerance && std::abs (p.getGreen() - colour.getGreen()) < tolerance
                             && std::abs (p.getBlue() - colour.getBlue()) < tolerance
                         ? 1 : 0;
        }

    return count;
}

/** Light pixels (text) of the area. */
int textPixels (const juce::Image& image, Rect area)
{
    return pixelsLike (image, area, juce::Colour (0xfff2ede6), 60);
}

/** Runs a whole job against the stand-in engine, with snapshots of the page on the way. */
class GuiMakePanelJob : public GuiMakePanel
{
protected:
    // The processor belongs to the base fixture and so already exists when this variable is set.
    vdtest::ScopedEnvironment engineExe { "VENDARO_ENGINE_EXE", VENDARO_STANDIN_ENGINE };

    GuiMakePanelJob()
    {
        vd::supportFolder().createDirectory();
        // A file left by an earlier run would name a process that is not this test's engine.
        vd::supportFolder().getChildFile ("engine.json").deleteFile();
        // A job stops at the stems until the test moves it on (see AWholeJobIsFollowed...).
        setScript ("step:20,hold:separate");
    }

    ~GuiMakePanelJob() override
    {
        // The page goes before the processor it refers to. The engine is a separate process, so it
        // is ended by the id it left in engine.json, which must be read before the file is
        // deleted.
        close();
        processor.reset();

        const auto info = vd::readJsonFile (vd::supportFolder().getChildFile ("engine.json"));
        // An absent file or entry gives 0, and kill() with 0 would signal the test's own process
        // group, hence the check for a positive id.
        if (const int pid = info.getProperty ("pid", 0); pid > 0)
            ::kill (pid, SIGKILL);

        vd::supportFolder().getChildFile ("engine.json").deleteFile();
        vd::supportFolder().getChildFile ("standin-script.txt").deleteFile();
    }

    JobStatus job() const { return processor->engineClient.jobStatus(); }

    // The running engine picks up a rewritten script, which is how a test moves a held job on.
    static void setScript (const juce::String& script)
    {
        vd::supportFolder().getChildFile ("standin-script.txt").replaceWithText (script);
    }

    /** The page on a dark ground, in English and Japanese, as PNG files in the build folder. */
    std::vector<juce::Image> snapshots (const juce::String& name)
    {
        std::vector<juce::Image> images;

        for (const auto& [language, code] : { std::pair<int, const char*> { 0, "en" }, { 3, "ja" } })
        {
            vd::setLanguageIndex (language);
            page->refreshTexts();
            // The page is drawn over a fixed dark colour, so pixel counts do not depend on what is
            // transparent in it. The inner block ends the Graphics object before the image is
            // saved.
            juce::Image image (juce::Image::ARGB, page->getWidth(), page->getHeight(), true);
            {
                juce::Graphics g (image);
                g.fillAll (juce::Colour (0xff15131a));
                g.drawImageAt (page->createComponentSnapshot (page->getLocalBounds()), 0, 0);
            }
            EXPECT_TRUE (vdtest::savePng (image, juce::File (VENDARO_BUILD_DIR).getChildFile ("snapshots")
                                                     .getChildFile ("make-" + name + "-" + code + ".png")));
            images.push_back (image);
        }

        // Back to English, because the caller goes on to compare English texts.
        vd::setLanguageIndex (0);
        page->refreshTexts();
        return images;
    }

    /** The side accent bar of a panel: its colour runs down the panel's left edge. */
    static int accentPixels (const juce::Image& image, Rect panel, juce::Colour accent)
    {
        // A strip 4 px wide that leaves out 20 px at the top and bottom. For a panel 548 px high
        // that is 508 x 4 = 2032 pixels, far above the 100 the tests ask for.
        return pixelsLike (image, { panel.getX(), panel.getY() + 20, 4, panel.getHeight() - 40 }, accent, 50);
    }
};

TEST_F (GuiMakePanelJob, SnapshotsOfTheContentsView)
{
    for (const auto& [width, height, size] : { std::tuple<int, int, const char*> { 1180, 652, "default" }, { 1000, 552, "smallest" } })
    {
        open (width, height);
        const auto& areas = page->getAreas();

        for (const auto& image : snapshots (juce::String ("empty-") + size))
        {
            EXPECT_GT (accentPixels (image, areas.sourceArea, juce::Colour (0xffff5c75)), 100) << size;
            EXPECT_GT (accentPixels (image, areas.contentsArea, juce::Colour (0xffff9e33)), 100) << size;
            EXPECT_GT (pixelsLike (image, areas.listArea, juce::Colour (0xffff9e33)), 50) << size;   // "or click to choose"
            EXPECT_GT (textPixels (image, areas.listArea), 100) << size;                              // "DROP TRACKS HERE"
        }

        juce::StringArray files;
        for (const auto* stem : { "Drums", "Bass", "Other", "Vocals" })
            files.add (folder.getChildFile (juce::String ("Night - ") + stem + ".wav").getFullPathName());

        // The stems go in as one batch so that they are grouped and get their bracket; the two
        // whole tracks follow, which makes six rows.
        page->addFiles (files);
        page->addFiles ({ folder.getChildFile ("Whole song.wav").getFullPathName(), folder.getChildFile ("Loop_02.wav").getFullPathName() });
        // Leaves the pointer on the first whole track, so the pictures include a hovered tag.
        page->mouseMove (mouseEvent (*page, centreOf (page->kindTagBounds (4))));

        for (const auto& image : snapshots (juce::String ("list-") + size))
        {
            // A drums tag in its colour on the first row, the names drawn, the bracket in orange.
            EXPECT_GT (pixelsLike (image, page->kindTagBounds (0), juce::Colour (0xffff8194), 40), 10) << size;
            EXPECT_GT (textPixels (image, { areas.listArea.getX() + 44, areas.listArea.getY() + 10, 200, 30 }), 30) << size;
            EXPECT_GT (pixelsLike (image, { areas.listArea.getX() + 10, areas.listArea.getY() + 30, 6, 60 }, juce::Colour (0xff95603a), 45), 20) << size;
            // Rows are 30 px high and start 10 px below the top of the list, so six rows end where
            // this area begins. No text may appear in the place of a seventh.
            EXPECT_EQ (textPixels (image, { areas.listArea.getX() + 44, areas.listArea.getY() + 10 + 30 * 6, 200, 30 }), 0) << size;
        }
    }
}

TEST_F (GuiMakePanelJob, AnEngineThatFailsShowsItsErrorInRed)
{
    // Replaces the fixture's engine path for this test alone and gives it back at the end of the
    // scope.
    const vdtest::ScopedEnvironment missing ("VENDARO_ENGINE_EXE", "/nonexistent/vendaro-engine");
    open().addFiles ({ track ("Dusk.wav") });
    page->startMaking();
    ASSERT_TRUE (vdtest::runMessageLoopUntil ([this] { return job().state == "error"; }, 15000));
    // The job has failed by now, but the page may still have the change waiting in the message
    // loop.
    settle();

    for (const auto& image : snapshots ("error"))
        EXPECT_GT (pixelsLike (image, page->getAreas().hintArea.withHeight (40), juce::Colour (0xffff5a5a), 50), 100);
}

TEST_F (GuiMakePanelJob, AWholeJobIsFollowedAndItsPackHandedOnOnce)
{
    juce::Array<juce::File> made;
    open();
    // Set after open(), since the callback belongs to this page.
    page->onPackMade = [&made] (const juce::File& pack) { made.add (pack); };
    page->addFiles ({ track ("First.wav"), track ("Second.wav") });
    const auto tracksBefore = vdtest::pairsOf (page->getTracks());
    page->startMaking();

    // Waits for the page as well as the job: CANCEL shows once the page has seen that a job is
    // active.
    ASSERT_TRUE (vdtest::runMessageLoopUntil ([this] { return vd::isJobActive (job()) && page->getCancelButton().isVisible(); }, 5000));
    EXPECT_TRUE (page->isTimerRunning());

    // MAKE AGAIN while the job runs changes nothing.
    MakePanel::PackRequest again;
    // This request differs from the page in its tracks, counts, bars, quality and name. It is
    // refused here and applied again after the job, so both outcomes are checked with the same
    // data.
    again.tracks.add ({ page->getTracks()[0].first, "drums" });
    again.counts.set ("kick", 2);
    again.bars = 1;
    again.quality = "slow";
    again.name = "Again";
    page->applyPackRequest (again);
    EXPECT_EQ (vdtest::pairsOf (page->getTracks()), tracksBefore);
    EXPECT_EQ (page->getNameEditor().getText(), "First Pack");

    // Each stage is held until its snapshots are taken; the last one lets the job finish.
    const std::pair<const char*, const char*> stages[] = { { "Separating stems", "step:20,hold:loops" },
                                                           { "Cutting loops", "step:20,hold:write" },
                                                           { "Writing the pack", "step:20" } };

    // Each pair holds the stage to wait for and the script that lets the engine run on to the next
    // hold. The fixture holds at the separation; once that has been photographed, "hold:loops"
    // frees it and stops the job at the loops.
    for (const auto& [stage, next] : stages)
    {
        // Also ends when the job is over, so a failed job is reported by the next line at once and
        // not after twenty seconds.
        ASSERT_TRUE (vdtest::runMessageLoopUntil ([&] { return job().stage == stage || ! vd::isJobActive (job()); }, 20000)) << stage;
        ASSERT_TRUE (vd::isJobActive (job())) << stage;
        const auto slug = juce::String (stage).toLowerCase().replaceCharacter (' ', '-');

        for (const auto& image : snapshots ("progress-" + slug))
        {
            const auto& areas = page->getAreas();
            EXPECT_GT (accentPixels (image, areas.contentsArea, juce::Colour (0xff4ddbcc)), 100) << stage;
            EXPECT_GT (pixelsLike (image, { areas.contentsArea.getX() + 18, areas.contentsArea.getY() + 64, 120, 84 }, juce::Colour (0xffff9e33), 60), 100) << stage;
            // During a job the contents panel trades its orange edge for turquoise, and none of
            // the orange may be left.
            EXPECT_EQ (accentPixels (image, areas.contentsArea, juce::Colour (0xffff9e33)), 0) << stage;
        }

        // Written after the snapshots, so the stage cannot change while they are being taken.
        setScript (next);
    }

    ASSERT_TRUE (vdtest::runMessageLoopUntil ([this] { return ! vd::isJobActive (job()); }, 20000));
    // Gives the page time to see "done" and to call onPackMade.
    settle();
    ASSERT_EQ (job().state, "done");
    ASSERT_EQ (made.size(), 1);
    EXPECT_EQ (made[0].getFullPathName(), job().pack);
    EXPECT_TRUE (made[0].isDirectory());
    EXPECT_FALSE (page->isTimerRunning());
    EXPECT_TRUE (page->getMakeButton().isVisible());

    // The same "done" again, or a change of the list, hands nothing on.
    page->changeListenerCallback (&processor->engineClient);
    page->addFiles ({ track ("Third.wav") });
    EXPECT_EQ (made.size(), 1);

    for (const auto& image : snapshots ("done"))
        EXPECT_GT (pixelsLike (image, page->getAreas().hintArea.withHeight (40), juce::Colour (0xff8ce673), 50), 100);

    // MAKE AGAIN after the job takes the request; an unknown quality gives FAST.
    page->applyPackRequest (again);
    EXPECT_EQ (vdtest::pairsOf (page->getTracks()), (Tracks { { again.tracks[0].first, "drums" } }));
    EXPECT_EQ (page->getCountControl (0).value, 2);
    // The request names a count for the kick alone; a category it leaves out goes to 16.
    EXPECT_EQ (page->getCountControl (1).value, 16);
    EXPECT_TRUE (page->getBarButton (0).getToggleState());
    EXPECT_EQ (page->selectedQuality(), "fast");
    EXPECT_TRUE (page->getQualityButton (0).getToggleState());
    EXPECT_EQ (page->getNameEditor().getText(), "Again");
    // Applying a request also saves it, with the quality already replaced by "fast".
    EXPECT_EQ (stateOf ("quality").toString(), "fast");
    EXPECT_EQ ((int) stateOf ("bars"), 1);
}
}
