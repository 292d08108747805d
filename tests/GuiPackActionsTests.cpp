/*
 * Drives the BROWSE page as a user would, by clicking its buttons and answering the dialogs, and
 * then checks the files on disk, the processor's state and the status text. Clicks and dialogs are
 * asynchronous, so almost each step is followed by a wait that runs the message loop up to a time
 * limit. The first fixture writes fresh packs before it builds the editor; the second adds an
 * empty Desktop and a fake program that records which item the file manager was asked to show. The
 * editor refers to the processor and must go first. Action buttons are addressed by index: 0
 * renames, 3 exports and 4 deletes.
 */
#include <gtest/gtest.h>

#include "BrowseFixtures.h"
#include "GuiDriving.h"
#include "Language.h"
#include "packs/Favourites.h"
#include "packs/Folders.h"
#include "packs/PackList.h"
#include "packs/Settings.h"
#include "platform/Trash.h"
#include "processor/KitModel.h"
#include "processor/VendaroProcessor.h"
#include "window/VendaroEditor.h"

#include <unistd.h>

namespace
{
/** The editor on BROWSE over two packs: Alpha (two kicks and a loop, the newer) and Beta (one kick). */
class GuiPackActions : public ::testing::Test
{
protected:
    // Declared before the editor, which takes a reference to it, so that it is destroyed after it.
    std::unique_ptr<VendaroProcessor> processor = std::make_unique<VendaroProcessor>();
    std::unique_ptr<VendaroEditor> editor;
    juce::File beta, alpha;

    // The processor already exists when this body runs, being a member initialiser. The editor is
    // made last, once the settings, packs, favourites and trash are in their starting state, so
    // nothing from an earlier test reaches it.
    GuiPackActions()
    {
        vd::setLanguageIndex (0);
        // The old file is deleted first, so that values left by an earlier test don't stay beside
        // the one written next.
        vd::settingsFile().deleteFile();
        vd::writeSettings ({ { "autoUpdateCheck", "0" } });
        vdtest::freshFolder ("packs");
        vd::favouritesFile().deleteFile();
        vd::homeTrashFolder().deleteRecursively();
        // The dates decide which pack counts as the newer, not the order of writing: Beta is
        // written first and is also the older.
        beta = vdtest::writeSoundPack (vd::packsFolder(), "Beta", "2024-01-01", { vdtest::oneShot ("kick/kick.wav") });
        alpha = vdtest::writeSoundPack (vd::packsFolder(), "Alpha", "2024-01-02",
                                        { vdtest::oneShot ("kick/kick.wav"), vdtest::oneShot ("kick/Kick 2.wav"),
                                          vdtest::loopSound ("drum_loop/loop.wav", 120.0, 1) });
        editor = std::make_unique<VendaroEditor> (*processor);
        page().openPack (alpha);
        editor->setPage (1);
    }

    ~GuiPackActions() override
    {
        // The editor goes first, then any dialog a failed test left open. Cancelled dialogs close
        // through the message loop, so the wait comes before the pack files are removed.
        editor.reset();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        vdtest::runMessageLoopUntil ([] { return vdtest::alertWindows().empty(); }, 2000);
        vdtest::freshFolder ("packs");
        vd::favouritesFile().deleteFile();
    }

    BrowserPanel& page() { return editor->getBrowserPanel(); }

    /** Types the name into the rename dialog and clicks RENAME. */
    void rename (const juce::String& typed)
    {
        // triggerClick only posts the click. The dialog appears once waitForAlert runs the message
        // loop. A failed ASSERT in here leaves this helper but not the test that called it.
        page().getActionButton (0).triggerClick();
        auto* dialog = vdtest::waitForAlert ("Rename pack");
        ASSERT_NE (dialog, nullptr);
        dialog->getTextEditor ("name")->setText (typed);
        ASSERT_TRUE (vdtest::answer (*dialog, "RENAME"));
    }

