#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <vector>

/** The SAMPLER page's keyboard: JUCE's keyboard on the processor's on-screen keyboard state,
    over five octaves from C1 (from C0 for a root note below C1; in SLICE up to the octave of
    the last slice key), with keys that exactly fill its width, the slice keys tinted in SLICE
    and a dot on the root key in the other modes. */
class Keys : public juce::MidiKeyboardComponent
{
public:
    explicit Keys (juce::MidiKeyboardState& keyboardState);
    ~Keys() override;

    /** The range and the marks for the mode; changes the range only when it differs, and
        draws the keys again only when the range or the marks move. */
    void setRangeForMode (int rootNote, bool isSlice, int sliceCount);

    /** The range setRangeForMode gives, as (lowest, highest). */
    static std::pair<int, int> rangeForMode (int rootNote, bool isSlice, int sliceCount);

    int getLowestKey() const noexcept { return lowestKey; }
    int getHighestKey() const noexcept { return highestKey; }

    /** In SLICE, a key that plays one of the slices. */
    bool isSliceKey (int note) const;

    /** Whether the root key shows its dot: the root note outside SLICE. */
    bool showsRootDot (int note) const;

    /** The part of a white key below the black keys, where its label and root dot go. */
    static juce::Rectangle<float> labelBand (juce::Rectangle<float> whiteKey, float blackKeyBottom);

    static bool isBlackKey (int note) noexcept { return ((0x54a >> (note % 12)) & 1) != 0; }

    /** A key as JUCE's keyboard lays it out, with its state. */
    struct KeyToDraw
    {
        int note;
        juce::Rectangle<float> area;
        bool isDown, isOver;
    };

    void resized() override;
    /** JUCE's keyboard paints the background and names each key with its area and state;
        the keys are then drawn together, those that look alike with one fill. */
    void paint (juce::Graphics& g) override;
    void drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour fillColour) override;

private:
    void paintWhiteKeys (juce::Graphics& g) const;
    void paintBlackKeys (juce::Graphics& g) const;

    std::vector<KeyToDraw> whiteKeysToDraw, blackKeysToDraw; // gathered by the paint under way

    int lowestKey = 36;
    int highestKey = 96;
    int root = 60;
    bool slice = false;
    int slices = 16;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Keys)
};
