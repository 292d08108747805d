// What the editor costs while nothing moves. A real VendaroProcessor plays through a running
// audio device and its editor is shown in a window on the display; each page is shown in turn
// with a pack loaded, left to settle, and then the process's CPU time is read per thread from
// /proc over the measured seconds, as a share of one core, with the threads' wake-ups (context
// switches) per second. The last figure is BROWSE while one row plays. Two figures come first,
// to tell JUCE's share from the editor's: the processor and the device with no window, then with
// an empty window (JUCE's own wake-ups for a window: its refreshes). The program runs JUCE's own
// message loop, as the standalone does.
//
// The device is JACK's when a server answers (bench/idle-cost.sh starts one with its dummy
// driver, which keeps real time), else an ALSA output that discards what it gets; ALSA's
// discarding output takes blocks as fast as they come, so its audio thread runs flat out.
//
//     VendaroIdleCost [seconds per page, default 15]
//
// bench/idle-cost.sh runs it on its own X server, at the display's refresh rate of choice.

#include "BrowseFixtures.h"
#include "TestHelpers.h"
#include "packs/Folders.h"
#include "processor/VendaroProcessor.h"
#include "window/VendaroEditor.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <map>
#include <unistd.h>

namespace
{
constexpr int settleMs = 3000;
constexpr int playingRow = 2;

/** One thread's CPU time (nanoseconds on a core) and context switches so far. */
struct ThreadTimes
{
    juce::String name;
    double cpuNs = 0.0;
    double switches = 0.0;
};

juce::String firstLine (const juce::File& file)
{
    return file.loadFileAsString().upToFirstOccurrenceOf ("\n", false, false).trim();
}

double statusField (const juce::String& status, const juce::String& field)
{
    return status.fromFirstOccurrenceOf (field + ":", false, false).trim().getDoubleValue();
}

std::map<int, ThreadTimes> sampleThreads()
{
    std::map<int, ThreadTimes> threads;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*",
                                                            juce::File::findDirectories))
    {
        const auto task = entry.getFile();
        const auto status = task.getChildFile ("status").loadFileAsString();
        ThreadTimes times;
        times.name = firstLine (task.getChildFile ("comm"));
        times.cpuNs = firstLine (task.getChildFile ("schedstat")).upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
        times.switches = statusField (status, "voluntary_ctxt_switches") + statusField (status, "nonvoluntary_ctxt_switches");
        threads[task.getFileName().getIntValue()] = times;
    }

    return threads;
}

/** Passes the device's blocks to the player and notes which thread calls it. */
struct NotedAudioThread : juce::AudioIODeviceCallback
{
    juce::AudioIODeviceCallback& player;
    std::atomic<int> thread { 0 };

    explicit NotedAudioThread (juce::AudioIODeviceCallback& p) : player (p) {}

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext& context) override
    {
        if (thread.load (std::memory_order_relaxed) == 0)
            thread.store ((int) gettid());

        player.audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { player.audioDeviceAboutToStart (device); }
    void audioDeviceStopped() override { player.audioDeviceStopped(); }
    void audioDeviceError (const juce::String& message) override { player.audioDeviceError (message); }
};

/** The threads' shares of a core and wake-ups per second between two samples, grouped as the
    message thread, JUCE's timer thread, the audio device's thread and the rest. */
void printShares (const juce::String& label, const std::map<int, ThreadTimes>& before,
                  const std::map<int, ThreadTimes>& after, double seconds, int audioThread)
{
    const auto messageThread = (int) getpid();
    double total = 0.0, message = 0.0, timer = 0.0, audio = 0.0, other = 0.0;
    double messageWakeups = 0.0, timerWakeups = 0.0, audioWakeups = 0.0;

    for (const auto& [id, end] : after)
    {
        const auto start = before.find (id);
        const auto cpu = end.cpuNs - (start != before.end() ? start->second.cpuNs : 0.0);
        const auto switches = end.switches - (start != before.end() ? start->second.switches : 0.0);
        const auto share = 100.0 * cpu / (seconds * 1.0e9);
        total += share;

        if (id == messageThread)
            message += share, messageWakeups += switches;
        else if (end.name.startsWith ("JUCE Timer"))
            timer += share, timerWakeups += switches;
        else if (id == audioThread)
            audio += share, audioWakeups += switches;
        else
            other += share;
    }

    std::printf ("%-16s %7.2f %9.2f %7.2f %7.2f %7.2f %10.0f %8.0f %8.0f\n", label.toRawUTF8(), total, message, timer,
                 audio, other, messageWakeups / seconds, timerWakeups / seconds, audioWakeups / seconds);
    std::fflush (stdout);
}

