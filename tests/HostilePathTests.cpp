/*
 * Checks that a name or path beginning with "~" is either refused or kept as plain text, from the
 * favourites file and the engine's answer through to renaming, trashing and exporting packs. The
 * HostilePaths tests bring such paths in as outside data, two of them from stored answer files,
 * and look for an empty result, an error or a copy in the right place. The TildeNames tests mostly
 * work on real folders and compare what was written with below(), which joins by text and so
 * doesn't lean on the joining code under test. The favourites and trash tests write to shared
 * places, so they remove what they leave.
 */
#include "PackFixtures.h"
#include "ScriptedPeer.h"

#include "engine/EngineHttp.h"
#include "engine/JobStatus.h"
#include "packs/Favourites.h"
#include "packs/Folders.h"
#include "packs/Pack.h"
#include "packs/PackFileOperations.h"
#include "packs/DrumRackExport.h"
#include "packs/PackPaths.h"
#include "packs/SamplerWavExport.h"
#include "packs/SimplerExport.h"
#include "platform/FileSystem.h"
#include "platform/Trash.h"
#include "processor/KitModel.h"

#include <gtest/gtest.h>

// Paths from outside that begin with "~": juce::File reads them as a home folder, and its
// isAChildOf never returns on a "~name" that names no user. Each case once hung or crashed.
namespace
{
// Resolved from the source folder given at build time, so the tests find their files whatever the
// working folder is.
juce::File hostileFile (const char* name)
{
    return juce::File (VENDARO_SOURCE_DIR).getChildFile ("tests/hostile").getChildFile (name);
}

// 201 characters: too long for a real user name, yet short enough to be a file name on disk even
// with ".wav" added, which the sound copy test below relies on.
const auto longTildeName = "~" + juce::String::repeatedString ("a", 200);
}

TEST (HostilePaths, AFavouritesFileNamingATildePathIsReadAsNoFavourites)
{
    ASSERT_TRUE (hostileFile ("favourites-tilde-name.json").copyFileTo (vd::favouritesFile()));

    EXPECT_EQ (vd::favouriteCount(), 0);
    EXPECT_TRUE (vd::favouritesPack()->sounds.empty());

    // A failed EXPECT doesn't leave the test, so the file is removed even when the checks above
    // fail, and later tests don't start with it.
    vd::favouritesFile().deleteFile();
    vd::favourites();
}

TEST (HostilePaths, AJobAnswerNamingATildePackEndsTheJobInAnError)
{
    juce::MemoryBlock answer;
    ASSERT_TRUE (hostileFile ("engine-answer-tilde-pack.http").loadFileAsData (answer));
    // The lambda holds the answer by reference. The answer is declared before the peer and is
    // therefore destroyed after it.
    const vdtest::ScriptedPeer engine ([&] (juce::StreamingSocket& socket, vdtest::ScriptedPeer&) {
        vdtest::ScriptedPeer::sendText (socket, answer.toString().toStdString());
    });

    const auto reply = vd::engineRequest (engine.port(), "GET", "/jobs/j1", {}, 2000);
    ASSERT_EQ (reply.status, 200);
    // Guards the stored answer itself: if its pack were an ordinary path, the error expected below
    // could come about for another reason and the test would prove nothing about "~".
    ASSERT_TRUE (reply.json["pack"].toString().startsWithChar ('~'));

    const auto packs = vdtest::freshFolder ("hostile-job-packs");
    JobStatus job;
    vd::applyJobJson (job, reply.json, packs);
    EXPECT_EQ (job.state, "error");
    EXPECT_EQ (job.error, "The engine wrote the pack outside the packs folder.");
    // The refused path must not stay in the job, where later code could open it.
    EXPECT_EQ (job.pack, "");
}

