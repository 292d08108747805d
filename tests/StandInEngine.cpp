// A stand-in for the engine program, for tests. Started as "<exe> serve", it listens on a
// free loopback port, writes engine.json into the support folder and answers the engine's
// HTTP endpoints with job objects. A job goes through queued and running (with a one-time
// model download and one stage per track) to done, and writes a pack folder whose sounds
// are cut from the input files.
//
// Scripted faults come from the environment variable VENDARO_STANDIN_SCRIPT and from the
// file "standin-script.txt" in the support folder (read again for every request). Words are
// separated by commas or white space; each is "name", "name:value" or either followed by
// "@/path-prefix" to limit it to requests whose path starts with the prefix:
//   health-never          /health answers 503 {"ok": false}
//   health-late:MS        the same until MS after the start
//   refuse                POST /jobs answers 400 with an "error"
//   refuse-bare           POST /jobs answers 503 with an empty object
//   no-id, bad-id         POST /jobs answers 201 with no "id", or an id that is not usable
//   restart-after:N       after N answers: forget every job, move to a new port
//   silent                read the request, answer nothing, keep the connection open
//   fail:N                close the first N connections without an answer
//   slow:MS               wait MS before answering
//   drip:MS               send the answer one byte every MS
//   left-open             send the answer and keep the connection open
//   non-json              an HTML body in place of the JSON
//   headerless            the body without a status line and header
//   oversized             more than 64 MiB of white space before the JSON body
//   step:MS               time of one job step (default 40)
//   hold                  a new job stays queued while the script says so
//   hold:STAGE            a job stops at the stage with this id ("separate", "loops", ...)
//                         while the script says so; tests move jobs on by rewriting the script
//   stall                 read the request, log "stalled METHOD PATH", answer only once the
//                         script no longer says so (limit it with @/path-prefix)
//   idle-exit:MS          exit after MS without a request (default 60000)

#include "packs/Folders.h"
#include "packs/SafeJson.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

// Used for job steps, for polling the script and for the scripted delays. Each call blocks only
// the thread that makes it.
void sleepMs (int ms)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (ms));
}

// The folder is not created here; main does that before the first file is written.
juce::File supportFile (const char* name)
{
    return vd::supportFolder().getChildFile (name);
}

void logLine (const juce::String& text)
{
    // Request threads, job threads and the serve loop all log, so one process-wide lock keeps
    // their lines whole. Some callers already hold a job's lock, so nothing in here may take one.
    static std::mutex logLock;
    const std::lock_guard<std::mutex> guard (logLock);
    supportFile ("engine.log").appendText (juce::Time::getCurrentTime().toISO8601 (true) + " " + text + "\n");
}

//==============================================================================
struct Fault
{
    // A part that is absent from the word stays empty: "slow:200@/jobs" gives "slow", "200" and
    // "/jobs", while "silent" gives a name only.
    juce::String name, value, pathPrefix;
};

// The environment's words come before the file's. As find returns the first match, a fault in the
// environment wins over one of the same name in the file.
std::vector<Fault> readScript()
{
    auto text = juce::SystemStats::getEnvironmentVariable ("VENDARO_STANDIN_SCRIPT", {});
    const auto file = supportFile ("standin-script.txt");

    if (file.existsAsFile())
        text << "," << file.loadFileAsString();

    std::vector<Fault> faults;

    for (const auto& word : juce::StringArray::fromTokens (text, ", \t\r\n", {}))
    {
        // Neighbouring separators give empty words, for example the comma put before the file's
        // text when the variable is not set.
        if (word.isEmpty())
            continue;

        const auto entry = word.upToFirstOccurrenceOf ("@", false, false);
        faults.push_back ({ entry.upToFirstOccurrenceOf (":", false, false),
                            entry.fromFirstOccurrenceOf (":", false, false),
                            word.fromFirstOccurrenceOf ("@", false, false) });
    }

    return faults;
}

// A snapshot of the faults, read when the object is made. To notice a rewritten script, a caller
// must make a new Script, as the polling loops do.
struct Script
{
    std::vector<Fault> faults = readScript();
    // Set by the caller after construction. While it is empty, find matches only faults without a
    // path prefix, which is the case for the serve loop's idle-exit.
    juce::String path;

    // An empty prefix matches every path, because every string starts with the empty one. The
    // pointer leads into faults and is valid only as long as this Script.
    const Fault* find (const char* name) const
    {
        for (const auto& fault : faults)
            if (fault.name == name && path.startsWith (fault.pathPrefix))
                return &fault;

        return nullptr;
    }

    bool has (const char* name) const { return find (name) != nullptr; }

    // Compares the value and ignores the path prefix, since a job's stage belongs to no request. A
    // bare "hold" has an empty value and so matches only the empty stage id, which runJob uses for
    // the queued state.
    bool holds (const juce::String& stageId) const
    {
        for (const auto& fault : faults)
            if (fault.name == "hold" && fault.value == stageId)
                return true;

        return false;
    }

