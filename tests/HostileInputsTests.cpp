/*
 * Runs a folder of malformed inputs through the program's readers and expects each to be turned
 * down. The parent test picks the reading paths from a file's name and, for each pair of file and
 * path, starts this same executable again with a filter for one test. Two environment variables
 * tell that child what to read. The child caps its memory, replays the file and prints one outcome
 * line. The parent then wants three things together: an end in time, exit code 0 and the word
 * "refused" in that line.
 */
#include <gtest/gtest.h>

#include "ScriptedPeer.h"
#include "TestHelpers.h"
#include "engine/EngineHttp.h"
#include "engine/JobStatus.h"
#include "packs/DrumRackExport.h"
#include "packs/Favourites.h"
#include "packs/LiveUserLibrary.h"
#include "packs/Pack.h"
#include "packs/SamplerWavExport.h"
#include "packs/Settings.h"
#include "processor/KitModel.h"
#include "processor/VendaroProcessor.h"
#include "window/UpdateRelease.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <string>

// Every file of tests/hostile/ is read through each path of the program that such a file can
// reach, in a child process of this test program that has a time and a memory limit. The
// prefix of a file's name says which paths: a file found by fuzzing is added by copying it
// there under the prefix of its reader.
namespace
{
// These carry the request from replayInChild to the HostileChild test. In an ordinary run they are
// unset, and that test skips itself.
const char* const fileVariable = "VENDARO_HOSTILE_FILE";
const char* const pathVariable = "VENDARO_HOSTILE_PATH";

juce::File hostileFolder()
{
    return juce::File (VENDARO_SOURCE_DIR).getChildFile ("tests/hostile");
}

// A sound of these formats may turn out to be a sound after all: what matters is that every
// path returns, within its limits.
const char* const soundPaths = "pad sampler preview host-state sampler-export kit-export";

// Returns the paths of the first prefix that matches: "json-deep.json" gives four paths, while
// "wav-x.wav" gives three. An unknown prefix gives an empty list, which the parent test reports.
// The words in the table must match those that replay() compares with.
juce::StringArray pathsFor (const juce::String& fileName)
{
    const std::pair<const char*, const char*> routes[] = {
        { "json-", "manifest favourites engine-answer update-answer" },
        { "manifest-", "manifest" },
        { "favourites-", "favourites" },
        { "engine-answer-", "engine-exchange" },
        { "update-answer-", "update-answer" },
        { "xml-", "settings live-library plugin-state" },
        { "state-", "plugin-state" },
        { "wav-", "pad sampler preview" },
        { "aiff-", soundPaths },
        { "flac-", soundPaths },
        { "ogg-", soundPaths },
        { "mp3-", soundPaths },
    };

    for (const auto& [prefix, paths] : routes)
        if (fileName.startsWith (prefix))
            return juce::StringArray::fromTokens (paths, " ", {});

    return {};
}

//==============================================================================
// The child's side: what each path must give for a hostile file is a clean refusal.

// Limits this process to its present address space and one more GiB, so that a reader that
// asks for more fails here instead of taking the machine's memory. A sanitizer build keeps
// its own huge reservations and is left without the limit.
void limitMemory()
{
   #if ! defined (__SANITIZE_ADDRESS__) && ! defined (__SANITIZE_THREAD__)
    // The first number in statm is the process's total size in pages. With 4096-byte pages, 25600
    // pages are 100 MiB, which makes the limit 1124 MiB. If the file cannot be read the count is 0
    // and the limit is a plain 1 GiB.
    long pages = 0;
    std::ifstream ("/proc/self/statm") >> pages;
    const auto bytes = (rlim_t) pages * (rlim_t) ::sysconf (_SC_PAGESIZE) + ((rlim_t) 1 << 30);
    // The soft and the hard limit are equal, so an ordinary process cannot raise its limit again
    // later.
    const rlimit limit { bytes, bytes };
    ::setrlimit (RLIMIT_AS, &limit);
   #endif
}

EngineReply exchangeWith (const juce::MemoryBlock& answer)
{
    // The peer has to outlive the request, so it is a local of this function. The text is built
    // with an explicit length because the file may contain zero bytes, which would otherwise cut
    // the answer short.
    const vdtest::ScriptedPeer engine ([&] (juce::StreamingSocket& socket, vdtest::ScriptedPeer&) {
        vdtest::ScriptedPeer::sendText (socket, std::string (static_cast<const char*> (answer.getData()), answer.getSize()));
    });

    return vd::engineRequest (engine.port(), "GET", "/jobs/abc", {}, 5000);
}

juce::MemoryBlock httpAnswerWithBody (const juce::MemoryBlock& body)
{
    juce::MemoryBlock answer;
    answer.append ("HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n", 52);
    answer.append (body.getData(), body.getSize());
    return answer;
}

// Copies the file to where its reader looks, creating the folders first, and returns the target so
// that a caller can use it directly.
juce::File placedAs (const juce::File& source, const juce::File& target)
{
    target.getParentDirectory().createDirectory();
    source.copyFileTo (target);
    return target;
}

// What went wrong, or empty when the path refused the file cleanly.
juce::String replay (const juce::String& path, const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto root = vdtest::testRoot().getChildFile ("hostile");
    const auto pack = root.getChildFile ("packs/Hostile Pack");

    if (path == "manifest")
    {
        placedAs (file, pack.getChildFile ("manifest.json"));
        // A pack that cannot be read and a pack without sounds both count as refused. Only a sound
        // that got through is a fault.
        const auto read = vd::readPack (pack);
        return read != nullptr && ! read->sounds.empty() ? "the manifest gave sounds" : "";
    }

    if (path == "favourites")
    {
        placedAs (file, vd::favouritesFile());
        return vd::favouriteCount() != 0 ? "the favourites file gave entries" : "";
    }

    if (path == "engine-answer" || path == "engine-exchange")
    {
        // For "engine-exchange" the file is the entire answer, status line and headers included.
        // For "engine-answer" it is only the body, placed behind a fixed header.
        const auto reply = exchangeWith (path == "engine-answer" ? httpAnswerWithBody (bytes) : bytes);
        JobStatus job;
        // The job is updated even if the reply holds no JSON, so that case is exercised too. A raw
        // exchange may parse, but it must still not leave a pack in the job.
        vd::applyJobJson (job, reply.json, root.getChildFile ("out"));

        if (path == "engine-answer" && ! reply.json.isVoid())
            return "the answer parsed";

        return job.pack.isNotEmpty() ? "the job kept its pack " + job.pack : "";
    }

    if (path == "update-answer")
        return vd::updates::parseRelease (bytes.toString(), "vendaro") == vd::updates::Release() ? "" : "the answer gave a release";

    if (path == "settings")
    {
        placedAs (file, vd::settingsFile());
        // "unset" is the fallback handed to readSetting, so getting it back means that no language
        // was taken from the file.
        return vd::readSetting ("language", "unset") == "unset" ? "" : "the settings gave a value";
    }

    if (path == "live-library")
    {
        const auto appData = root.getChildFile ("appdata");
        // The search runs once before the config is put in place and once after. Equal results
        // mean that the file had no influence, so the first call must stay ahead of the copy.
        const auto find = [&] { return vd::findLiveUserLibrary (appData, root.getChildFile ("documents"), root.getChildFile ("music")); };
        const auto fallback = find();
        placedAs (file, appData.getChildFile ("Ableton/Live 12.0/Preferences/Library.cfg"));
        const auto library = find();
        return library == fallback ? "" : "the config gave " + library.getFullPathName();
    }

    if (path == "plugin-state")
    {
        // A fresh processor saves its state, is given the hostile block and saves again. Refusal
        // means that both saves are identical, so even a partly applied state counts as a fault.
        VendaroProcessor processor;
        juce::MemoryBlock before, after;
        processor.getStateInformation (before);
        const auto block = vdtest::pluginStateBlock (bytes.getData(), bytes.getSize());
        processor.setStateInformation (block.getData(), (int) block.getSize());
        processor.getStateInformation (after);
        return before == after ? "" : "the state changed";
    }

    // The paths from here on share one processor and one copy of the sound inside a pack folder.
    // An unknown path also gets this far and falls through to the last return.
    VendaroProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    // The extension comes from the prefix, not from the file's own ending: "flac-cut.bin" becomes
    // "sound.flac". A reader that chooses by extension is therefore the one that the prefix names.
    const auto sound = placedAs (file, pack.getChildFile ("sound." + file.getFileName().upToFirstOccurrenceOf ("-", false, false)));
    pack.getChildFile ("manifest.json").replaceWithText ("{}");

    // For a file of a sound format only a crash, a hang or a flood is a fault.
    const auto mayBeSound = juce::StringArray::fromTokens (soundPaths, " ", {}).contains (path)
                            && ! file.getFileName().startsWith ("wav-");
    // Turns "the sound was accepted" into a fault only for files starting with "wav-". An accepted
    // "wav-" file on the pad path yields "the pad took the file", while an accepted "ogg-" file
    // yields an empty text.
    const auto took = [&] (bool taken, const char* what) { return taken && ! mayBeSound ? juce::String (what) : juce::String(); };

    if (path == "pad")
    {
        // The pack is selected and the pad given its file before loadPadSound runs. Whether the
        // file was taken is then read from the player, not from the tree, which holds the path
        // either way.
        processor.state.setProperty ("kitPack", pack.getFullPathName(), nullptr);
        vd::getPad (processor.getKitTree (pack), 0).setProperty ("file", sound.getFullPathName(), nullptr);
        processor.loadPadSound (0);
        return took (processor.kitPlayer.padFile (0).isNotEmpty(), "the pad took the file");
    }

    if (path == "sampler")
        return took (processor.loadSamplerSound (sound, 60, 0.0, "hostile"), "the sampler took the file");

    if (path == "preview")
        return took (processor.startPreview (sound.getFullPathName(), 0.0, 0), "the preview took the file");

    if (path == "host-state")
    {
        // One state names the sound twice, for a pad and for the sampler, so both ways of
        // restoring are tried. No result is examined: a crash or a hang shows up in the parent.
        juce::String xml;
        xml << "<VendaroUI kitPack=\"" << pack.getFullPathName() << "\"><Kits><Kit pack=\"" << pack.getFullPathName() << "\">"
            << "<Pad index=\"0\" id=\"x\" category=\"kick\" file=\"" << sound.getFullPathName() << "\"/></Kit></Kits>"
            << "<Sampler file=\"" << sound.getFullPathName() << "\" root=\"60\"/></VendaroUI>";
        const auto block = vdtest::pluginStateBlock (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
        processor.setStateInformation (block.getData(), (int) block.getSize());
        return {};
    }

    if (path == "sampler-export")
    {
        juce::File wav;
        vd::exportSamplerWav ({ sound, "hostile", 60, 0.0, 0 }, {}, root.getChildFile ("sampler-export"), wav);
        // The bound is 64 shifted left by 20, or 67108864 bytes. It catches a small file that
        // claims an enormous length. If no WAV was written the size is 0, which passes.
        return wav.getSize() > ((juce::int64) 64 << 20) ? "the export wrote " + juce::String (wav.getSize()) + " bytes" : "";
    }

    if (path == "kit-export")
    {
        // The pack is filled in by hand because the manifest written above lists no sounds.
        // setPadSound gets a pointer into the sounds vector, so the entry is completed first and
        // nothing is added afterwards.
        vd::Pack kitPack;
        kitPack.folder = pack;
        kitPack.sounds.push_back ({});
        kitPack.sounds.back().id = "x";
        kitPack.sounds.back().file = sound;
        kitPack.sounds.back().packFolder = pack;
        juce::ValueTree kit ("Kit");
        vd::setPadSound (kit, 0, &kitPack.sounds.back());
        juce::File wavFolder, rack;
        vd::exportDrumRack (kit, kitPack, "Hostile Kit", root.getChildFile ("kit-export"), root.getChildFile ("kit-export"), wavFolder, rack);
        return {};
    }

    // This text is not empty, so a misspelt path in the table makes the test fail rather than pass
    // unnoticed.
    return "no such path";
}

// The defaults describe a child that could not be started. exitCode is 0 there as well, so it
// means nothing unless finished is true.
struct ChildOutcome
{
    bool finished = false;
    juce::String output;
    juce::uint32 exitCode = 0;
};

ChildOutcome replayInChild (const juce::File& file, const juce::String& path)
{
    // A child inherits the environment as it is at the start, so both variables must be set before
    // start() is called.
    const vdtest::ScopedEnvironment fileName (fileVariable, file.getFullPathName().toRawUTF8());
    const vdtest::ScopedEnvironment pathName (pathVariable, path.toRawUTF8());

    ChildOutcome outcome;
    juce::ChildProcess child;

    // /proc/self/exe names the program that is running, wherever it was built. The filter selects
    // only the replay test, so a child does not start children of its own.
    if (! child.start (juce::StringArray { "/proc/self/exe", "--gtest_filter=HostileChild.Replay" }))
        return outcome;

    // A child that is still running at the limit is killed before its output is read. Reading goes
    // on until the output closes, so without the kill a hung reader would hang the parent too.
    outcome.finished = child.waitForProcessToFinish (vdtest::scaledTimeMs (20000));

    if (! outcome.finished)
        child.kill();

    outcome.output = child.readAllProcessOutput();
    outcome.exitCode = child.getExitCode();
    return outcome;
}
}

TEST (HostileChild, Replay)
{
    const auto* file = std::getenv (fileVariable);
    const auto* path = std::getenv (pathVariable);

    if (file == nullptr || path == nullptr)
        GTEST_SKIP() << "runs only in the child process of HostileInputs";

    // The limit is set just before the replay, so it covers the reader's work and is based on the
    // size that the process has by then.
    limitMemory();
    const auto fault = replay (path, juce::File (file));
    // The line appears only if replay() returned. After a crash it is missing, which the parent
    // sees even without looking at the exit code.
    std::cout << "hostile-outcome=" << (fault.isEmpty() ? "refused" : fault) << std::endl;
}

TEST (HostileInputs, EachFileIsRefusedCleanlyOnEveryPathItReaches)
{
    const auto files = hostileFolder().findChildFiles (juce::File::findFiles, false);
    // Without this, a missing or empty folder would pass with nothing tested.
    ASSERT_FALSE (files.isEmpty());

    for (const auto& file : files)
    {
        const auto paths = pathsFor (file.getFileName());
        // With no paths the loop below would do nothing, so a wrongly named file has to be
        // reported here. The test then goes on to the next file.
        EXPECT_FALSE (paths.isEmpty()) << file.getFileName() << " has no reader's prefix";

        for (const auto& path : paths)
        {
            // Each pair gets a new process, so a crash or leftover state in one replay cannot
            // affect the next.
            const auto outcome = replayInChild (file, path);
            const auto where = file.getFileName() + " as " + path;

            EXPECT_TRUE (outcome.finished) << where << " did not finish in time";
            // An exit code of 0 is not enough by itself, because a skipped replay also ends with
            // 0. Only the outcome line checked next shows that the file was read and refused.
            EXPECT_EQ (outcome.exitCode, 0u) << where << "\n" << outcome.output;
            EXPECT_TRUE (outcome.output.contains ("hostile-outcome=refused")) << where << "\n" << outcome.output;
        }
    }
}
