#include "pages/WaveScreen.h"

#include "Language.h"
#include "look/Drawing.h"
#include "look/Fonts.h"
#include "look/KeptImages.h"
#include "pages/SamplerPanel.h"
#include "processor/VendaroProcessor.h"

#include <algorithm>
#include <array>

namespace
{
constexpr float side = 16.0f, top = 18.0f;
constexpr float minimumGap = 0.002f;
const juce::Colour amber { 0xffff9e33 }, teal { 0xff4ddbcc };

/** Draws what vd::drawShadow draws for an upright bar with whole-pixel top and height: the glow
    of a bar just long enough to have rows that neither of its ends reaches is kept as an image;
    its ends are drawn from it and its middle row down the length between them, so that a new
    length or position costs no new blur and no new image of the whole length. */
void drawBarGlow (juce::Graphics& g, juce::Rectangle<float> bar, juce::Colour colour, int radius)
{
    // After the blur a row depends on the rows up to 2 radius away; the mask has radius + 1
    // empty rows above and below the bar.
    const auto pad = radius + 1, reach = 2 * radius, shortHeight = 2 * reach + 2;
    const auto wholeRows = juce::approximatelyEqual (bar.getY(), std::floor (bar.getY()))
                        && juce::approximatelyEqual (bar.getHeight(), std::floor (bar.getHeight()));

    if (! wholeRows || bar.getHeight() <= (float) shortHeight
        || ! juce::approximatelyEqual (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f))
    {
        juce::Path path;
        path.addRectangle (bar);
        return vd::drawShadow (g, path, colour, radius, {});
    }

    const auto left = (int) std::floor (bar.getX()) - pad, upper = (int) bar.getY() - pad;
    const auto inImage = bar.withPosition (bar.getX() - (float) left, (float) pad).withHeight ((float) shortHeight);
    const auto key = vd::ShapeKey().mix ('g').mix (inImage.getX()).mix (inImage.getWidth()).mix (colour.getARGB()).mix (radius).hash;
    const auto glow = vd::recentImages().get (key, [&]
    {
        juce::Image image (juce::Image::ARGB, (int) std::ceil (inImage.getRight()) + pad, shortHeight + 2 * pad, true, juce::SoftwareImageType());
        juce::Graphics ig (image);
        juce::Path path;
        path.addRectangle (inImage);
        vd::drawShadow (ig, path, colour, radius, {});
        return image;
    });

    const auto middle = pad + reach; // the row of the short glow that no end reaches
    const auto tail = glow.getHeight() - middle - 1, rows = (int) bar.getHeight() + 2 * pad;
    g.setOpacity (1.0f); // an image takes the opacity of the current colour

    for (const auto& [area, imageTop] : { std::pair { juce::Rectangle<int> (left, upper, glow.getWidth(), middle), upper },
                                          std::pair { juce::Rectangle<int> (left, upper + rows - tail, glow.getWidth(), tail), upper + rows - glow.getHeight() } })
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);
        g.drawImageAt (glow, left, imageTop);
    }

    for (int x = 0; x < glow.getWidth(); ++x)
        if (const auto pixel = glow.getPixelAt (x, middle); ! pixel.isTransparent())
        {
            g.setColour (pixel);
            g.fillRect (left + x, upper + middle, 1, rows - middle - tail);
        }
}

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

