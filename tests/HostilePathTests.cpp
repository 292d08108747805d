#include "PackFixtures.h"
#include "ScriptedPeer.h"

#include "engine/EngineHttp.h"
#include "engine/JobStatus.h"
#include "packs/Favourites.h"
#include "packs/Folders.h"
#include "packs/Pack.h"
#include "packs/PackFileOperations.h"
#include "packs/PackPaths.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

// Paths from outside that begin with "~": juce::File reads them as a home folder, and its
// isAChildOf never returns on a "~name" that names no user. Each case once hung or crashed.
namespace
{
juce::File hostileFile (const char* name)
{
    return juce::File (VENDARO_SOURCE_DIR).getChildFile ("tests/hostile").getChildFile (name);
}

const auto longTildeName = "~" + juce::String::repeatedString ("a", 200);
}

TEST (HostilePaths, AFavouritesFileNamingATildePathIsReadAsNoFavourites)
{
    ASSERT_TRUE (hostileFile ("favourites-tilde-name.json").copyFileTo (vd::favouritesFile()));

    EXPECT_EQ (vd::favouriteCount(), 0);
    EXPECT_TRUE (vd::favouritesPack()->sounds.empty());

    vd::favouritesFile().deleteFile();
    vd::favourites();
}

TEST (HostilePaths, AJobAnswerNamingATildePackEndsTheJobInAnError)
{
    juce::MemoryBlock answer;
    ASSERT_TRUE (hostileFile ("engine-answer-tilde-pack.http").loadFileAsData (answer));
    const vdtest::ScriptedPeer engine ([&] (juce::StreamingSocket& socket, vdtest::ScriptedPeer&) {
        vdtest::ScriptedPeer::sendText (socket, answer.toString().toStdString());
    });

    const auto reply = vd::engineRequest (engine.port(), "GET", "/jobs/j1", {}, 2000);
    ASSERT_EQ (reply.status, 200);
    ASSERT_TRUE (reply.json["pack"].toString().startsWithChar ('~'));

    const auto packs = vdtest::freshFolder ("hostile-job-packs");
    JobStatus job;
    vd::applyJobJson (job, reply.json, packs);
    EXPECT_EQ (job.state, "error");
    EXPECT_EQ (job.error, "The engine wrote the pack outside the packs folder.");
    EXPECT_EQ (job.pack, "");
}

TEST (HostilePaths, EveryContainmentCheckRefusesTildePathsWithoutExpandingThem)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto pack = vdtest::freshFolder ("home/TildePack");
    const auto packPath = pack.getFullPathName();
    ASSERT_TRUE (pack.getChildFile ("k.wav").create());

    // "~/TildePack" would expand to the pack, "~root" to another user's home folder.
    for (const auto& path : { longTildeName, longTildeName + "/TildePack", juce::String ("~/TildePack"), juce::String ("~root") })
    {
        SCOPED_TRACE (path);
        EXPECT_FALSE (vd::nameBelowPack (path + "/k.wav", packPath).has_value());
        EXPECT_FALSE (vd::nameBelowPack (packPath + "/k.wav", path).has_value());

        JobStatus job;
        vd::applyJobJson (job, juce::JSON::parse ("{\"state\": \"done\", \"pack\": " + juce::JSON::toString (path) + "}"), home);
        EXPECT_EQ (job.state, "error");
    }

    // juce::File keeps a "~name" that names no user as it stands.
    for (const auto& path : { longTildeName, longTildeName + "/TildePack" })
    {
        SCOPED_TRACE (path);
        const juce::File tilde (path);
        EXPECT_FALSE (vd::isInsidePack (juce::File (path + "/k.wav"), tilde));
        EXPECT_FALSE (vd::fileInsidePack (tilde, "k.wav").has_value());
        EXPECT_EQ (vd::resolveInsideFolder (tilde, home), juce::File());
        EXPECT_EQ (vd::resolveInsideFolder (pack.getChildFile ("k.wav"), tilde), juce::File());
    }

    EXPECT_TRUE (vd::isInsidePack (pack.getChildFile ("k.wav"), pack)) << "a plain path still passes";
}

TEST (HostilePaths, ASoundNamedWithALeadingTildeIsCopiedInsideTheExport)
{
    const auto packs = vdtest::freshFolder ("hostile-packs");
    const auto name = longTildeName + ".wav";
    const auto folder = vdtest::writePack (packs, "Tilde",
                                           vdtest::manifestWith ("\"samples\": [{ \"id\": \"t\", \"file\": " + juce::JSON::toString (name) + " }]"));
    ASSERT_TRUE (juce::File (folder.getFullPathName() + "/" + name).replaceWithText ("sound"));

    const auto pack = vd::readPack (folder);
    ASSERT_NE (pack, nullptr);
    ASSERT_EQ (pack->sounds.size(), 1u);

    juce::String exported;
    const auto result = vd::copySoundsToFolder (vd::exportList (*pack), "Tilde", vdtest::freshFolder ("hostile-exports"), exported);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (juce::File (exported + "/" + name).loadFileAsString(), "sound");
}
