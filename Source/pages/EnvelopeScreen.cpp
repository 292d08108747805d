/*
 * Draws the sampler's envelope as a filled curve with a letter under each stage. It keeps no
 * values of its own: paint reads the parameters from the panel each time, so a change shows at the
 * next repaint. The static timesFor and areasFor turn milliseconds into axis lengths and the size
 * into bands, and paint maps the one onto the other.
 */
#include "pages/EnvelopeScreen.h"

#include "Language.h"
#include "look/Drawing.h"
#include "look/Fonts.h"
#include "pages/SamplerPanel.h"

namespace
{
// Sustain has no duration, so it gets a fixed length on an axis where a stage at its maximum is 1.
// It also keeps the total above zero, which paint divides by.
constexpr float plateau = 0.45f;
}

EnvelopeScreen::EnvelopeScreen (SamplerPanel& p) : panel (p)
{
    setInterceptsMouseClicks (false, false);
}

EnvelopeScreen::~EnvelopeScreen() = default;

EnvelopeScreen::Areas EnvelopeScreen::areasFor (int width, int height, bool playsToEnd)
{
    // The height goes to the letters first, then the caption, a 4 px gap and the plot, each taking
    // at most what is left. A height of 120 with the caption gives 12, 13, 4 and 67.
    const auto available = juce::jmax (height - 24, 0);
    const auto labelHeight = juce::jmin (available, 12);
    const auto captionHeight = playsToEnd ? juce::jmin (available - labelHeight, 13) : 0;
    const auto plotRoom = available - labelHeight - captionHeight;
    const auto plotHeight = plotRoom - juce::jmin (plotRoom, 4);

    Areas areas;
    areas.caption = { 12.0f, 7.0f, (float) juce::jmax (width - 24, 0), (float) juce::jmax (captionHeight - 1, 0) };
    areas.plot = { 14.0f, 12.0f + (float) captionHeight, (float) juce::jmax (width - 28, 0), (float) plotHeight };
    areas.labels = { 14.0f, (float) (available + 12 - labelHeight), areas.plot.getWidth(), (float) labelHeight };
    return areas;
}

EnvelopeScreen::Times EnvelopeScreen::timesFor (float attackMs, float decayMs, float releaseMs)
{
    // The root keeps short stages visible: an attack of 40 ms out of 4000 takes 0.1 of the full
    // length instead of 0.01.
    const auto scaled = [] (float ms, float maximum) { return std::sqrt (juce::jmax (ms, 0.0f) / maximum); };
    Times t { scaled (attackMs, 4000.0f), scaled (decayMs, 8000.0f), scaled (releaseMs, 10000.0f), 0.0f };
    t.total = t.attack + t.decay + plateau + t.release;
    return t;
}

void EnvelopeScreen::paint (juce::Graphics& g)
{
    const auto colour = panel.loadedCategoryColour();
    vd::drawScreen (g, getLocalBounds().toFloat(), colour, 10.0f);

    const bool playsToEnd = panel.rawValue ("smp_mode") > 0.5f;
    const auto areas = areasFor (getWidth(), getHeight(), playsToEnd);
    const auto plotWidth = areas.plot.getWidth(), plotHeight = areas.plot.getHeight(), plotTop = areas.plot.getY();

    const auto t = timesFor (panel.rawValue ("smp_attack"), panel.rawValue ("smp_decay"), panel.rawValue ("smp_release"));
    const auto s = panel.rawValue ("smp_sustain");
    // The 14 is the left edge of areas.plot and must change with it.
    const auto x = [&] (float time) { return 14.0f + plotWidth * time / t.total; };
    const auto y = [&] (float level) { return plotTop + plotHeight - level * plotHeight; };
    const auto sustainEnd = t.attack + t.decay + plateau;

    juce::Path curve;
    curve.startNewSubPath (x (0.0f), y (0.0f));
    curve.lineTo (x (t.attack), y (1.0f));
    // The control point sits a quarter into the decay with a tenth of the drop left, so the curve
    // falls fast and then levels out. A sustain of 0.5 puts it at 0.55.
    curve.quadraticTo (x (t.attack + t.decay / 4.0f), y (s + 0.1f * (1.0f - s)), x (t.attack + t.decay), y (s));
    curve.lineTo (x (sustainEnd), y (s));
    curve.quadraticTo (x (sustainEnd + t.release / 4.0f), y (0.1f * s), x (t.total), y (0.0f));

    // The fill uses a copy, so the stroke below does not run along the base line.
    auto area = curve;
    area.lineTo (x (0.0f), y (0.0f));
    area.closeSubPath();
    g.setGradientFill (vd::verticalGradient (colour.withAlpha (0.35f), plotTop, colour.withAlpha (0.02f), y (0.0f)));
    g.fillPath (area);

    g.setColour (colour.withAlpha (playsToEnd ? 0.45f : 0.95f));
    g.strokePath (curve, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setFont (vd::textFont (9.5f));
    g.setColour (juce::Colour (0x8cf2ede6));
    const std::pair<const char*, float> letters[] = { { "A", t.attack / 2.0f },
                                                      { "D", t.attack + t.decay / 2.0f },
                                                      { "S", t.attack + t.decay + plateau / 2.0f },
                                                      { "R", sustainEnd + t.release / 2.0f } };

    for (const auto& [letter, time] : letters)
        g.drawText (letter, juce::Rectangle<float> (x (time) - 8.0f, areas.labels.getY(), 16.0f, areas.labels.getHeight()),
                    juce::Justification::centred, false);

    if (playsToEnd)
        g.drawText (vd::tr ("PLAYS TO ITS END"), areas.caption,
                    juce::Justification::topRight, true);
}
