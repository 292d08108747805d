#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "packs/Pack.h"
#include "packs/SamplerSoundInfo.h"
#include "processor/SamplerParameters.h"
#include "widgets/FrameTicker.h"
#include "widgets/StatusLine.h"
#include "widgets/TrayOverlay.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class VendaroProcessor;
class WaveScreen;
class Keys;
class EnvelopeScreen;

/** The SAMPLER page: a list of the last pack's sounds on the left; on the right the loaded
    sound's screens, its mode, amp, filter and pitch controls bound to the sampler parameters,
    and the keyboard. Everything it shows lives in the processor (the parameters and the
    Sampler child of the state), so a reopened editor shows the same sampler. */
class SamplerPanel : public juce::Component,
                     public juce::ListBoxModel
{
public:
    explicit SamplerPanel (VendaroProcessor& processor);
    ~SamplerPanel() override;

    /** Applies the current UI language. */
    void refreshTexts();

    /** Brings the mode buttons, LOOP, the slice box and the keyboard range in line with the mode. */
    void updateModeControls();

    /** Shows a message in the status line until it expires 12 s later. */
    void setStatus (const juce::String& text, bool isError);

    /** One step (every 33 ms while the page is shown) at the given millisecond counter: the
        repaints of what moved since the last step, and the status line's expiry. */
    void tick (juce::uint32 now);

    /** One parameter change as one host gesture; the value is in the parameter's own units. */
    void setParameter (const juce::String& id, float value);

    /** The parameter's raw value in its own units (0 for an unknown ID). */
    float rawValue (const juce::String& id) const;

    /** The nearest whole mode: 0 CLASSIC, 1 ONE-SHOT, 2 SLICE. */
    int mode() const;

    /** The number of slices smp_slices selects: 4, 8, 16, 32 or 64. */
    int sliceCount() const;

    /** The sampler engine's root note. */
    int rootNote() const;

    // The sound list ----------------------------------------------------------
    /** Reads the last pack again when it changed (the Favourites every time), rebuilds the
        category box, selects the loaded sound's category and filters. */
    void fillSoundList();
    /** Rebuilds the rows from the selected category. */
    void filterSoundList();
    /** Loads the sound into the sampler in the mode that suits it and auditions it. */
    void loadSound (const vd::Sound& sound);
    /** The sound of a row, or null. */
    const vd::Sound* soundAt (int row) const;
    bool isLoadedSound (const vd::Sound& sound) const;

    /** The listed pack, or null. */
    const vd::Pack* listedPack() const noexcept { return pack.get(); }

    // What the screens draw ---------------------------------------------------
    const std::vector<float>& getOverview() const noexcept { return overview; }
    juce::Colour loadedCategoryColour() const;
    juce::String waveInfoText() const;

    // Export ------------------------------------------------------------------
    /** Opens the export tray under the EXPORT button. */
    void showExportMenu();
    /** The tray's cards as they read now. */
    std::vector<TrayItem> exportTrayItems() const;
    /** The tray's choice: the Simpler into Live's User Library, or the WAV folder chooser. */
    void exportChosen (bool toSimpler);
    SamplerSettings collectSamplerSettings() const;
    SamplerSoundInfo collectExportSound() const;
    /** Writes the WAV with tags into the folder and reports it; shows it in the file manager. */
    void writeWavWithTags (const juce::File& folder, const SamplerSoundInfo& sound, const SamplerSettings& settings);
    /** Whether an export runs; its result arrives on the message thread. */
    bool isExporting() const noexcept { return exportRunning; }

    // The status line ---------------------------------------------------------
    const juce::String& getStatusText() const noexcept { return status.getText(); }
    bool statusShowsError() const noexcept { return status.isError(); }

    // Controls, for the editor's tests and automation ---------------------------
    juce::Slider* knobSlider (const juce::String& paramId);
    /** The caption drawn under a knob; empty for an unknown parameter. */
    juce::String knobCaption (const juce::String& paramId) const;
    juce::TextButton& getModeButton (int modeIndex);
    juce::TextButton& getLoopButton() noexcept { return loopButton; }
    juce::TextButton& getTempoButton() noexcept { return tempoButton; }
    juce::TextButton& getExportButton() noexcept { return exportButton; }
    juce::ComboBox& getCategoryBox() noexcept { return categoryBox; }
    juce::ComboBox& getSlicesBox() noexcept { return slicesBox; }
    juce::ComboBox& getFilterBox() noexcept { return filterBox; }
    juce::ComboBox& getVoicesBox() noexcept { return voicesBox; }
    juce::ListBox& getList() noexcept { return list; }
    WaveScreen& getWaveScreen() noexcept { return *waveScreen; }
    Keys& getKeys() noexcept { return *keys; }
    EnvelopeScreen& getEnvelopeScreen() noexcept { return *envelopeScreen; }
    juce::FileChooser* getChooser() noexcept { return chooser.get(); }

    /** The areas resized computes and paint fills. */
    struct Areas
    {
        juce::Rectangle<int> listArea, listHeader, statusArea, samplerArea, samplerHeader,
                             ampHeading, filterHeading, pitchHeading, typeLabelArea, voicesLabelArea;
    };

    const Areas& getAreas() const noexcept { return areas; }

    VendaroProcessor& processor;

    /** The pixels that the page covers opaquely whatever it shows: its panels' bodies. */
    juce::RectangleList<int> opaqueAreas() const;

    // Component, ListBoxModel
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    int getNumRows() override;
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;

private:
    struct Knob
    {
        juce::String paramId;
        juce::String label;
        juce::Slider slider;
        std::unique_ptr<juce::SliderParameterAttachment> attachment;
    };

    using ComboAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    juce::RangedAudioParameter* parameter (const juce::String& id) const;
    juce::ValueTree samplerTree() const;
    void exportWavWithTags (const juce::FileChooser& chosen, const SamplerSoundInfo& sound, const SamplerSettings& settings);
    void exportSimplerToLive (const SamplerSoundInfo& sound, const SamplerSettings& settings);
    /** Runs work (which names the file it wrote) off the message thread, then finished on it. */
    void runExport (std::function<juce::Result (juce::File&)> work,
                    std::function<void (SamplerPanel&, const juce::Result&, const juce::File&)> finished);
    void layoutKnob (Knob& knob, juce::Rectangle<int> column);
    Knob* findKnob (const juce::String& paramId) const;
    void paintKnobTexts (juce::Graphics& g);

    std::unique_ptr<vd::Pack> pack;
    std::vector<int> visibleSounds;
    std::vector<float> overview;
    juce::String loadedCategory;
    int lastNoteOnCount = -1;
    std::vector<float> shownParameters, shownVoices; // as the last tick saw them
    vd::StatusLine status;
    std::unique_ptr<juce::FileChooser> chooser;
    bool exportRunning = false;

    juce::ComboBox categoryBox, filterBox, voicesBox, slicesBox;
    std::unique_ptr<ComboAttachment> filterAttachment, voicesAttachment, slicesAttachment;
    juce::ListBox list { "sounds", this };
    juce::TextButton exportButton;
    juce::TextButton classicButton { "CLASSIC" }, oneShotButton { "ONE-SHOT" }, sliceButton { "SLICE" };
    juce::TextButton loopButton { "LOOP" }, tempoButton { "TEMPO" };
    std::unique_ptr<ButtonAttachment> loopAttachment, tempoAttachment;
    juce::OwnedArray<Knob> knobs;
    std::unique_ptr<WaveScreen> waveScreen;
    std::unique_ptr<Keys> keys;
    std::unique_ptr<EnvelopeScreen> envelopeScreen;
    Areas areas;
    vd::FrameTicker ticker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplerPanel)
};