    // The fallback applies only when the fault is absent. A fault without a value, such as a bare
    // "slow", gives 0, which the delay and limit checks treat as off.
    int number (const char* name, int fallback) const
    {
        const auto* fault = find (name);
        return fault != nullptr ? fault->value.getIntValue() : fallback;
    }
};

//==============================================================================
struct Category
{
    // Serves as the key in the request's counts, as the folder name, and as the start of the file
    // name and the sample id.
    const char* id;
    const char* section;
    bool isLoop;
};

// The order here is the order of the samples in the manifest, and it also decides which track each
// sample is cut from.
const Category categories[] = {
    { "kick", "drums", false }, { "snare_clap", "drums", false }, { "hat_closed", "drums", false },
    { "hat_open", "drums", false }, { "perc", "drums", false }, { "bass", "bass", false },
    { "chord", "music", false }, { "vocal", "vocals", false },
    { "drum_loop", "loop", true }, { "top_loop", "loop", true }, { "perc_loop", "loop", true },
    { "bass_loop", "loop", true }, { "chord_loop", "loop", true }, { "pad_loop", "loop", true },
    { "vocal_loop", "loop", true },
    { "fx", "fx", false }, { "fx_loop", "loop", true }, { "texture_loop", "loop", true },
};

// At 120 beats a minute a bar of four beats lasts 2 seconds, so a loop of 4 bars is 8 seconds, or
// 352800 frames at 44100 Hz.
constexpr double loopTempo = 120.0;
constexpr double oneShotSeconds = 0.25;
// Each point becomes two bytes, a minimum and a maximum, so a waveform is 64 bytes before Base64.
constexpr int waveformPoints = 32;

struct Input
{
    juce::String path, stem, songName;
};

// Flattens the sources into one entry per audio file. A source with a "stems" object gives one
// entry per stem, all with the song's name, and its "path" is then not looked at. One with only a
// "path" gives one entry without stem or song name. Anything else is skipped, and a value that is
// not an array gives an empty list.
std::vector<Input> inputsOf (const juce::var& sources)
{
    std::vector<Input> inputs;

    if (const auto* array = sources.getArray())
    {
        for (const auto& source : *array)
        {
            if (auto* stems = source.getProperty ("stems", {}).getDynamicObject())
            {
                for (const auto& stem : stems->getProperties())
                    inputs.push_back ({ stem.value.toString(), stem.name.toString(), source.getProperty ("name", {}).toString() });
            }
            else if (source.getProperty ("path", {}).isString())
            {
                inputs.push_back ({ source["path"].toString(), {}, {} });
            }
        }
    }

    return inputs;
}

juce::String waveformOf (const juce::AudioBuffer<float>& buffer)
{
    juce::MemoryBlock bytes;
    const auto frames = buffer.getNumSamples();

    for (int point = 0; point < waveformPoints; ++point)
    {
        // Both ends come from the same formula, so neighbouring ranges meet without gaps: with
        // 11025 frames, point 1 starts at 344 and ends at 689, where point 2 starts.
        const auto start = frames * point / waveformPoints;
        // With fewer frames than points some ranges would be empty, so each takes at least one
        // frame. With 10 frames, points 0 to 3 all read frame 0.
        const auto length = juce::jmax (1, frames * (point + 1) / waveformPoints - start);
        const auto range = frames > 0 ? buffer.findMinMax (0, start, juce::jmin (length, frames - start)) : juce::Range<float>();
        // The limit keeps samples beyond full scale from wrapping round in a signed byte: 1.0
        // gives 127, and 1.5 gives 127 as well.
        const auto toByte = [] (float v) { return (char) (juce::int8) juce::jlimit (-127, 127, juce::roundToInt (v * 127.0f)); };
        const char pair[] = { toByte (range.getStart()), toByte (range.getEnd()) };
        bytes.append (pair, 2);
    }

    return juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
}

/** Writes a pack folder into outDir; returns the folder, or an error text. */
struct PackResult
{
    juce::File folder;
    // Stays 0 when writePack returns early.
    int samples = 0;
    juce::String error;
    juce::Array<juce::var> trackErrors;
};

// Keeps only the file name: "/music/a.wav" is reported as "a.wav". A path without a slash is kept
// whole.
juce::var trackError (const juce::String& path, const juce::String& error)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("file", path.fromLastOccurrenceOf ("/", false, false));
    object->setProperty ("error", error);
    // The var takes over the released object and counts references to it, so nothing has to delete
    // it. The other JSON builders here rely on the same rule.
    return object.release();
}

