#include "look/Drawing.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The fills of rounded rectangles with layered vertical gradients, a fade and a radial
// gradient: what filling the shape with JUCE's gradients draws, row by row where the shape
// covers whole pixels.

namespace vd
{
namespace
{
using Rect = juce::Rectangle<float>;

const juce::Colour transparent = juce::Colours::transparentBlack;

/** Fills the shape with a gradient that ends in transparent only where it is not yet
    transparent: on the start's side of the line through its end point, across the gradient. */
void fillFadingOut (juce::Graphics& g, const juce::Path& shape, const juce::ColourGradient& gradient)
{
    const auto along = gradient.point2 - gradient.point1;
    const auto unit = along / juce::jmax (1.0f, along.getDistanceFromOrigin());
    const auto reach = shape.getBounds().getWidth() + shape.getBounds().getHeight();
    const juce::Point<float> across (-unit.y * reach, unit.x * reach);

    // The clip's antialiased edge lies 1.5 px past the end line, where the gradient is clear.
    const auto endSide = gradient.point2 + unit * 1.5f, startSide = gradient.point1 - unit * reach;
    juce::Path fading;
    fading.addQuadrilateral (startSide.x + across.x, startSide.y + across.y, endSide.x + across.x, endSide.y + across.y,
                             endSide.x - across.x, endSide.y - across.y, startSide.x - across.x, startSide.y - across.y);

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (fading);
    g.setGradientFill (gradient);
    g.fillPath (shape);
}

/** Whole-pixel rows of a body, each of one opaque colour, with a linear fade that ends in
    transparent laid over them. Its alpha, in whole steps, is the same over runs of pixels, so
    each run is one colour: the faded parts of the rows are written into an opaque image, which
    is then copied where blending the fade would touch each pixel with a gradient. */
class FadedRows
{
public:
    FadedRows (juce::Rectangle<int> rowsArea, const juce::ColourGradient& fadeToUse)
        : area (rowsArea), image (juce::Image::RGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType()),
          fade (fadeToUse), start (fade.getColour (0)), peak ((float) start.getAlpha()),
          along (fade.point2 - fade.point1), lengthSquared (along.getDistanceSquaredFromOrigin()),
          slope (lengthSquared > 0.0f ? along.x / lengthSquared : 0.0f)
    {
    }

    /** The columns of row y, among those given, where the fade is not yet transparent. The
        fade is linear, so they are one range at one end of the columns, or all or none. */
    juce::Range<int> fadedColumns (int y, juce::Range<int> columns) const
    {
        if (columns.isEmpty())
            return {};

        const auto first = levelAt (columns.getStart(), y) > 0, last = levelAt (columns.getEnd() - 1, y) > 0;

        if (first == last)
            return first ? columns : juce::Range<int> (columns.getStart(), columns.getStart());

        // Where the level reaches 0, between two columns whose levels differ in being 0.
        auto low = columns.getStart(), high = columns.getEnd() - 1;

        while (high - low > 1)
        {
            const auto middle = low + (high - low) / 2;
            ((levelAt (middle, y) > 0) == first ? low : high) = middle;
        }

        return first ? juce::Range<int> (columns.getStart(), high) : juce::Range<int> (high, columns.getEnd());
    }

    /** Writes the columns of row y: the base colour with the fade over it. */
    void addRow (int y, juce::Colour base, juce::Range<int> columns)
    {
        const juce::Image::BitmapData pixels (image, 0, y - area.getY(), area.getWidth(), 1, juce::Image::BitmapData::writeOnly);
        auto* row = (juce::PixelRGB*) pixels.getLinePointer (0);

        for (auto x = columns.getStart(); x < columns.getEnd();)
        {
            const auto level = levelAt (x, y);
            auto next = columns.getEnd();

            if (slope != 0.0f)
            {
                // Where the level leaves its step, then the exact pixel found from there.
                const auto edge = 1.0f - ((float) level + (slope > 0.0f ? -0.5f : 0.5f)) / juce::jmax (1.0f, peak);
                const auto guess = (double) x + std::ceil (((double) edge - (double) positionAt (x, y)) / (double) slope);
                next = (int) juce::jlimit ((double) x + 1.0, (double) columns.getEnd(), guess);

                while (next > x + 1 && levelAt (next - 1, y) != level)
                    --next;

                while (next < columns.getEnd() && levelAt (next, y) == level)
                    ++next;
            }

            const auto colour = base.overlaidWith (start.withAlpha ((juce::uint8) level));
            juce::PixelRGB pixel;
            pixel.setARGB (255, colour.getRed(), colour.getGreen(), colour.getBlue());
            std::fill (row + (x - area.getX()), row + (next - area.getX()), pixel);
            x = next;
        }
    }