/** An ALSA set-up whose only output discards what it gets, and the JACK server named by the
    environment (none when it names none: the machine's own is not reached). */
void useDiscardingAudioOutput (const juce::File& folder)
{
    const auto config = folder.getChildFile ("asound.conf");
    config.replaceWithText ("pcm.vendaro_idle {\n"
                            "    type null\n"
                            "    hint { show on description \"Vendaro idle output\" }\n"
                            "}\n");
    setenv ("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + config.getFullPathName()).toRawUTF8(), 1);
    setenv ("JACK_DEFAULT_SERVER", "vendaro-idle-no-server", 0);
    setenv ("JACK_NO_START_SERVER", "1", 1);
}

/** A pack of one-shots and loops; the row that plays is 30 s long so that it outlasts a measure. */
juce::File writeIdlePack()
{
    std::vector<vdtest::TestSound> sounds;

    for (const auto* category : { "kick", "snare_clap", "hat_closed", "perc", "bass", "fx" })
        for (int i = 0; i < 3; ++i)
            sounds.push_back (vdtest::oneShot (juce::String (category) + "_" + juce::String (i) + ".wav", category));

    sounds.push_back (vdtest::loopSound ("drum_loop.wav", 120.0, 2));
    sounds.push_back (vdtest::loopSound ("music_loop.wav", 120.0, 2, "music_loop"));
    return vdtest::writeSoundPack (vd::packsFolder(), "Idle", "2024-01-01", sounds, { "Track.wav" });
}

/** The processor playing through the device, its editor in a window, and the measures. */
class IdleRun
{
public:
    IdleRun (const juce::File& pack, int secondsPerPage) : packFolder (pack), seconds (secondsPerPage)
    {
        auto error = devices.initialise (0, 2, nullptr, true);

        if (error.isEmpty() && hasJackServer())
        {
            devices.setCurrentAudioDeviceType ("JACK", true);
            error = devices.setAudioDeviceSetup (devices.getAudioDeviceSetup(), true);
        }

        auto* device = devices.getCurrentAudioDevice();

        if (error.isNotEmpty() || device == nullptr)
        {
            std::printf ("no audio device: %s\n", error.toRawUTF8());
            return;
        }

        std::printf ("audio device: %s %s, %.0f Hz, %d frames; display refresh: %s\n", device->getTypeName().toRawUTF8(),
                     device->getName().toRawUTF8(), device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples(), refreshRate().toRawUTF8());

        processor.state.setProperty ("lastPack", pack.getFullPathName(), nullptr);
        processor.loadSamplerSound (pack.getChildFile ("bass_0.wav"), 48, 0.0, "bass_0");
        player.setProcessor (&processor);
        devices.addAudioCallback (&audioThread);

        empty.setSize (1180, 760);
        ready = true;
    }

    ~IdleRun()
    {
        window.reset();
        editor.reset();
        devices.removeAudioCallback (&audioThread);
        player.setProcessor (nullptr);
    }

    bool isReady() const { return ready; }

    void start()
    {
        std::printf ("%-16s %7s %9s %7s %7s %7s %10s %8s %8s\n", "page", "core_%", "message_%", "timer_%", "audio_%",
                     "other_%", "msg_wake/s", "timer/s", "audio/s");
        measure (0);
    }

private:
    bool hasJackServer()
    {
        for (auto* type : devices.getAvailableDeviceTypes())
            if (type->getTypeName() == "JACK")
                return (type->scanForDevices(), ! type->getDeviceNames (false).isEmpty());

        return false;
    }

    static juce::String refreshRate()
    {
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            if (display->verticalFrequencyHz.has_value())
                return juce::String (*display->verticalFrequencyHz, 2) + " Hz";

        return "none reported (JUCE falls back to 100 Hz)";
    }

    static constexpr int noWindow = -2, emptyWindow = -1;

    struct Step
    {
        const char* label;
        int page;
        bool playing;
        bool mouseOver;
    };

    // The mouse rests off the window, but for one figure (the tooltips then watch it).
    static constexpr Step steps[] = { { "no window", noWindow, false, false }, { "empty window", emptyWindow, false, false },
                                      { "BROWSE", 1, false, false }, { "KIT", 2, false, false }, { "MAKE", 0, false, false },
                                      { "SAMPLER", 3, false, false }, { "BROWSE mouse over", 1, false, true },
                                      { "BROWSE playing", 1, true, false } };

    void show (int page)
    {
        if (page == emptyWindow)
        {
            // Made only now: a window on the desktop, even hidden, has JUCE's refreshes.
            window = std::make_unique<juce::DocumentWindow> ("Vendaro", juce::Colours::black, juce::DocumentWindow::allButtons);
            window->setUsingNativeTitleBar (true);
            window->setContentNonOwned (&empty, true);
            window->setTopLeftPosition (0, 0);
            window->setVisible (true);
            return;
        }

        if (editor == nullptr)
        {
            // The editor is made only now: its widgets start JUCE timers of their own.
            editor.reset (dynamic_cast<VendaroEditor*> (processor.createEditor()));
            window->setContentNonOwned (editor.get(), true);
        }

        editor->setPage (page);
    }

    void measure (size_t index)
    {
        if (index >= std::size (steps))
            return juce::MessageManager::getInstance()->stopDispatchLoop();

        const auto& step = steps[index];

        juce::Desktop::setMousePosition (step.mouseOver ? juce::Point<int> (600, 300) : juce::Point<int> (1900, 1060));

        if (step.page != noWindow)
            show (step.page);

        if (step.playing)
            startPlayingRow();

        juce::Timer::callAfterDelay (settleMs, [this, index]
        {
            const auto before = sampleThreads();

            juce::Timer::callAfterDelay (seconds * 1000, [this, index, before]
            {
                printShares (steps[index].label, before, sampleThreads(), (double) seconds, audioThread.thread.load());

                if (steps[index].playing && ! processor.previewPlaying.load())
                    std::printf ("  (the row stopped playing before the end of the measure)\n");

                processor.stopPreview();
                measure (index + 1);
            });
        });
    }

    void startPlayingRow()
    {
        auto& browse = editor->getBrowserPanel();

        if (const auto* sound = browse.soundAtRow (playingRow))
        {
            vdtest::writeWav (sound->file, 44100 * 30);
            browse.getList().selectRow (playingRow);
            browse.playPreview (*sound);
        }
    }

    juce::File packFolder;
    int seconds;
    juce::AudioDeviceManager devices;
    juce::AudioProcessorPlayer player;
    NotedAudioThread audioThread { player };
    VendaroProcessor processor;
    std::unique_ptr<VendaroEditor> editor;
    juce::Component empty;
    std::unique_ptr<juce::DocumentWindow> window;
    bool ready = false;
};
}

int main (int argc, char** argv)
{
    const auto seconds = argc > 1 ? juce::jmax (1, std::atoi (argv[1])) : 15;
    const auto root = vdtest::testRoot();
    vdtest::isolateFolders (root);
    useDiscardingAudioOutput (root);
    vdtest::prepareBareDisplay();

    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        const auto pack = writeIdlePack();
        IdleRun run (pack, seconds);

        if (run.isReady())
        {
            juce::MessageManager::callAsync ([&run] { run.start(); });
            juce::MessageManager::getInstance()->runDispatchLoop();
            result = 0;
        }
    }

    root.deleteRecursively();
    return result;
}