// Opens all inputs first, then cuts sounds category by category, then writes the manifest.
// Unreadable inputs are gathered in trackErrors and do not stop the pack; only when none is left,
// or a file cannot be written, is error set. It touches no Job, so the caller can run it without
// holding a lock.
PackResult writePack (const juce::var& request)
{
    PackResult result;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    struct Readable
    {
        Input input;
        std::unique_ptr<juce::AudioFormatReader> reader;
    };
    std::vector<Readable> readable;

    for (const auto& input : inputsOf (request["sources"]))
    {
        std::unique_ptr<juce::AudioFormatReader> reader;

        // juce::File expects an absolute path, so a relative one is not passed on and counts as
        // unreadable.
        if (juce::File::isAbsolutePath (input.path))
            reader.reset (formats.createReaderFor (juce::File (input.path)));

        // An input without frames is refused here, so the cutting below has at least one frame to
        // read.
        if (reader != nullptr && reader->lengthInSamples > 0)
            readable.push_back ({ input, std::move (reader) });
        else
            result.trackErrors.add (trackError (input.path, "could not be read"));
    }

    if (readable.empty())
    {
        result.error = "None of the tracks could be read.";
        return result;
    }

    const juce::File outDir (request["out_dir"].toString());
    auto packName = request["name"].toString().trim();

    if (packName.isEmpty())
        packName = "Stand-in Pack";

    // Picks a name that is not yet taken in out_dir, so a second job with the same pack name gets
    // its own folder and leaves the first pack alone.
    result.folder = outDir.getNonexistentChildFile (juce::File::createLegalFileName (packName), {}, true);
    // A missing value gives 4 bars, and values outside 1 to 8 are moved to the nearer end, so 20
    // becomes 8.
    const auto bars = juce::jlimit (1, 8, (int) request.getProperty ("bars", 4));

    juce::Array<juce::var> samples;
    const auto counts = request["counts"];
    juce::WavAudioFormat wav;

    for (const auto& category : categories)
    {
        // Categories the request does not name get no samples, and one category is capped at 64.
        const auto count = juce::jlimit (0, 64, (int) counts.getProperty (category.id, 0));

        for (int i = 0; i < count; ++i)
        {
            // The sample count runs on across categories, so the tracks take turns over the whole
            // pack: with 3 tracks, samples 1, 4 and 7 come from the first.
            auto& source = readable[(size_t) (samples.size() % (int) readable.size())];
            auto& reader = *source.reader;
            const auto seconds = category.isLoop ? bars * 4 * 60.0 / loopTempo : oneShotSeconds;
            const auto wanted = (juce::int64) (seconds * reader.sampleRate);
            // An input shorter than the wanted length is used whole, which makes the sound shorter
            // and leaves no room to shift its start.
            const auto frames = (int) juce::jmin (wanted, reader.lengthInSamples);
            const auto room = reader.lengthInSamples - frames;
            // Each further sample of a category starts 0.37 seconds later and wraps round before
            // the end. In a 10 second file at 44100 Hz a one-shot has 429975 frames of room:
            // sample 1 starts at 16317, while sample 27 would start at 440559 and wraps to 10583.
            // The start never exceeds room, so the read stays inside the file.
            const auto start = room > 0 ? ((juce::int64) i * (juce::int64) (0.37 * reader.sampleRate)) % (room + 1) : 0;
            // Mono stays mono, and of inputs with more than two channels the first two are used.
            const auto channels = (int) juce::jlimit (1u, 2u, reader.numChannels);

            juce::AudioBuffer<float> buffer (channels, frames);
            reader.read (&buffer, 0, frames, start, true, channels > 1);

            // Numbers start at 1 and are padded to two digits, as in "kick/kick_01.wav". The
            // manifest stores this relative path, so the pack folder can be moved.
            const auto relative = juce::String (category.id) + "/" + category.id + "_" + juce::String (i + 1).paddedLeft ('0', 2) + ".wav";
            const auto file = result.folder.getChildFile (relative);
            file.getParentDirectory().createDirectory();

            std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
            std::unique_ptr<juce::AudioFormatWriter> writer;

            if (stream != nullptr)
                writer.reset (wav.createWriterFor (stream.get(), reader.sampleRate, (unsigned int) channels, 24, {}, 0));

            if (writer == nullptr)
            {
                result.error = "Could not write " + file.getFullPathName();
                return result;
            }

            // A writer that was created owns the stream and deletes it. Until then the unique_ptr
            // has to keep it, so that a failed createWriterFor does not leak it.
            stream.release();
            writer->writeFromAudioSampleBuffer (buffer, 0, frames);
            // Destroying the writer completes the WAV header and closes the file, so the sound is
            // finished before the manifest names it.
            writer.reset();

            auto sample = std::make_unique<juce::DynamicObject>();
            sample->setProperty ("id", juce::String (category.id) + "-" + juce::String (i + 1));
            sample->setProperty ("category", category.id);
            sample->setProperty ("section", category.section);
            sample->setProperty ("kind", category.isLoop ? "loop" : "one-shot");
            sample->setProperty ("subkind", source.input.stem);
            sample->setProperty ("source", juce::File (source.input.path).getFileName());
            sample->setProperty ("key", category.isLoop ? "A minor" : "");
            sample->setProperty ("note", category.isLoop ? "" : "A");
            sample->setProperty ("chord", "");
            sample->setProperty ("file", relative);
            sample->setProperty ("length_ms", juce::roundToInt (frames * 1000.0 / reader.sampleRate));
            sample->setProperty ("bars", category.isLoop ? bars : 0);
            sample->setProperty ("bpm", category.isLoop ? loopTempo : 0.0);
            sample->setProperty ("waveform", waveformOf (buffer));
            samples.add (sample.release());
        }
    }

    juce::Array<juce::var> tracks;

    for (const auto& source : readable)
    {
        auto track = std::make_unique<juce::DynamicObject>();
        track->setProperty ("file", juce::File (source.input.path).getFileName());
        track->setProperty ("path", source.input.path);
        tracks.add (track.release());
    }

    auto manifest = std::make_unique<juce::DynamicObject>();
    manifest->setProperty ("format", "vendaro-pack");
    manifest->setProperty ("version", 1);
    manifest->setProperty ("id", juce::Uuid().toDashedString());
    manifest->setProperty ("name", packName);
    manifest->setProperty ("created", juce::Time::getCurrentTime().toISO8601 (true));
    manifest->setProperty ("bars", bars);
    // Any value other than "best", including a missing one, is recorded as "fast".
    manifest->setProperty ("quality", request["quality"].toString() == "best" ? "best" : "fast");
    manifest->setProperty ("tracks", tracks);
    manifest->setProperty ("sources", request["sources"]);
    manifest->setProperty ("requested", counts);
    manifest->setProperty ("samples", samples);

    // The manifest comes last, so that a folder with a manifest always has its sounds.
    result.folder.createDirectory();

    // With all counts at zero no sample has created the folder, so the line above does it;
    // otherwise that call changes nothing.
    if (! result.folder.getChildFile ("manifest.json").replaceWithText (juce::JSON::toString (manifest.release(), false)))
        result.error = "Could not write the manifest";

    result.samples = samples.size();
    return result;
}

