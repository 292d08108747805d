/*
 * Supports the tests with private folders, temporary process settings, waits with a deadline,
 * image comparison and ready-made audio, MIDI and state data. Both polling loops take their
 * deadline from scaledTimeMs and look at the condition before the clock, so a condition that
 * already holds succeeds even with no time left. The message box helpers build on each other:
 * alertWindows finds the windows, messageBoxes turns them into text, and waitForMessageBox polls
 * that text while messages are dispatched. Environment variables and the file size limit belong to
 * the whole process, so scoped changes to the same setting must end in the reverse order of their
 * start.
 */
#include "TestHelpers.h"

#include <cstdlib>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <dlfcn.h>
#include <malloc.h>
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
// The sanitizer runtime's count of the heap in use (GCC ships no header declaring it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#include <unistd.h>

namespace juce
{
// JUCE's own dispatcher of one message (modal loops are off, so runDispatchLoopUntil is absent).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace vdtest
{
juce::File testRoot()
{
    // The process id keeps test processes that run at the same time apart. The static fixes the
    // path at the first call, so later changes of the environment cannot move it.
    static const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("vendaro-tests-" + juce::String ((int) getpid()));
    return root;
}

void isolateFolders (const juce::File& root)
{
    // The XDG folders are the standard defaults below HOME, so code that ignores the variables and
    // starts from HOME lands in the same places.
    const std::pair<const char*, const char*> folders[] = {
        { "HOME", "home" },
        { "XDG_CONFIG_HOME", "home/.config" },
        { "XDG_CACHE_HOME", "home/.cache" },
        { "XDG_DATA_HOME", "home/.local/share" },
        { "VENDARO_DATA_DIR", "data" },
        { "VENDARO_SUPPORT_DIR", "support" },
        { "VENDARO_PACKS_DIR", "packs" },
        { "VENDARO_CACHE_DIR", "cache" },
    };

    for (const auto& [variable, folder] : folders)
    {
        const auto path = root.getChildFile (folder);
        path.createDirectory();
        setenv (variable, path.getFullPathName().toRawUTF8(), 1);
    }
}

bool savePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // A FileOutputStream continues at the end of an existing file, so without this the new image
    // would follow the old bytes.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

int largestDifference (const juce::Image& a, const juce::Image& b)
{
    // The channels are compared one by one, not summed: red off by 3 and blue off by 5 give 5. The
    // size of a sets the loops, so pixels of b outside it are not looked at.
    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

            for (const auto& [u, v] : { std::pair { p.getAlpha(), q.getAlpha() }, { p.getRed(), q.getRed() },
                                        { p.getGreen(), q.getGreen() }, { p.getBlue(), q.getBlue() } })
                largest = std::max (largest, std::abs ((int) u - (int) v));
        }

    return largest;
}

ScopedEnvironment::ScopedEnvironment (const char* name, const char* value)
    : variable (name), wasSet (std::getenv (name) != nullptr)
{
    // Copied before the change below, because setenv may invalidate what getenv returned. wasSet
    // tells a variable that was empty from one that did not exist.
    if (wasSet)
        previous = std::getenv (name);

    if (value != nullptr)
        setenv (name, value, 1);
    else
        unsetenv (name);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (wasSet)
        setenv (variable.c_str(), previous.c_str(), 1);
    else
        unsetenv (variable.c_str());
}

float peak (const juce::AudioBuffer<float>& buffer)
{
    // A buffer without channels or samples gives 0.
    float result = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        result = juce::jmax (result, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));

