#include "pages/WaveScreen.h"

#include "Language.h"
#include "look/Drawing.h"
#include "look/Fonts.h"
#include "pages/SamplerPanel.h"
#include "processor/VendaroProcessor.h"

namespace
{
constexpr float side = 16.0f, top = 18.0f;
constexpr float minimumGap = 0.002f;
const juce::Colour amber { 0xffff9e33 }, teal { 0xff4ddbcc };

/** Each of red, green and blue moved towards white, as the voice lines' glow wants. */
juce::Colour brightened (juce::Colour c, float amount)
{
    const auto lift = [amount] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) / (1.0f + amount)); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}
}

WaveScreen::WaveScreen (SamplerPanel& p) : panel (p) {}

WaveScreen::~WaveScreen() = default;

juce::Rectangle<float> WaveScreen::plotArea() const
{
    return { side, top, (float) juce::jmax (getWidth() - 32, 0), (float) juce::jmax (getHeight() - 44, 0) };
}

bool WaveScreen::showsLoopMarkers() const
{
    return panel.rawValue ("smp_loop") > 0.5f && panel.mode() == 0;
}

juce::String WaveScreen::markerAt (juce::Point<float> point) const
{
    const auto plot = plotArea();
    const bool lowerHalf = point.y > plot.getCentreY();
    const bool loopMarkers = showsLoopMarkers();

    juce::String best;
    float bestDistance = 9.0f;

    for (const auto* id : { "smp_start", "smp_end", "smp_loop_start", "smp_loop_end" })
    {
        const bool loopMarker = juce::String (id).startsWith ("smp_loop");

        if (loopMarker && ! loopMarkers)
            continue;

        auto distance = std::abs (side + plot.getWidth() * panel.rawValue (id) - point.x);

        if (loopMarker != lowerHalf)
            distance += 4.0f;

        if (distance < bestDistance)
        {
            best = id;
            bestDistance = distance;
        }
    }

    return best;
}

void WaveScreen::mouseMove (const juce::MouseEvent& event)
{
    setMouseCursor (markerAt (event.position).isNotEmpty() ? juce::MouseCursor::LeftRightResizeCursor
                                                           : juce::MouseCursor::NormalCursor);
}

void WaveScreen::mouseDown (const juce::MouseEvent& event)
{
    draggedMarker = markerAt (event.position);

    if (auto* parameter = panel.processor.parameters.getParameter (draggedMarker))
        parameter->beginChangeGesture();
}

void WaveScreen::mouseDrag (const juce::MouseEvent& event)
{
    const auto width = plotArea().getWidth();

    // A screen too narrow for a plot has no positions to drag to.
    if (draggedMarker.isEmpty() || width <= 0.0f)
        return;

    auto v = juce::jlimit (0.0f, 1.0f, (event.position.x - side) / width);

    if (draggedMarker == "smp_start")
        v = juce::jmin (v, panel.rawValue ("smp_end") - minimumGap);
    else if (draggedMarker == "smp_end")
        v = juce::jmax (v, panel.rawValue ("smp_start") + minimumGap);
    else if (draggedMarker == "smp_loop_start")
        v = juce::jmin (v, panel.rawValue ("smp_loop_end") - minimumGap);
    else
        v = juce::jmax (v, panel.rawValue ("smp_loop_start") + minimumGap);

    if (auto* parameter = panel.processor.parameters.getParameter (draggedMarker))
    {
        const auto& range = parameter->getNormalisableRange();
        parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (v)));
    }

    repaint();
}

void WaveScreen::mouseUp (const juce::MouseEvent&)
{
    if (auto* parameter = panel.processor.parameters.getParameter (draggedMarker))
        parameter->endChangeGesture();

    draggedMarker.clear();
}

//==============================================================================
void WaveScreen::paint (juce::Graphics& g)
{
    const auto colour = panel.loadedCategoryColour();
    const auto plot = plotArea();
    vd::drawScreen (g, getLocalBounds().toFloat(), colour, 12.0f);

    if (panel.getOverview().empty())
    {
        g.setFont (vd::font (13.0f));
        g.setColour (juce::Colour (0x8cf2ede6));
        g.drawText (vd::tr ("LOAD A SOUND FROM THE LIST"), plot, juce::Justification::centred, true);
        return;
    }

    drawOverview (g, colour);

    if (panel.mode() == 2)
        drawSlices (g);

    if (showsLoopMarkers())
    {
        const auto x1 = side + panel.rawValue ("smp_loop_start") * plot.getWidth();
        const auto x2 = side + panel.rawValue ("smp_loop_end") * plot.getWidth();

        if (x2 >= x1)
        {
            g.setColour (teal.withAlpha (0.12f));
            g.fillRect (juce::Rectangle<float> (x1, top, x2 - x1, plot.getHeight()));
        }

        drawMarker (g, x1, teal, "L", true, true);
        drawMarker (g, x2, teal, "L", false, true);
    }

    drawMarker (g, side + panel.rawValue ("smp_start") * plot.getWidth(), amber, "S", true, false);
    drawMarker (g, side + panel.rawValue ("smp_end") * plot.getWidth(), amber, "E", false, false);
    drawVoices (g, colour);

    const auto below = juce::jmax (getHeight() - 16, 0);
    const auto rowHeight = juce::jmin (below, 14);
    g.setFont (vd::textFont (11.5f));
    g.setColour (juce::Colour (0x8cf2ede6));
    g.drawText (panel.waveInfoText(), juce::Rectangle<float> (side, (float) (below + 8 - rowHeight), plot.getWidth(), (float) rowHeight),
                juce::Justification::centredRight, true);
}