//==============================================================================
struct Job
{
    juce::String id, name;
    juce::var request;
    // Atomic, so the job thread can poll it without the lock. It is only ever set to true; a
    // cancelled job cannot be resumed.
    std::atomic<bool> cancelRequested { false };

    std::mutex lock;
    juce::String state = "queued", stage = "Waiting", stageId = "wait", error, pack, packName;
    double percent = 0.0;
    int track = 0, tracks = 0, samples = 0, download = 0, megabytes = 0;
    juce::Array<juce::var> trackErrors;

    // Copies all fields under one lock, so a poll cannot see the stage of one step with the
    // percentage of another. The mutex is not recursive, so callers must not hold it.
    juce::var toJson()
    {
        const std::lock_guard<std::mutex> guard (lock);
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("id", id);
        object->setProperty ("state", state);
        object->setProperty ("stage", stage);
        object->setProperty ("stage_id", stageId);
        object->setProperty ("name", name);
        // An empty text becomes JSON null here and for pack, so a client can tell "none" from a
        // value.
        object->setProperty ("error", error.isEmpty() ? juce::var() : juce::var (error));
        object->setProperty ("pack", pack.isEmpty() ? juce::var() : juce::var (pack));
        object->setProperty ("pack_name", packName);
        object->setProperty ("percent", percent);
        object->setProperty ("track", track);
        object->setProperty ("tracks", tracks);
        object->setProperty ("samples", samples);
        object->setProperty ("download", download);
        object->setProperty ("megabytes", megabytes);
        object->setProperty ("track_errors", trackErrors);
        return object.release();
    }

    // Also moves a queued job to running, so the first step is what ends the queued state.
    void set (const juce::String& newStage, const juce::String& newStageId, double newPercent)
    {
        const std::lock_guard<std::mutex> guard (lock);
        state = "running";
        stage = newStage;
        stageId = newStageId;
        percent = newPercent;
    }

    bool isActive()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return state == "queued" || state == "running";
    }
};

// Belongs to the process and not to the engine object, so a scripted restart does not bring the
// download back.
std::atomic<bool> modelDownloaded { false };

/** Waits while the script holds the job at the stage (at most ten minutes, so that a test that
    went away leaves no engine behind); false when the job was cancelled meanwhile. */
bool waitWhileHeld (const Job& job, const juce::String& stageId)
{
    const auto limit = Clock::now() + std::chrono::minutes (10);

    // A new Script in each pass reads the file again, which is how a rewritten script frees the
    // job within about 10 ms. The cancel flag is tested first, so a held job can still be
    // cancelled.
    while (! job.cancelRequested && Script().holds (stageId) && Clock::now() < limit)
        sleepMs (10);

    // Running into the time limit also gives true, so the job then goes on as if it had been
    // released.
    return ! job.cancelRequested;
}

