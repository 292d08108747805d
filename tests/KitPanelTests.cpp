/*
 * Drives the kit page as a user would and checks the outcome in three places: the page's controls,
 * the kit stored in the processor's state, and the player that makes the sound. Packs are written
 * to disk as real folders with a manifest, then opened by storing their path in the state and
 * showing the page. Further fixtures build on the same page to test the export, including the
 * files it writes, and to draw the page inside the editor. Language, packs and favourites are
 * shared between tests, so the fixtures reset them before and after.
 */
#include <gtest/gtest.h>

#include "GuiDriving.h"
#include "Language.h"
#include "PackFixtures.h"
#include "PageFixtures.h"
#include "TestHelpers.h"
#include "look/LookAndFeel.h"
#include "packs/Favourites.h"
#include "packs/Folders.h"
#include "packs/Settings.h"
#include "pages/CandidateRow.h"
#include "pages/KitPanel.h"
#include "pages/PadView.h"
#include "platform/FileSystem.h"
#include "processor/KitModel.h"
#include "processor/VendaroProcessor.h"
#include "window/VendaroEditor.h"

namespace
{
using ButtonId = KitPanel::ButtonId;

// A sound can be written as { id, category }; its subkind is then the empty string, not null.
struct FixtureSound
{
    const char* id;
    const char* category;
    const char* subkind = "";
};

/** A bar overview that rises and falls, so that drawn waveforms show. */
juce::String waveformText()
{
    juce::MemoryOutputStream bytes;

    for (int i = 0; i < 64; ++i)
    {
        // Each step writes a low and a high value of equal size: at i = 8 the sine of 1.6 is just
        // under 1, which gives the bytes -99 and 99. The 64 steps make 128 bytes.
        const auto level = (int) (100.0 * std::abs (std::sin (i * 0.2)));
        bytes.writeByte ((char) -level);
        bytes.writeByte ((char) level);
    }

    return juce::Base64::toBase64 (bytes.getData(), bytes.getDataSize());
}

/** A pack in the packs folder with one short WAV per sound under "sounds/". */
juce::File makePack (const juce::String& name, const std::vector<FixtureSound>& sounds, const juce::String& created = "2024-01-01")
{
    const auto folder = vd::packsFolder().getChildFile (name);
    juce::Array<juce::var> samples;

    for (const auto& sound : sounds)
    {
        const auto relative = "sounds/" + juce::String (sound.id) + ".wav";
        EXPECT_TRUE (vdtest::writeWav (folder.getChildFile (relative), 4410));

        // The object is reference counted and passes into a var below, which then owns it, so
        // nothing here deletes it.
        auto* sample = new juce::DynamicObject();
        sample->setProperty ("id", sound.id);
        sample->setProperty ("category", sound.category);
        sample->setProperty ("subkind", sound.subkind);
        sample->setProperty ("file", relative);
        sample->setProperty ("source", "/music/Night_Drive.wav");
        sample->setProperty ("waveform", waveformText());
        samples.add (juce::var (sample));
    }

    auto* manifest = new juce::DynamicObject();
    manifest->setProperty ("format", "vendaro-pack");
    // The date decides the place in the source combo, where newer packs come first.
    manifest->setProperty ("created", created);
    manifest->setProperty ("samples", samples);
    // The temporary var owns the manifest and releases it at the end of this statement, so the
    // pointer must not be used afterwards.
    EXPECT_TRUE (folder.getChildFile ("manifest.json").replaceWithText (juce::JSON::toString (juce::var (manifest))));
    return folder;
}

// One sound for each of the sixteen pads. Tests rely on the order and the counts: kick_02 is row 1
// of the full list, there are six percs, and bass_01 is the only bass.
const std::vector<FixtureSound> drumSounds {
    { "kick_01", "kick" },      { "kick_02", "kick" },          { "snare_01", "snare_clap" }, { "snare_02", "snare_clap" },
    { "hat_01", "hat_closed" }, { "hat_02", "hat_open" },       { "perc_01", "perc" },        { "perc_02", "perc" },
    { "perc_03", "perc" },      { "perc_04", "perc" },          { "fx_01", "fx", "Impact" },  { "vocal_01", "vocal" },
    { "bass_01", "bass" },      { "chord_01", "chord" },        { "perc_05", "perc" },        { "perc_06", "perc" },
};

// Renders a single block and returns its peak. A pad triggered just before starts within this
// block, so a result above 0 means that its file was loaded and played.
float renderPeak (VendaroProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    return vdtest::peak (buffer);
}

juce::StringArray itemTexts (const juce::ComboBox& box)
{
    juce::StringArray texts;

    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));

    return texts;
}

/** The menu's items as "text" or "text (off)" for a disabled one. */
juce::StringArray menuItems (const juce::PopupMenu& menu)
{
    juce::StringArray items;

    // The iterator stands before the first item until next() is called, so the loop condition must
    // run before the first getItem().
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (it.getItem().text + (it.getItem().isEnabled ? "" : " (off)"));

    return items;
}

/** Clicks the button as a user would and lets the click's message arrive. */
void click (juce::Button& button)
{
    // triggerClick only posts a message. The callback posted after it arrives later in the queue,
    // so once that has run the click has been handled and its effects can be checked.
    button.triggerClick();
    bool delivered = false;
    juce::MessageManager::callAsync ([&] { delivered = true; });
    vdtest::runMessageLoopUntil ([&] { return delivered; }, 2000);
}

/** Makes the candidate list show every sound of the source, as the user's choice would. */
void showEverySound (KitPanel& page)
{
    // Id 1 is the "Every sound" entry. The synchronous notification runs the page's handler before
    // the call returns, so the rows can be read at once.
    page.getCategoryBox().setSelectedId (1, juce::sendNotificationSync);
}

