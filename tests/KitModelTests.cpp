/*
 * Checks how a kit of sixteen pads is filled, shuffled and matched to the sounds of a pack. The
 * packs are built in memory by packOf, with paths into a folder that the tests never create. A kit
 * is a tree that the calls under test change in place, so the steps within a test build on one
 * another. Pads count from 0 in the calls, but from 1 in some names and messages.
 */
#include <gtest/gtest.h>

#include "processor/KitModel.h"

namespace
{
const juce::File packFolder ("/packs/Drums");

/** A pack in memory holding (id, category, subkind) sounds in manifest order. */
vd::Pack packOf (std::initializer_list<std::tuple<const char*, const char*, const char*>> sounds)
{
    vd::Pack pack;
    pack.folder = packFolder;

    for (const auto& [id, category, subkind] : sounds)
    {
        vd::Sound sound;
        sound.id = id;
        sound.category = category;
        sound.subkind = subkind;
        // The path follows the category and id, so "k1" of "kick" becomes
        // /packs/Drums/kick/k1.wav. Tests that expect a certain path rely on this pattern.
        sound.file = packFolder.getChildFile (juce::String (category) + "/" + id + ".wav");
        sound.packFolder = packFolder;
        pack.sounds.push_back (sound);
    }

    return pack;
}

// A pad without an id gives an empty string, which is why the expected lists below hold "" for
// empty pads.
juce::String padId (const juce::ValueTree& kit, int pad)
{
    return vd::getPad (kit, pad).getProperty ("id").toString();
}

std::vector<juce::String> padIds (const juce::ValueTree& kit)
{
    std::vector<juce::String> ids;

    for (int pad = 0; pad < 16; ++pad)
        ids.push_back (padId (kit, pad));

    return ids;
}

// The tree is passed by value, but a ValueTree is a handle to shared data, so the caller's own kit
// gets the lock.
void lock (juce::ValueTree kit, int pad) { vd::getPad (kit, pad).setProperty ("locked", true, nullptr); }
}

TEST (KitModel, ResetFillsPadsFromTheStarterTable)
{
    const auto pack = packOf ({ { "p1", "perc", "" }, { "k1", "kick", "" }, { "p2", "perc", "" }, { "p3", "perc", "" } });
    juce::ValueTree kit ("Kit");
    vd::resetKit (kit, pack);

    // Pads 1, 3 and 4 take the three percs in manifest order. Pad 2 wants a snare, which the pack
    // lacks, so it stays empty rather than taking p2.
    const std::vector<juce::String> expected { "k1", "p1", "", "p2", "p3", "", "", "", "", "", "", "", "", "", "", "" };
    EXPECT_EQ (padIds (kit), expected);
    EXPECT_EQ (vd::getPad (kit, 0).getProperty ("file").toString(), packFolder.getFullPathName() + "/kick/k1.wav");
    EXPECT_EQ (vd::getPad (kit, 0).getProperty ("pack").toString(), packFolder.getFullPathName());
    EXPECT_EQ (vd::getPad (kit, 1).getProperty ("category").toString(), "perc");
    // Pads without a sound still have their entry in the tree.
    EXPECT_EQ (kit.getNumChildren(), 16);
}

TEST (KitModel, ResetChoosesEffectsByKindAndFallsBackInOrder)
{
    struct Case
    {
        const char* name;
        vd::Pack pack;
        const char* pad13;
        const char* pad14;
    };

    // Pad 13 takes the best ranked effect wherever it stands in the manifest: "impact" wins
    // although "riser" comes first. In the last case "sweep" has a known kind and goes first, then
    // "odd1" and "odd2" tie and manifest order decides for "odd1".
    const Case cases[] = {
        { "impact before riser, vocal first on 14",
          packOf ({ { "riser", "fx", "Riser" }, { "impact", "fx", "Impact" }, { "v1", "vocal", "" } }), "impact", "v1" },
        { "no vocal: 14 takes the remaining effect",
          packOf ({ { "riser", "fx", "Riser" }, { "impact", "fx", "Impact" } }), "impact", "riser" },
        { "unknown kinds count last, the earlier wins a tie",
          packOf ({ { "odd1", "fx", "Whoosh" }, { "odd2", "fx", "" }, { "sweep", "fx", "Sweep" } }), "sweep", "odd1" },
    };

    for (const auto& c : cases)
    {
        juce::ValueTree kit ("Kit");
        vd::resetKit (kit, c.pack);
        EXPECT_EQ (padId (kit, 12), c.pad13) << c.name;
        EXPECT_EQ (padId (kit, 13), c.pad14) << c.name;
    }
}