TEST (HostilePaths, EveryContainmentCheckRefusesTildePathsWithoutExpandingThem)
{
    // The home folder plays the packs folder here. If "~/TildePack" were expanded it would lie
    // inside that folder, and the job would end as "done" instead of "error".
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto pack = vdtest::freshFolder ("home/TildePack");
    const auto packPath = pack.getFullPathName();
    ASSERT_TRUE (pack.getChildFile ("k.wav").create());

    // "~/TildePack" would expand to the pack, "~root" to another user's home folder.
    for (const auto& path : { longTildeName, longTildeName + "/TildePack", juce::String ("~/TildePack"), juce::String ("~root") })
    {
        SCOPED_TRACE (path);
        // The tilde path is tried on both sides, first as the file and then as the pack, since
        // either argument could be the one that gets expanded.
        EXPECT_FALSE (vd::nameBelowPack (path + "/k.wav", packPath).has_value());
        EXPECT_FALSE (vd::nameBelowPack (packPath + "/k.wav", path).has_value());

        JobStatus job;
        // JSON::toString quotes and escapes the path, so it can be put straight into the object's
        // text.
        vd::applyJobJson (job, juce::JSON::parse ("{\"state\": \"done\", \"pack\": " + juce::JSON::toString (path) + "}"), home);
        EXPECT_EQ (job.state, "error");
    }

    // juce::File keeps a "~name" that names no user as it stands.
    for (const auto& path : { longTildeName, longTildeName + "/TildePack" })
    {
        SCOPED_TRACE (path);
        // Building a File from "~/TildePack" or "~root" would already expand it before the checks
        // see it, which is why this loop leaves those two out.
        const juce::File tilde (path);
        EXPECT_FALSE (vd::isInsidePack (juce::File (path + "/k.wav"), tilde));
        EXPECT_FALSE (vd::fileInsidePack (tilde, "k.wav").has_value());
        // A refusal is an empty File. The tilde path comes first as the path to resolve, then as
        // the folder meant to contain it.
        EXPECT_EQ (vd::resolveInsideFolder (tilde, home), juce::File());
        EXPECT_EQ (vd::resolveInsideFolder (pack.getChildFile ("k.wav"), tilde), juce::File());
    }

    // The counterpart to the refusals: a check that turned everything away would pass all the
    // lines above and fail here.
    EXPECT_TRUE (vd::isInsidePack (pack.getChildFile ("k.wav"), pack)) << "a plain path still passes";
}

TEST (HostilePaths, ASoundNamedWithALeadingTildeIsCopiedInsideTheExport)
{
    const auto packs = vdtest::freshFolder ("hostile-packs");
    const auto name = longTildeName + ".wav";
    const auto folder = vdtest::writePack (packs, "Tilde",
                                           vdtest::manifestWith ("\"samples\": [{ \"id\": \"t\", \"file\": " + juce::JSON::toString (name) + " }]"));
    // Joined by text on purpose. JUCE's getChildFile takes a name that starts with "~" for an
    // absolute path and would drop the folder.
    ASSERT_TRUE (juce::File (folder.getFullPathName() + "/" + name).replaceWithText ("sound"));

    const auto pack = vd::readPack (folder);
    ASSERT_NE (pack, nullptr);
    // Reading the pack must keep the oddly named sound; if it were left out, the export below
    // would have nothing to copy.
    ASSERT_EQ (pack->sounds.size(), 1u);

    juce::String exported;
    const auto result = vd::copySoundsToFolder (vd::exportList (*pack), "Tilde", vdtest::freshFolder ("hostile-exports"), exported);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    // Comparing the content shows that the sound itself was copied, not merely that a file of that
    // name was made.
    EXPECT_EQ (juce::File (exported + "/" + name).loadFileAsString(), "sound");
}

// Names that begin with "~", typed by the user or brought by a pack: each is joined to its
// folder as it stands and never read as a home folder or a path of the working folder.
namespace
{
/** The child joined by hand, as the program must join it. */
juce::File below (const juce::File& folder, const juce::String& name)
{
    // The whole text starts with the folder's path, so juce::File finds no "~" at its front to
    // expand: "/packs" and "~lofi" give "/packs/~lofi". The name may hold several levels, as in
    // "files/~lofi/kick.wav".
    return juce::File (folder.getFullPathName() + "/" + name);
}

// Writes a pack folder with a manifest and one short sound, and gives the same name to the folder
// and to the manifest. It uses EXPECT because gtest's ASSERT macros need a function that returns
// void; a failed step is reported, but the folder is returned all the same.
juce::File tildePack (const juce::File& parent, const juce::String& name)
{
    const auto folder = below (parent, name);
    EXPECT_TRUE (folder.createDirectory());
    const auto manifest = vdtest::manifestWith ("\"name\": " + juce::JSON::toString (name)
                                                + ", \"samples\": [{ \"id\": \"k\", \"file\": \"kick.wav\" }]");
    EXPECT_TRUE (below (folder, "manifest.json").replaceWithText (manifest));
    EXPECT_TRUE (vdtest::writeWav (below (folder, "kick.wav"), 400));
    return folder;
}
}

