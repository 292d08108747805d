#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "engine/EngineClient.h"
#include "packs/ExportJobs.h"
#include "processor/AuditionNote.h"
#include "processor/KeyboardNotes.h"
#include "processor/KitPlayer.h"
#include "processor/PreviewSound.h"
#include "processor/PreviewWorker.h"
#include "processor/SamplerEngine.h"
#include "processor/SamplerParameters.h"

namespace vd
{
/** Tempo, beat position and play state of the host for one block. */
struct HostPosition
{
    double bpm = 0.0;
    double ppq = 0.0;
    bool synced = false;
};

/** Reads the play head as the audio block uses it; a missing play head or position reads as stopped. */
HostPosition readHostPosition (juce::AudioPlayHead* playHead);

/** Number of note-ons with a velocity above 0. */
int countNoteOns (const juce::MidiBuffer& midi);
}

/** The plug-in's audio processor: parameters, state tree, MIDI routing and the players. */
class VendaroProcessor : public juce::AudioProcessor
{
public:
    VendaroProcessor();
    ~VendaroProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** The parameter's raw value in its own units, or fallback when it is not finite. */
    float rawParameterValue (const juce::String& id, float fallback) const;

    /** The snapshot of all sampler parameters; reads atomics only, so the audio thread may call it. */
    SamplerSettings readSamplerSettings() const;

    /** Sends incoming MIDI to the kit (0) or the sampler (1); releases on-screen keys on a change. */
    void setMidiTarget (int target);

    /** Which MIDI each engine gets in one block. */
    struct MidiRoute
    {
        const juce::MidiBuffer* sampler;
        const juce::MidiBuffer* kit;
    };

    /** The routing step of the audio block: decides each engine's MIDI for target t. */
    MidiRoute routeMidi (int target, const juce::MidiBuffer& midi);

    /** Tells the router whether the sampler took the MIDI it was given in this block. */
    void samplerTookMidi (bool taken);

    /** The pack whose kit is loaded into the kit player (the kitPack property); an empty
        File when it is empty or not an absolute path on this system. */
    juce::File getKitPack() const;

    /** Makes the folder's kit the one the kit player plays and reloads all sixteen pads. */
    void setKitPack (const juce::File& packFolder);

    /** The kit of the pack folder in the Kits child of the state; created when there is none. */
    juce::ValueTree getKitTree (const juce::File& packFolder);

    /** Makes pad n of the kit player match pad n of the current kit. */
    void loadPadSound (int pad);

    /** Moves a renamed pack's kit, every pad and the sampler's sound inside it, the kit
        pack and its favourites from the old folder to the new one. */
    void relocatePack (const juce::File& oldFolder, const juce::File& newFolder);

    /** Loads the sampler's sound and records it in the Sampler child of the state; false
        (sound and state unchanged) when the file cannot be read. */
    bool loadSamplerSound (const juce::File& file, int rootNote, double bpm, const juce::String& name);

    /** Plays the key on the on-screen keyboard for a moment (see vd::AuditionNote). */
    void auditionSamplerNote (int note);

    /** Auditions a file from its start; a loop with a tempo and length in beats is stretched to
        the host tempo when IN TIME is on, by the preview worker, and sounds as its frames are
        written. False when the file cannot be read. */
    bool startPreview (const juce::String& file, double loopBpm, int beats);
    /** Fades the preview out over 6 ms. */
    void stopPreview();
    juce::String previewFile();
    /** The host tempo the loaded in-time loop is (being) stretched for, else 0. */
    double previewSyncedTempo();
    /** Stretches a playing in-time loop again when the host tempo has moved, once the
        stretch before it is done. */
    void followHostTempo();

    std::atomic<bool> previewInTime { true };
    std::atomic<double> hostBpm { 0.0 };
    KitPlayer kitPlayer;
    SamplerEngine samplerEngine;
    juce::AudioProcessorValueTreeState parameters;
    juce::MidiKeyboardState keyboardState;
    vd::AuditionNote samplerAudition { keyboardState };
    vd::KeyboardNotes keyboardNotes { keyboardState };
    std::atomic<int> midiTarget { 0 };
    std::atomic<int> noteOnCount { 0 };
    std::atomic<float> volume { 0.8f };
    juce::ValueTree state { "VendaroUI" };
    EngineClient engineClient;
    juce::AudioFormatManager formatManager;
    juce::SpinLock previewLock;
    std::unique_ptr<PreviewSound> previewSound;
    std::atomic<bool> previewPlaying { false }, previewRestart { false }, previewStopping { false };
    std::atomic<float> previewPosition { 0.0f };
    vd::PreviewWorker previewWorker;
    /** The pages' exports, which go on after the editor closes; declared last, so that the
        processor waits for them before any other member goes. */
    vd::ExportJobs exports;

private:
    void reloadKitPads();
    void reloadSamplerSound();

    int lastMidiTarget = 0;
    bool allNotesOffPending = false;
    juce::MidiBuffer emptyMidi;
    juce::MidiBuffer allNotesOffMidi;
    juce::MidiBuffer samplerMidi;
    double previewReadPosition = 0.0;
    double previewHostRate = 44100.0;
    float previewFade = 1.0f;
    float previewFadeOutStep = 0.0f;
    float previewFadeIn = 1.0f;
    float previewFadeInStep = 1.0f;
    std::atomic<double> previewHostPpq { 0.0 };
    std::atomic<bool> previewHostPlays { false };

    std::array<std::atomic<float>*, vd::paramIds::count> rawParameters {};

    bool startPreviewAtTempo (const juce::String& file, double loopBpm, int beats, double bpm);
    void prepareInTime (PreviewSound& sound, double ratio);
    void swapPreview (std::unique_ptr<PreviewSound> sound);
    void freeSoundedPrevious();
    void mixPreview (juce::AudioBuffer<float>& buffer, double ppq, bool synced);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VendaroProcessor)
};