/** A folder of stand-ins for the desktop's handlers that write their arguments into a log. */
juce::File makeLauncherStubs (const juce::File& log)
{
    const auto folder = vdtest::freshFolder ("launcher-stubs");

    for (const auto* name : { "xdg-open", "dbus-send", "gdbus" })
    {
        const auto stub = folder.getChildFile (name);
        // The script appends its arguments to the log, one per line. The line ending is fixed to
        // "\n" because a carriage return would become part of the interpreter's name and keep the
        // script from starting.
        stub.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log.getFullPathName() + "'\n", false, false, "\n");
        // Without this permission a search along PATH would pass over the stub.
        stub.setExecutePermission (true);
    }

    return folder;
}
}

//==============================================================================
/** A KIT page of the default size with a real processor; no pack exists until a test makes one. */
class GuiKitPanel : public ::testing::Test
{
protected:
    vd::LookAndFeel lookAndFeel;
    std::unique_ptr<VendaroProcessor> processor = std::make_unique<VendaroProcessor>();
    // Declared last, so that it is destroyed before the processor and the look and feel it refers
    // to. It stays null until the first show().
    std::unique_ptr<KitPanel> panel;

    GuiKitPanel()
    {
        // The language is global and may have been left changed by another test, while most
        // expectations here are English texts.
        vd::setLanguageIndex (0);
        vdtest::freshFolder ("packs");
        vd::favouritesFile().deleteFile();
        processor->prepareToPlay (44100.0, 512);
    }

    ~GuiKitPanel() override
    {
        // The page goes first, before the folders it shows are emptied.
        panel.reset();
        vd::setLanguageIndex (0);
        vdtest::freshFolder ("packs");
        vd::favouritesFile().deleteFile();
    }

    /** Shows the page (again) with lastPack naming the folder. */
    KitPanel& show (const juce::File& lastPack)
    {
        // The page finds its pack through this property, so it has to be set before the page
        // becomes visible. An empty File gives an empty path and a page without a pack.
        processor->state.setProperty ("lastPack", lastPack.getFullPathName(), nullptr);

        if (panel == nullptr)
        {
            panel = std::make_unique<KitPanel> (*processor);
            panel->setLookAndFeel (&lookAndFeel);
            panel->setSize (1180, 652);
        }

        // Making a visible component visible does nothing. Hiding it first makes sure that the
        // page goes through its opening steps again on repeated calls. The page object stays the
        // same, so earlier references to it remain valid.
        panel->setVisible (false);
        panel->setVisible (true);
        return *panel;
    }

    // Kits are stored per pack folder, so a change made through this tree is a change to what the
    // page and the state hold for that pack.
    juce::ValueTree kitOf (const juce::File& pack) { return processor->getKitTree (pack); }

    juce::String padId (const juce::File& pack, int pad) { return vd::getPad (kitOf (pack), pad)["id"].toString(); }

    // A trigger holds the strength of a hit that the audio side has not yet taken up. Without
    // rendering, 1 stays readable here after a pad was played.
    float trigger (int pad) const { return processor->kitPlayer.triggers[(size_t) pad].load(); }

    void clearTriggers()
    {
        for (auto& slot : processor->kitPlayer.triggers)
            slot = 0.0f;
    }
};

TEST_F (GuiKitPanel, AnEmptyKitIsFilledFromTheStarterKitAndAKitWithASoundIsKept)
{
    const auto pack = makePack ("Drums", drumSounds);
    const auto kick = pack.getChildFile ("sounds/kick_02.wav").getFullPathName();

    // An existing kit in which no pad has a sound is filled just like a new one. A single sound is
    // enough to leave the other pads alone, hence the empty pad 1 in the last case.
    struct Case { const char* name; std::function<void (juce::ValueTree)> prepare; const char* pad0; const char* pad1; };
    const Case cases[] = {
        { "new kit", [] (juce::ValueTree) {}, "kick_01", "perc_01" },
        { "all pads empty", [] (juce::ValueTree kit) { for (int p = 0; p < 16; ++p) vd::setPadSound (kit, p, nullptr); }, "kick_01", "perc_01" },
        { "one sound", [&] (juce::ValueTree kit)
          {
              vd::getPad (kit, 0).setProperty ("id", "kick_02", nullptr);
              vd::getPad (kit, 0).setProperty ("file", kick, nullptr);
          }, "kick_02", "" },
    };

    for (const auto& c : cases)
    {
        // The kits are children of the state. Removing them keeps one case's kit from being taken
        // for the next one's.
        processor->state.removeAllChildren (nullptr);
        c.prepare (kitOf (pack));
        show (pack);

        EXPECT_EQ (padId (pack, 0), c.pad0) << c.name;
        EXPECT_EQ (padId (pack, 1), c.pad1) << c.name;
        EXPECT_EQ (processor->state["kitPack"].toString(), pack.getFullPathName()) << c.name;
        // The player must have the file as well; an id in the tree alone would show a name but
        // play nothing.
        EXPECT_TRUE (vd::samePath (processor->kitPlayer.padFile (0), pack.getChildFile ("sounds/" + juce::String (c.pad0) + ".wav").getFullPathName())) << c.name;
    }
}

TEST_F (GuiKitPanel, ThePackIsReadOnceWhileTheFavouritesAreReadAtEveryShow)
{
    const auto pack = makePack ("Drums", { { "kick_01", "kick" } });
    show (pack);
    // Rewrites the manifest of the open pack with a second kick. The next show still counts 1
    // sound, because the same folder is not read again.
    makePack ("Drums", { { "kick_01", "kick" }, { "kick_02", "kick" } });
    show (pack);
    EXPECT_EQ (panel->getPack()->sounds.size(), 1u);

    vd::setFavourite (pack.getChildFile ("sounds/kick_01.wav"), pack, true);
    show (vd::favouritesFolder());
    ASSERT_NE (panel->getPack(), nullptr);
    EXPECT_TRUE (panel->getPack()->isFavourites);
    EXPECT_EQ (panel->openPackName(), "Favourites");
    EXPECT_EQ (panel->getPack()->sounds.size(), 1u);

    // The favourites are the open pack already, yet the next show counts 2 sounds, unlike the
    // ordinary pack above.
    vd::setFavourite (pack.getChildFile ("sounds/kick_02.wav"), pack, true);
    show (vd::favouritesFolder());
    EXPECT_EQ (panel->getPack()->sounds.size(), 2u);
}