    /** Copies the part of the rows (written by addRow) to its place. */
    void draw (juce::Graphics& g, juce::Rectangle<int> part) const
    {
        g.setOpacity (1.0f); // an image takes the opacity of the current colour
        g.drawImageAt (image.getClippedImage (part - area.getPosition()), part.getX(), part.getY());
    }

private:
    float positionAt (int x, int y) const
    {
        return lengthSquared > 0.0f
                 ? (((float) x + 0.5f - fade.point1.x) * along.x + ((float) y + 0.5f - fade.point1.y) * along.y) / lengthSquared
                 : 1.0f;
    }

    int levelAt (int x, int y) const { return juce::roundToInt (peak * (1.0f - juce::jlimit (0.0f, 1.0f, positionAt (x, y)))); }

    const juce::Rectangle<int> area;
    juce::Image image;
    const juce::ColourGradient& fade;
    const juce::Colour start;
    const float peak;
    const juce::Point<float> along;
    const float lengthSquared, slope;
};

/** The colour of each row in a vertical gradient, as JUCE's gradient fills give it: the entry
    of the gradient's table for the row's middle. */
class VerticalColours
{
public:
    explicit VerticalColours (const juce::ColourGradient& gradient)
        : entries (gradient.createLookupTable ({}, table)), first (gradient.getColour (0)),
          span (gradient.point2.y - gradient.point1.y)
    {
        if (span > 0.0f)
        {
            scale = juce::roundToInt ((double) ((juce::int64) (entries - 1) << 12) / (double) span);
            start = juce::roundToInt ((gradient.point1.y - 0.5f) * (float) scale); // JUCE samples at pixel centres
        }
    }

    juce::Colour at (int y) const
    {
        if (span <= 0.0f)
            return first;

        auto pixel = table[juce::jlimit (0, entries - 1, (y * scale - start) >> 12)];
        pixel.unpremultiply();
        return juce::Colour (pixel);
    }

private:
    juce::HeapBlock<juce::PixelARGB> table;
    const int entries;
    const juce::Colour first;
    const float span;
    int scale = 0, start = 0;
};

/** The entries of a radial gradient's table that JUCE's radial fill takes for the pixels of a
    row, found by stepping the squared distance rather than by a square root each. */
class RadialEntries
{
public:
    explicit RadialEntries (const juce::ColourGradient& gradient)
        : last (gradient.createLookupTable ({}, table) - 1)
    {
        // As JUCE's radial fill: the table's last entry past the edge point, and pixels measured
        // from the centre moved half a pixel up and left.
        centreX = (double) (gradient.point1.x - 0.5f);
        centreY = (double) (gradient.point1.y - 0.5f);
        const auto difference = gradient.point1 - gradient.point2;
        maxDistance = (double) (difference.x * difference.x + difference.y * difference.y);
        scale = last / std::sqrt (maxDistance);
        stepAt.resize ((size_t) juce::jmax (0, last));

        for (int k = 0; k < last; ++k)
            stepAt[(size_t) k] = ((k + 0.5) / scale) * ((k + 0.5) / scale);
    }

    /** The number of entries in the table. */
    int size() const { return last + 1; }

    /** The gradient's own table. */
    const juce::PixelARGB* entries() const { return table; }

