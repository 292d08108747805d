#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

class SamplerPanel;

/** The SAMPLER page's waveform screen: the loaded sound with the part between its start and
    end markers bright, the S and E markers, the loop region with its L markers (CLASSIC with
    LOOP), the slice lines (SLICE), a line per sounding voice and the page's information line.
    Dragging a marker sets its parameter, one host gesture from press to release. */
class WaveScreen : public juce::Component
{
public:
    /** The waveform overview's bars as runs of whole pixels, for the sound, markers and plot they
        were worked out for: full runs and runs at a partial coverage (0-255), of each shade. */
    struct OverviewRuns
    {
        struct Shade
        {
            juce::RectangleList<int> covered;
            std::vector<std::pair<juce::Rectangle<int>, juce::uint8>> partial;
        };

        std::vector<float> values;
        float start = 0.0f, end = 0.0f;
        juce::Rectangle<float> plot;
        Shade outside, inside;
    };

    explicit WaveScreen (SamplerPanel& panel);
    ~WaveScreen() override;

    /** The plot: 16 px at the sides, 18 px above and 26 px below for the information line. */
    juce::Rectangle<float> plotArea() const;

    /** The parameter ID of the marker within reach of the point, or an empty string. */
    juce::String markerAt (juce::Point<float> point) const;

    /** The marker being dragged; empty when none. */
    const juce::String& getDraggedMarker() const noexcept { return draggedMarker; }

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    bool showsLoopMarkers() const;
    void drawMarker (juce::Graphics& g, float x, juce::Colour colour, const juce::String& letter, bool tabRight, bool loopRow) const;
    void drawOverview (juce::Graphics& g, juce::Colour colour);
    void drawSlices (juce::Graphics& g) const;
    void drawVoices (juce::Graphics& g, juce::Colour colour) const;

    SamplerPanel& panel;
    juce::String draggedMarker;
    OverviewRuns runs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveScreen)
};