namespace
{
/** A bar of the overview with its edges in 256ths of a pixel, rounded as JUCE's edge tables
    round them. */
struct Bar
{
    int x1, x2, y1, y2;
};

/** How much of row `row` the bar covers, in 255ths, as an edge table counts it. */
int rowLevel (const Bar& bar, int row)
{
    const auto first = bar.y1 >> 8, last = bar.y2 >> 8;

    if (row < first || row > last)
        return 0;

    if (first == last)
        return bar.y2 - bar.y1;

    return row == first ? 255 - (bar.y1 & 255) : row == last ? (bar.y2 & 255) : 255;
}

constexpr size_t maxBarsPerColumn = 6;

/** The bars over one pixel column, cut into the stretches between their sides. */
class Column
{
public:
    Column (const Bar* barsOver, size_t count, int column) : bars (barsOver), numBars (count)
    {
        const auto c0 = column << 8, c1 = c0 + 256;
        std::array<int, 2 * maxBarsPerColumn + 2> edges {};
        size_t n = 0;
        edges[n++] = c0;
        edges[n++] = c1;

        for (size_t i = 0; i < count; ++i)
        {
            edges[n++] = juce::jlimit (c0, c1, bars[i].x1);
            edges[n++] = juce::jlimit (c0, c1, bars[i].x2);
        }

        std::sort (edges.begin(), edges.begin() + (long) n);

        for (size_t e = 0; e + 1 < n; ++e)
            if (edges[e] < edges[e + 1])
            {
                unsigned mask = 0;

                for (size_t i = 0; i < count; ++i)
                    mask |= bars[i].x1 <= edges[e] && bars[i].x2 >= edges[e + 1] ? 1u << i : 0u;

                stretches[numStretches++] = { edges[e + 1] - edges[e], mask };
            }
    }

    /** The coverage (0-255) of the column's pixel in the row, as JUCE's renderer counts it: along
        each stretch, the sum of the levels of the bars over it, at most 255. */
    int levelAt (int row) const
    {
        int total = 0;

        for (size_t s = 0; s < numStretches; ++s)
        {
            int level = 0;

            for (size_t i = 0; i < numBars; ++i)
                if ((stretches[s].mask >> i) & 1u)
                    level += rowLevel (bars[i], row);

            total += stretches[s].length * juce::jmin (level, 255);
        }

        return juce::jmin (total >> 8, 255);
    }

private:
    struct Stretch
    {
        int length;
        unsigned mask;
    };

    const Bar* bars;
    size_t numBars;
    std::array<Stretch, 2 * maxBarsPerColumn + 1> stretches {};
    size_t numStretches = 0;
};

/** Bars (ordered left to right, of one width, at most six over a pixel column) as runs of
    whole-pixel rectangles, each at the coverage JUCE's renderer gives its pixels: in a column,
    the rows between two ends of its bars are covered alike. */
void addRuns (const std::vector<Bar>& bars, WaveScreen::OverviewRuns::Shade& shade)
{
    if (bars.empty())
        return;

    size_t first = 0;

    for (auto column = bars.front().x1 >> 8; column <= (bars.back().x2 - 1) >> 8; ++column)
    {
        while (first < bars.size() && bars[first].x2 <= column << 8)
            ++first;

        auto last = first;

        while (last < bars.size() && bars[last].x1 < (column + 1) << 8 && last - first < maxBarsPerColumn)
            ++last;

        if (last == first)
            continue;

        std::array<int, 4 * maxBarsPerColumn> rows {};
        size_t n = 0;

        for (auto i = first; i < last; ++i)
            for (const auto row : { bars[i].y1 >> 8, (bars[i].y1 >> 8) + 1, bars[i].y2 >> 8, (bars[i].y2 >> 8) + 1 })
                rows[n++] = row;

        std::sort (rows.begin(), rows.begin() + (long) n);
        n = (size_t) (std::unique (rows.begin(), rows.begin() + (long) n) - rows.begin());
        const Column over (&bars[first], last - first, column);

        for (size_t k = 0; k + 1 < n; ++k)
        {
            const auto level = over.levelAt (rows[k]);
            const juce::Rectangle<int> run (column, rows[k], 1, rows[k + 1] - rows[k]);

            if (level >= 255)
                shade.covered.addWithoutMerging (run);
            else if (level > 0)
                shade.partial.push_back ({ run, (juce::uint8) level });
        }
    }
}

void fill (juce::Graphics& g, const WaveScreen::OverviewRuns::Shade& shade, juce::Colour colour)
{
    for (const auto& [run, level] : shade.partial)
    {
        g.setColour (colour.withMultipliedAlpha ((float) level / 255.0f));
        g.fillRect (run);
    }

    g.setColour (colour);
    g.fillRectList (shade.covered);
}
}