    /** The one message box's text, after it was closed with its OK button; empty when none shows. */
    static juce::String takeWarning (const juce::String& title)
    {
        // When no box is expected, this waits the full 500 ms before it gives up, which leaves a
        // late warning time to appear.
        vdtest::runMessageLoopUntil ([] { return ! vdtest::messageBoxes().isEmpty(); }, 500);
        // The texts are taken before the boxes are answered, since answering closes them.
        const auto shown = vdtest::messageBoxes();

        // No box gives an empty string. Several are joined with a bar, so the caller's comparison
        // fails and prints them all; they stay open until the fixture closes them.
        if (shown.size() != 1)
            return shown.joinIntoString (" | ");

        for (auto* box : vdtest::alertWindows())
            vdtest::answer (*box, "OK");

        // A box's text is its title, a full stop and the message. "Rename pack. Please type a
        // name." becomes "Please type a name."
        return shown[0].fromFirstOccurrenceOf (title + ". ", false, false);
    }
};
}

TEST_F (GuiPackActions, RenameRefusesEmptyDottedAndTakenNamesAndLeavesThePageAsItWas)
{
    // Spaces and dots at the ends don't count as part of a name: " . . " is treated as empty, and
    // " Beta " collides with the existing Beta.
    const struct
    {
        const char* typed;
        const char* warning;
    } cases[] = { { "", "Please type a name." },
                  { "   ", "Please type a name." },
                  { " . . ", "Please type a name." },
                  { " Beta ", "There is already a pack called Beta." } };

    for (const auto& c : cases)
    {
        rename (c.typed);
        EXPECT_EQ (takeWarning ("Rename pack"), c.warning) << '"' << c.typed << '"';
        EXPECT_TRUE (alpha.isDirectory());
        EXPECT_EQ (page().openedPack(), alpha);
    }

    // The same name, and CANCEL, change nothing and warn of nothing.
    rename ("Alpha");
    EXPECT_EQ (takeWarning ("Rename pack"), "");
    EXPECT_EQ (page().openedPack(), alpha);

    page().getActionButton (0).triggerClick();
    auto* dialog = vdtest::waitForAlert ("Rename pack");
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("name")->setText ("Zeta");
    ASSERT_TRUE (vdtest::answer (*dialog, "CANCEL"));
    EXPECT_EQ (takeWarning ("Rename pack"), "");
    EXPECT_EQ (page().openedPack(), alpha);
    // Counts the folders as well as checking for Zeta, so a stray copy under another name would be
    // noticed.
    EXPECT_EQ (vd::listPacks().size(), 2);
    EXPECT_FALSE (vd::packsFolder().getChildFile ("Zeta").exists());
}

TEST_F (GuiPackActions, RenamedPackTakesItsKitFavouritesAndSamplerSoundAlong)
{
    const auto read = vd::readPack (alpha);
    ASSERT_NE (read, nullptr);
    // Sets up the places that remember Alpha: a kit with a sound on pad 0, the kit pack, a
    // favourite and the sampler's file. The rename must move those references to the new folder.
    vd::setPadSound (processor->getKitTree (alpha), 0, &read->sounds[0]);
    processor->setKitPack (alpha);
    vd::setFavourite (alpha.getChildFile ("drum_loop/loop.wav"), alpha, true);
    ASSERT_TRUE (processor->loadSamplerSound (alpha.getChildFile ("kick/kick.wav"), 60, 0.0, "kick"));

    // The trailing space is dropped, so the folder is expected as "Gamma".
    rename ("Gamma ");
    const auto gamma = vd::packsFolder().getChildFile ("Gamma");

    ASSERT_TRUE (gamma.isDirectory());
    EXPECT_FALSE (alpha.exists());
    EXPECT_EQ (page().openedPack(), gamma);
    EXPECT_EQ (processor->state.getProperty ("lastPack").toString(), gamma.getFullPathName());
    EXPECT_EQ (processor->getKitPack(), gamma);
    EXPECT_TRUE (vd::isFavourite (gamma.getChildFile ("drum_loop/loop.wav")));
    EXPECT_EQ (processor->state.getChildWithName ("Sampler").getProperty ("file").toString(),
               gamma.getChildFile ("kick/kick.wav").getFullPathName());
}