TEST_F (GuiKitPanel, ABorrowedSoundStaysAcrossShowsAndIsFoundAgainBelowItsManifest)
{
    const auto drums = makePack ("Drums", drumSounds, "2024-01-01");
    const auto vocals = makePack ("Vocals", { { "vocal_07", "vocal" } }, "2024-02-01");
    const auto borrowed = vocals.getChildFile ("sounds/vocal_07.wav");

    auto& page = show (drums);
    page.getSourceBox().setSelectedId (3, juce::sendNotificationSync);   // 1 this pack, 2 favourites, 3 Vocals
    ASSERT_EQ (page.getNumRows(), 1);
    page.selectPad (4);
    page.assignCandidate (0);
    // Assigning the same row again must not add the sound a second time: 16 sounds of the pack and
    // 1 borrowed make 17, not 18.
    page.assignCandidate (0);
    EXPECT_EQ (page.getPack()->sounds.size(), drumSounds.size() + 1) << "the candidate is copied once";

    page.getSourceBox().setSelectedId (1, juce::sendNotificationSync);
    show (drums);
    ASSERT_NE (page.padSound (4), nullptr);
    EXPECT_EQ (page.padSound (4)->file, borrowed);
    // Pad 4 holds a vocal, so the combo chose that category. The pack has one vocal of its own;
    // with the borrowed one counted, the text would end in (2).
    EXPECT_EQ (page.getCategoryBox().getText(), "Vocal chops   (1)") << "only the pack's own sounds are counted";
    showEverySound (page);
    EXPECT_EQ (page.getNumRows(), (int) drumSounds.size()) << "only the pack's own sounds are candidates";
    EXPECT_TRUE (vd::samePath (processor->kitPlayer.padFile (4), borrowed.getFullPathName()));

    // The stored pack folder is gone but the file still lies below a manifest.
    vd::getPad (kitOf (drums), 4).setProperty ("pack", "/nowhere/Vocals", nullptr);
    show (drums);
    ASSERT_NE (page.padSound (4), nullptr);
    EXPECT_EQ (page.padSound (4)->packFolder, vocals);

    // With no manifest above the file the pad shows as empty and keeps its entry.
    vocals.getChildFile ("manifest.json").deleteFile();
    show (drums);
    EXPECT_EQ (page.padSound (4), nullptr);
    // The entry is kept although the pad shows nothing, so the user's choice is not lost from the
    // stored kit.
    EXPECT_EQ (padId (drums, 4), "vocal_07");
}

TEST_F (GuiKitPanel, SpacePlaysTheSelectedPadOnlyWithoutModifiers)
{
    auto& page = show (juce::File());

    struct Case { int modifiers; bool consumed; };
    // No pad was selected, so pad 0 is the one the space bar plays. A refused key must also leave
    // the trigger at 0, or the pad would sound on a shortcut meant for the host.
    for (const auto& c : { Case { 0, true }, { juce::ModifierKeys::shiftModifier, false },
                           { juce::ModifierKeys::ctrlModifier, false }, { juce::ModifierKeys::altModifier, false } })
    {
        clearTriggers();
        EXPECT_EQ (page.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, c.modifiers, ' ')), c.consumed) << c.modifiers;
        EXPECT_EQ (trigger (0), c.consumed ? 1.0f : 0.0f) << c.modifiers;
    }

    EXPECT_FALSE (page.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (renderPeak (*processor), 0.0f) << "an empty pad stays silent";
}

TEST_F (GuiKitPanel, TheStatusClearsAtTheFirstTickAfterTwelveSeconds)
{
    auto& page = show (juce::File());
    page.setStatus ("Export failed: x", true);
    const auto start = page.getStatusTime();

    // The time is passed in, so the test need not wait. At exactly 12000 the text is still there,
    // and one millisecond later it is gone.
    page.tick (start + 12000);
    EXPECT_EQ (page.getStatusText(), "Export failed: x");
    page.tick (start + 12001);
    EXPECT_EQ (page.getStatusText(), "");
}

TEST_F (GuiKitPanel, TheSourceComboListsThePackTheFavouritesAndOtherPacksAndKeepsTheSource)
{
    const auto drums = makePack ("Drums", drumSounds, "2024-01-01");
    const auto older = makePack ("Older", { { "kick_09", "kick" } }, "2023-01-01");
    makePack ("Newer", { { "kick_08", "kick" } }, "2025-01-01");

    auto& page = show (drums);
    // Drums is the open pack and is not listed again under its name. Newer comes before Older by
    // date, which makes Older the entry with id 4.
    EXPECT_EQ (itemTexts (page.getSourceBox()).joinIntoString ("|"),
               juce::String (juce::CharPointer_UTF8 ("From this pack|From \xe2\x98\x85 FAVOURITES|From Newer|From Older")));
    EXPECT_EQ (page.getSourceBox().getSelectedId(), 1);

    page.getSourceBox().setSelectedId (4, juce::sendNotificationSync);
    show (drums);
    EXPECT_EQ (page.getSourceBox().getSelectedId(), 4);
    ASSERT_NE (page.candidateAt (0), nullptr);
    EXPECT_EQ (page.candidateAt (0)->id, "kick_09");

    // The chosen source has vanished, so the page returns to the open pack instead of keeping an
    // id that now points to nothing.
    older.deleteRecursively();
    show (drums);
    EXPECT_EQ (page.getSourceBox().getSelectedId(), 1);
    showEverySound (page);
    EXPECT_EQ (page.getNumRows(), (int) drumSounds.size());

    vd::setFavourite (drums.getChildFile ("sounds/kick_01.wav"), drums, true);
    show (vd::favouritesFolder());
    // With the favourites open they are "this pack", so their own entry drops out and Drums moves
    // into the list as another pack. Older was deleted above.
    EXPECT_EQ (itemTexts (page.getSourceBox()).joinIntoString ("|"), "From this pack|From Newer|From Drums");
}

