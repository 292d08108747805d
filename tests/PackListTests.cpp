/*
 * Checks how vd::listPacksIn turns folder paths into pack entries: which folders count, in what
 * order they come, how many sounds each reports, and that a later listing follows a changed
 * manifest. Each test builds its own tree on disk with the fixtures, lists it and compares the
 * entries. The trees have different names and are emptied first, so packs left by an earlier run
 * or another test are not listed.
 */
#include "PackFixtures.h"

#include "packs/Pack.h"
#include "packs/PackList.h"

#include <gtest/gtest.h>

namespace
{
juce::StringArray namesOf (const juce::Array<vd::PackInfo>& packs)
{
    juce::StringArray names;

    for (const auto& pack : packs)
        names.add (pack.name);

    return names;
}

// The text goes into the JSON unescaped, so it must hold no quote or backslash.
juce::String createdManifest (const juce::String& created)
{
    return vdtest::manifestWith ("\"created\": \"" + created + "\"");
}

TEST (PackList, ListsValidPacksOnlyNewestFirstWithTiesInPathOrder)
{
    const auto root = vdtest::freshFolder ("pack-list-order");
    // The packs are written out of the expected order, B Twin before A Twin, so creation order
    // cannot pass for sorting. Morning and Evening share a day, so the time must count too.
    vdtest::writePack (root, "Morning", createdManifest ("2024-05-01T09:00:00"));
    vdtest::writePack (root, "Evening", createdManifest ("2024-05-01T21:00:00"));
    vdtest::writePack (root, "Older", createdManifest ("2023-12-31T23:59:59"));
    vdtest::writePack (root, "B Twin", createdManifest ("2022-01-01"));
    vdtest::writePack (root, "A Twin", createdManifest ("2022-01-01"));
    vdtest::writePack (root, "Undated", vdtest::manifestWith ({}));
    // This pack, the one of another format and the loose file carry the newest date, so if one
    // were accepted it would come first.
    vdtest::writePack (root, ".Hidden", createdManifest ("2030-01-01"));
    vdtest::writePack (root, "Other Format", "{ \"format\": \"vendaro-favourites\", \"created\": \"2030-01-01\" }");
    root.getChildFile ("No Manifest").createDirectory();
    root.getChildFile ("loose.json").replaceWithText (createdManifest ("2030-01-01"));

    // A missing folder and a relative path must add nothing and must not stop the listing of the
    // real root.
    const auto packs = vd::listPacksIn ({ root.getFullPathName(), root.getChildFile ("missing").getFullPathName(), "relative" });
    EXPECT_EQ (namesOf (packs), juce::StringArray ({ "Evening", "Morning", "Older", "A Twin", "B Twin", "Undated" }));
    EXPECT_EQ (packs.getFirst().folder, root.getChildFile ("Evening"));
    EXPECT_EQ (packs.getFirst().created, "2024-05-01T21:00:00");
    EXPECT_TRUE (vd::listPacksIn ({}).isEmpty());
}

TEST (PackList, ListsAPackFolderReachedTwiceOnce)
{
    const auto root = vdtest::freshFolder ("pack-list-twice");
    const auto current = root.getChildFile ("current");
    current.createDirectory();
    vdtest::writePack (current, "Pack", vdtest::manifestWith ("\"id\": \"one\""));
    // createSymbolicLink is called on the target and given the place of the link: "earlier" leads
    // to current, and "Pack Link" to its sibling "Pack".
    ASSERT_TRUE (current.createSymbolicLink (root.getChildFile ("earlier"), true));
    ASSERT_TRUE (current.getChildFile ("Pack").createSymbolicLink (current.getChildFile ("Pack Link"), true));

    // Three spellings of one folder, each holding "Pack" and "Pack Link", give six ways to the
    // same pack.
    const auto packs = vd::listPacksIn ({ current.getFullPathName(), root.getChildFile ("earlier").getFullPathName(),
                                          current.getFullPathName() + "/" });
    ASSERT_EQ (packs.size(), 1);
    EXPECT_EQ (packs[0].id, "one");
}

TEST (PackList, CountsTheSoundsThePackShowsNotTheOnesItDrops)
{
    const auto root = vdtest::freshFolder ("pack-list-count");
    // Escaped twice, for C++ and for JSON: the third name reads C:\x.wav once parsed.
    const char* dropped[] = { "../x.wav", "/etc/passwd", "C:\\\\x.wav", "a/./b.wav", "" };
    juce::StringArray samples;

    // Entries 0 to 4 take the dropped names and the other 15 repeat s.wav. That file is never
    // created, so neither a repeated nor a missing file lowers the count.
    for (int i = 0; i < 20; ++i)
        samples.add ("{ \"file\": \"" + juce::String (i < 5 ? dropped[i] : "s.wav") + "\" }");

    const auto folder = vdtest::writePack (root, "Pack", vdtest::manifestWith ("\"samples\": [" + samples.joinIntoString (",") + "]"));
    const auto packs = vd::listPacksIn ({ root.getFullPathName() });
    ASSERT_EQ (packs.size(), 1);
    EXPECT_EQ (vd::readPack (folder)->sounds.size(), 15u);
    EXPECT_EQ (packs[0].sampleCount, 15);
}

TEST (PackList, SeesAManifestChangedOrRemovedSinceTheLastListing)
{
    const auto root = vdtest::freshFolder ("pack-list-change");
    const auto folder = vdtest::writePack (root, "Pack", createdManifest ("2024-01-01"));
    ASSERT_EQ (vd::listPacksIn ({ root.getFullPathName() })[0].created, "2024-01-01");

    // The new text is exactly as long as the old one and follows at once, so the file's size alone
    // cannot reveal the change.
    folder.getChildFile ("manifest.json").replaceWithText (createdManifest ("2024-01-02"));
    EXPECT_EQ (vd::listPacksIn ({ root.getFullPathName() })[0].created, "2024-01-02");

    // The file is still there, but its format no longer makes the folder a pack.
    folder.getChildFile ("manifest.json").replaceWithText ("{ \"format\": \"other\" }");
    EXPECT_TRUE (vd::listPacksIn ({ root.getFullPathName() }).isEmpty());
}
}
