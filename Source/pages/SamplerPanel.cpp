/*
 * Lists a pack's sounds, loads the pressed one into the processor's sampler engine and keeps the
 * controls in step with the sampler parameters. fillSoundList gets the pack and filterSoundList
 * keeps indices into it, which soundAt turns back into sounds for the rows; a press goes on to
 * loadSound. Controls write to the parameters through attachments or setParameter, and tick reads
 * them back, so a host's automation shows up as a click does. The ticker runs only while the page
 * is visible; visibilityChanged catches up on the rest.
 */
#include "pages/SamplerPanel.h"

#include "Language.h"
#include "packs/MusicalKeys.h"
#include "pages/EnvelopeScreen.h"
#include "pages/Keys.h"
#include "pages/SoundRow.h"
#include "pages/WaveScreen.h"
#include "platform/FileSystem.h"
#include "processor/KitModel.h"
#include "processor/VendaroProcessor.h"
#include "widgets/CategoryBox.h"
#include "widgets/KeptComponentImage.h"

namespace
{
struct KnobRow
{
    const char* paramId;
    const char* caption;
    juce::uint32 arcColour; // 0: the look-and-feel's own
};

// The constructor makes one knob per row and findKnob returns the first match, so each ID may
// appear only once. The colours given carry full alpha, which leaves 0 free to mean none.
constexpr KnobRow knobTable[] = {
    { "smp_volume", "VOLUME", 0 },          { "smp_attack", "ATTACK", 0 },       { "smp_decay", "DECAY", 0 },
    { "smp_sustain", "SUSTAIN", 0 },        { "smp_release", "RELEASE", 0 },     { "smp_velocity", "VELOCITY", 0 },
    { "smp_cutoff", "CUTOFF", 0xff6cb8ff }, { "smp_reso", "RESO", 0xff6cb8ff },  { "smp_env", "ENV", 0xff6cb8ff },
    { "smp_transpose", "TRANSPOSE", 0xffff7ad9 }, { "smp_fine", "FINE", 0xffff7ad9 }, { "smp_glide", "GLIDE", 0xffff7ad9 },
};

constexpr int modeRadioGroup = 91;

bool isSliceCategory (const juce::String& category)
{
    return category == "drum_loop" || category == "top_loop" || category == "perc_loop";
}

/** The sampler mode that suits a category: SLICE for drum, top and percussion loops,
    ONE-SHOT for drum hits and effects, CLASSIC for everything pitched. */
int modeForCategory (const juce::String& category)
{
    if (isSliceCategory (category))
        return 2;

    if (category == "kick" || category == "snare_clap" || vd::isHatCategory (category) || category == "perc" || category == "fx")
        return 1;

    return 0;
}

// IDs start at 1, since a ComboBox keeps 0 for no selection. The attachments match items by
// position: the third slice item, 16 slices, stands for smp_slices 2, as in sliceCount.
void addItems (juce::ComboBox& box, std::initializer_list<const char*> items)
{
    int id = 1;

    for (const auto* item : items)
        box.addItem (item, id++);
}

/** Stores the values in shown and tells whether any of them differs from what it held. */
template <typename Values, typename Read>
bool takeChanged (std::vector<float>& shown, const Values& values, Read&& read)
{
    // A new count is a change too, so the first call, with shown still empty, reports one.
    auto changed = shown.size() != (size_t) values.size();
    shown.resize ((size_t) values.size());
    size_t i = 0;

    for (const auto& value : values)
    {
        const auto now = read (value);
        // The loop must not stop at the first difference: if 0.1, 0.4 became 0.2, 0.5, the first
        // value settles the answer, but an unstored second one would be reported again next time.
        changed = changed || shown[i] != now;
        shown[i++] = now;
    }

    return changed;
}
}