TEST_F (GuiKitPanel, TheCategoryComboCountsTheSourceAndPicksThePadsWantedCategory)
{
    struct Case { const char* name; std::vector<FixtureSound> sounds; int pad; bool clearPad; const char* selected; int rows; };
    // In the last case pad 1 wants perc and would accept a snare when the kit is filled. The combo
    // does not follow to that second choice: it shows every sound, here 2 rows.
    const Case cases[] = {
        { "pad with a kick", { { "kick_01", "kick" }, { "kick_02", "kick" }, { "perc_01", "perc" } }, 0, false, "Kicks   (2)", 2 },
        { "empty pad wants perc", { { "kick_01", "kick" }, { "perc_01", "perc" }, { "snare_01", "snare_clap" } }, 1, true, "Percussion   (1)", 1 },
        { "no perc in the source", { { "kick_01", "kick" }, { "snare_01", "snare_clap" } }, 1, true, "Every sound", 2 },
    };

    for (const auto& c : cases)
    {
        processor->state.removeAllChildren (nullptr);
        const auto pack = makePack (c.name, c.sounds);
        auto& page = show (pack);

        // Showing the page has filled the new kit, so a case about an empty pad has to clear it
        // again, before the pad is selected and the category chosen.
        if (c.clearPad)
            page.clearPad (c.pad);

        page.selectPad (c.pad);
        EXPECT_EQ (page.getCategoryBox().getText(), c.selected) << c.name;
        EXPECT_EQ (page.getNumRows(), c.rows) << c.name;
        EXPECT_EQ (page.getCategoryBox().getItemText (0), "Every sound") << c.name;
    }
}

TEST_F (GuiKitPanel, ACandidateGoesOnTheSelectedPadEvenWhenItIsLockedAndPlays)
{
    const auto pack = makePack ("Drums", drumSounds);
    auto& page = show (pack);
    page.selectPad (0);
    showEverySound (page);
    // A lock protects against shuffle and reset. A sound the user picks for the pad goes on all
    // the same, and the lock stays.
    page.toggleLock (0);
    EXPECT_TRUE (page.getButton (ButtonId::lock).getToggleState());
    clearTriggers();

    page.assignCandidate (1);   // kick_02
    EXPECT_EQ (padId (pack, 0), "kick_02");
    EXPECT_TRUE (page.isPadLocked (0));
    EXPECT_EQ (trigger (0), 1.0f);
    // Row 1 is marked as the pad's sound and row 0, the one it replaced, no longer is.
    EXPECT_TRUE (page.isCandidateOnSelectedPad (page.candidateAt (1)));
    EXPECT_FALSE (page.isCandidateOnSelectedPad (page.candidateAt (0)));
    EXPECT_GT (renderPeak (*processor), 0.0f);
}

TEST_F (GuiKitPanel, PadMenuFollowsTheLockAndTheSound)
{
    const auto pack = makePack ("Drums", drumSounds);
    auto& page = show (pack);
    page.clearPad (2);

    EXPECT_EQ (menuItems (page.padMenu (2)).joinIntoString ("|"), "Play|Shuffle|Lock|Clear (off)");

    page.selectPad (2);
    // The item numbers follow the menu: 2 is Shuffle and 3 switches the lock. Choosing 3 twice
    // brings the pad back to unlocked.
    page.padMenuChosen (2, 3);
    EXPECT_EQ (menuItems (page.padMenu (2)).joinIntoString ("|"), "Play|Shuffle|Unlock|Clear (off)");
    EXPECT_TRUE (page.getButton (ButtonId::lock).getToggleState());

    page.padMenuChosen (2, 3);
    EXPECT_FALSE (page.isPadLocked (2));
    EXPECT_FALSE (page.getButton (ButtonId::lock).getToggleState());

    page.padMenuChosen (2, 2);
    EXPECT_EQ (padId (pack, 2), "snare_01") << "Shuffle fills an empty pad from its starter categories";
    // 0 is what a menu reports when it is closed without a choice, so nothing may change.
    page.padMenuChosen (2, 0);
    EXPECT_EQ (padId (pack, 2), "snare_01");
}