    /** Writes colours[k] to the columns of row y that take entry k. */
    void fillRow (int y, juce::Range<int> span, const juce::PixelARGB* colours, juce::PixelARGB* row) const
    {
        const auto dy = (double) y - centreY;
        auto dx = (double) span.getStart() - centreX;
        auto distance = dx * dx + dy * dy;
        auto entry = distance >= maxDistance ? last : juce::jlimit (0, last, juce::roundToInt (std::sqrt (distance) * scale));

        // Towards the centre the distance falls, then it grows: the entry only steps down,
        // then only up (it stays at the last past the edge point).
        const auto nearest = juce::jlimit (span.getStart(), span.getEnd(), (int) std::ceil (centreX));
        auto x = span.getStart();

        for (; x < nearest; ++x, distance += 2.0 * dx + 1.0, dx += 1.0)
        {
            while (entry > 0 && distance < stepAt[(size_t) entry - 1])
                --entry;

            row[x] = colours[entry];
        }

        for (; x < span.getEnd(); ++x, distance += 2.0 * dx + 1.0, dx += 1.0)
        {
            while (entry < last && distance >= stepAt[(size_t) entry])
                ++entry;

            row[x] = colours[entry];
        }
    }

private:
    juce::HeapBlock<juce::PixelARGB> table;
    const int last;
    double centreX = 0.0, centreY = 0.0, maxDistance = 0.0, scale = 1.0;
    std::vector<double> stepAt; // the squared distance from which entry k + 1 is taken
};

juce::Range<float> asFloat (juce::Range<int> range)
{
    return { (float) range.getStart(), (float) range.getEnd() };
}

/** Fills rows first, first + 1, ... of the columns, each in the colour given for it; rows of
    one colour are filled together. */
template <typename ColourOfRow>
void fillRows (juce::Graphics& g, juce::Range<int> rows, juce::Range<float> columns, ColourOfRow&& colourOfRow)
{
    if (columns.getLength() <= 0.0f || rows.isEmpty())
        return;

    const auto whole = std::floor (columns.getStart()) == columns.getStart() && std::floor (columns.getEnd()) == columns.getEnd();

    // Each row's colour is asked once: the row that ends a run starts the next.
    auto colour = colourOfRow (rows.getStart());

    for (auto y = rows.getStart(); y < rows.getEnd();)
    {
        auto end = y + 1;
        auto next = colour;

        while (end < rows.getEnd() && (next = colourOfRow (end)) == colour)
            ++end;

        const Rect area (columns.getStart(), (float) y, columns.getLength(), (float) (end - y));
        g.setColour (colour);

        if (colour.isTransparent())
            ; // nothing to draw
        else if (whole)
            g.fillRect (area.toNearestInt());
        else
            g.fillRect (area);

        y = end;
        colour = next;
    }
}
}

void fillVerticalLayers (juce::Graphics& g, juce::Rectangle<float> r, float radius, std::initializer_list<juce::ColourGradient> layers,
                         const juce::ColourGradient* fade)
{
    // Inside the rounded corners each row is one colour: the rows are filled with the colour
    // the layers give there, which copies pixels where blending gradients would touch each one
    // once per layer. Only the corners and the rows the edge cuts through are filled with the
    // gradients through the shape.
    const auto top = (int) std::ceil (r.getY() + radius), bottom = juce::jmax (top, (int) std::floor (r.getBottom() - radius));
    std::vector<VerticalColours> rowColours;

    for (const auto& layer : layers)
        rowColours.emplace_back (layer);

    const auto colourAt = [&] (int y)
    {
        auto colour = transparent;

        for (const auto& layer : rowColours)
            colour = colour.overlaidWith (layer.at (y));

        return colour;
    };

    // The shape covers the whole pixels of the rows between the corners, and of the corners'
    // rows those between the corners' columns.
    const auto wholeColumns = juce::Range<int> ((int) std::ceil (r.getX()), juce::jmax ((int) std::ceil (r.getX()), (int) std::floor (r.getRight())));
    const auto wholeRows = juce::Range<int> ((int) std::ceil (r.getY()), juce::jmax ((int) std::ceil (r.getY()), (int) std::floor (r.getBottom())));
    const auto cornerFree = juce::Range<int> ((int) std::ceil (r.getX() + radius), (int) std::floor (r.getRight() - radius));
    const auto innerColumns = bottom > top && cornerFree.getLength() > 0 ? cornerFree : juce::Range<int>();
    const auto middleRows = juce::Range<int> (top, bottom).getIntersectionWith (wholeRows);
    const juce::Range<int> cornerRows[] = { juce::Range<int> (wholeRows.getStart(), middleRows.getStart()),
                                            juce::Range<int> (middleRows.getEnd(), wholeRows.getEnd()) };
    const auto byColour = [&] (int y) { return colourAt (y); };

    // A fade over opaque rows at the screen's own pixel size goes through an image of the faded
    // parts of the rows' whole pixels; the fractional columns at the sides are filled with the layers.
    const auto fadeThroughImage = fade != nullptr && ! middleRows.isEmpty() && ! wholeColumns.isEmpty()
                               && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f
                               && colourAt (wholeRows.getStart()).isOpaque() && colourAt (wholeRows.getEnd() - 1).isOpaque();

    if (fadeThroughImage)
    {
        FadedRows rows ({ wholeColumns.getStart(), wholeRows.getStart(), wholeColumns.getLength(), wholeRows.getLength() }, *fade);

        // Bands of rows of the same columns: the faded part of each is copied as one image.
        const auto fillBands = [&] (juce::Range<int> bandRows, juce::Range<int> columns)
        {
            if (columns.isEmpty())
                return;

            for (auto bandTop = bandRows.getStart(); bandTop < bandRows.getEnd(); bandTop += 16)
            {
                const juce::Range<int> band (bandTop, juce::jmin (bandTop + 16, bandRows.getEnd()));
                juce::Range<int> faded;

                for (auto y = band.getStart(); y < band.getEnd(); ++y)
                {
                    const auto row = rows.fadedColumns (y, columns);

                    if (! row.isEmpty())
                        faded = faded.isEmpty() ? row : faded.getUnionWith (row);
                }

                for (auto y = band.getStart(); y < band.getEnd() && ! faded.isEmpty(); ++y)
                    rows.addRow (y, colourAt (y), faded);

                if (! faded.isEmpty())
                    rows.draw (g, { faded.getStart(), band.getStart(), faded.getLength(), band.getLength() });

                for (const auto& rest : { juce::Range<int> (columns.getStart(), faded.isEmpty() ? columns.getEnd() : faded.getStart()),
                                          juce::Range<int> (faded.isEmpty() ? columns.getEnd() : faded.getEnd(), columns.getEnd()) })
                    if (! rest.isEmpty())
                        fillRows (g, band, asFloat (rest), byColour);
            }
        };

        fillBands (middleRows, wholeColumns);

        for (const auto& rowsOfCorners : cornerRows)
            fillBands (rowsOfCorners, innerColumns);

        for (const auto& side : { juce::Range<float> (r.getX(), (float) wholeColumns.getStart()),
                                  juce::Range<float> ((float) wholeColumns.getEnd(), r.getRight()) })
        {
            if (side.getLength() <= 0.0f)
                continue;

            const Rect column (side.getStart(), (float) middleRows.getStart(), side.getLength(), (float) middleRows.getLength());

            for (const auto& layer : layers)
            {
                g.setGradientFill (layer);
                g.fillRect (column);
            }

            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (column.getSmallestIntegerContainer());
            fillFadingOut (g, roundedRectPath (r, radius), *fade);
        }
    }
    else
    {
        fillRows (g, middleRows, { r.getX(), r.getRight() }, byColour);

        for (const auto& rowsOfCorners : cornerRows)
            fillRows (g, rowsOfCorners, asFloat (innerColumns), byColour);
    }

    const auto shape = roundedRectPath (r, radius);

    if (fade != nullptr && ! fadeThroughImage && ! middleRows.isEmpty())
    {
        juce::RectangleList<int> filled (juce::Rectangle<int>::leftTopRightBottom ((int) std::floor (r.getX()), middleRows.getStart(),
                                                                                  (int) std::ceil (r.getRight()), middleRows.getEnd()));

        for (const auto& rowsOfCorners : cornerRows)
            filled.addWithoutMerging ({ innerColumns.getStart(), rowsOfCorners.getStart(), innerColumns.getLength(), rowsOfCorners.getLength() });

        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (filled);
        fillFadingOut (g, shape, *fade);
    }

    // What is left: the corners, and the rows the top and bottom edges cut through.
    const auto outer = r.getSmallestIntegerContainer();

    for (const auto& rows : { juce::Range<int> (outer.getY(), middleRows.isEmpty() ? outer.getBottom() : middleRows.getStart()),
                              juce::Range<int> (middleRows.isEmpty() ? outer.getBottom() : middleRows.getEnd(), outer.getBottom()) })
    {
        if (rows.isEmpty())
            continue;

        juce::RectangleList<int> rest (juce::Rectangle<int> (outer.getX(), rows.getStart(), outer.getWidth(), rows.getLength()));

        for (const auto& rowsOfCorners : cornerRows)
            rest.subtract (juce::Rectangle<int> (innerColumns.getStart(), rowsOfCorners.getStart(), innerColumns.getLength(), rowsOfCorners.getLength()));

        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (rest);

        for (const auto& layer : layers)
        {
            g.setGradientFill (layer);
            g.fillPath (shape);
        }

        if (fade != nullptr)
            fillFadingOut (g, shape, *fade);
    }
}

void fillRadialRoundedRect (juce::Graphics& g, juce::Rectangle<float> r, float radius, const juce::ColourGradient& gradient)
{
    const auto shape = roundedRectPath (r, radius);
    const auto fillThrough = [&] (juce::Graphics& target)
    {
        target.setGradientFill (gradient);
        target.fillPath (shape);
    };

    const auto columns = juce::Range<int> ((int) std::ceil (r.getX()), (int) std::floor (r.getRight()));
    const auto rows = juce::Range<int> ((int) std::ceil (r.getY()), (int) std::floor (r.getBottom()));
    const auto middleRows = juce::Range<int> ((int) std::ceil (r.getY() + radius), (int) std::floor (r.getBottom() - radius));
    const auto innerColumns = juce::Range<int> ((int) std::ceil (r.getX() + radius), (int) std::floor (r.getRight() - radius));

    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f || columns.getLength() <= 0 || middleRows.getLength() <= 0
        || innerColumns.getLength() <= 0 || ! gradient.isRadial)
        return fillThrough (g);

