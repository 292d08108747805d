/*
 * Tests how the program picks its base, data, support and packs folders from environment
 * variables, the home folder and the settings file. The FolderRules tests call the path rules
 * directly or with variables set for a scope. The Folders tests write settings, or switch the
 * packs folder, and then look at the folder in force and at the list of earlier ones. Both rely on
 * variables that are put back afterwards, as the environment belongs to the whole process.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "packs/Folders.h"
#include "packs/Settings.h"
#include "platform/UserFolders.h"

namespace
{
// Runs with no packs override, the settings file removed, and HOME (so the default packs
// folder <home>/Music/Vendaro) inside a folder of its own.
class Folders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root.deleteRecursively();
        root.createDirectory();
        vd::settingsFile().deleteFile();
    }

    void TearDown() override
    {
        vd::settingsFile().deleteFile();
        root.deleteRecursively();
    }

    juce::File folder (const char* name) const
    {
        const auto result = root.getChildFile (name);
        result.createDirectory();
        return result;
    }

    juce::File defaultFolder() const { return home.getChildFile ("Music/Vendaro"); }

    // The order matters: home is built from root, and HOME is set from home. The variables are
    // members, so they still hold while SetUp and TearDown run.
    const juce::File root = vdtest::testRoot().getChildFile ("folders");
    const juce::File home = root.getChildFile ("home");
    vdtest::ScopedEnvironment homeVariable { "HOME", home.getFullPathName().toRawUTF8() };
    vdtest::ScopedEnvironment packsOverride { "VENDARO_PACKS_DIR", nullptr };
};
}

TEST (FolderRules, BaseFoldersNeverFallBackToTheRoot)
{
    const juce::File home ("/home/user");

    EXPECT_EQ (vd::xdgFolder ("/xdg/config", home, ".config"), juce::File ("/xdg/config"));
    EXPECT_EQ (vd::xdgFolder ("", home, ".config"), juce::File ("/home/user/.config"));
    // A relative value is treated as if the variable were unset.
    EXPECT_EQ (vd::xdgFolder ("relative/config", home, ".config"), juce::File ("/home/user/.config"));
    // With no home either, the answer is an empty File, which callers can tell from a real folder.
    // An absolute XDG path needs no home, as the next line shows.
    EXPECT_EQ (vd::xdgFolder ("", juce::File(), ".config"), juce::File());
    EXPECT_EQ (vd::xdgFolder ("/xdg/config", juce::File(), ".config"), juce::File ("/xdg/config"));

    EXPECT_EQ (vd::dataFolderFor ("/override", juce::File ("/c")), juce::File ("/override"));
    EXPECT_EQ (vd::dataFolderFor ("", juce::File ("/c")), juce::File ("/c/Marrowick/Vendaro"));
    EXPECT_EQ (vd::dataFolderFor ("", juce::File()), juce::File());
}

TEST (FolderRules, WithoutAHomeFolderNoPathIsBuilt)
{
    // A relative HOME is as useless as an empty one, since its meaning would depend on the current
    // folder.
    for (const auto* home : { "", "relative/home" })
    {
        const vdtest::ScopedEnvironment homeVariable ("HOME", home);
        const vdtest::ScopedEnvironment configHome ("XDG_CONFIG_HOME", nullptr);
        const vdtest::ScopedEnvironment support ("VENDARO_SUPPORT_DIR", nullptr);

        EXPECT_EQ (vd::homeFolder(), juce::File()) << home;
        EXPECT_EQ (vd::applicationDataFolder(), juce::File()) << home;
        EXPECT_EQ (vd::supportFolder(), juce::File()) << home;
        EXPECT_EQ (vd::defaultPacksFolder(), juce::File()) << home;
    }
}

TEST (FolderRules, OverridesCountWhenNonEmptyAndTheDataFolderIsFixedAtFirstUse)
{
    const auto config = vdtest::testRoot().getChildFile ("home/.config");
    // Fixes the data folder for the process if no earlier test has. The expected path means the
    // test program must start with its data folder set to "data" under the test root.
    const auto dataAtStart = vd::dataFolder();
    EXPECT_EQ (dataAtStart, vdtest::testRoot().getChildFile ("data"));

    {
        const vdtest::ScopedEnvironment data ("VENDARO_DATA_DIR", "/elsewhere");
        const vdtest::ScopedEnvironment support ("VENDARO_SUPPORT_DIR", "/support/now");
        // The new variable is ignored here, while the support folder on the next line follows its
        // variable at each call.
        EXPECT_EQ (vd::dataFolder(), dataAtStart);
        EXPECT_EQ (vd::supportFolder(), juce::File ("/support/now"));
    }

    const vdtest::ScopedEnvironment configHome ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8());
    // An empty override falls through to the XDG folder instead of giving an empty path.
    const vdtest::ScopedEnvironment emptySupport ("VENDARO_SUPPORT_DIR", "");
    EXPECT_EQ (vd::supportFolder(), config.getChildFile ("Vendaro"));
}

TEST_F (Folders, AllPackFoldersTable)
{
    const auto a = folder ("A"), b = folder ("B");
    const auto aFile = root.getChildFile ("not-a-folder");
    aFile.replaceWithText ("x");

    struct Case
    {
        const char* name;
        juce::String packsSetting, earlier;
        bool defaultExists;
        juce::StringArray expected;
    };

    const auto path = [] (const juce::File& f) { return f.getFullPathName(); };
    // The current folder comes first, then the usable earlier ones, then the default if it exists.
    // A missing default is listed just when it is the current folder. In the fourth case LF, CRLF
    // and a lone CR each end a line, the relative, missing and plain-file lines drop out, and B
    // loses its trailing slash. Repeats are listed once.
    const Case cases[] = {
        { "default folder only, listed once", "", path (defaultFolder()), true, { path (defaultFolder()) } },
        { "default folder missing is still listed first", "", "", false, { path (defaultFolder()) } },
        { "custom folder, earlier folder and default", path (a), path (b), true, { path (a), path (b), path (defaultFolder()) } },
        { "unusable earlier lines are left out", path (a),
          "relative/B\n" + path (root.getChildFile ("missing")) + "\r\n" + path (aFile) + "\r" + path (b) + "/", false,
          { path (a), path (b) } },
        { "the current folder among the earlier ones", path (a), path (a) + "\n" + path (b) + "\n" + path (a), false, { path (a), path (b) } },
        { "a relative packs setting means the default", "relative/A", path (b), false, { path (defaultFolder()), path (b) } },
    };

    for (const auto& c : cases)
    {
        // Removed for each case, so that a default folder made by the case before doesn't slip
        // into this one's list.
        defaultFolder().deleteRecursively();

        if (c.defaultExists)
            defaultFolder().createDirectory();

        vd::writeSettings ({ { "packsFolder", c.packsSetting }, { "earlierPackFolders", c.earlier } });
        EXPECT_EQ (vd::allPackFolders(), c.expected) << c.name;
        // Unusable lines are skipped when listing but stay in the setting, so a folder that is
        // missing today can count again later.
        EXPECT_EQ (vd::readSetting ("earlierPackFolders", {}), c.earlier) << c.name;
    }

    const vdtest::ScopedEnvironment packs ("VENDARO_PACKS_DIR", path (root.getChildFile ("override")).toRawUTF8());
    // The override stands alone, even though its folder doesn't exist and the last case's settings
    // still name B.
    EXPECT_EQ (vd::allPackFolders(), juce::StringArray (path (root.getChildFile ("override"))));
}

TEST_F (Folders, CustomFolderNeedsAnAbsoluteSetting)
{
    vd::writeSettings ({ { "packsFolder", "relative/A" } });
    EXPECT_EQ (vd::packsFolder(), defaultFolder());
    EXPECT_FALSE (vd::isCustomPacksFolder());

    vd::writeSettings ({ { "packsFolder", folder ("A").getFullPathName() } });
    EXPECT_EQ (vd::packsFolder(), folder ("A"));
    EXPECT_TRUE (vd::isCustomPacksFolder());

    // Naming the default folder outright doesn't make it a custom one.
    vd::writeSettings ({ { "packsFolder", defaultFolder().getFullPathName() } });
    EXPECT_FALSE (vd::isCustomPacksFolder());
}

TEST_F (Folders, SwitchingFoldersKeepsTheEarlierOnes)
{
    const auto a = folder ("A"), b = folder ("B");

    // The earlier list grows as default, then default and A. Going back to A takes A out and adds
    // B at the end, which leaves default and B.
    vd::setPacksFolder (a);
    vd::setPacksFolder (b);
    vd::setPacksFolder (a);
    EXPECT_EQ (vd::readSetting ("packsFolder", "none"), a.getFullPathName());
    EXPECT_EQ (vd::readSetting ("earlierPackFolders", "none"), defaultFolder().getFullPathName() + "\n" + b.getFullPathName());

    // An empty File means back to the default. It is saved as empty text, not as the default's
    // path, and the default leaves the earlier list while A joins it after B.
    vd::setPacksFolder (juce::File());
    EXPECT_EQ (vd::readSetting ("packsFolder", "none"), "");
    EXPECT_EQ (vd::readSetting ("earlierPackFolders", "none"), b.getFullPathName() + "\n" + a.getFullPathName());
    EXPECT_EQ (vd::packsFolder(), defaultFolder());
}

TEST_F (Folders, ChoosingTheCurrentFolderWritesNothing)
{
    // Choosing the folder in force, by its path or as an empty File, must not create the settings
    // file.
    vd::setPacksFolder (defaultFolder());
    EXPECT_FALSE (vd::settingsFile().exists());

    vd::setPacksFolder (juce::File());
    EXPECT_FALSE (vd::settingsFile().exists());
}

TEST_F (Folders, WithTheOverrideTheOverrideJoinsTheEarlierFolders)
{
    const auto over = folder ("override"), a = folder ("A");
    const vdtest::ScopedEnvironment packs ("VENDARO_PACKS_DIR", over.getFullPathName().toRawUTF8());

    // The choice is saved but has no effect while the variable is set. What joins the earlier
    // folders is the one really in use, the override, and not the default that the settings alone
    // would give.
    vd::setPacksFolder (a);
    EXPECT_EQ (vd::packsFolder(), over);
    EXPECT_EQ (vd::readSetting ("packsFolder", "none"), a.getFullPathName());
    EXPECT_EQ (vd::readSetting ("earlierPackFolders", "none"), over.getFullPathName());
}