TEST_F (GuiKitPanel, AClickSelectsAndPlaysAndARightClickOnlySelects)
{
    const auto pack = makePack ("Drums", drumSounds);
    auto& page = show (pack);
    auto& pad = page.getPadView (5);
    const auto centre = pad.getLocalBounds().getCentre().toFloat();
    // Clears the triggers first, so that a 1 found afterwards comes from this press and not from
    // the one before.
    const auto press = [&] (juce::ModifierKeys mods)
    {
        clearTriggers();
        pad.mouseDown (vdtest::mouseEvent (pad, centre, mods));
    };

    press (juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (page.getSelectedPad(), 5);
    EXPECT_EQ (trigger (5), 1.0f);

    // Selects another pad, or the right click could not be seen to change the selection.
    page.selectPad (0);
    press (juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (page.getSelectedPad(), 5);
    EXPECT_EQ (trigger (5), 0.0f);
    // The right click opened the pad's menu, which would otherwise stay open into later tests.
    juce::PopupMenu::dismissAllActiveMenus();
}

TEST_F (GuiKitPanel, ShuffleResetAndClearWorkAroundTheLockedPads)
{
    const auto pack = makePack ("Drums", drumSounds);
    auto& page = show (pack);

    // Pad 14 holds the only bass: nothing free to shuffle to.
    clearTriggers();
    page.shufflePad (14);
    EXPECT_EQ (padId (pack, 14), "bass_01");
    // A shuffle that finds nothing new does not play the pad either.
    EXPECT_EQ (trigger (14), 0.0f);

    // RESET twice gives one kit, and a locked pad's sound goes on no other pad.
    page.selectPad (3);
    showEverySound (page);
    page.assignCandidate (1);   // kick_02 on pad 3
    page.toggleLock (3);
    click (page.getButton (ButtonId::reset));
    // The XML holds the properties of all the pads, so comparing the text catches any change, not
    // just a different id.
    const auto first = kitOf (pack).createXml()->toString();
    click (page.getButton (ButtonId::reset));
    EXPECT_EQ (kitOf (pack).createXml()->toString(), first);
    EXPECT_EQ (padId (pack, 3), "kick_02");

    for (int pad = 0; pad < 16; ++pad)
        if (pad != 3)
            EXPECT_NE (padId (pack, pad), "kick_02") << pad;

    // SHUFFLE KIT with every pad locked changes nothing.
    for (int pad = 0; pad < 16; ++pad)
        if (! page.isPadLocked (pad))
            page.toggleLock (pad);

    const auto allLocked = kitOf (pack).createXml()->toString();
    click (page.getButton (ButtonId::shuffleKit));
    EXPECT_EQ (kitOf (pack).createXml()->toString(), allLocked);

    // CLEAR on a locked pad empties it, and neither SHUFFLE KIT nor RESET fills it again.
    page.selectPad (3);
    click (page.getButton (ButtonId::clear));
    EXPECT_EQ (padId (pack, 3), "");
    // Clearing takes the sound but not the lock, so the pad is locked as empty, which is why the
    // two clicks below pass over it.
    EXPECT_TRUE (page.isPadLocked (3));
    click (page.getButton (ButtonId::shuffleKit));
    click (page.getButton (ButtonId::reset));
    EXPECT_EQ (padId (pack, 3), "");
}

TEST_F (GuiKitPanel, AFavouritesKitPlaysAndStillPlaysAfterTheStateRoundTrip)
{
    const auto pack = makePack ("Drums", drumSounds);
    vd::setFavourite (pack.getChildFile ("sounds/kick_01.wav"), pack, true);
    vd::setFavourite (pack.getChildFile ("sounds/snare_01.wav"), pack, true);
    // The favourites have a folder name but no folder on disk. Their kit must therefore work from
    // the places where the sounds really lie.
    ASSERT_FALSE (vd::favouritesFolder().exists());

    auto& page = show (vd::favouritesFolder());
    EXPECT_EQ (padId (vd::favouritesFolder(), 0), "kick_01");
    page.triggerPad (0);
    EXPECT_GT (renderPeak (*processor), 0.0f);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    // The page holds a reference to the processor, so it has to go before the processor is
    // replaced.
    panel.reset();
    processor = std::make_unique<VendaroProcessor>();
    processor->prepareToPlay (44100.0, 512);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());

    // No page exists now. The sound can only be there if restoring the state loaded the player's
    // files by itself.
    processor->kitPlayer.triggerPad (0, 1.0f);
    EXPECT_GT (renderPeak (*processor), 0.0f);
}

TEST_F (GuiKitPanel, ALanguageChangeKeepsTheChosenCategoryAndWaitsForTheNextShowWhileHidden)
{
    auto& page = show (makePack ("Drums", drumSounds));
    page.selectPad (0);
    page.getCategoryBox().setSelectedId (6, juce::sendNotificationSync);   // Percussion

    vd::setLanguageIndex (1);
    page.refreshTexts();
    // The choice is kept by its id, as the text changes with the language. The count of 6 is the
    // number of percs in the pack.
    EXPECT_EQ (page.getCategoryBox().getSelectedId(), 6);
    EXPECT_EQ (page.getCategoryBox().getText(), juce::String (juce::CharPointer_UTF8 ("Percusi\xc3\xb3n   (6)")));
    EXPECT_EQ (page.getButton (ButtonId::exportKit).getButtonText(), "EXPORTAR KIT");

    page.setVisible (false);
    vd::setLanguageIndex (0);
    // While the page is hidden the button texts change at once, but the combos keep the Spanish
    // items until it is shown.
    page.refreshTexts();
    EXPECT_EQ (page.getButton (ButtonId::exportKit).getButtonText(), "EXPORT KIT");
    EXPECT_EQ (page.getSourceBox().getItemText (0), "De este pack") << "the combos follow at the next show";

    page.setVisible (true);
    EXPECT_EQ (page.getSourceBox().getItemText (0), "From this pack");
}

TEST_F (GuiKitPanel, EachPadCoversItsOpaqueAreaWhetherEmptySelectedOrPlaying)
{
    // The page leaves the area behind a pad unpainted, so any pixel of it the pad leaves
    // see-through would show a hole.
    auto& page = show (makePack ("Drums", { { "kick_01", "kick" }, { "snare_01", "snare_clap" } }));
    page.selectPad (1);
    // The player's fields are set directly, so the pads paint as playing without any audio being
    // rendered.
    processor->kitPlayer.playing[0] = true;
    processor->kitPlayer.positions[0] = 0.05f; // pushed down
    processor->kitPlayer.playing[1] = true;
    processor->kitPlayer.positions[1] = 0.6f;

    for (const auto& [width, height] : { std::pair { 1180, 652 }, std::pair { 1000, 552 }, std::pair { 1600, 892 } })
    {
        page.setSize (width, height);

        for (int index : { 0, 1, 2, 15 })
        {
            auto& pad = page.getPadView (index);
            const auto area = pad.opaqueArea();
            // An empty area would let the pixel loop below pass without looking at anything.
            ASSERT_FALSE (area.isEmpty());
            ASSERT_TRUE (pad.getLocalBounds().contains (area));
            // The image starts fully transparent, so a pixel with an alpha below 255 is one that
            // the pad did not cover completely.
            juce::Image image (juce::Image::ARGB, pad.getWidth(), pad.getHeight(), true, juce::SoftwareImageType());
            juce::Graphics g (image);
            pad.paintEntireComponent (g, true);
            int seeThrough = 0;

            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    seeThrough += image.getPixelAt (x, y).getAlpha() < 255 ? 1 : 0;

            EXPECT_EQ (seeThrough, 0) << "pad " << index << " at " << width << " x " << height;
        }
    }

    processor->kitPlayer.playing[0] = processor->kitPlayer.playing[1] = false;
}

TEST_F (GuiKitPanel, LayoutAtTheDefaultTheSmallestAndATallSize)
{
    using R = juce::Rectangle<int>;
    struct Case { int width, height; R left, right, grid, pad0, pad15, status, list; };
    // At 1180 wide the left panel ends at 18 + 540 = 558, a gap of 16 leads to 574, and 574 + 588
    // leaves a margin of 18. Pads are (488 - 30) / 4 = 114 wide after rounding down, with gaps of
    // 10. Pad 0 is at the bottom left and pad 15 at the top right: 44 + 3 x 124 = 416, and 90 +
    // 372 = 462.
    const Case cases[] = {
        { 1180, 652, { 18, 18, 540, 616 }, { 574, 18, 588, 616 }, { 44, 90, 488, 488 }, { 44, 462, 114, 114 },
          { 416, 90, 114, 114 }, { 36, 594, 504, 24 }, { 592, 308, 552, 310 } },
        { 1000, 552, { 18, 18, 440, 516 }, { 474, 18, 508, 516 }, { 44, 90, 388, 388 }, { 44, 387, 89, 89 },
          { 341, 90, 89, 89 }, { 36, 494, 404, 24 }, { 492, 308, 472, 210 } },
        { 1180, 1692, { 18, 18, 640, 1656 }, { 674, 18, 488, 1656 }, { 44, 560, 588, 588 }, { 44, 1007, 139, 139 },
          { 491, 560, 139, 139 }, { 36, 1634, 604, 24 }, { 692, 308, 452, 1350 } },
        { 600, 400, { 18, 18, 292, 364 }, { 326, 18, 256, 364 }, { 44, 88, 240, 240 }, { 44, 274, 52, 52 },
          { 230, 88, 52, 52 }, { 36, 342, 256, 24 }, { 344, 308, 220, 58 } },
    };

    auto& page = show (juce::File());

    for (const auto& c : cases)
    {
        // One page is resized from case to case, so a layout that depended on the size before
        // would show up as well.
        page.setSize (c.width, c.height);
        const auto& layout = page.getLayout();
        const auto size = juce::String (c.width) + "x" + juce::String (c.height);

        EXPECT_EQ (layout.leftArea, c.left) << size;
        EXPECT_EQ (layout.rightArea, c.right) << size;
        EXPECT_EQ (layout.padGrid, c.grid) << size;
        EXPECT_EQ (page.getPadView (0).getBounds(), c.pad0) << size;
        EXPECT_EQ (page.getPadView (15).getBounds(), c.pad15) << size;
        EXPECT_EQ (layout.statusLine, c.status) << size;
        EXPECT_EQ (page.getList().getBounds(), c.list) << size;
        EXPECT_EQ (page.getButton (ButtonId::reset).getRight(), layout.kitHeader.getRight()) << size;
        EXPECT_GE (page.getButton (ButtonId::exportKit).getWidth(), 104) << size;
        EXPECT_EQ (page.getSourceBox().getX(), layout.swapRow.getRight()) << size;
    }
}

TEST (KitPadLabel, NamesTheCategoryOrTheSubkindAndTheSoundsNumber)
{
    vd::setLanguageIndex (0);

    struct Case { const char* category; const char* subkind; const char* id; const char* label; };
    // A subkind names the sound only if it adds something: "shaker" does, while an empty one or
    // one that is itself a category, such as "kick" on a perc, gives way to the category. The
    // number is what follows the underscore in the id; "plain" has none and is used whole. An
    // unknown category appears as written.
    for (const auto& c : { Case { "kick", "", "kick_07", "Kick 07" }, { "perc", "perc", "perc_3", "Perc 3" },
                           { "snare_clap", "snare_clap", "x_1", "Snare 1" }, { "perc", "kick", "p_2", "Perc 2" },
                           { "perc", "shaker", "p_04", "Shaker 04" }, { "hat_closed", "", "plain", "Closed hat plain" },
                           { "mystery", "", "m_1", "mystery 1" } })
    {
        vd::Sound sound;
        sound.category = c.category;
        sound.subkind = c.subkind;
        sound.id = c.id;
        EXPECT_EQ (vd::padLabel (sound), c.label) << c.id;
    }
}

//==============================================================================
/** The kit export with Live's User Library under the isolated Documents folder. */
class GuiKitExport : public GuiKitPanel
{
protected:
    // The export takes the library to be present when this folder exists. The constructor removes
    // it, so a test that needs the library creates it first.
    juce::File library = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Ableton/User Library");
    juce::File revealLog = vdtest::testRoot().getChildFile ("reveal.log");

    GuiKitExport()
    {
        library.deleteRecursively();
        revealLog.deleteFile();
    }

    ~GuiKitExport() override { library.deleteRecursively(); }

    juce::File presets() const { return library.getChildFile ("Presets/Vuzezezozaz/Drum Rack/Vendaro"); }

    /** Starts the export and waits until its result reached the page. */
    static void exportAndWait (KitPanel& page, const std::function<void()>& start)
    {
        start();
        EXPECT_TRUE (vdtest::runMessageLoopUntil ([&] { return ! page.isExporting(); }, 10000));
    }
};

TEST_F (GuiKitExport, WithoutLiveTheFirstCardIsOffAndNothingIsWritten)
{
    auto& page = show (makePack ("Drums", drumSounds));

    const auto items = page.exportItems();
    ASSERT_EQ (items.size(), 2u);
    EXPECT_FALSE (items[0].enabled);
    EXPECT_EQ (items[0].subtitle, "No Live User Library on this computer");
    EXPECT_TRUE (items[1].enabled);
    EXPECT_EQ (items[1].title, "Kit folder");

    // true means into the library and false means into a folder the user chooses. The call fails
    // at once here, so there is nothing to wait for.
    page.exportKit (true);
    EXPECT_EQ (page.getStatusText(), "Export failed: No Live User Library on this computer");
    EXPECT_TRUE (page.getStatusIsError());
}

TEST_F (GuiKitExport, IntoLiveWithNoSoundsWithNoNameAndTwice)
{
    ASSERT_TRUE (library.createDirectory());
    const auto pack = makePack ("Drums", drumSounds);
    auto& page = show (pack);
    EXPECT_TRUE (page.exportItems()[0].enabled);
    EXPECT_EQ (page.exportItems()[0].subtitle, "Into Live's browser: Drum Rack > Vendaro");

    for (int pad = 0; pad < 16; ++pad)
        page.clearPad (pad);

    exportAndWait (page, [&] { page.exportKit (true); });
    EXPECT_EQ (page.getStatusText(), "Export failed: The kit has no sounds yet");
    EXPECT_TRUE (page.getStatusIsError());
    // The failed export must not leave an empty folder behind.
    EXPECT_FALSE (presets().exists());

    click (page.getButton (ButtonId::reset));
    page.exportKit (true);
    EXPECT_TRUE (page.isExporting());
    // A second call during an export is ignored. Had it counted, the names would be "Drums Kit",
    // "Drums Kit 2" and then "Drums Kit 3", but the export started below ends up as number 2.
    page.exportKit (true);
    exportAndWait (page, [] {});
    exportAndWait (page, [&] { page.exportKit (true); });
    EXPECT_EQ (page.getStatusText(), "In Live's browser: User Library > Presets > Vuzezezozaz > Drum Rack > Vendaro > Drums Kit 2");
    EXPECT_FALSE (page.getStatusIsError());
    EXPECT_TRUE (presets().getChildFile ("Drums Kit.adg").existsAsFile());
    EXPECT_TRUE (presets().getChildFile ("Drums Kit 2.adg").existsAsFile());
    // The name is built from the pad's number, its note and the number in the sound's id: pad 0
    // with kick_01 gives "01 C1 01".
    EXPECT_TRUE (library.getChildFile ("Samples/Vendaro/Drums Kit 2/01 C1 01.wav").existsAsFile());

    // A pack whose name leaves nothing legal but " Kit" still exports, as "Kit".
    auto& unnamed = show (makePack ("???", drumSounds));
    exportAndWait (unnamed, [&] { unnamed.exportKit (true); });
    EXPECT_EQ (unnamed.getStatusText(), "In Live's browser: User Library > Presets > Vuzezezozaz > Drum Rack > Vendaro > Kit");
    EXPECT_TRUE (presets().getChildFile ("Kit.adg").existsAsFile());
}

TEST_F (GuiKitExport, AKitFolderHoldsTheNumberedWavsAndTheRackAndIsShown)
{
    const auto pack = makePack ("Drums", drumSounds);
    auto& page = show (pack);
    page.clearPad (1);
    const auto target = vdtest::freshFolder ("kit-target");
    // Takes the plain name beforehand, so the export has to move on to "Drums Kit 2". The existing
    // folder is neither filled nor replaced, and the rack inside the new one keeps the name
    // without the number.
    ASSERT_TRUE (target.getChildFile ("Drums Kit").createDirectory());

    // The stubs come first in PATH, so they are found before the desktop's own programs and no
    // real window opens. The rest of PATH stays, because the scripts need it to run.
    const vdtest::ScopedEnvironment path ("PATH", (makeLauncherStubs (revealLog).getFullPathName() + ":"
                                                  + juce::SystemStats::getEnvironmentVariable ("PATH", {})).toRawUTF8());
    exportAndWait (page, [&] { page.exportKitInto (target); });

    const auto kitFolder = target.getChildFile ("Drums Kit 2");
    EXPECT_EQ (page.getStatusText(), "Kit written to Drums Kit 2");
    EXPECT_TRUE (kitFolder.getChildFile ("Drums Kit.adg").existsAsFile());
    EXPECT_FALSE (target.getChildFile ("Drums Kit.adg").exists());
    EXPECT_TRUE (kitFolder.getChildFile ("01 C1 01.wav").existsAsFile());
    EXPECT_FALSE (kitFolder.getChildFile ("02 C#1 01.wav").exists()) << "an empty pad leaves its number out";
    EXPECT_TRUE (kitFolder.getChildFile ("03 D1 01.wav").existsAsFile());

    // Wait for this folder's line: the log may also get a late line from an earlier test's export.
    EXPECT_TRUE (vdtest::runMessageLoopUntil ([&] {
        const auto shown = revealLog.loadFileAsString();
        return shown.contains (kitFolder.getFullPathName()) || shown.contains (juce::URL (kitFolder).toString (false));
    }, 10000)) << revealLog.loadFileAsString();

    // The status still shows the text of the export before, which proves that neither an error nor
    // a new success was reported.
    page.exportKitInto (target.getChildFile ("missing"));
    EXPECT_EQ (page.getStatusText(), "Kit written to Drums Kit 2") << "a folder that is gone ends the export silently";
}

TEST_F (GuiKitExport, APackOpenedWhileTheFolderChooserIsOpenIsExportedUnderItsOwnName)
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    ASSERT_TRUE (desktop.createDirectory());
    const auto drums = makePack ("Drums", drumSounds);
    const auto beats = makePack ("Beats", { { "kick_09", "kick" } }, "2024-02-01");
    const vdtest::ScopedEnvironment path ("PATH", (makeLauncherStubs (revealLog).getFullPathName() + ":"
                                                  + juce::SystemStats::getEnvironmentVariable ("PATH", {})).toRawUTF8());

    auto& page = show (drums);
    // Opens the folder chooser and returns while it is still open, which lets the next line switch
    // the pack underneath it.
    page.exportKit (false);
    show (beats);
    ASSERT_TRUE (vdtest::acceptFileChooser ("Open"));

    // The pack is looked up when the folder is accepted, not when the chooser was opened. Its only
    // sound, kick_09, gives the file "01 C1 09.wav".
    const auto kitFolder = desktop.getChildFile ("Beats Kit");
    ASSERT_TRUE (vdtest::runMessageLoopUntil ([&] { return kitFolder.getChildFile ("Beats Kit.adg").existsAsFile(); }, 10000))
        << page.getStatusText();
    EXPECT_TRUE (kitFolder.getChildFile ("01 C1 09.wav").existsAsFile());
    EXPECT_FALSE (desktop.getChildFile ("Drums Kit").exists());
    desktop.deleteRecursively();
}