    return result;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

bool writeWav (const juce::File& file, int frames, int channels, double sampleRate, float value)
{
    // makeBuffer takes channels before frames, the reverse of this function. Both are ints, so the
    // compiler would not notice a swap.
    return writeWav (file, makeBuffer (channels, frames, [value] (int) { return value; }), sampleRate, 16);
}

ScopedFileSizeLimit::ScopedFileSizeLimit (rlim_t bytes)
{
    getrlimit (RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ ends the process. It is ignored before the limit is lowered, so that a
    // write that is too long returns an error instead.
    savedHandler = std::signal (SIGXFSZ, SIG_IGN);

    auto limit = saved;
    // Only the soft limit changes: without privileges, a lowered hard limit could not be raised
    // again in the destructor.
    limit.rlim_cur = bytes;
    setrlimit (RLIMIT_FSIZE, &limit);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    // The limit goes back first, so no write can meet the lowered limit once the old signal
    // handler is in place.
    setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, savedHandler);
}

int scaledTimeMs (int milliseconds)
{
    const auto* scale = std::getenv ("VENDARO_TEST_TIME_SCALE");
    // A scale of "3" turns 2000 ms into 6000. Text that is not a number reads as 0 and is raised
    // to 1, and "500" is cut to 100.
    const auto factor = scale != nullptr ? juce::jlimit (1, 100, std::atoi (scale)) : 1;
    return milliseconds * factor;
}

bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) scaledTimeMs (timeoutMs);

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        juce::Thread::sleep (5);
    }

    return true;
}

bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) scaledTimeMs (timeoutMs);

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        // With true the call returns at once on an empty queue, so the deadline is still checked.
        // The thread sleeps only when nothing was dispatched, and the condition is looked at again
        // after each message.
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

std::vector<juce::AlertWindow*> alertWindows()
{
    // The pointers are borrowed from the desktop. Dispatching messages may delete a window, so
    // fetch the list again afterwards.
    std::vector<juce::AlertWindow*> windows;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            windows.push_back (window);

    return windows;
}

juce::StringArray messageBoxes()
{
    juce::StringArray shown;

    for (auto* window : alertWindows())
        if (window->getNumButtons() == 1)
            shown.add (window->getDescription());

    return shown;
}

bool waitForMessageBox (const juce::String& title, const juce::String& text)
{
    // The whole entry must match: "Error" and "Disk full" find only "Error. Disk full". The list
    // is built anew on each pass.
    return runMessageLoopUntil ([&] { return messageBoxes().contains (title + ". " + text); }, 2000);
}

juce::MidiBuffer midiWith (const juce::MidiMessage& message, int samplePosition)
{
    juce::MidiBuffer midi;
    midi.addEvent (message, samplePosition);
    return midi;
}

juce::AudioBuffer<float> makeBuffer (int channels, int frames, const std::function<float (int)>& value)
{
    juce::AudioBuffer<float> buffer (channels, frames);

    // A new AudioBuffer holds undefined samples, so each one is set here. The function is called
    // again for every channel; one that keeps state, such as a random generator, would make the
    // channels differ.
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (ch, i, value (i));

    return buffer;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bitsPerSample)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(), bitsPerSample, {}, 0));

    if (writer == nullptr)
        return false;

    // The writer owns the stream only once it has been created, so the unique_ptr lets go here and
    // not earlier; on the failure path above it still frees the stream. The writer completes the
    // WAV header when it is destroyed, so read the file only after this function has returned.
    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}
void prepareBareDisplay()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return;

    // Loaded at run time, so the tests need no link to X11 and carry on without it. The handle is
    // not closed, because the open connection still uses the library's code.
    auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);

    if (x11 == nullptr)
        return;

    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));

    if (openDisplay == nullptr || internAtom == nullptr)
        return;

    // Kept open for the whole run: a bare X server forgets its atoms when its last client leaves.
    static void* const display = openDisplay (nullptr);

    if (display == nullptr)
        return;

    // The last argument, 0, makes the server create an atom that is missing; with 1 it would only
    // look the name up.
    for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_STATE",
                              "WM_CHANGE_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE" })
        internAtom (display, name, 0);
}

size_t heapBytesInUse()
{
   #if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
   #else
    return mallinfo2().uordblks;
   #endif
}

juce::MemoryBlock pluginStateBlock (const void* text, size_t size)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    // The count includes the closing zero byte: 5 bytes of text are written with a count of 6. The
    // text is copied by its size, so it may itself contain zero bytes.
    out.writeInt ((int) size + 1);
    out.write (text, size);
    out.writeByte (0);
    return block;
}
}
