#include "look/Drawing.h"
#include "look/KeptImages.h"

#include <algorithm>
#include <cstring>
#include <vector>

// vd::drawShadow: the blur of JUCE's drop shadows, kept per shape and cut short along
// straight edges.

namespace vd
{
namespace
{
    /** passes passes of the three-tap box blur of JUCE's drop shadows down every column of a
        width x height mask (values 1 apart in a row, rows stride apart): each value becomes the
        rounded-up third of itself and its neighbours above and below, outside counting as 0.
        Whole rows at a time, so that the loops run over neighbouring bytes. */
    void blurColumns (juce::uint8* data, int width, int height, int stride, int passes)
    {
        std::vector<juce::uint8> above ((size_t) width), zeros ((size_t) width);

        for (int pass = 0; pass < passes; ++pass)
        {
            std::fill (above.begin(), above.end(), (juce::uint8) 0);

            for (int y = 0; y < height; ++y)
            {
                auto* row = data + (size_t) y * (size_t) stride;
                const auto* below = y + 1 < height ? row + stride : zeros.data();

                for (int x = 0; x < width; ++x)
                {
                    const juce::uint32 value = row[x];
                    row[x] = (juce::uint8) ((above[(size_t) x] + value + below[x] + 1) / 3);
                    above[(size_t) x] = (juce::uint8) value;
                }
            }
        }
    }