//==============================================================================
/** The KIT page inside the editor, drawn to PNG files in the build folder. */
class GuiKitSnapshots : public GuiKitPanel
{
protected:
    GuiKitSnapshots()
    {
        vd::settingsFile().deleteFile();
        // Written before an editor exists, so that no snapshot depends on settings left by another
        // test.
        vd::writeSettings ({ { "autoUpdateCheck", "0" } });
    }

    ~GuiKitSnapshots() override { vd::setLanguageIndex (0); }

    /** How many pixels of the area differ clearly in brightness from the given colour. */
    static int pixelsUnlike (const juce::Image& image, juce::Rectangle<int> area, juce::Colour ground)
    {
        int count = 0;

        // Brightness runs from 0 to 1. On a ground of 0.1 a pixel counts from just above 0.35, so
        // faint gradients and shadows are left out and text is counted.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += std::abs (image.getPixelAt (x, y).getBrightness() - ground.getBrightness()) > 0.25f ? 1 : 0;

        return count;
    }

    // Counts pixels with strong red and clearly less green and blue: (230, 90, 90) counts, (230,
    // 150, 90) does not, and neither does white text.
    static int reddishPixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                count += p.getRed() > 200 && p.getGreen() < 140 && p.getBlue() < 140 ? 1 : 0;
            }

        return count;
    }

    /** Draws the editor on the KIT page at the size in each language, after prepare has set
        the page up, and checks that the page is drawn and styled. */
    void snapshot (const juce::String& name, const juce::File& lastPack, int width, int height,
                   const std::function<void (KitPanel&)>& prepare)
    {
        for (const auto& [language, code] : { std::pair<int, const char*> { 0, "en" }, { 3, "ja" } })
        {
            // Language and pack are set before the editor is built, so that its pages start out
            // with them. The editor is new for each language.
            vd::setLanguageIndex (language);
            processor->state.setProperty ("lastPack", lastPack.getFullPathName(), nullptr);
            VendaroEditor editor (*processor);
            editor.setSize (width, height);
            editor.setPage (2);
            // The cast on a reference throws if page 2 is not the kit page, which ends the test
            // instead of drawing the wrong one.
            auto& page = dynamic_cast<KitPanel&> (editor.getPage (2));
            // Runs once per language on the same processor, so it meets a kit that an earlier run
            // has already changed and must cope with that.
            prepare (page);

            const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
            // An example is "kit-full-1000-ja.png". The height is not part of the name, so two
            // sizes of one width would write to the same file.
            const auto file = "kit-" + name + "-" + juce::String (width) + "-" + code + ".png";
            EXPECT_TRUE (vdtest::savePng (image, juce::File (VENDARO_BUILD_DIR).getChildFile (file)));

            // The layout counts from the page's corner and the image from the editor's, so the
            // page's position is added to each area before pixels are read.
            const auto origin = page.getPosition();
            const auto& layout = page.getLayout();
            // A point near the page's corner, outside the panels, serves as the background colour
            // for the comparisons.
            const auto ground = image.getPixelAt (origin.x + 2, origin.y + 2);
            EXPECT_GT (pixelsUnlike (image, layout.kitHeader + origin, ground), 300) << file << ": the title";
            EXPECT_GT (pixelsUnlike (image, layout.padHeader + origin, ground), 300) << file << ": the pad title";
            EXPECT_GT (pixelsUnlike (image, layout.statusLine + origin, ground), 100) << file << ": status or hint";
            EXPECT_NE (image.getPixelAt (origin.x + layout.leftArea.getCentreX(), origin.y + layout.leftArea.getY() + 4), ground)
                << file << ": the panel";

            // The limit grows with the grid: one 488 pixels wide needs more than 2928 differing
            // pixels. Without a pack the check is left out.
            if (page.hasPack())
                EXPECT_GT (pixelsUnlike (image, layout.padGrid + origin, ground), layout.padGrid.getWidth() * 6) << file << ": the pads";

            if (page.getStatusIsError())
                EXPECT_GT (reddishPixels (image, layout.statusLine + origin), 40) << file << ": the red status";
        }
    }
};