//==============================================================================
SamplerPanel::SamplerPanel (VendaroProcessor& p)
    : processor (p), ticker (*this, 33, [this] { tick (juce::Time::getMillisecondCounter()); })
{
    categoryBox.onChange = [this] { filterSoundList(); };
    addAndMakeVisible (categoryBox);

    list.setRowHeight (40);
    list.updateContent();
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setOutlineThickness (0);
    addAndMakeVisible (list);

    exportButton.onClick = [this] { showExportMenu(); };
    addAndMakeVisible (exportButton);

    int modeIndex = 0;

    // The order here gives the mode of each button: 0, 1, 2. They have no attachment; a click
    // writes smp_mode and updateModeControls reads it back.
    for (auto* button : { &classicButton, &oneShotButton, &sliceButton })
    {
        button->setRadioGroupId (modeRadioGroup);
        button->setClickingTogglesState (true);
        // The radio group also "clicks" the button it turns off: only the one turned on sets the mode.
        button->onClick = [this, button, modeIndex]
        {
            if (button->getToggleState())
                setParameter ("smp_mode", (float) modeIndex);
        };
        addAndMakeVisible (button);
        ++modeIndex;
    }

    for (auto* button : { &loopButton, &tempoButton })
    {
        button->setClickingTogglesState (true);
        addAndMakeVisible (button);
    }

    loopAttachment = std::make_unique<ButtonAttachment> (processor.parameters, "smp_loop", loopButton);
    tempoAttachment = std::make_unique<ButtonAttachment> (processor.parameters, "smp_tempo", tempoButton);

    for (const auto& row : knobTable)
    {
        auto* knob = knobs.add (new Knob());
        knob->paramId = row.paramId;
        knob->label = row.caption;
        auto& slider = knob->slider;
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setPopupDisplayEnabled (false, false, nullptr, 2000);

        if (row.arcColour != 0)
            slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (row.arcColour));

        // The page paints the texts that go with a knob, not the slider, so a new value repaints
        // the page.
        slider.onValueChange = [this] { repaint(); };
        vd::keepDrawingAsImage (slider); // a knob is redrawn only when it moves
        addAndMakeVisible (slider);

        if (auto* parameter = processor.parameters.getParameter (row.paramId))
            knob->attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, nullptr);
    }

    // The items go in before the attachment is made, because it selects the item for the
    // parameter's current value at once. The filter and voice boxes follow the same order.
    addItems (slicesBox, { "4 slices", "8 slices", "16 slices", "32 slices", "64 slices" });
    addChildComponent (slicesBox);
    slicesAttachment = std::make_unique<ComboAttachment> (processor.parameters, "smp_slices", slicesBox);

    addItems (filterBox, { "Off", "Low-pass", "High-pass", "Band-pass" });
    addItems (voicesBox, { "Poly", "Mono", "Legato" });
    addAndMakeVisible (filterBox);
    addAndMakeVisible (voicesBox);
    filterAttachment = std::make_unique<ComboAttachment> (processor.parameters, "smp_filter", filterBox);
    voicesAttachment = std::make_unique<ComboAttachment> (processor.parameters, "smp_voices", voicesBox);

    // Buttons and boxes redraw themselves when their state changes; in between, a repaint of
    // the page only blends their images.
    for (auto* control : std::initializer_list<juce::Component*> { &exportButton, &classicButton, &oneShotButton, &sliceButton, &loopButton,
                                                                   &tempoButton, &categoryBox, &slicesBox, &filterBox, &voicesBox })
        vd::keepDrawingAsImage (*control);

    waveScreen = std::make_unique<WaveScreen> (*this);
    keys = std::make_unique<Keys> (processor.keyboardState);
    envelopeScreen = std::make_unique<EnvelopeScreen> (*this);
    addAndMakeVisible (*waveScreen);
    vd::keepDrawingAsImage (*keys); // the keyboard redraws the keys that change
    addAndMakeVisible (*keys);
    addAndMakeVisible (*envelopeScreen);

    overview = processor.samplerEngine.buildOverview();
    // Uses keys, so it can't run before the screens exist. The sound list stays empty for now: a
    // new component isn't visible yet, and visibilityChanged fills the list once it is.
    updateModeControls();
    refreshTexts();
}

SamplerPanel::~SamplerPanel()
{
    // The list holds a plain pointer to this page as its model, so that goes first. The screens
    // refer to the page and go while it is still whole; clearing the knobs releases each
    // attachment before the slider it is bound to.
    list.setModel (nullptr);
    envelopeScreen.reset();
    keys.reset();
    waveScreen.reset();
    knobs.clear();
    tempoAttachment.reset();
    loopAttachment.reset();
}

//==============================================================================
juce::RangedAudioParameter* SamplerPanel::parameter (const juce::String& id) const
{
    return processor.parameters.getParameter (id);
}

float SamplerPanel::rawValue (const juce::String& id) const
{
    return processor.rawParameterValue (id, 0.0f);
}

int SamplerPanel::mode() const
{
    return juce::roundToInt (rawValue ("smp_mode"));
}

int SamplerPanel::sliceCount() const
{
    // Doubles 4 once per step of the choice: 0 gives 4, 2 gives 4 << 2 = 16. The clamp keeps the
    // shift between 0 and 4.
    return 4 << juce::jlimit (0, 4, juce::roundToInt (rawValue ("smp_slices")));
}

int SamplerPanel::rootNote() const
{
    return processor.samplerEngine.getRootNote();
}

juce::ValueTree SamplerPanel::samplerTree() const
{
    return processor.state.getChildWithName ("Sampler");
}

