/*
 * Compares the header layout, the status banner and the settings menu with tables of expected
 * values. Layout and banner are plain calls whose results are checked field by field. Menus are
 * first flattened into MenuRow lists, so that a whole menu can be compared at once and a failure
 * prints readable rows. The menu tests depend on state outside the menu: the settings file, the
 * language index and environment variables. The SettingsMenu fixture puts the file and the
 * language back around each test, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include "Language.h"
#include "TestHelpers.h"
#include "engine/EngineClient.h"
#include "packs/Folders.h"
#include "packs/Settings.h"
#include "platform/UserFolders.h"
#include "window/HeaderLayout.h"
#include "window/SettingsMenu.h"
#include "window/StatusBanner.h"

#include <vector>

namespace
{
using Rect = juce::Rectangle<int>;

struct LayoutCase
{
    int width;
    Rect banner, strip;
    std::array<Rect, 4> buttons;
};

// Four equal buttons inside the 424 px strip at x 318: 5 px of inset at each end and 2 px between
// neighbours. 318 + 5 = 323, each next one is 102 + 2 further, and the last ends at 737, 5 px
// before the strip's end at 742.
std::array<Rect, 4> fullStripButtons()
{
    return { Rect (323, 22, 102, 32), Rect (427, 22, 102, 32), Rect (531, 22, 102, 32), Rect (635, 22, 102, 32) };
}

TEST (HeaderLayout, BannerStripAndButtonsFollowTheWidth)
{
    const Rect fullStrip (318, 18, 424, 40);
    // At width 500 the strip has collapsed at x 246, so all four buttons sit at 246 + 5 = 251 with
    // no width. Their height stays 32, which keeps the rectangles empty but not negative.
    const Rect zeroButton (251, 22, 0, 32);

    // The banner ends 22 px before the right edge in each row, for example 878 + 280 = 1180 - 22.
    // The pair 1100 and 1099 pins the width at which it drops from 280 to 222 px. At 1000 the
    // banner starts at 756, which still leaves room for the strip's end at 742. At 700 the strip
    // must end at 446, so (128 - 10 - 6) / 4 gives buttons of 28 px.
    const LayoutCase cases[] = {
        { 1180, { 878, 18, 280, 40 }, fullStrip, fullStripButtons() },
        { 1100, { 798, 18, 280, 40 }, fullStrip, fullStripButtons() },
        { 1099, { 855, 18, 222, 40 }, fullStrip, fullStripButtons() },
        { 1000, { 756, 18, 222, 40 }, fullStrip, fullStripButtons() },
        // The strip ends 10 px before the banner; it keeps its left edge at 318 while it can.
        { 700, { 456, 18, 222, 40 }, { 318, 18, 128, 40 },
          { Rect (323, 22, 28, 32), Rect (353, 22, 28, 32), Rect (383, 22, 28, 32), Rect (413, 22, 28, 32) } },
        // Too narrow: the strip shrinks to nothing at the banner's edge.
        { 500, { 256, 18, 222, 40 }, { 246, 18, 0, 40 }, { zeroButton, zeroButton, zeroButton, zeroButton } },
    };

    for (const auto& c : cases)
    {
        const auto layout = vd::headerLayout (c.width, 760);
        EXPECT_EQ (layout.banner, c.banner) << c.width;
        EXPECT_EQ (layout.strip, c.strip) << c.width;

        for (size_t i = 0; i < c.buttons.size(); ++i)
            EXPECT_EQ (layout.buttons[i], c.buttons[i]) << c.width << " button " << i;
    }
}

TEST (HeaderLayout, FooterAndPagesShareTheHeightBelowTheHeader)
{
    // The footer takes the bottom 32 px (760 - 32 = 728) and the pages fill what lies between the
    // header's 76 px and the footer: 728 - 76 = 652.
    const auto layout = vd::headerLayout (1180, 760);
    EXPECT_EQ (layout.footer, Rect (0, 728, 1180, 32));
    EXPECT_EQ (layout.pages, Rect (0, 76, 1180, 652));

    // A window lower than the footer: the footer is cut to the 20 px there are, and the pages get
    // height 0 at the top instead of a negative height. The banner's width likewise stops at 0.
    const auto tiny = vd::headerLayout (40, 20);
    EXPECT_EQ (tiny.footer, Rect (0, 0, 40, 20));
    EXPECT_EQ (tiny.pages, Rect (0, 0, 40, 0));
    EXPECT_EQ (tiny.banner.getWidth(), 0);
}

//==============================================================================
JobStatus jobIn (const juce::String& state, double percent, const juce::String& stage)
{
    // Fields that are not set here keep their defaults, so a banner test depends on these three
    // values alone.
    JobStatus job;
    job.state = state;
    job.percent = percent;
    job.stage = stage;
    return job;
}

TEST (StatusBanner, EachEngineStatusHasItsTextsColourAndLevel)
{
    struct Case
    {
        int status;
        const char* title;
        const char* line;
        juce::uint32 colour;
        bool pulses;
        float level;
    };

    // Colours are ARGB, so standby is the one translucent entry (alpha 0x47, about 28 %). The row
    // with status 9 expects the same result as standby.
    const Case cases[] = {
        { EngineClient::standby, "ENGINE STANDBY", "starts when you add tracks", 0x47f2ede6, false, 0.5f },
        { EngineClient::starting, "STARTING ENGINE", "loading the models", 0xffff9e33, true, 1.0f },
        { EngineClient::ready, "ENGINE READY", "local, on this computer", 0xff8ce673, false, 1.0f },
        { EngineClient::missing, "ENGINE MISSING", "reinstall Vendaro", 0xffff5a5a, false, 1.0f },
        { EngineClient::failed, "ENGINE DIDN'T START", "see engine.log", 0xffff5a5a, false, 1.0f },
        { 9, "ENGINE STANDBY", "starts when you add tracks", 0x47f2ede6, false, 0.5f },
    };

    for (const auto& c : cases)
    {
        // A job that is absent or over must leave the engine's own status on show, even though it
        // still carries 100 % and a stage text.
        for (const auto* finished : { "", "done", "error" })
        {
            const auto banner = vd::bannerText (c.status, jobIn (finished, 100.0, "Done"));
            EXPECT_EQ (banner.title, c.title) << c.status << finished;
            EXPECT_EQ (banner.line, c.line) << c.status;
            EXPECT_EQ (banner.colour, juce::Colour (c.colour)) << c.status;
            EXPECT_EQ (banner.pulses, c.pulses) << c.status;

            // The level of a steady banner must not depend on the phase, so an arbitrary 0.7 will
            // do. A pulsing one moves with it and is checked at chosen phases in
            // APulsingBannerFollowsItsPhase.
            if (! c.pulses)
                EXPECT_EQ (vd::bannerLevel (banner, 0.7f), c.level) << c.status;
        }
    }
}

TEST (StatusBanner, AnActiveJobReplacesTheEngineStatusWithItsRoundedPercent)
{
    // 42.6 and 42.4 lie on either side of the rounding point, so cutting off the decimals would
    // fail the first and rounding up would fail the second.
    const struct
    {
        const char* state;
        double percent;
        const char* title;
    } cases[] = {
        { "submitting", 0.0, "MAKING A PACK  0%" },
        { "queued", 42.6, "MAKING A PACK  43%" },
        { "running", 42.4, "MAKING A PACK  42%" },
    };

    for (const auto& c : cases)
    {
        // The engine is ready here, yet the job's texts must win. The stage goes in with capitals
        // and is expected in lower case on the banner's line.
        const auto banner = vd::bannerText (EngineClient::ready, jobIn (c.state, c.percent, "Separating Stems"));
        EXPECT_EQ (banner.title, c.title) << c.state;
        EXPECT_EQ (banner.line, "separating stems") << c.state;
        EXPECT_EQ (banner.colour, juce::Colour (0xffff9e33)) << c.state;
        EXPECT_TRUE (banner.pulses) << c.state;
    }
}

TEST (StatusBanner, APulsingBannerFollowsItsPhase)
{
    const auto banner = vd::bannerText (EngineClient::starting, {});
    // The three levels fit 0.55 + 0.45 * sin (4 * phase): a phase of pi / 8 reaches the crest at
    // 1.0 and three times that the trough at 0.1. So the light dims but does not go out.
    const float quarterTurn = juce::MathConstants<float>::halfPi / 4.0f;

    EXPECT_FLOAT_EQ (vd::bannerLevel (banner, 0.0f), 0.55f);
    EXPECT_FLOAT_EQ (vd::bannerLevel (banner, quarterTurn), 1.0f);
    EXPECT_FLOAT_EQ (vd::bannerLevel (banner, 3.0f * quarterTurn), 0.1f);
}

//==============================================================================
struct MenuRow
{
    juce::String kind; // "header", "separator", "submenu" or an item id
    juce::String text;
    // The defaults describe an ordinary item, so the expected lists spell out these flags just for
    // rows that differ.
    bool enabled = true;
    bool ticked = false;

    bool operator== (const MenuRow& other) const
    {
        return kind == other.kind && text == other.text && enabled == other.enabled && ticked == other.ticked;
    }
};

// GoogleTest finds this operator by the type's namespace and uses it to print rows when a
// comparison fails.
std::ostream& operator<< (std::ostream& out, const MenuRow& row)
{
    return out << row.kind << " \"" << row.text << "\" " << (row.enabled ? "enabled" : "disabled") << (row.ticked ? " ticked" : "");
}

// Lists one level of the menu: the iterator does not descend, so a submenu appears as a single row
// and its content needs a call of its own.
std::vector<MenuRow> rowsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuRow> rows;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // The row's nature is tested before its id, which becomes the kind only of an ordinary
        // item, written in decimal.
        const auto kind = item.isSectionHeader ? juce::String ("header")
                          : item.isSeparator   ? juce::String ("separator")
                          : item.subMenu       ? juce::String ("submenu")
                                               : juce::String (item.itemID);
        rows.push_back ({ kind, item.text, item.isEnabled, item.isTicked });
    }

    return rows;
}

// Returns the rows of the first submenu. Without one the list is empty, so the comparison fails
// instead of following a null pointer.
std::vector<MenuRow> languageRows (const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr)
            return rowsOf (*it.getItem().subMenu);

    return {};
}

/** The settings file starts empty and the packs folder is the default one inside the test's home. */
class SettingsMenu : public ::testing::Test
{
protected:
    vdtest::ScopedEnvironment noPacksOverride { "VENDARO_PACKS_DIR", nullptr };