TEST_F (GuiPackActions, APackNameHoldingAPlaceholderIsShownAsItIs)
{
    // The name contains the same marks that message texts use for their values. If the name were
    // filled in first and the count afterwards, the "%2" inside it would turn into 3.
    rename ("Beats %2, take %1");
    ASSERT_EQ (page().openedPack().getFileName(), "Beats %2, take %1");

    page().getActionButton (4).triggerClick();
    auto* question = vdtest::waitForAlert ("Delete pack");
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getDescription(), "Delete pack. Move \"Beats %2, take %1\" (3 sounds) to the Trash?");
    EXPECT_TRUE (vdtest::answer (*question, "CANCEL"));
}

TEST_F (GuiPackActions, DeleteMovesThePackToTheTrashAndOpensTheNewestLeft)
{
    page().getActionButton (4).triggerClick();
    auto* question = vdtest::waitForAlert ("Delete pack");
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getDescription(), "Delete pack. Move \"Alpha\" (3 sounds) to the Trash?");
    // Cancelling comes first, to show that opening the question doesn't touch the pack by itself.
    ASSERT_TRUE (vdtest::answer (*question, "CANCEL"));
    EXPECT_TRUE (alpha.isDirectory());

    page().getActionButton (4).triggerClick();
    ASSERT_TRUE (vdtest::clickButton (*vdtest::waitForAlert ("Delete pack"), "MOVE TO TRASH"));
    ASSERT_TRUE (vdtest::runMessageLoopUntil ([this] { return ! alpha.exists(); }, 2000));

    // This is the layout of the freedesktop.org trash: the item goes under files, and a matching
    // .trashinfo record under info.
    EXPECT_TRUE (vd::homeTrashFolder().getChildFile ("files/Alpha/kick/kick.wav").existsAsFile());
    EXPECT_TRUE (vd::homeTrashFolder().getChildFile ("info/Alpha.trashinfo").existsAsFile());
    EXPECT_EQ (page().openedPack(), beta);

    // Beta's folder vanishes while its confirmation is open: no warning, and no pack is left open.
    page().getActionButton (4).triggerClick();
    auto* last = vdtest::waitForAlert ("Delete pack");
    ASSERT_NE (last, nullptr);
    // Deleted behind the page's back while the question is open, so the confirmed action finds no
    // folder to move.
    ASSERT_TRUE (beta.deleteRecursively());
    ASSERT_TRUE (vdtest::clickButton (*last, "MOVE TO TRASH"));
    // A default File stands for no open pack. Beta was the last one, so there is none to open in
    // its place.
    ASSERT_TRUE (vdtest::runMessageLoopUntil ([this] { return page().openedPack() == juce::File(); }, 2000));
    EXPECT_EQ (takeWarning ("Delete pack"), "");
}