    juce::RectangleList<int> covered (juce::Rectangle<int> (columns.getStart(), middleRows.getStart(), columns.getLength(), middleRows.getLength()));
    covered.addWithoutMerging ({ innerColumns.getStart(), rows.getStart(), innerColumns.getLength(), middleRows.getStart() - rows.getStart() });
    covered.addWithoutMerging ({ innerColumns.getStart(), middleRows.getEnd(), innerColumns.getLength(), rows.getEnd() - middleRows.getEnd() });

    const RadialEntries entries (gradient);
    const auto bounds = covered.getBounds();
    juce::Image image (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), false, juce::SoftwareImageType());
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (auto y = rows.getStart(); y < rows.getEnd(); ++y)
        {
            auto* row = (juce::PixelARGB*) pixels.getLinePointer (y - bounds.getY()) - bounds.getX();
            entries.fillRow (y, middleRows.contains (y) ? columns : innerColumns, entries.entries(), row);
        }
    }

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (covered);
        g.setOpacity (1.0f); // an image takes the opacity of the current colour
        g.drawImageAt (image, bounds.getX(), bounds.getY());
    }

    juce::RectangleList<int> rest (r.getSmallestIntegerContainer());
    rest.subtract (covered);
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (rest);
    fillThrough (g);
}
}