// Snaps the value to a legal step, then converts it to the 0..1 that hosts work in: on a linear
// range of 0 to 2, a 1 goes out as 0.5. An unknown ID changes nothing.
void SamplerPanel::setParameter (const juce::String& id, float value)
{
    if (auto* p = parameter (id))
    {
        const auto& range = p->getNormalisableRange();
        p->beginChangeGesture();
        p->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
        p->endChangeGesture();
    }
}

void SamplerPanel::setStatus (const juce::String& text, bool isError)
{
    status.show (text, isError);
    repaint (areas.statusArea);
}

// Reads the mode and never writes it: the toggles change without a notification, so no onClick
// sets smp_mode again. tick calls this at every step, which is how an automated mode reaches the
// buttons.
void SamplerPanel::updateModeControls()
{
    const auto current = mode();
    classicButton.setToggleState (current == 0, juce::dontSendNotification);
    oneShotButton.setToggleState (current == 1, juce::dontSendNotification);
    sliceButton.setToggleState (current == 2, juce::dontSendNotification);
    loopButton.setEnabled (current == 0);
    tempoButton.setEnabled (true);
    keys->setRangeForMode (rootNote(), current == 2, sliceCount());
    slicesBox.setVisible (current == 2);
}

SamplerPanel::Knob* SamplerPanel::findKnob (const juce::String& paramId) const
{
    for (auto* knob : knobs)
        if (knob->paramId == paramId)
            return knob;

    return nullptr;
}

juce::Slider* SamplerPanel::knobSlider (const juce::String& paramId)
{
    auto* knob = findKnob (paramId);
    return knob != nullptr ? &knob->slider : nullptr;
}

juce::String SamplerPanel::knobCaption (const juce::String& paramId) const
{
    const auto* knob = findKnob (paramId);
    return knob != nullptr ? knob->label : juce::String();
}

juce::TextButton& SamplerPanel::getModeButton (int modeIndex)
{
    juce::TextButton* buttons[] = { &classicButton, &oneShotButton, &sliceButton };
    return *buttons[juce::jlimit (0, 2, modeIndex)];
}

//==============================================================================
void SamplerPanel::refreshTexts()
{
    exportButton.setButtonText (vd::tr ("EXPORT"));
    // ONE-SHOT and VOLUME name what MAKE and BROWSE name in their own words; the mode and
    // synth captions beside them stay as they are in every language.
    oneShotButton.setButtonText (vd::tr ("ONE-SHOT"));

    if (auto* volume = findKnob ("smp_volume"))
        volume->label = vd::tr ("VOLUME");

    categoryBox.setTooltip (vd::tr ("Which sounds the list shows"));
    exportButton.setTooltip (vd::tr ("The sampler as a Simpler in Live, or the sound as a WAV with its tags"));
    classicButton.setTooltip (vd::tr ("Pitched across the keys, held while the key is down"));
    oneShotButton.setTooltip (vd::tr ("Plays to the end, whatever the key does"));
    sliceButton.setTooltip (vd::tr ("Cut into 16 slices on C1 - D#2, like the KIT's pads"));
    loopButton.setTooltip (vd::tr ("Loop between the teal markers while the key is held (CLASSIC)"));
    tempoButton.setTooltip (vd::tr ("A loop follows the song's tempo (re-pitched, like Live's Re-Pitch)"));
    slicesBox.setTooltip (vd::tr ("How many slices the sound is cut into, from C1 up"));

    if (isVisible())
    {
        // fillSoundList selects the stored category, so the user's choice is remembered and put
        // back if the box still offers it. The box is set silently, hence the filtering by hand. A
        // hidden page needs none of this.
        const auto chosen = categoryBox.getSelectedId();
        fillSoundList();

        if (categoryBox.indexOfItemId (chosen) >= 0)
        {
            categoryBox.setSelectedId (chosen, juce::dontSendNotification);
            filterSoundList();
        }
    }

    resized(); // the EXPORT button's width follows its text
    repaint();
}

// Nothing follows the processor while the page is hidden, so a sound, pack or mode that changed
// meanwhile is picked up here, before the ticker starts.
void SamplerPanel::visibilityChanged()
{
    if (! isVisible())
        return ticker.stop();

    fillSoundList();
    overview = processor.samplerEngine.buildOverview();
    updateModeControls();
    ticker.start();
}

void SamplerPanel::tick (juce::uint32 now)
{
    updateModeControls();

    // Between the page's own repaints, only the parameters (a host's automation, a dragged
    // marker) and the sounding voices change what the screens show.
    if (takeChanged (shownParameters, processor.getParameters(), [] (const auto* p) { return p->getValue(); }))
    {
        waveScreen->repaint();
        envelopeScreen->repaint();
    }

    if (takeChanged (shownVoices, processor.samplerEngine.voicePositions, [] (const auto& p) { return p.load(); }))
        waveScreen->repaint();

    if (const auto count = processor.noteOnCount.load(); count != lastNoteOnCount)
    {
        lastNoteOnCount = count;
        keys->repaint();
    }

    if (status.expire (now))
        repaint (areas.statusArea);
}