TEST_F (GuiPackActions, DialogsInEnglishAndJapaneseAreDrawnInTheEditorsLook)
{
    for (const auto& [language, suffix] : { std::pair<int, const char*> { 0, "en" }, { 3, "ja" } })
    {
        vd::setLanguageIndex (language);

        for (const auto& [button, name] : { std::pair<int, const char*> { 0, "rename" }, { 4, "delete" } })
        {
            page().getActionButton (button).triggerClick();
            auto* dialog = vdtest::waitForAlert (vd::tr (button == 0 ? "Rename pack" : "Delete pack"));
            ASSERT_NE (dialog, nullptr) << name;
            // Compares addresses: the dialog must use the editor's own look object, not another
            // one of the same type.
            EXPECT_EQ (&dialog->getLookAndFeel(), &editor->getLookAndFeel()) << name;

            const auto image = dialog->createComponentSnapshot (dialog->getLocalBounds());
            EXPECT_TRUE (vdtest::savePng (image, juce::File (VENDARO_BUILD_DIR).getChildFile (juce::String ("pack-") + name + "-" + suffix + ".png")));

            // The message line between the title and the buttons holds drawn glyphs.
            int marked = 0;
            // A point near the left edge at mid-height serves as the dialog's plain background. A
            // pixel counts as marked when its brightness differs from it by more than 0.3, so
            // light text on dark and dark text on light both count.
            const auto ground = image.getPixelAt (2, image.getHeight() / 2);

            for (int x = 0; x < image.getWidth(); ++x)
                for (int y = image.getHeight() / 4; y < image.getHeight() * 3 / 4; ++y)
                    marked += std::abs (image.getPixelAt (x, y).getBrightness() - ground.getBrightness()) > 0.3f ? 1 : 0;

            EXPECT_GT (marked, 150) << name << " " << suffix;
            // Answered while the language is still set, because the button is looked up by its
            // translated caption.
            ASSERT_TRUE (vdtest::answer (*dialog, vd::tr ("CANCEL")));
        }
    }

    // Skipped when an ASSERT above returns early; the fixture's constructor sets index 0 again for
    // the next test.
    vd::setLanguageIndex (0);
    EXPECT_TRUE (alpha.isDirectory());
}

//==============================================================================
namespace
{
/** The page exporting onto the Desktop, with a stub file manager that logs what it is asked
    to show, one item URI a line. */
class GuiBrowseExport : public GuiPackActions
{
protected:
    juce::File desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    juce::File bin = vdtest::freshFolder ("export-bin");
    juce::File shown = bin.getChildFile ("shown.log");
    // The bin folder goes in front of the existing PATH, so the stub is found before a real
    // dbus-send, while the shell's other programs can still be found. The members above must be
    // initialised first, since this uses bin.
    vdtest::ScopedEnvironment path { "PATH", (bin.getFullPathName() + ":" + std::getenv ("PATH")).toRawUTF8() };

    GuiBrowseExport()
    {
        // Deletes the whole Desktop folder that JUCE reports for the current user and makes it
        // anew, so each test starts without earlier exports.
        desktop.deleteRecursively();
        desktop.createDirectory();
        const auto stub = bin.getChildFile ("dbus-send");
        // The script goes through its arguments and logs those that begin with "array:". The line
        // ending is given explicitly because JUCE writes "\r\n" by default, and the carriage
        // return would become part of the interpreter's name in the first line.
        stub.replaceWithText ("#!/bin/sh\nfor a; do case \"$a\" in array:*) echo \"$a\" >> '" + shown.getFullPathName() + "';; esac; done\n",
                              false, false, "\n");
        stub.setExecutePermission (true);
    }

    /** EXPORT, the tray's card, and the chooser's action: the export starts. */
    void exportAs (int card, const juce::String& chooserVerb)
    {
        page().getActionButton (3).triggerClick();
        ASSERT_TRUE (vdtest::chooseTrayCard (*editor, card));
        ASSERT_TRUE (vdtest::acceptFileChooser (chooserVerb));
    }

    bool waitForResult()
    {
        // Ends on success or on an error, so a failed export doesn't use up the ten seconds. The
        // progress text "Exporting ..." doesn't start with "Exported " and so doesn't end the
        // wait.
        return vdtest::runMessageLoopUntil ([this] {
            return page().getStatusText().startsWith ("Exported ") || page().getStatusIsError();
        }, 10000);
    }

    juce::String itemShown() const
    {
        // The stub makes the file before it writes the line: wait for the whole line.
        vdtest::runMessageLoopUntil ([this] { return shown.loadFileAsString().endsWithChar ('\n'); }, 10000);
        return juce::URL::removeEscapeChars (shown.loadFileAsString().trim().fromFirstOccurrenceOf ("file://", false, false));
    }
};
}