    SettingsMenu() { vd::settingsFile().deleteFile(); }

    // The language index outlives a test, so it goes back to 0 here. The file is deleted last, so
    // that nothing written to it before then reaches the next test.
    ~SettingsMenu() override
    {
        vd::setLanguageIndex (0);
        vd::settingsFile().deleteFile();
    }
};

TEST_F (SettingsMenu, ListsItsItemsInOrderWithTheDefaultsInEnglish)
{
    vd::setLanguageIndex (0);

    // Other tests pick rows by position: 2 is the automatic check, 4 the current folder, 6 the way
    // back and 10 the language. Adding or moving an item means changing those indices too. Row 6
    // is disabled because the default folder is already in use.
    const std::vector<MenuRow> expected = {
        { "header", "UPDATES" },
        { "5", "Check for updates now" },
        { "6", "Check for updates automatically", true, true },
        { "header", "PACKS FOLDER" },
        { "-2", "New packs go to ~/Music/Vendaro", false },
        { "13", "Choose a folder for new packs..." },
        { "14", "Back to the default (Music > Vendaro)", false },
        { "10", "Show my packs" },
        { "separator", "" },
        { "11", "Show the engine's log" },
        { "submenu", "Language" },
        { "separator", "" },
        { "12", "About Vendaro and credits..." },
        { "3", "marrowick.com" },
        { "4", "Vendaro 1.2.0 by Marrowick", false },
    };

    EXPECT_EQ (rowsOf (vd::buildSettingsMenu()), expected);
}