    /** A single-channel image with rows and columns swapped. */
    juce::Image transposed (const juce::Image& image)
    {
        juce::Image result (juce::Image::SingleChannel, image.getHeight(), image.getWidth(), false, juce::SoftwareImageType());
        const juce::Image::BitmapData from (image, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (result, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < from.height; ++y)
            for (int x = 0; x < from.width; ++x)
                *to.getPixelPointer (y, x) = *from.getPixelPointer (x, y);

        return result;
    }

    /** JUCE's drop-shadow blur of a single-channel image: 2 x radius passes along every row,
        then along every column. */
    juce::Image blurredMask (const juce::Image& mask, int radius)
    {
        auto turned = transposed (mask);
        {
            const juce::Image::BitmapData bits (turned, juce::Image::BitmapData::readWrite);
            blurColumns (bits.data, bits.width, bits.height, bits.lineStride, 2 * radius);
        }

        auto result = transposed (turned);
        const juce::Image::BitmapData bits (result, juce::Image::BitmapData::readWrite);
        blurColumns (bits.data, bits.width, bits.height, bits.lineStride, 2 * radius);
        return result;
    }

    /** Where the lines of a mask come from when a run of identical lines is cut short: lines
        before the run's middle keep their place, the removed middle repeats the line before it
        and the lines after it move up by the number removed. */
    struct LineMap
    {
        int cutStart = 0, removed = 0;

        int source (int line) const
        {
            if (line < cutStart)
                return line;

            return line < cutStart + removed ? cutStart - 1 : line - removed;
        }
    };

    /** The longest run [first, last] of consecutive equal lines, as told by equal (i), which
        compares line i with line i + 1 for i in 0 .. count - 2. */
    template <typename Equal>
    std::pair<int, int> longestRun (int count, Equal&& equal)
    {
        std::pair<int, int> best { 0, 0 };

        for (int first = 0; first < count;)
        {
            auto last = first;

            while (last + 1 < count && equal (last))
                ++last;

            if (last - first > best.second - best.first)
                best = { first, last };

            first = last + 1;
        }

        return best;
    }

    /** The part of a run of identical lines that the blur cannot tell from a shorter run: after
        2 x radius passes a line depends on the lines up to 2 x radius away, so a run longer
        than 2 (2 radius + 1) lines keeps 2 radius + 1 at each of its ends. */
    LineMap cutOfRun (std::pair<int, int> run, int radius)
    {
        const auto kept = 2 * radius + 1;
        const auto removed = run.second - run.first + 1 - 2 * kept;
        return removed > 0 ? LineMap { run.first + kept, removed } : LineMap {};
    }

    /** The blurred shadow mask of a shape rendered into a single-channel image. The straight
        stretches of a shape's edges blur to the same profile wherever they lie: runs of
        identical rows and columns are cut short before the blur and stretched again after it,
        and the short mask's blur is kept by its content, so that a rounded rectangle's corners
        are blurred once for all its sizes. The result equals a blur of the whole mask. */
    juce::Image blurredShadowMask (const juce::Image& shape, int radius)
    {
        const juce::Image::BitmapData in (shape, juce::Image::BitmapData::readOnly);
        const auto width = in.width, height = in.height;

        // Rows equal to the one above add nothing to the comparison of columns.
        std::vector<char> rowsEqual ((size_t) juce::jmax (0, height - 1));
        std::vector<char> columnsEqual ((size_t) juce::jmax (0, width - 1), 1);

        for (int y = 0; y < height; ++y)
        {
            const auto* line = in.getLinePointer (y);

            if (y + 1 < height)
                rowsEqual[(size_t) y] = (char) (std::memcmp (line, in.getLinePointer (y + 1), (size_t) width) == 0);

            if (y == 0 || rowsEqual[(size_t) y - 1] == 0)
                for (int x = 0; x + 1 < width; ++x)
                    columnsEqual[(size_t) x] &= (char) (line[x] == line[x + 1]);
        }

        const auto columns = cutOfRun (longestRun (width, [&] (int x) { return columnsEqual[(size_t) x] != 0; }), radius);
        const auto rows = cutOfRun (longestRun (height, [&] (int y) { return rowsEqual[(size_t) y] != 0; }), radius);

        const auto shortWidth = width - columns.removed, shortHeight = height - rows.removed;
        juce::Image shortMask (juce::Image::SingleChannel, shortWidth, shortHeight, false, juce::SoftwareImageType());
        ShapeKey key;
        key.mix ('b').mix (radius).mix (shortWidth).mix (shortHeight);
        {
            const juce::Image::BitmapData out (shortMask, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < shortHeight; ++y)
            {
                const auto* from = in.getLinePointer (y < rows.cutStart ? y : y + rows.removed);
                auto* to = out.getLinePointer (y);
                std::memcpy (to, from, (size_t) columns.cutStart);
                std::memcpy (to + columns.cutStart, from + columns.cutStart + columns.removed, (size_t) (shortWidth - columns.cutStart));

                for (int x = 0; x < shortWidth; ++x)
                    key.mix (to[x]);
            }
        }

        const auto blurred = recentImages().get (key.hash, [&] { return blurredMask (shortMask, radius); });

        if (columns.removed == 0 && rows.removed == 0)
            return blurred;

        juce::Image mask (juce::Image::SingleChannel, width, height, false, juce::SoftwareImageType());
        const juce::Image::BitmapData from (blurred, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData to (mask, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
        {
            const auto* source = from.getLinePointer (rows.source (y));
            auto* target = to.getLinePointer (y);
            std::memcpy (target, source, (size_t) columns.cutStart);
            std::memset (target + columns.cutStart, columns.cutStart > 0 ? source[columns.cutStart - 1] : 0, (size_t) columns.removed);
            std::memcpy (target + columns.cutStart + columns.removed, source + columns.cutStart,
                         (size_t) (width - columns.cutStart - columns.removed));
        }

        return mask;
    }

    /** The part of a shadow mask in the colour, as premultiplied pixels. Blending these costs a
        fraction of filling the colour through the mask, which JUCE turns into an edge table. */
    juce::Image colouredMask (const juce::Image& mask, juce::Rectangle<int> part, juce::Colour colour)
    {
        part = part.getIntersection (mask.getBounds());
        juce::Image result (juce::Image::ARGB, juce::jmax (1, part.getWidth()), juce::jmax (1, part.getHeight()), false,
                            juce::SoftwareImageType());
        const juce::Image::BitmapData from (mask, part.getX(), part.getY(), part.getWidth(), part.getHeight());
        const juce::Image::BitmapData to (result, juce::Image::BitmapData::writeOnly);
        const auto pixel = colour.getPixelARGB();

        for (int y = 0; y < part.getHeight(); ++y)
        {
            const auto* level = from.getLinePointer (y);
            auto* target = (juce::PixelARGB*) to.getLinePointer (y);

            for (int x = 0; x < part.getWidth(); ++x)
            {
                target[x] = pixel;
                target[x].multiplyAlpha (level[x]);
            }
        }

        return result;
    }
}

void drawShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset,
                 juce::Rectangle<int> hidden)
{
    const auto container = path.getBounds().getSmallestIntegerContainer();
    const auto area = (container + offset).expanded (radius + 1);

    if (radius <= 0 || container.isEmpty())
        return juce::DropShadow (colour, radius, offset).drawForPath (g, path);

    if (! g.getClipBounds().intersects (area))
        return;

    // The mask holds the path moved so that its container starts radius + 1 from the corner.
    const auto pad = radius + 1;
    const juce::Point<float> origin ((float) (container.getX() - pad), (float) (container.getY() - pad));
    const auto mask = recentImages().get (ShapeKey().mix ('s').mix (radius).mix (path, origin).hash, [&]
    {
        juce::Image shape (juce::Image::SingleChannel, container.getWidth() + 2 * pad, container.getHeight() + 2 * pad,
                           true, juce::SoftwareImageType());
        {
            juce::Graphics mg (shape);
            mg.setColour (juce::Colours::white);
            mg.fillPath (path, juce::AffineTransform::translation (-origin.x, -origin.y));
        }
        return blurredShadowMask (shape, radius);
    });

    hidden = hidden.getIntersection (area);
    g.setOpacity (1.0f); // an image takes the opacity of the current colour

    if (hidden.isEmpty())
        return g.drawImageAt (colouredMask (mask, mask.getBounds(), colour), area.getX(), area.getY());

    // The bands around the hidden part: above, below, left and right of it.
    for (const auto& band : { area.withBottom (hidden.getY()), area.withTop (hidden.getBottom()),
                              hidden.withLeft (area.getX()).withRight (hidden.getX()), hidden.withLeft (hidden.getRight()).withRight (area.getRight()) })
        if (! band.isEmpty() && g.getClipBounds().intersects (band))
            g.drawImageAt (colouredMask (mask, band - area.getPosition(), colour), band.getX(), band.getY());
}
}