void WaveScreen::drawOverview (juce::Graphics& g, juce::Colour colour)
{
    const auto& values = panel.getOverview();
    const auto start = panel.rawValue ("smp_start"), end = panel.rawValue ("smp_end");
    const auto plot = plotArea();
    const auto pairs = (int) values.size() / 2;
    const auto bright = colour.withAlpha (0.9f), dim = colour.withAlpha (0.22f);

    // A list of a thousand fractional rectangles makes the renderer sort thousands of edges on
    // every row; at the screen's own pixels, with no more bars over a column than the runs
    // take, the bars are filled as runs of whole pixels, worked out when the sound, the markers
    // or the size change.
    const auto inRuns = juce::approximatelyEqual (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f)
                     && plot.getWidth() >= 0.25f * (float) pairs;
    const auto stale = runs.values != values || runs.start != start || runs.end != end || runs.plot != plot;

    if (inRuns && ! stale)
    {
        fill (g, runs.outside, dim);
        fill (g, runs.inside, bright);
        return;
    }

    float peak = 0.0f;

    for (const auto v : values)
        peak = juce::jmax (peak, std::abs (v));

    const auto scale = peak > 0.0f ? 0.95f / peak : 1.0f;
    const auto centre = plot.getCentreY();
    const auto halfHeight = plot.getHeight() / 2.0f;
    const auto barWidth = juce::jmax (plot.getWidth() / (float) pairs, 1.0f);
    const auto toEdge = [] (float v) { return juce::roundToInt (v * 256.0f); };

    std::vector<Bar> inside, outside;
    juce::RectangleList<float> insideRects, outsideRects;

    for (int i = 0; i < pairs; ++i)
    {
        const auto t = (float) i / (float) pairs;
        const auto y1 = centre - scale * values[(size_t) (2 * i + 1)] * halfHeight;
        const auto y2 = centre - scale * values[(size_t) (2 * i)] * halfHeight;
        const juce::Rectangle<float> bar (side + t * plot.getWidth(), y1, barWidth, juce::jmax (y2 - y1, 1.0f));
        const auto isInside = t >= start && t <= end;

        if (! inRuns)
            (isInside ? insideRects : outsideRects).addWithoutMerging (bar);
        else if (toEdge (bar.getRight()) > toEdge (bar.getX()) && toEdge (bar.getBottom()) > toEdge (bar.getY()))
            (isInside ? inside : outside).push_back ({ toEdge (bar.getX()), toEdge (bar.getRight()), toEdge (bar.getY()), toEdge (bar.getBottom()) });
    }

    // The bars of each brightness are filled together, the dim ones first.
    if (! inRuns)
    {
        g.setColour (dim);
        g.fillRectList (outsideRects);
        g.setColour (bright);
        g.fillRectList (insideRects);
        return;
    }

    runs = { values, start, end, plot, {}, {} };
    addRuns (outside, runs.outside);
    addRuns (inside, runs.inside);
    fill (g, runs.outside, dim);
    fill (g, runs.inside, bright);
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

        const juce::Rectangle<float> line (side + p * plot.getWidth() - 0.75f, top, 1.5f, plot.getHeight());
        drawBarGlow (g, line, glow, 8);
        g.setColour (juce::Colours::white);
        g.fillRect (line);
    }
}

void WaveScreen::drawMarker (juce::Graphics& g, float x, juce::Colour colour, const juce::String& letter,
                             bool tabRight, bool loopRow) const
{
    const auto plotHeight = plotArea().getHeight();
    const auto extra = loopRow ? 0.0f : 6.0f;

    const juce::Rectangle<float> line (x - 1.0f, top - extra, 2.0f, plotHeight + extra);
    drawBarGlow (g, line, colour.withAlpha (0.6f), 6);
    g.setColour (colour);
    g.fillRect (line);

    const juce::Rectangle<float> tab (tabRight ? x : x - 16.0f, loopRow ? top + plotHeight - 13.0f : 4.0f, 16.0f, 13.0f);
    g.fillRoundedRectangle (tab, 3.0f);
    g.setColour (juce::Colour (0xff1a1206));
    g.setFont (vd::textFont (10.0f, juce::Font::bold));
    g.drawText (letter, tab, juce::Justification::centred, false);
}