TEST_F (SettingsMenu, AutomaticCheckIsTickedUnlessTheSettingIsExactlyZero)
{
    // The value is compared as text. "0 " with its trailing space would count as zero if it were
    // trimmed or read as a number, but it must leave the check on, as must an empty value.
    for (const auto& [value, ticked] : std::vector<std::pair<const char*, bool>> { { "0", false }, { "", true }, { "1", true }, { "0 ", true } })
    {
        vd::writeSettings ({ { "autoUpdateCheck", value } });
        const auto rows = rowsOf (vd::buildSettingsMenu());
        EXPECT_EQ (rows[2].ticked, ticked) << "\"" << value << "\"";
    }
}

TEST_F (SettingsMenu, ACustomPacksFolderEnablesTheWayBackAndIsShownFromHome)
{
    const auto custom = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Sounds/Packs");
    vd::setPacksFolder (custom);

    const auto rows = rowsOf (vd::buildSettingsMenu());
    EXPECT_EQ (rows[4].text, "New packs go to ~/Sounds/Packs");
    EXPECT_TRUE (rows[6].enabled);
}

TEST_F (SettingsMenu, TheWayBackNamesTheDesktopsOwnMusicFolder)
{
    const auto home = vdtest::testRoot().getChildFile ("localised-home");
    const vdtest::ScopedEnvironment homeVariable ("HOME", home.getFullPathName().toRawUTF8());

    struct Case
    {
        const char* folder; // as user-dirs.dirs names it, below $HOME
        bool exists;
        int language;
        const char* expected;
    };

    // The folder's name stays as the desktop has it whatever the menu's language, and of a nested
    // path such as Media/Tunes just the last part is shown.
    const Case cases[] = {
        { "\xe9\x9f\xb3\xe6\xa5\xbd", true, 0, "Back to the default (\xe9\x9f\xb3\xe6\xa5\xbd > Vendaro)" },
        { "M\xc3\xbasica", true, 1, "Volver a la predeterminada (M\xc3\xbasica > Vendaro)" },
        { "Media/Tunes", true, 0, "Back to the default (Tunes > Vendaro)" },
        // A folder the desktop names but that is not there: packs go to ~/Music, and the text says so.
        { "\xe9\x9f\xb3\xe4\xb9\x90", false, 0, "Back to the default (Music > Vendaro)" },
    };

    for (const auto& c : cases)
    {
        // Each round starts from an empty home. A music folder left from an earlier round could
        // otherwise hide that the last case names a folder that does not exist.
        home.deleteRecursively();
        const auto folder = juce::String (juce::CharPointer_UTF8 (c.folder));

        if (c.exists)
            ASSERT_TRUE (home.getChildFile (folder).createDirectory());

        // create() also makes the missing .config folder, which the write below needs.
        ASSERT_TRUE (home.getChildFile (".config/user-dirs.dirs").create());
        // The comment line and the desktop entry come before the music entry, so the reader has to
        // find the right key and cannot just take the first line.
        home.getChildFile (".config/user-dirs.dirs")
            .replaceWithText ("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"$HOME/" + folder + "\"\n");
        vd::setLanguageIndex (c.language);

        EXPECT_EQ (rowsOf (vd::buildSettingsMenu())[6].text, juce::String (juce::CharPointer_UTF8 (c.expected))) << c.folder;
        // The default folder is checked besides the menu's text, so the two cannot drift apart. A
        // name without a slash passes through fromLastOccurrenceOf unchanged.
        EXPECT_EQ (vd::defaultPacksFolder().getParentDirectory().getFileName(), c.exists ? folder.fromLastOccurrenceOf ("/", false, false) : "Music");
    }

    home.deleteRecursively();
}

