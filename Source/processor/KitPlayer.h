#pragma once

#include <array>

#include "processor/ChannelPointers.h"
#include "processor/LoadedSound.h"

/** The playback state of one pad. */
struct PadVoice
{
    double position = 0.0;
    float velocity = 0.0f;
    float gain = 1.0f;
    bool active = false;
    bool fading = false;
};

/** The KIT page's sixteen pads: one decoded one-shot per pad, played from the page or by
    note-ons for keys 36 to 51. The message thread swaps sounds under the lock; the audio
    thread tries the lock once per block and skips the block when it is busy. */
class KitPlayer
{
public:
    static constexpr int numPads = 16;
    static constexpr int firstKey = 36;

    KitPlayer();

    /** Called from prepareToPlay while no block is processed. */
    void setSampleRate (double rate);

    /** Decodes the file onto the pad; false (the pad keeps its sound) when it cannot be read. */
    bool loadPad (int pad, const juce::File& file, juce::AudioFormatManager& formats, int chokeGroup);

    /** Puts a decoded sound on the pad (null empties it); the old one is freed here, outside the lock. */
    void setPadSound (int pad, std::unique_ptr<LoadedSound> sound);

    void clearPad (int pad);

    /** The full path of the pad's sound; empty for an empty pad. */
    juce::String padFile (int pad);

    /** Plays the pad at the next block; a velocity of 0 or below is no trigger. */
    void triggerPad (int pad, float velocity);

    /** Adds the pads into buffer; true when midi held a note-on that no pad played
        (every note-on when the lock was busy). */
    bool process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, float volume);

    std::array<std::atomic<float>, numPads> triggers;
    std::array<std::atomic<bool>, numPads> playing;
    std::array<std::atomic<float>, numPads> positions;

    /** Guards the pads' sounds; the audio thread only ever tries it. */
    juce::SpinLock lock;

private:
    static bool isPad (int pad) { return pad >= 0 && pad < numPads; }

    void startPad (int pad, float velocity);
    void renderPads (juce::AudioBuffer<float>& buffer, int start, int count, float volume);
    void renderPad (const LoadedSound& sound, PadVoice& voice, juce::AudioBuffer<float>& buffer,
                    int start, int count, float volume) const;
    template <int channels>
    void renderPadFrames (const vd::ChannelPointers& pointers, int frames, double step, PadVoice& voice,
                          int start, int count, float volume) const;
    void publishState();

    std::array<std::unique_ptr<LoadedSound>, numPads> pads;
    std::array<PadVoice, numPads> voices;
    std::array<std::atomic<bool>, numPads> changed;
    double hostRate = 44100.0;
    float fadeStep = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KitPlayer)
};
