#pragma once

#include <array>
#include <limits>
#include <memory>
#include <vector>

#include "processor/LoadedSound.h"
#include "processor/MidiCarryOver.h"
#include "processor/SamplerParameters.h"

/** One of the sampler's eight voices. */
struct SamplerVoice
{
    int note = -1;
    bool active = false;
    bool held = false;
    double position = 0.0;
    double regionStart = 0.0, regionEnd = 0.0;
    double pitch = 0.0;
    double targetPitch = 0.0;
    double glideStep = 0.0;
    int glideLeft = 0;
    float velocityGain = 1.0f;
    juce::ADSR envelope;
    float filterState[2][2] {};
    juce::int64 serial = 0;

    /** The filter's coefficients and the inputs they were worked out from, kept from block
        to block so that the tan and the power are only worked out when an input changes. */
    struct FilterTuning
    {
        float octaves = std::numeric_limits<float>::quiet_NaN();
        float cutoff = 0.0f, k = 0.0f;
        double rate = 0.0;
        float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    };

    FilterTuning tuning;

    /** The playback speed, kept with the pitch (semitones, with the bend) and the step it
        was worked out from, for the same reason. */
    double speedSemitones = std::numeric_limits<double>::quiet_NaN();
    double speedIncrement = 0.0, speed = 0.0;
};

namespace vd
{
/** The waveform overview of a sound: 1,200 (minimum, maximum) pairs over all channels. */
std::vector<float> buildOverview (const juce::AudioBuffer<float>& buffer);
}

/** The SAMPLER page's eight-voice engine: one sound played chromatically from a root note
    (Classic, One-shot) or cut into slices on keys from 36 up (Slice). The message thread
    swaps the sound under the lock; the audio thread tries the lock once per block. */
class SamplerEngine
{
public:
    static constexpr int numVoices = 8;
    static constexpr int overviewPairs = 1200;

    SamplerEngine();

    /** Called from prepareToPlay while no block is processed: silences every voice. */
    void setSampleRate (double rate);

    /** Decodes the file as the new sound; false (the old sound stays) when it cannot be read. */
    bool loadSound (const juce::File& file, juce::AudioFormatManager& formats, int rootNote, double bpm);

    /** Puts a decoded sound in place, with its overview made beforehand; the lock is held
        only for the exchange, and the old sound is freed after it. */
    void setSound (std::unique_ptr<LoadedSound> newSound, int rootNote, double bpm);

    /** The loaded sound's full path; empty when none. */
    juce::String soundFile();

    /** Gives the loaded sound the path to, when its path is from (its folder was renamed);
        the sound itself stays and the voices go on playing. */
    void moveSoundFile (const juce::String& from, const juce::String& to);

    /** The root note of the loaded sound (60 before the first load). */
    int getRootNote();

    /** The loaded sound's overview (2,400 values); empty when none. */
    std::vector<float> buildOverview();

    /** Adds the voices into buffer. True when midi was taken: processed, or kept for the next
        block while the lock was busy; false when some of it could not be kept. */
    bool process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, const SamplerSettings& settings);

    /** A voice's state, to be read while no block is being processed. */
    const SamplerVoice& voice (int index) const { return voices[(size_t) index]; }

    std::array<std::atomic<float>, numVoices> voicePositions;

    /** Guards the sound, its overview, the root note and the tempo; the audio thread only tries it. */
    juce::SpinLock lock;

private:
    bool hasPlayableSound() const;
    void handleMessage (const juce::MidiMessage& message, const SamplerSettings& settings);
    void noteOn (int key, float velocity, const SamplerSettings& settings);
    void noteOff (int key, const SamplerSettings& settings);
    void releaseAll();
    void startVoice (SamplerVoice& voice, int key, float velocity, double startPitch,
                     const SamplerSettings& settings, bool retrigger);
    SamplerVoice& findFreeVoice();
    void renderVoices (juce::AudioBuffer<float>& buffer, int start, int count, const SamplerSettings& settings);
    void publishPositions();

    std::unique_ptr<LoadedSound> sound;
    std::shared_ptr<const std::vector<float>> overview;
    std::array<SamplerVoice, numVoices> voices;
    std::vector<int> heldNotes;
    int rootNote = 60;
    double soundBpm = 0.0;
    std::atomic<bool> resetRequest { false };
    double hostRate = 44100.0;
    double lastPitch = 0.0;
    float pitchBend = 0.0f;
    float modWheel = 0.0f;
    juce::int64 startCounter = 0;
    MidiCarryOver carried;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplerEngine)
};