TEST_F (SettingsMenu, LanguageSubmenuTicksTheCurrentLanguageAndNamesItselfInEnglishToo)
{
    vd::setLanguageIndex (1);
    const auto menu = vd::buildSettingsMenu();

    EXPECT_EQ (rowsOf (menu)[10].text, "Idioma (Language)");

    const auto& names = vd::languageNames();
    // The ids are 50 plus the language's index, so index 1 is item 51 and carries the only tick.
    const std::vector<MenuRow> expected = {
        { "50", names[0] }, { "51", names[1], true, true }, { "52", names[2] }, { "53", names[3] }
    };
    EXPECT_EQ (languageRows (menu), expected);
}

TEST_F (SettingsMenu, HomeIsShortenedOnlyAsTheLeadingFolderOrTheWholePath)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto homePath = home.getFullPathName();

    EXPECT_EQ (vd::homeShortened (home.getChildFile ("Music/Vendaro")), "~/Music/Vendaro");
    // The home path occurs here, but not at the start, so replacing it anywhere in the text would
    // be wrong.
    EXPECT_EQ (vd::homeShortened (juce::File ("/mnt" + homePath + "/Vendaro")), "/mnt" + homePath + "/Vendaro");
    // This path begins with the same characters as home but is a sibling folder. A bare prefix
    // test would turn it into "~-other/Vendaro".
    EXPECT_EQ (vd::homeShortened (juce::File (homePath + "-other/Vendaro")), homePath + "-other/Vendaro");
    EXPECT_EQ (vd::homeShortened (home), "~");
}
}