TEST (TildeNames, ChildOfJoinsAPlainNameInsideItsFolderAndNothingElse)
{
    const juce::File folder ("/packs");
    // An empty expected path means refused, as an empty File has an empty full path. Dots inside a
    // name are fine ("Wait... what.wav", ".hidden"), but a part that is "." or "..", an empty part
    // as in "a//b" or "a/", and a rooted name are not. "a/../../b" would otherwise climb out of
    // "/packs".
    const std::pair<const char*, const char*> cases[] = {
        { "~lofi", "/packs/~lofi" }, { "~", "/packs/~" }, { "~root/kick.wav", "/packs/~root/kick.wav" },
        { "Wait... what.wav", "/packs/Wait... what.wav" }, { ".hidden", "/packs/.hidden" },
        { "", "" }, { ".", "" }, { "..", "" }, { "a/../../b", "" }, { "./a", "" }, { "/etc", "" }, { "a//b", "" }, { "a/", "" },
    };

    for (const auto& [name, expected] : cases)
        EXPECT_EQ (vd::childOf (folder, name).getFullPathName(), expected) << name;

    // The root already ends in a slash, so simply adding "/" and the name would give "//~lofi".
    EXPECT_EQ (vd::childOf (juce::File ("/"), "~lofi").getFullPathName(), "/~lofi");
    EXPECT_EQ (vd::childOf (juce::File(), "lofi"), juce::File()) << "nothing is built under the root for want of a folder";
    EXPECT_EQ (vd::childOf (juce::File (longTildeName), "lofi"), juce::File()) << "a folder that is no rooted path";

    // Stored text that doesn't start at the root gives an empty File: "~" forms would depend on
    // the home folder, and "Packs/Drums" on the working folder.
    for (const auto* stored : { "~/Packs/Drums", "~root", "Packs/Drums", "" })
        EXPECT_EQ (vd::storedFile (juce::String (stored)), juce::File()) << stored;

    EXPECT_EQ (vd::storedFile (juce::String ("/Packs/~Drums")).getFullPathName(), "/Packs/~Drums");
}

TEST (TildeNames, RenameMovesThePackBesideItself)
{
    const auto packs = vdtest::freshFolder ("tilde-rename");
    // Carried from round to round: "Drums" becomes "~lofi", then "~", then "~root". From the
    // second round on, the source folder has a tilde name too, so both ends of the move are tried.
    auto folder = tildePack (packs, "Drums");

    for (const auto* name : { "~lofi", "~", "~root" })
    {
        juce::File renamed;
        const auto result = vd::renamePack (folder, name, renamed);
        ASSERT_TRUE (result.wasOk()) << name << ": " << result.getErrorMessage();
        EXPECT_EQ (renamed, below (packs, name));
        EXPECT_TRUE (below (renamed, "kick.wav").existsAsFile()) << name;
        // tildePack wrote "Drums" as the name, so the rename has to reach the name that readPack
        // reports as well as the folder.
        EXPECT_EQ (vd::readPack (renamed)->name, name);
        folder = renamed;
    }
}