TEST (KitModel, ResetKeepsLockedPadsAndNeverReusesTheirSounds)
{
    const auto pack = packOf ({ { "k1", "kick", "" }, { "k2", "kick", "" }, { "s1", "snare_clap", "" } });
    juce::ValueTree kit ("Kit");
    vd::resetKit (kit, pack);
    // The pack has no perc, so pad 1 falls back to its second choice, the snare. That makes the
    // snare worth locking elsewhere below.
    EXPECT_EQ (padId (kit, 1), "s1");

    // The snare is locked on pad 4 and the second kick on pad 1: pads 2 and 3 may not take the snare.
    vd::setPadSound (kit, 3, &pack.sounds[2]);
    lock (kit, 3);
    vd::setPadSound (kit, 0, &pack.sounds[1]);
    lock (kit, 0);
    vd::resetKit (kit, pack);

    // k1 is free after the second reset but lands nowhere, because pad 0 is locked with k2 and the
    // other pads do not ask for a kick.
    const std::vector<juce::String> expected { "k2", "", "", "s1", "", "", "", "", "", "", "", "", "", "", "", "" };
    EXPECT_EQ (padIds (kit), expected);
    EXPECT_TRUE ((bool) vd::getPad (kit, 3).getProperty ("locked"));
}

TEST (KitModel, ShuffleIsDeterministicForOneSeedAndKeepsCategories)
{
    const auto pack = packOf ({ { "k1", "kick", "" }, { "k2", "kick", "" }, { "k3", "kick", "" },
                                { "p1", "perc", "" }, { "p2", "perc", "" }, { "p3", "perc", "" }, { "p4", "perc", "" },
                                { "p5", "perc", "" }, { "p6", "perc", "" }, { "b1", "bass", "" } });
    juce::ValueTree kit ("Kit");
    vd::resetKit (kit, pack);
    const auto reset = padIds (kit);

    // createCopy makes a deep copy, so shuffling one tree changes neither the other nor the kit
    // they came from.
    auto first = kit.createCopy();
    auto second = kit.createCopy();
    // Two generators with one seed deliver the same sequence. A single generator used for both
    // shuffles would carry on where the first one stopped and could give a different kit.
    juce::Random a (1234), b (1234);
    vd::shuffleKit (first, pack, a);
    vd::shuffleKit (second, pack, b);
    EXPECT_TRUE (first.isEquivalentTo (second));

    EXPECT_EQ (padId (first, 14), "b1") << "the only bass stays";
    EXPECT_TRUE (padId (first, 0).startsWith ("k"));
    // Pad 0 held k1 after the reset, so k2 and k3 are the possible results.
    EXPECT_NE (padId (first, 0), "k1") << "a pad gets another sound than its own";

    juce::StringArray used;
    // Empty pads are skipped because several of them share the id "", which would count as a sound
    // used twice.
    for (const auto& id : padIds (first))
        if (id.isNotEmpty())
        {
            EXPECT_FALSE (used.contains (id)) << id << " on two pads";
            used.add (id);
        }

    EXPECT_EQ (padIds (kit), reset) << "the copies were shuffled, not the kit";
}

TEST (KitModel, PickUsesStarterCategoriesOnAnEmptyPadAndKeepsAPadWithNoOtherChoice)
{
    const auto pack = packOf ({ { "s1", "snare_clap", "" }, { "s2", "snare_clap", "" }, { "k1", "kick", "" } });
    juce::ValueTree kit ("Kit");
    juce::Random random (7);

    ASSERT_TRUE (vd::pickPadSound (kit, 1, pack, random)) << "pad 2 wants perc, then snare_clap";
    // Either snare is a valid pick, so the test remembers which one came and derives the next
    // expectation from it.
    const auto first = padId (kit, 1);
    ASSERT_TRUE (first == "s1" || first == "s2");

    ASSERT_TRUE (vd::pickPadSound (kit, 2, pack, random));
    const auto second = padId (kit, 2);
    EXPECT_EQ (second, first == "s1" ? "s2" : "s1") << "a sound on another pad is not picked";

    // One snare is on pad 1 and the other is already on pad 2 itself, so nothing is left to pick.
    // The call reports false and leaves the pad as it was.
    EXPECT_FALSE (vd::pickPadSound (kit, 2, pack, random)) << "no third snare";
    EXPECT_EQ (padId (kit, 2), second);

    ASSERT_TRUE (vd::pickPadSound (kit, 0, pack, random));
    EXPECT_FALSE (vd::pickPadSound (kit, 0, pack, random)) << "the only kick of the pack stays";
    EXPECT_EQ (padId (kit, 0), "k1");
}

TEST (KitModel, ShuffleLeavesLockedPadsAlone)
{
    const auto pack = packOf ({ { "k1", "kick", "" }, { "k2", "kick", "" } });
    juce::ValueTree kit ("Kit");
    vd::setPadSound (kit, 0, &pack.sounds[0]);
    lock (kit, 0);
    juce::Random random (3);
    vd::shuffleKit (kit, pack, random);
    EXPECT_EQ (padId (kit, 0), "k1");
}

