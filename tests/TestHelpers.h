#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <csignal>
#include <sys/resource.h>
#include <functional>

namespace vdtest
{
/** The temporary folder of this test process; the program's folders and HOME lie inside it. */
juce::File testRoot();

/** Points HOME, the XDG folders and every folder of the program at subfolders of root, so
    that nothing touches the user's own files. The data folder is root's child "data". */
void isolateFolders (const juce::File& root);

/** Writes the image as a PNG file, to be looked at; false when it could not be written. */
bool savePng (const juce::Image& image, const juce::File& file);

/** The largest difference of any channel between two images of one size. */
int largestDifference (const juce::Image& a, const juce::Image& b);

/** Sets an environment variable (or, given nullptr, unsets it) until the end of the scope. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* name, const char* value);
    ~ScopedEnvironment();

    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

private:
    std::string variable, previous;
    bool wasSet;
};

/** A play head that answers with a fixed position, or with none. */
class FixedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> position;

    juce::Optional<PositionInfo> getPosition() const override { return position; }
};

/** The largest absolute sample of the buffer. */
float peak (const juce::AudioBuffer<float>& buffer);

/** Whether every sample is finite. */
bool allFinite (const juce::AudioBuffer<float>& buffer);

/** Writes a 16-bit WAV whose every sample is the given value; false when it could not. */
bool writeWav (const juce::File& file, int frames, int channels = 1, double sampleRate = 44100.0, float value = 0.5f);

/** Limits the size of files this process writes while it lives, so that a write beyond the
    limit fails as on a full disk (SIGXFSZ is ignored meanwhile). */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes);
    ~ScopedFileSizeLimit();

private:
    rlimit saved {};
    void (*savedHandler) (int) = nullptr;
};
/** On a display without a window manager (xvfb-run), creates the window-manager atoms that
    JUCE only looks up, so that its desktop windows (message boxes, dialogs) can be made. Call
    before JUCE opens the display; the connection that holds them stays open. */
void prepareBareDisplay();

/** A time limit of a test in milliseconds, scaled by VENDARO_TEST_TIME_SCALE when that is set
    (the sanitizer builds run several times slower). */
int scaledTimeMs (int milliseconds);

/** Waits (without the message loop) until the condition holds or the time is up (scaled as
    scaledTimeMs does), looking every few milliseconds; returns whether the condition held. The
    limit is for a test that went wrong: set it far above what a loaded machine needs. */
bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 60000);

/** Dispatches messages on this (the message) thread until the condition holds or the time is up
    (scaled as scaledTimeMs does); returns whether the condition held. */
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs);

/** The message and question boxes on screen. */
std::vector<juce::AlertWindow*> alertWindows();

/** The message boxes (one button) on screen, as "title. text" (what an AlertWindow tells accessibility). */
juce::StringArray messageBoxes();

/** Runs the message loop for up to 2 s until a message box with the title and text is shown. */
bool waitForMessageBox (const juce::String& title, const juce::String& text);

/** A MIDI buffer holding one message at the given sample. */
juce::MidiBuffer midiWith (const juce::MidiMessage& message, int samplePosition = 0);

/** A buffer of the given channels whose sample i is value (i) on every channel. */
juce::AudioBuffer<float> makeBuffer (int channels, int frames, const std::function<float (int)>& value);

/** A plug-in state block in the layout juce::AudioProcessor::copyXmlToBinary writes, around
    any bytes (a text that need not be XML). */
juce::MemoryBlock pluginStateBlock (const void* text, size_t size);

/** The bytes of heap memory this process holds now (the sanitizer's count in a sanitizer build). */
size_t heapBytesInUse();

/** Writes the buffer as a WAV file (32-bit float unless told otherwise); false when it cannot be written. */
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bitsPerSample = 32);
}