TEST (TildeNames, DeleteMovesThePackIntoTheTrash)
{
    const auto pack = tildePack (vdtest::freshFolder ("tilde-delete"), "~lofi");
    const auto trash = vd::homeTrashFolder();

    ASSERT_TRUE (vd::moveToTrash (pack).wasOk());
    EXPECT_FALSE (pack.exists());
    // A trashed item has two halves: the folder under "files" and a note under "info" that records
    // its old path, percent-encoded.
    EXPECT_TRUE (below (trash, "files/~lofi/kick.wav").existsAsFile());
    EXPECT_TRUE (below (trash, "info/~lofi.trashinfo").loadFileAsString()
                     .contains ("Path=" + vd::percentEncodedPath (pack.getFullPathName())));
    // A bare "~lofi.trashinfo", not joined to the trash folder, would be opened relative to the
    // working folder and leave the note there.
    EXPECT_FALSE (below (juce::File::getCurrentWorkingDirectory(), "~lofi.trashinfo").exists());
    // The trash isn't a fresh folder. An item left there would hold the name "~lofi", which the
    // checks above expect this pack to get.
    below (trash, "files/~lofi").deleteRecursively();
    below (trash, "info/~lofi.trashinfo").deleteFile();
}

TEST (TildeNames, APackNamedWithATildeExportsAsAFolderAnArchiveAndAKit)
{
    const auto pack = vd::readPack (tildePack (vdtest::freshFolder ("tilde-export-packs"), "~Lofi"));
    ASSERT_NE (pack, nullptr);
    const auto exports = vdtest::freshFolder ("tilde-exports");

    juce::String written;
    ASSERT_TRUE (vd::copySoundsToFolder (vd::exportList (*pack), pack->name, exports, written).wasOk());
    // The same string receives the path of the next export too, so it is checked before zipSounds
    // overwrites it.
    EXPECT_EQ (written, below (exports, "~Lofi").getFullPathName());
    EXPECT_TRUE (below (exports, "~Lofi/kick.wav").existsAsFile());

    // The target is given without an extension, and the reported path carries the ".zip". Inside
    // the archive the sounds lie in a folder named after the pack.
    ASSERT_TRUE (vd::zipSounds (vd::exportList (*pack), pack->name, below (exports, "~Lofi"), written).wasOk());
    EXPECT_EQ (written, below (exports, "~Lofi.zip").getFullPathName());
    EXPECT_EQ (juce::ZipFile (juce::File (written)).getEntry (0)->filename, "~Lofi/kick.wav");

    juce::ValueTree kit ("Kit");
    vd::setPadSound (kit, 0, &pack->sounds[0]);
    // Two outputs from one call: a folder of sounds named after the pack, below "Samples", and the
    // rack file below "Presets".
    juce::File wavFolder, rack;
    const auto kitResult = vd::exportDrumRack (kit, *pack, pack->name, below (exports, "Samples"), below (exports, "Presets"),
                                               wavFolder, rack);
    ASSERT_TRUE (kitResult.wasOk()) << kitResult.getErrorMessage();
    EXPECT_EQ (wavFolder, below (exports, "Samples/~Lofi"));
    EXPECT_EQ (rack, below (exports, "Presets/~Lofi.adg"));
    EXPECT_TRUE (rack.existsAsFile());
}

TEST (TildeNames, TheSamplersExportsOfASoundNamedWithATildeStayInTheirFolders)
{
    const auto folder = vdtest::freshFolder ("tilde-sampler");
    SamplerSoundInfo sound;
    sound.file = below (folder, "kick.wav");
    // Only the sound's name has the tilde while its file is plain "kick.wav", so the expected
    // output names can come from nowhere but this field.
    sound.name = "~kick";
    ASSERT_TRUE (vdtest::writeWav (sound.file, 400));

    juce::File wav, preset;
    // "out" doesn't exist yet, nor do "Samples" and "Presets" below; the exports have to make
    // their own folders.
    ASSERT_TRUE (vd::exportSamplerWav (sound, {}, below (folder, "out"), wav).wasOk());
    EXPECT_EQ (wav, below (folder, "out/~kick (Sampler).wav"));
    EXPECT_TRUE (wav.existsAsFile());

    const auto simpler = vd::exportSimpler (sound, {}, below (folder, "Samples"), below (folder, "Presets"), preset);
    ASSERT_TRUE (simpler.wasOk()) << simpler.getErrorMessage();
    EXPECT_EQ (preset, below (folder, "Presets/~kick.adv"));
    EXPECT_TRUE (below (folder, "Samples/~kick.wav").existsAsFile());
}