TEST_F (GuiBrowseExport, PackAsAZipIsWrittenOffTheMessageThreadAndShownSelected)
{
    exportAs (1, "Save");
    ASSERT_TRUE (waitForResult());

    const auto zip = desktop.getChildFile ("Alpha.zip");
    EXPECT_EQ (page().getStatusText(), "Exported 3 sounds to ~/Desktop/Alpha.zip");
    EXPECT_FALSE (page().getStatusIsError());

    // The comparison includes the order, which is the order in which the fixture lists Alpha's
    // sounds. Each entry starts with the pack's folder name.
    EXPECT_EQ (vdtest::zipEntries (zip), juce::StringArray ({ "Alpha/kick/kick.wav", "Alpha/kick/Kick 2.wav", "Alpha/drum_loop/loop.wav" }));
    EXPECT_EQ (itemShown(), zip.getFullPathName());
}

TEST_F (GuiBrowseExport, SelectedKicksOfTwoPacksLieSideBySideUnderTheirFileNames)
{
    vd::setFavourite (alpha.getChildFile ("kick/kick.wav"), alpha, true);
    vd::setFavourite (beta.getChildFile ("kick/kick.wav"), beta, true);
    page().openPack (vd::favouritesFolder());
    // Selects both rows. The two sounds come from different packs but share the file name
    // kick.wav, so the second is exported as "kick 2.wav".
    page().getList().selectRangeOfRows (0, 1);

    exportAs (2, "Open");
    ASSERT_TRUE (waitForResult());

    const auto folder = desktop.getChildFile ("Favourites");
    EXPECT_EQ (page().getStatusText(), "Exported 2 sounds to ~/Desktop/Favourites");
    EXPECT_TRUE (folder.getChildFile ("kick.wav").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("kick 2.wav").existsAsFile());
    // Exactly two children, counting folders, so neither pack nor category folders were created.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
    EXPECT_EQ (itemShown(), folder.getFullPathName());
}

TEST_F (GuiBrowseExport, AClosedEditorDropsTheResultWhileTheProcessorWaitsForTheExport)
{
    // A sound big enough that its copy is still running when the editor closes.
    const auto huge = vdtest::writeSoundPack (vd::packsFolder(), "Huge", "2024-01-03", { vdtest::oneShot ("kick/huge.wav") });
    constexpr juce::int64 hugeSize = 256 * 1024 * 1024;
    // Truncate here lengthens the small file to 256 MiB. The added bytes read as zeros and don't
    // have to be written by the test, so the setup stays quick while the export has the full size
    // to copy.
    ASSERT_EQ (::truncate (huge.getChildFile ("kick/huge.wav").getFullPathName().toRawUTF8(), hugeSize), 0);
    page().openPack (huge);

    exportAs (0, "Open");
    // Waits for the first status text, not for the result: the editor must close while the copy is
    // still running.
    ASSERT_TRUE (vdtest::runMessageLoopUntil ([this] { return page().getStatusText().isNotEmpty(); }, 3000));
    EXPECT_EQ (page().getStatusText(), "Exporting 1 sounds...");
    // From here on page() must not be called, because it goes through the editor.
    editor.reset();

    // The result arrives with no page to take it; destroying the processor waits for the worker.
    processor.reset();
    // The full size shows that the copy was finished, not cut short, by the time the processor was
    // gone.
    EXPECT_EQ (desktop.getChildFile ("Huge/kick/huge.wav").getSize(), hugeSize);
    // Gives a late result 200 ms to be delivered. The log must still be missing afterwards,
    // meaning the file manager was never asked to show anything.
    vdtest::runMessageLoopUntil ([] { return false; }, 200);
    EXPECT_FALSE (shown.exists());
}