// The job's whole life, on its own thread. Each step returns false once the job is cancelled, and
// that result passes through going, so all later steps are skipped and the job ends as cancelled.
// The shared_ptr is taken by value to keep the job alive for the thread.
void runJob (std::shared_ptr<Job> job, int stepMs)
{
    const auto step = [&] (const juce::String& stage, const juce::String& stageId, double percent) {
        if (job->cancelRequested)
            return false;

        // The stage is published before the wait, so a test can see that the job has reached the
        // stage it is held at.
        job->set (stage, stageId, percent);

        if (! waitWhileHeld (*job, stageId))
            return false;

        sleepMs (stepMs);
        return ! job->cancelRequested.load();
    };

    const auto finish = [&] (const juce::String& state, const juce::String& stage) {
        const std::lock_guard<std::mutex> guard (job->lock);
        job->state = state;
        job->stage = stage;
        // The state's name doubles as the stage id, so a cancelled job reports "cancelled" in
        // both.
        job->stageId = state;
    };

    sleepMs (stepMs);
    const auto trackCount = (int) inputsOf (job->request["sources"]).size();
    // The empty stage id stands for a bare "hold". The job is still queued at this point, because
    // only the first step sets it to running.
    auto going = waitWhileHeld (*job, {}) && step ("Loading", "load", 2.0);

    // The exchange lets exactly one job show the download, even when two start together. It comes
    // after going, so a job cancelled while queued does not use it up.
    if (going && ! modelDownloaded.exchange (true))
    {
        {
            const std::lock_guard<std::mutex> guard (job->lock);
            job->megabytes = 80;
        }

        // Five steps, at 0, 25, 50, 75 and 100, so with the default step time the download lasts
        // about 200 ms.
        for (int percent = 0; percent <= 100 && going; percent += 25)
        {
            {
                const std::lock_guard<std::mutex> guard (job->lock);
                job->download = percent;
            }
            going = step ("Downloading the stem model", "download", 5.0);
        }
    }

    for (int t = 1; t <= trackCount && going; ++t)
    {
        {
            const std::lock_guard<std::mutex> guard (job->lock);
            job->track = t;
            job->tracks = trackCount;
        }
        // Moves from 10 towards 60 per cent: two tracks give 35 and 60. The next stage starts at
        // 65, so the figure does not fall back.
        going = step ("Separating stems", "separate", 10.0 + 50.0 * t / juce::jmax (1, trackCount));
    }

    going = going && step ("Slicing drums", "drums", 65.0)
                  && step ("Cutting loops", "loops", 75.0)
                  && step ("Making effects and textures", "fx", 85.0)
                  && step ("Writing the pack", "write", 95.0);

    if (! going)
    {
        finish ("cancelled", "Cancelled");
        return;
    }

    // Runs before the lock is taken, so requests for the job's state are answered while the files
    // are being written.
    auto result = writePack (job->request);
    // Held to the end of the function, so a client sees the final state together with the pack
    // path and the sample count.
    const std::lock_guard<std::mutex> guard (job->lock);
    // Copied in both outcomes, so a finished job can still report tracks that were left out.
    job->trackErrors = result.trackErrors;

    if (result.error.isNotEmpty())
    {
        job->state = "error";
        job->stage = "Done";
        job->error = result.error;
        logLine ("job " + job->id + " failed: " + result.error);
        return;
    }

    job->state = "done";
    job->stage = "Done";
    job->stageId = "done";
    job->percent = 100.0;
    job->samples = result.samples;
    job->pack = result.folder.getFullPathName();
    // The folder's actual name, which differs from the requested one when that was taken or had
    // characters a file name cannot hold.
    job->packName = result.folder.getFileName();
    logLine ("job " + job->id + " wrote " + job->pack);
}

//==============================================================================
struct Answer
{
    int status = 200;
    juce::String body;
};

// The default covers 503, the only other status the engine sends.
juce::String reasonPhrase (int status)
{
    switch (status)
    {
        case 200: return "OK";
        case 201: return "Created";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        default:  return "Service Unavailable";
    }
}

Answer jsonAnswer (int status, const juce::var& value)
{
    // The last argument puts the JSON on a single line.
    return { status, juce::JSON::toString (value, true) };
}

juce::var errorObject (const juce::String& text)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("error", text);
    return object.release();
}

juce::var okObject (bool ok)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("ok", ok);
    return object.release();
}

struct Request
{
    juce::String method, path, body;
};

// The serve loop accepts connections and hands each to a thread of its own, which reads one
// request, applies the scripted faults, answers and closes. Only the serve thread replaces the
// listener; request threads ask for that through restartWanted. jobs and nextJob are guarded by
// jobsLock. Where jobsLock and a job's lock are both needed, jobsLock comes first, and new code
// must keep that order.
class Engine
{
public:
    bool listen()
    {
        auto socket = std::make_unique<juce::StreamingSocket>();

        if (! socket->createListener (0, "127.0.0.1"))
            return false;

        listener = std::move (socket);
        writeEngineFile();
        return true;
    }