namespace vd
{
std::vector<juce::Colour> verticalRowColours (const juce::ColourGradient& gradient, juce::Range<int> rows)
{
    const VerticalColours colours (gradient);
    std::vector<juce::Colour> result;
    result.reserve ((size_t) juce::jmax (0, rows.getLength()));

    for (auto y = rows.getStart(); y < rows.getEnd(); ++y)
        result.push_back (colours.at (y));

    return result;
}

void fillRadialBetweenRowLayers (juce::Graphics& g, juce::Rectangle<int> area, const juce::ColourGradient& gradient,
                                 const std::function<RadialRowLayers (int y)>& layersOfRow)
{
    if (area.isEmpty())
        return;

    // Rows of the same layers take the same colour for each entry of the gradient's table: the
    // entries are blended with them once per set of layers met, and the rows written from that.
    const RadialEntries radial (gradient);
    std::vector<std::pair<RadialRowLayers, std::vector<juce::PixelARGB>>> blended;
    const auto same = [] (const RadialRowLayers& a, const RadialRowLayers& b)
    {
        const auto equal = [] (const std::array<juce::PixelARGB, 2>& p, const std::array<juce::PixelARGB, 2>& q)
        { return p[0].getNativeARGB() == q[0].getNativeARGB() && p[1].getNativeARGB() == q[1].getNativeARGB(); };

        return equal (a.under, b.under) && equal (a.over, b.over);
    };
    const auto coloursFor = [&] (const RadialRowLayers& layers) -> const juce::PixelARGB*
    {
        for (const auto& [known, colours] : blended)
            if (same (known, layers))
                return colours.data();

        juce::PixelARGB base (0, 0, 0, 0);

        for (const auto& layer : layers.under)
            base.blend (layer);

        std::vector<juce::PixelARGB> colours (radial.entries(), radial.entries() + radial.size());

        for (auto& colour : colours)
        {
            auto pixel = base;
            pixel.blend (colour);

            for (const auto& layer : layers.over)
                pixel.blend (layer);

            colour = pixel;
        }

        blended.emplace_back (layers, std::move (colours));
        return blended.back().second.data();
    };

    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false, juce::SoftwareImageType());
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (auto y = area.getY(); y < area.getBottom(); ++y)
            radial.fillRow (y, { area.getX(), area.getRight() }, coloursFor (layersOfRow (y)),
                            (juce::PixelARGB*) pixels.getLinePointer (y - area.getY()) - area.getX());
    }

    g.setOpacity (1.0f); // an image takes the opacity of the current colour
    g.drawImageAt (image, area.getX(), area.getY());
}
}