TEST (KitModel, FindPadSoundGoesByFileThenById)
{
    // Not const, because the pack's folder is changed further down to stand for another pack.
    auto pack = packOf ({ { "a", "kick", "" }, { "b", "kick", "" } });
    juce::ValueTree kit ("Kit");
    EXPECT_EQ (vd::findPadSound (kit, 0, pack), nullptr);
    EXPECT_TRUE (vd::kitIsEmpty (kit));

    vd::setPadSound (kit, 0, &pack.sounds[1]);
    EXPECT_FALSE (vd::kitIsEmpty (kit));
    EXPECT_EQ (vd::findPadSound (kit, 0, pack), &pack.sounds[1]);

    vd::getPad (kit, 0).setProperty ("id", "a", nullptr);
    EXPECT_EQ (vd::findPadSound (kit, 0, pack), &pack.sounds[1]) << "the file wins over the id";

    // The path matches no file of the pack, so the id "a" decides. That is allowed because the
    // pad's stored pack folder is still the folder of this pack.
    vd::getPad (kit, 0).setProperty ("file", "C:\\Packs\\Drums\\kick\\a.wav", nullptr);
    EXPECT_EQ (vd::findPadSound (kit, 0, pack), &pack.sounds[0]) << "no file matches: the id";

    // The pad still names /packs/Drums as its pack, so its id no longer counts here, although the
    // sound list is unchanged and holds an "a".
    pack.folder = juce::File ("/packs/Other");
    EXPECT_EQ (vd::findPadSound (kit, 0, pack), nullptr) << "an id of another pack's sounds";

    vd::setPadSound (kit, 0, nullptr);
    EXPECT_TRUE (vd::kitIsEmpty (kit));
    // An invalid tree counts as an empty kit too.
    EXPECT_TRUE (vd::kitIsEmpty (juce::ValueTree()));
    EXPECT_EQ (vd::getPad (kit, 0).getProperty ("file").toString(), "");
}

TEST (KitModel, APadBorrowedFromAPackThatIsGoneFindsNoSoundOfTheOpenPack)
{
    auto pack = packOf ({ { "a", "kick", "" }, { "b", "kick", "" } });
    juce::ValueTree kit ("Kit");

    // Pad 0 holds sound "a" of another pack, which was deleted: nothing of it is loaded.
    vd::Sound borrowed = pack.sounds[0];
    borrowed.packFolder = juce::File ("/packs/Gone");
    borrowed.file = juce::File ("/packs/Gone/kick/a.wav");
    vd::setPadSound (kit, 0, &borrowed);
    EXPECT_EQ (vd::findPadSound (kit, 0, pack), nullptr) << "not the open pack's own \"a\"";

    // While that pack is there its sound is among the borrowed ones, found by its file.
    pack.sounds.push_back (borrowed);
    EXPECT_EQ (vd::findPadSound (kit, 0, pack), &pack.sounds[2]);

    // A pad of the open pack whose file moved is still found by its id; so is one stored
    // without its pack.
    vd::setPadSound (kit, 1, &pack.sounds[1]);
    // The file no longer matches, but the pad's stored pack does, and so the id "b" is enough.
    vd::getPad (kit, 1).setProperty ("file", packFolder.getFullPathName() + "/moved/b.wav", nullptr);
    EXPECT_EQ (vd::findPadSound (kit, 1, pack), &pack.sounds[1]);
    vd::getPad (kit, 1).setProperty ("pack", "", nullptr);
    EXPECT_EQ (vd::findPadSound (kit, 1, pack), &pack.sounds[1]);
}

TEST (KitModel, StarterCategoriesAndNoteNames)
{
    EXPECT_EQ (vd::starterCategories (0), juce::StringArray ("kick"));
    // The order is the order of preference: an open hat first, a closed one if there is none.
    EXPECT_EQ (vd::starterCategories (10), juce::StringArray ("hat_open", "hat_closed"));
    EXPECT_EQ (vd::starterCategories (15), juce::StringArray ("chord", "vocal"));
    EXPECT_TRUE (vd::starterCategories (16).isEmpty());
    EXPECT_TRUE (vd::starterCategories (-1).isEmpty());

    EXPECT_EQ (vd::padNoteName (0, true, true), "C1");
    EXPECT_EQ (vd::padNoteName (1, true, true), "C#1");
    EXPECT_EQ (vd::padNoteName (1, false, false), "Db");
    // Pads go up in semitones from C1. Pad 15 is an octave and three semitones higher, so it is
    // D#2.
    EXPECT_EQ (vd::padNoteName (15, true, true), "D#2");

    vd::Sound sound;
    sound.subkind = "Tape Stop";
    // The index is the rank that decides between effects, with lower going first. A kind that is
    // not in the list ranks 8.
    EXPECT_EQ (vd::fxOrderIndex (sound), 2);
    sound.subkind = "tape stop";
    EXPECT_EQ (vd::fxOrderIndex (sound), 8) << "kinds are matched exactly";
}

TEST (KitModel, OtherPadIdsSkipsThePadAndEmptyIds)
{
    const auto pack = packOf ({ { "a", "kick", "" }, { "b", "perc", "" } });
    juce::ValueTree kit ("Kit");
    vd::setPadSound (kit, 3, &pack.sounds[1]);
    vd::setPadSound (kit, 0, &pack.sounds[0]);
    vd::getPad (kit, 5);
    // Pad 3 was given its sound before pad 0, and the ids come in that order, not by pad number.
    // Pad 5 has no sound and adds no empty id.
    EXPECT_EQ (vd::otherPadIds (kit, 7), juce::StringArray ("b", "a"));
    EXPECT_EQ (vd::otherPadIds (kit, 3), juce::StringArray ("a"));
}