    void serve()
    {
        while (true)
        {
            // Read again in each round, so a test can shorten the limit while the engine runs.
            // Only an accepted connection renews the time; a running job does not.
            const auto idleLimit = Script().number ("idle-exit", 60000);

            if (Clock::now() - lastRequest.load() > std::chrono::milliseconds (idleLimit))
            {
                logLine ("idle, exiting");
                return;
            }

            if (restartWanted.exchange (false))
                restart();

            // The short wait sets the pace of the loop: idle time and restart requests are looked
            // at about every 50 ms, even when nobody connects.
            if (listener->waitUntilReady (true, 50) != 1)
                continue;

            if (auto* connection = listener->waitForNextConnection())
            {
                lastRequest = Clock::now();
                // A thread per connection keeps a silent, stalled or slow answer from blocking the
                // others. waitForNextConnection hands over ownership of the socket, so the thread
                // wraps it at once.
                std::thread ([this, connection] { handle (std::unique_ptr<juce::StreamingSocket> (connection)); }).detach();
            }
        }
    }

private:
    std::unique_ptr<juce::StreamingSocket> listener;
    const Clock::time_point started = Clock::now();
    std::atomic<Clock::time_point> lastRequest { Clock::now() };
    std::atomic<bool> restartWanted { false };
    // Counts only answers given while restart-after applies to the request's path, and is not
    // reset by a restart.
    std::atomic<int> answered { 0 };
    std::atomic<int> failedAnswers { 0 };

    std::mutex jobsLock;
    std::vector<std::shared_ptr<Job>> jobs;
    // Keeps counting across a restart, so an id from before it is not given to a new job and stays
    // unknown.
    int nextJob = 1;

    void writeEngineFile()
    {
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("port", listener->getBoundPort());
        object->setProperty ("pid", (int) getpid());

        const auto file = supportFile ("engine.json");
        // The text is written under another name first, so a client that is waiting for
        // engine.json does not read half of it.
        const auto temporary = file.getSiblingFile ("engine.json.tmp");
        temporary.replaceWithText (juce::JSON::toString (object.release(), true));
        temporary.moveFileTo (file);
        logLine ("listening on port " + juce::String (listener->getBoundPort()));
    }

    void restart()
    {
        {
            const std::lock_guard<std::mutex> guard (jobsLock);

            // The job threads run on after the list is cleared, so they are told to stop and end
            // at their next check.
            for (auto& job : jobs)
                job->cancelRequested = true;

            jobs.clear();
        }

        // The old listener stays open until the new one is bound, so the system cannot hand out
        // the same port again.
        auto old = std::move (listener);

        if (! listen())
            std::exit (1);

        old->close();
        logLine ("restarted");
    }

    // Collects bytes until the header and the announced body are complete, and parses only then.
    // Gives nothing if the client closes early or the request is not complete within 5 seconds.
    static std::optional<Request> readRequest (juce::StreamingSocket& socket)
    {
        juce::MemoryOutputStream received;
        char chunk[4096];
        const auto deadline = Clock::now() + std::chrono::seconds (5);

        while (Clock::now() < deadline)
        {
            const auto text = received.toString();
            const auto headerEnd = text.indexOf ("\r\n\r\n");

            if (headerEnd >= 0)
            {
                const auto header = text.substring (0, headerEnd);
                // The name is matched without regard to case. Without the header the length is 0
                // and the request is complete after the blank line, as with a GET.
                const auto length = header.fromFirstOccurrenceOf ("Content-Length:", false, true).getIntValue();
                // Counted in bytes, not characters, because Content-Length counts bytes too. A
                // header of 60 bytes puts the body at byte 64, and with a length of 20 the request
                // is complete at 84 bytes.
                const auto bodyStart = (size_t) header.getNumBytesAsUTF8() + 4;

                if (received.getDataSize() >= bodyStart + (size_t) length)
                {
                    const auto* data = static_cast<const char*> (received.getData());
                    const auto requestLine = header.upToFirstOccurrenceOf ("\r\n", false, false);
                    return Request { requestLine.upToFirstOccurrenceOf (" ", false, false),
                                     requestLine.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false),
                                     juce::String::fromUTF8 (data + bodyStart, length) };
                }
            }

            // A timeout here only leads back to the deadline check and is not an error.
            if (socket.waitUntilReady (true, 100) != 1)
                continue;

            const auto n = socket.read (chunk, sizeof (chunk), false);

            if (n <= 0)
                return {};

            received.write (chunk, (size_t) n);
        }