//==============================================================================
int SamplerPanel::getNumRows()
{
    return (int) visibleSounds.size();
}

// By the ListBox's rule, the component passed in must be either returned or deleted here, and the
// list owns what it gets back. Since rows are reused, onPress looks its sound up by row number
// instead of capturing one.
juce::Component* SamplerPanel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    auto* soundRow = dynamic_cast<SoundRow*> (existing);

    if (soundRow == nullptr)
    {
        delete existing;
        soundRow = new SoundRow();
        soundRow->onPress = [this] (int pressed)
        {
            if (const auto* sound = soundAt (pressed))
                loadSound (*sound);
        };
    }

    const auto* sound = soundAt (row);
    soundRow->setRow (row, { sound != nullptr ? std::optional (*sound) : std::nullopt, sound != nullptr && isLoadedSound (*sound) });
    return soundRow;
}

// Goes from the row through visibleSounds to the pack: with visibleSounds { 3, 7 }, row 1 is the
// pack's sound 7. The pointer leads into the pack, so don't keep it across fillSoundList, which
// may replace that.
const vd::Sound* SamplerPanel::soundAt (int row) const
{
    if (pack == nullptr || row < 0 || row >= (int) visibleSounds.size())
        return nullptr;

    return &pack->sounds[(size_t) visibleSounds[(size_t) row]];
}

bool SamplerPanel::isLoadedSound (const vd::Sound& sound) const
{
    return vd::samePath (processor.samplerEngine.soundFile(), sound.file.getFullPathName());
}

void SamplerPanel::fillSoundList()
{
    // From here until filterSoundList has run, visibleSounds may hold indices that belong to the
    // former pack, so no row may be looked up in between.
    vd::refreshPack (pack, vd::storedFile (processor.state.getProperty ("lastPack")));

    auto wanted = samplerTree().getProperty ("category").toString();

    if (wanted.isEmpty())
        wanted = "bass";

    if (pack != nullptr)
        vd::fillCategoryBox (categoryBox, pack->sounds.begin(), pack->sounds.end(), wanted);
    else
        vd::fillCategoryBox (categoryBox, {}, {}, wanted);

    filterSoundList();
}

void SamplerPanel::filterSoundList()
{
    visibleSounds.clear();

    if (pack != nullptr)
    {
        const auto wanted = vd::selectedCategory (categoryBox);

        for (size_t i = 0; i < pack->sounds.size(); ++i)
            if (wanted.isEmpty() || pack->sounds[i].category == wanted)
                visibleSounds.push_back ((int) i);
    }

    list.updateContent();
    list.repaint();
}

// A pressed row passes a reference into the pack, so nothing in here may refill the list while
// sound is still in use. When the load fails, the page leaves the tree, the parameters and
// loadedCategory as they were.
void SamplerPanel::loadSound (const vd::Sound& sound)
{
    const auto root = vd::rootNoteOf (sound);

    if (! processor.loadSamplerSound (sound.file, root, sound.bpm, sound.file.getFileNameWithoutExtension()))
    {
        setStatus (vd::tr ("Couldn't load %1", { sound.file.getFileName() }), true);
        return;
    }

    const bool isLoop = sound.section == "loop";
    auto sampler = samplerTree();
    sampler.setProperty ("category", sound.category, nullptr);
    // Counts four beats to the bar: a loop of 2 bars stores 8. Sounds that aren't loops store 0.
    sampler.setProperty ("beats", isLoop ? sound.bars * 4 : 0, nullptr);
    loadedCategory = sound.category;

    const bool isSlice = isSliceCategory (sound.category);
    // A bass loop gets CLASSIC with loop and tempo on, a drum loop SLICE with only tempo on, a
    // kick hit ONE-SHOT with both off. The markers return to the ends of the sound, since the
    // previous sound's positions don't apply to this one.
    setParameter ("smp_mode", (float) modeForCategory (sound.category));
    setParameter ("smp_loop", isLoop && ! isSlice ? 1.0f : 0.0f);
    setParameter ("smp_tempo", isLoop ? 1.0f : 0.0f);
    setParameter ("smp_start", 0.0f);
    setParameter ("smp_end", 1.0f);
    setParameter ("smp_loop_start", 0.0f);
    setParameter ("smp_loop_end", 1.0f);

    overview = processor.samplerEngine.buildOverview();
    updateModeControls();
    list.updateContent(); // the rows show the loaded sound
    repaint();

    // Comes last, so the note starts with the settings made above. A sliced sound plays 36, the C1
    // its slices start from; the others play their root note.
    processor.auditionSamplerNote (isSlice ? 36 : root);
}