TEST_F (GuiKitSnapshots, NoPack)
{
    snapshot ("no-pack", juce::File(), 1180, 760, [] (KitPanel&) {});
}

TEST_F (GuiKitSnapshots, AFullKitWithASelectedALockedAndAPlayingPad)
{
    const auto pack = makePack ("Night Drive", drumSounds);

    for (const auto& [width, height] : { std::pair { 1180, 760 }, std::pair { 1000, 660 } })
        snapshot ("full", pack, width, height, [this] (KitPanel& page)
        {
            page.selectPad (5);

            // The lock is stored in the kit and outlives the editor. With two sizes and two
            // languages this runs four times, and plain toggling would unlock the pad every other
            // time.
            if (! page.isPadLocked (3))
                page.toggleLock (3);

            processor->kitPlayer.playing[0] = true;
            processor->kitPlayer.positions[0] = 0.05f;
        });

    // The player belongs to the processor, not to the editors drawn above, so its flag is still
    // set and is taken back here.
    processor->kitPlayer.playing[0] = false;
}

TEST_F (GuiKitSnapshots, AFavouritesKitAndAStatusError)
{
    const auto pack = makePack ("Night Drive", drumSounds);

    for (const auto* id : { "kick_01", "snare_01", "hat_01", "perc_01", "vocal_01" })
        vd::setFavourite (pack.getChildFile ("sounds/" + juce::String (id) + ".wav"), pack, true);

    snapshot ("favourites", vd::favouritesFolder(), 1180, 760, [] (KitPanel& page)
    {
        // Translated at this point because the language is set by then; a text made before the
        // call would be the same in both pictures. The error flag also turns on the check for a
        // red status.
        page.setStatus (vd::tr ("Export failed: %1").replace ("%1", vd::tr ("The kit has no sounds yet")), true);
    });
}