        return {};
    }

    static bool sendBytes (juce::StreamingSocket& socket, const void* data, size_t size)
    {
        while (size > 0)
        {
            // send may take only part of the data, so the loop goes on from where it stopped.
            // MSG_NOSIGNAL turns a connection closed by the client into an error; the default
            // signal would end the whole process.
            const auto sent = ::send (socket.getRawSocketHandle(), data, size, MSG_NOSIGNAL);

            // EAGAIN means the send buffer is full. The client gets a second to make room before
            // sending is given up.
            if (sent < 0 && errno == EAGAIN && socket.waitUntilReady (false, 1000) == 1)
                continue;

            if (sent <= 0)
                return false;

            data = static_cast<const char*> (data) + sent;
            size -= (size_t) sent;
        }

        return true;
    }

    /** Waits until the client closes the connection, at most a minute. */
    static void holdOpen (juce::StreamingSocket& socket)
    {
        char chunk[256];
        const auto deadline = Clock::now() + std::chrono::seconds (60);

        while (Clock::now() < deadline)
        {
            const auto ready = socket.waitUntilReady (true, 100);

            // Data that still arrives is read and thrown away. A read of 0 bytes is how a close by
            // the client shows.
            if (ready < 0 || (ready == 1 && socket.read (chunk, sizeof (chunk), false) <= 0))
                return;
        }
    }

    // Applies the faults in a fixed order: those that give no answer, then delays, then the
    // routing, then changes to the answer. Because routing comes after the delays, a stalled or
    // slow POST creates its job only once the wait is over.
    void handle (std::unique_ptr<juce::StreamingSocket> socket)
    {
        const auto request = readRequest (*socket);

        if (! request)
            return;

        Script script;
        // Must be set before the first lookup, or faults limited to a path would not be found.
        script.path = request->path;

        // With fail:2 the counter reads 0 and 1 for the first two requests, which are closed, and
        // 2 for the third, which goes on. Requests that could not be read in full are not counted.
        if (const auto limit = script.number ("fail", 0); limit > 0 && failedAnswers++ < limit)
            return;

        if (script.has ("silent"))
        {
            logLine ("silent " + request->method + " " + request->path);
            holdOpen (*socket);
            return;
        }

        if (script.has ("stall"))
            stall (*request);

        if (const auto delay = script.number ("slow", 0); delay > 0)
            sleepMs (delay);

        auto answer = route (*request, script);

        // The request has already been carried out and the status is kept, so a POST /jobs
        // answered with HTML has still started its job.
        if (script.has ("non-json"))
            answer.body = "<html><body>Internal error</body></html>";

        sendAnswer (*socket, answer, script);

        // The header has no Content-Length, so in HTTP/1.0 only the close marks the end of the
        // body. Left open, the client has the whole text but cannot tell that it is complete.
        if (script.has ("left-open"))
            holdOpen (*socket);

        socket->close();

        // Tested after the close, so the answer that reaches the limit is still delivered. The
        // equality makes it fire once per limit: with restart-after:3 the fourth answer does
        // nothing.
        if (const auto limit = script.number ("restart-after", 0); limit > 0 && ++answered == limit)
            restartWanted = true;
    }

    /** Waits while the script stalls the request's path, at most a minute. */
    static void stall (const Request& request)
    {
        logLine ("stalled " + request.method + " " + request.path);
        const auto limit = Clock::now() + std::chrono::minutes (1);

        while (Clock::now() < limit)
        {
            // A new Script per pass picks up a rewritten file, and it needs the path again because
            // a prefix may limit the stall.
            Script script;
            script.path = request.path;

            if (! script.has ("stall"))
                return;

            sleepMs (10);
        }
    }

    static void sendAnswer (juce::StreamingSocket& socket, const Answer& answer, const Script& script)
    {
        juce::String header;

        if (! script.has ("headerless"))
            header << "HTTP/1.0 " << answer.status << " " << reasonPhrase (answer.status) << "\r\n"
                   << "Content-Type: application/json\r\n\r\n";

        if (script.has ("oversized"))
        {
            sendBytes (socket, header.toRawUTF8(), header.getNumBytesAsUTF8());
            const std::string spaces (1 << 20, ' ');

            // Counting from 0 to 64 gives 65 blocks of 1 MiB, just over the 64 MiB mark. JSON
            // allows leading white space, so only the size makes this answer unusual. Sending
            // stops once the client has gone.
            for (int i = 0; i <= 64; ++i)
                if (! sendBytes (socket, spaces.data(), spaces.size()))
                    return;

            sendBytes (socket, answer.body.toRawUTF8(), answer.body.getNumBytesAsUTF8());
            return;
        }

        const auto bytes = header + answer.body;
        const auto* data = bytes.toRawUTF8();
        const auto size = bytes.getNumBytesAsUTF8();

        // The header is dripped as well: 300 bytes at drip:10 take at least 3 seconds. The
        // connection never falls idle for long, so a timeout for single reads alone does not end
        // it.
        if (const auto dripMs = script.number ("drip", 0); dripMs > 0)
        {
            for (size_t i = 0; i < size; ++i)
            {
                if (! sendBytes (socket, data + i, 1))
                    return;

                sleepMs (dripMs);
            }

            return;
        }

        sendBytes (socket, data, size);
    }

    // Returns shared ownership, so the job stays valid for the caller even if a restart clears the
    // list meanwhile.
    std::shared_ptr<Job> findJob (const juce::String& id)
    {
        const std::lock_guard<std::mutex> guard (jobsLock);

        for (auto& job : jobs)
            if (job->id == id)
                return job;

        return nullptr;
    }

    // The path is compared as sent. An unknown job gives 404 whatever the method, and so does a
    // known job with a method or ending that is not served.
    Answer route (const Request& request, const Script& script)
    {
        const auto& path = request.path;

        if (request.method == "GET" && path == "/health")
            return health (script);

        if (request.method == "GET" && path == "/jobs")
            return listJobs();

        if (request.method == "POST" && path == "/jobs")
            return submit (request.body, script);

        if (path.startsWith ("/jobs/"))
        {
            const auto rest = path.substring (6);
            const auto isCancel = rest.endsWith ("/cancel");
            // "/jobs/" has 6 characters and "/cancel" has 7, so "/jobs/job-3/cancel" leaves
            // "job-3".
            const auto job = findJob (isCancel ? rest.dropLastCharacters (7) : rest);

            if (job == nullptr)
                return jsonAnswer (404, errorObject ("No such job"));

            if (request.method == "POST" && isCancel)
                return cancel (*job);

            if (request.method == "GET" && ! isCancel)
                return jsonAnswer (200, job->toJson());
        }

        return jsonAnswer (404, errorObject ("Not found"));
    }

    Answer health (const Script& script) const
    {
        const auto lateMs = script.number ("health-late", 0);
        // Measured from the creation of the engine object, so a restart does not begin the late
        // period again.
        const auto sinceStart = std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - started).count();
        // health-never wins over health-late. Without either fault the limit is 0 and the engine
        // is ready at once.
        const auto ready = ! script.has ("health-never") && sinceStart >= lateMs;
        return jsonAnswer (ready ? 200 : 503, okObject (ready));
    }

    Answer listJobs()
    {
        juce::Array<juce::var> list;
        const std::lock_guard<std::mutex> guard (jobsLock);

        for (auto& job : jobs)
            list.add (job->toJson());

        return jsonAnswer (200, list);
    }

    Answer submit (const juce::String& body, const Script& script)
    {
        if (script.has ("refuse"))
            return jsonAnswer (400, errorObject ("The stand-in engine refuses this job."));

        if (script.has ("refuse-bare"))
            return jsonAnswer (503, new juce::DynamicObject());

        const auto request = vd::parseJsonSafely (body);
        const auto outDir = request["out_dir"].toString();

        // The folder has to exist already. A body that is not a JSON object has no out_dir and is
        // refused here as well.
        if (! juce::File::isAbsolutePath (outDir) || ! juce::File (outDir).isDirectory())
            return jsonAnswer (400, errorObject ("out_dir is not a folder"));

        // Only checks that some input is named. Whether a file can be read shows later, as a track
        // error or a failed job.
        if (inputsOf (request["sources"]).empty())
            return jsonAnswer (400, errorObject ("No sources"));

        auto job = std::make_shared<Job>();
        job->request = request;
        job->name = request["name"].toString();
        {
            const std::lock_guard<std::mutex> guard (jobsLock);
            // Number and list entry are made under one lock, so ids are unique and the list stays
            // in the order of submission.
            job->id = "job-" + juce::String (nextJob++);
            jobs.push_back (job);
        }

        // The step time is fixed at submission; a later change to the script affects only new
        // jobs, while holds are read again at every stage.
        std::thread (runJob, job, script.number ("step", 40)).detach();
        logLine ("job " + job->id + " queued");

        // The id faults below change only this copy. The job keeps its real id, runs as usual and
        // can be found through GET /jobs.
        auto answer = job->toJson();

        if (script.has ("no-id"))
            answer.getDynamicObject()->removeProperty ("id");

        if (script.has ("bad-id"))
            answer.getDynamicObject()->setProperty ("id", "../../" + job->id);

        return jsonAnswer (201, answer);
    }

    // Sets the state at once, so the answer already says "cancelled" while the job thread may
    // still be in a step. A job that has ended is left as it is and the answer is still 200, so
    // cancelling twice does no harm.
    static Answer cancel (Job& job)
    {
        if (job.isActive())
        {
            job.cancelRequested = true;
            // Taken only after isActive has let go of the lock, and released by the end of this
            // block before toJson takes it again, because the mutex is not recursive.
            const std::lock_guard<std::mutex> guard (job.lock);
            job.state = "cancelled";
            job.stage = "Cancelled";
        }

        return jsonAnswer (200, job.toJson());
    }
};
}

// Returns 2 for wrong arguments, 1 when no port could be opened, and 0 after an idle exit.
int main (int argc, char** argv)
{
    if (argc != 2 || juce::String (argv[1]) != "serve")
        return 2;

    // Has to come before listen, which writes engine.json and the first log line into this folder.
    vd::supportFolder().createDirectory();
    Engine engine;

    if (! engine.listen())
        return 1;

    engine.serve();
    return 0;
}