void WaveScreen::drawOverview (juce::Graphics& g, juce::Colour colour)
{
    const auto start = panel.rawValue ("smp_start"), end = panel.rawValue ("smp_end");
    auto& cached = overviewImage;

    if (cached.image.getBounds() != getLocalBounds() || cached.values != panel.getOverview()
        || cached.start != start || cached.end != end || cached.colour != colour)
    {
        cached = { panel.getOverview(), start, end, colour,
                   juce::Image (juce::Image::ARGB, juce::jmax (getWidth(), 1), juce::jmax (getHeight(), 1), true, juce::SoftwareImageType()) };
        juce::Graphics ig (cached.image);
        paintOverview (ig, colour, start, end);
    }

    g.setOpacity (1.0f);
    g.drawImageAt (cached.image, 0, 0);
}

void WaveScreen::paintOverview (juce::Graphics& g, juce::Colour colour, float start, float end) const
{
    const auto& values = panel.getOverview();
    const auto plot = plotArea();
    const auto pairs = (int) values.size() / 2;
    float peak = 0.0f;

    for (const auto v : values)
        peak = juce::jmax (peak, std::abs (v));

    const auto scale = peak > 0.0f ? 0.95f / peak : 1.0f;
    const auto centre = plot.getCentreY();
    const auto halfHeight = plot.getHeight() / 2.0f;
    const auto barWidth = juce::jmax (plot.getWidth() / (float) pairs, 1.0f);
    const auto bright = colour.withAlpha (0.9f), dim = colour.withAlpha (0.22f);

    // Bars of one brightness are gathered into one list, so that the renderer fills each
    // brightness once rather than once per bar.
    juce::RectangleList<float> inside, outside;

    for (int i = 0; i < pairs; ++i)
    {
        const auto t = (float) i / (float) pairs;
        const auto y1 = centre - scale * values[(size_t) (2 * i + 1)] * halfHeight;
        const auto y2 = centre - scale * values[(size_t) (2 * i)] * halfHeight;
        const juce::Rectangle<float> bar (side + t * plot.getWidth(), y1, barWidth, juce::jmax (y2 - y1, 1.0f));
        (t >= start && t <= end ? inside : outside).addWithoutMerging (bar);
    }

    g.setColour (dim);
    g.fillRectList (outside);
    g.setColour (bright);
    g.fillRectList (inside);
}

void WaveScreen::drawSlices (juce::Graphics& g) const
{
    const auto plot = plotArea();
    const auto slices = panel.sliceCount();
    const auto start = panel.rawValue ("smp_start");
    const auto span = panel.rawValue ("smp_end") - start;
    const bool numberEvery = span * plot.getWidth() / (float) slices >= 22.0f;
    g.setFont (vd::textFont (10.0f));

    for (int k = 0; k <= slices; ++k)
    {
        const auto x = side + (start + (float) k * span / (float) slices) * plot.getWidth();
        g.setColour (juce::Colours::white.withAlpha (k % 4 == 0 ? 0.35f : 0.15f));
        g.fillRect (juce::Rectangle<float> (x - 0.5f, top, 1.0f, plot.getHeight()));

        if (k < slices && (numberEvery || k % 4 == 0))
        {
            g.setColour (juce::Colours::white.withAlpha (0.45f));
            g.drawText (juce::String (k + 1), juce::Rectangle<float> (x + 3.0f, top, 24.0f, 12.0f),
                        juce::Justification::centredLeft, true);
        }
    }
}

void WaveScreen::drawVoices (juce::Graphics& g, juce::Colour colour) const
{
    const auto plot = plotArea();
    const auto glow = brightened (colour, 0.4f);

    for (const auto& published : panel.processor.samplerEngine.voicePositions)
    {
        const auto p = published.load (std::memory_order_acquire);

        if (p < 0.0f)
            continue;

        juce::Path line;
        line.addRectangle (side + p * plot.getWidth() - 0.75f, top, 1.5f, plot.getHeight());
        vd::drawShadow (g, line, glow, 8, {});
        g.setColour (juce::Colours::white);
        g.fillPath (line);
    }
}

void WaveScreen::drawMarker (juce::Graphics& g, float x, juce::Colour colour, const juce::String& letter,
                             bool tabRight, bool loopRow) const
{
    const auto plotHeight = plotArea().getHeight();
    const auto extra = loopRow ? 0.0f : 6.0f;

    juce::Path line;
    line.addRectangle (x - 1.0f, top - extra, 2.0f, plotHeight + extra);
    vd::drawShadow (g, line, colour.withAlpha (0.6f), 6, {});
    g.setColour (colour);
    g.fillPath (line);

    const juce::Rectangle<float> tab (tabRight ? x : x - 16.0f, loopRow ? top + plotHeight - 13.0f : 4.0f, 16.0f, 13.0f);
    g.fillRoundedRectangle (tab, 3.0f);
    g.setColour (juce::Colour (0xff1a1206));
    g.setFont (vd::textFont (10.0f, juce::Font::bold));
    g.drawText (letter, tab, juce::Justification::centred, false);
}
