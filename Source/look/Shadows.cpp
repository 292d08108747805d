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
    /** One pass of the three-tap box blur over a line: each value becomes the rounded-up third
        of itself and its neighbours in the lines before and after. Separate lines, so that the
        loop vectorises. */
    void blurLine (juce::uint8* __restrict out, const juce::uint8* __restrict before, const juce::uint8* __restrict line,
                   const juce::uint8* __restrict after, int width)
    {
        for (int x = 0; x < width; ++x)
            out[x] = (juce::uint8) ((juce::uint16) (before[x] + line[x] + after[x] + 1) / 3);
    }

    /** passes passes of the three-tap box blur of JUCE's drop shadows down every column of a
        width x height mask (values 1 apart in a row, rows stride apart): each value becomes the
        rounded-up third of itself and its neighbours above and below, outside counting as 0.
        Whole rows at a time, so that the loops run over neighbouring bytes. A row equal to the
        rows on both sides of it keeps its values through a pass, so runs of equal rows (the
        empty margin, the straight middle of a shape) are skipped; each pass wears a run down by
        a row at either end. */
    void blurColumns (juce::uint8* data, int width, int height, int stride, int passes)
    {
        std::vector<juce::uint8> buffers ((size_t) width * 2), zeros ((size_t) width);
        const auto rowAt = [&] (int y) -> juce::uint8* { return y >= 0 && y < height ? data + (size_t) y * (size_t) stride : zeros.data(); };

        // equal[y + 1]: whether rows y and y + 1 are equal, for y from -1 (the zeros above) to
        // height - 1 (against the zeros below).
        std::vector<char> equal ((size_t) height + 1), next (equal.size());

        for (int y = -1; y < height; ++y)
            equal[(size_t) (y + 1)] = (char) (std::memcmp (rowAt (y), rowAt (y + 1), (size_t) width) == 0);

        for (int pass = 0; pass < passes; ++pass)
        {
            auto* before = buffers.data();
            auto* line = before + width;
            std::fill (before, before + width, (juce::uint8) 0);

            for (int y = 0; y < height; ++y)
            {
                auto* row = rowAt (y);
                std::memcpy (line, row, (size_t) width);

                if (! (equal[(size_t) y] != 0 && equal[(size_t) y + 1] != 0))
                    blurLine (row, before, line, rowAt (y + 1), width);

                std::swap (before, line);
            }

            // Rows equal before a pass stay equal after it when their neighbours were equal too.
            for (size_t i = 0; i < equal.size(); ++i)
                next[i] = (char) (equal[i] != 0 && (i == 0 || equal[i - 1] != 0) && (i + 1 == equal.size() || equal[i + 1] != 0));

            std::swap (equal, next);
        }
    }

    /** JUCE's drop-shadow blur of a single-channel image: 2 x radius passes along every row,
        then along every column. Rows blur along themselves alone, so each run of equal rows is
        blurred once in the first half. */
    juce::Image blurredMask (const juce::Image& mask, int radius)
    {
        const juce::Image::BitmapData in (mask, juce::Image::BitmapData::readOnly);
        std::vector<int> distinct; // for each row, the index of its first equal row among the distinct ones

        for (int y = 0; y < in.height; ++y)
            distinct.push_back (y > 0 && std::memcmp (in.getLinePointer (y), in.getLinePointer (y - 1), (size_t) in.width) == 0
                                    ? distinct.back() : (distinct.empty() ? 0 : distinct.back() + 1));

        const auto distinctRows = distinct.empty() ? 0 : distinct.back() + 1;
        juce::Image turned (juce::Image::SingleChannel, distinctRows, in.width, false, juce::SoftwareImageType());
        {
            const juce::Image::BitmapData to (turned, juce::Image::BitmapData::readWrite);

            for (int y = 0; y < in.height; ++y)
                if (y == 0 || distinct[(size_t) y] != distinct[(size_t) y - 1])
                    for (int x = 0; x < in.width; ++x)
                        *to.getPixelPointer (distinct[(size_t) y], x) = *in.getPixelPointer (x, y);

            blurColumns (to.data, to.width, to.height, to.lineStride, 2 * radius);
        }

        juce::Image result (juce::Image::SingleChannel, in.width, in.height, false, juce::SoftwareImageType());
        const juce::Image::BitmapData from (turned, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData bits (result, juce::Image::BitmapData::readWrite);

        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x)
                *bits.getPixelPointer (x, y) = *from.getPixelPointer (distinct[(size_t) y], x);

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

    /** A shadow mask as a short blurred mask whose cut rows and columns are stretched again:
        the value at (x, y) is the short mask's at (columns.source (x), rows.source (y)). */
    struct ShadowMask
    {
        juce::Image blurred;
        LineMap rows, columns;
        std::uint64_t key = 0;

        int width() const { return blurred.getWidth() + columns.removed; }
        int height() const { return blurred.getHeight() + rows.removed; }
    };

    /** The blurred shadow mask of a shape rendered into a single-channel image. The straight
        stretches of a shape's edges blur to the same profile wherever they lie: runs of
        identical rows and columns are cut short before the blur and only stretched again where
        the mask is drawn, and the short mask's blur is kept by its content, so that a rounded
        rectangle's corners are blurred once for all its sizes. The stretched mask equals a blur
        of the whole mask. */
    ShadowMask shadowMaskOf (const juce::Image& shape, int radius)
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

        ShadowMask result;
        result.columns = cutOfRun (longestRun (width, [&] (int x) { return columnsEqual[(size_t) x] != 0; }), radius);
        result.rows = cutOfRun (longestRun (height, [&] (int y) { return rowsEqual[(size_t) y] != 0; }), radius);

        const auto& columns = result.columns;
        const auto& rows = result.rows;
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

        result.key = key.hash;
        result.blurred = recentImages().get (key.hash, [&] { return blurredMask (shortMask, radius); });
        return result;
    }

    /** The shadow masks of the shapes drawn lately, by shape and radius. */
    class KeptMasks
    {
    public:
        template <typename Make>
        ShadowMask get (std::uint64_t key, Make&& make)
        {
            ++clock;

            for (auto& entry : entries)
                if (entry.key == key)
                {
                    entry.lastUse = clock;
                    return entry.mask;
                }

            if (entries.size() >= 128)
                entries.erase (std::min_element (entries.begin(), entries.end(),
                                                 [] (const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; }));

            entries.push_back ({ key, make(), clock });
            return entries.back().mask;
        }

        void clear() { entries.clear(); }

    private:
        struct Entry
        {
            std::uint64_t key;
            ShadowMask mask;
            std::uint64_t lastUse;
        };

        std::vector<Entry> entries;
        std::uint64_t clock = 0;
    };

    KeptMasks& keptMasks()
    {
        static KeptMasks masks;
        return masks;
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

    /** The colour as the coloured mask's pixels of a level blend: its alpha scaled by
        (level + 1) / 256. */
    juce::Colour colourAtLevel (juce::Colour colour, int level)
    {
        return colour.withAlpha ((juce::uint8) (((int) colour.getAlpha() * (level + 1)) >> 8));
    }

    /** A stretch of a stretched mask's lines: kept lines, or one line repeated. */
    struct Stretch
    {
        int start, length, source;
        bool repeated;
    };

    std::vector<Stretch> stretchesOf (const LineMap& map, int shortLength)
    {
        if (map.removed == 0)
            return { { 0, shortLength, 0, false } };

        return { { 0, map.cutStart, 0, false }, { map.cutStart, map.removed, map.cutStart - 1, true },
                 { map.cutStart + map.removed, shortLength - map.cutStart, map.cutStart, false } };
    }

    /** Draws the stretched mask in the colour with its top left at origin, except over hidden.
        Its kept parts are blended as coloured images (kept for the colour), and its stretched
        parts are filled line by line in one colour each, which blends only the visible pixels
        and costs far less than blending an image there. */
    void drawMask (juce::Graphics& g, const ShadowMask& mask, juce::Colour colour, juce::Point<int> origin, juce::Rectangle<int> hidden)
    {
        const juce::Image::BitmapData levels (mask.blurred, juce::Image::BitmapData::readOnly);
        const auto clip = g.getClipBounds();
        const auto visible = [&] (juce::Rectangle<int> r) { return ! r.isEmpty() && clip.intersects (r) && ! hidden.contains (r); };
        const auto fillAtLevel = [&] (juce::Rectangle<int> r, int x, int y)
        {
            const auto shade = colourAtLevel (colour, (int) *levels.getPixelPointer (x, y));

            if (! shade.isTransparent() && visible (r))
            {
                g.setColour (shade);
                g.fillRect (r);
            }
        };

        juce::Graphics::ScopedSaveState state (g);

        if (! hidden.isEmpty())
            g.excludeClipRegion (hidden);

        for (const auto& rows : stretchesOf (mask.rows, mask.blurred.getHeight()))
            for (const auto& columns : stretchesOf (mask.columns, mask.blurred.getWidth()))
            {
                const juce::Rectangle<int> piece (origin.x + columns.start, origin.y + rows.start, columns.length, rows.length);

                if (! visible (piece))
                    continue;

                if (! rows.repeated && ! columns.repeated)
                {
                    const juce::Rectangle<int> part (columns.source, rows.source, columns.length, rows.length);
                    // A copy (images share their pixels): the next get may move or drop the kept entries.
                    const auto image = recentImages().get (ShapeKey().mix ('c').mix (mask.key).mix (part.getX()).mix (part.getY())
                                                               .mix (part.getWidth()).mix (part.getHeight()).mix (colour.getARGB()).hash,
                                                           [&] { return colouredMask (mask.blurred, part, colour); });
                    g.setOpacity (1.0f); // an image takes the opacity of the current colour
                    g.drawImageAt (image, piece.getX(), piece.getY());
                }
                else if (rows.repeated && columns.repeated)
                {
                    fillAtLevel (piece, columns.source, rows.source);
                }
                else if (columns.repeated)
                {
                    for (int y = 0; y < rows.length; ++y)
                        fillAtLevel (piece.withY (piece.getY() + y).withHeight (1), columns.source, rows.source + y);
                }
                else
                {
                    for (int x = 0; x < columns.length; ++x)
                        fillAtLevel (piece.withX (piece.getX() + x).withWidth (1), columns.source + x, rows.source);
                }
            }
    }

    /** The shadow mask of the path, blurred by radius, whose top left lies radius + 1 left of
        and above the path's integer container. */
    ShadowMask maskOfPath (const juce::Path& path, int radius)
    {
        const auto container = path.getBounds().getSmallestIntegerContainer();
        const auto pad = radius + 1;
        const juce::Point<float> origin ((float) (container.getX() - pad), (float) (container.getY() - pad));

        return keptMasks().get (ShapeKey().mix ('s').mix (radius).mix (path, origin).hash, [&]
        {
            juce::Image shape (juce::Image::SingleChannel, container.getWidth() + 2 * pad, container.getHeight() + 2 * pad,
                               true, juce::SoftwareImageType());
            {
                juce::Graphics mg (shape);
                mg.setColour (juce::Colours::white);
                mg.fillPath (path, juce::AffineTransform::translation (-origin.x, -origin.y));
            }
            return shadowMaskOf (shape, radius);
        });
    }

    /** The area a shadow of a shape in container covers. */
    juce::Rectangle<int> shadowArea (juce::Rectangle<int> container, int radius, juce::Point<int> offset)
    {
        return (container + offset).expanded (radius + 1);
    }
}

void forgetShadowMasks()
{
    keptMasks().clear();
}

void drawShadow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius, juce::Point<int> offset,
                 juce::Rectangle<int> hidden)
{
    const auto container = path.getBounds().getSmallestIntegerContainer();
    const auto area = shadowArea (container, radius, offset);

    if (radius <= 0 || container.isEmpty())
        return juce::DropShadow (colour, radius, offset).drawForPath (g, path);

    if (g.getClipBounds().intersects (area))
        drawMask (g, maskOfPath (path, radius), colour, area.getPosition(), hidden.getIntersection (area));
}

void drawShadow (juce::Graphics& g, juce::Rectangle<float> box, float cornerRadius, juce::Colour colour, int radius,
                 juce::Point<int> offset, juce::Rectangle<int> hidden)
{
    // A long rounded rectangle's mask is a shorter one's with more of its straight middle lines:
    // the mask is made for the rectangle cut to a little more than the blur keeps of those lines
    // and stretched, which spares rendering and comparing the whole shape at each new size.
    const auto corner = juce::jmin (cornerRadius, box.getWidth() / 2.0f, box.getHeight() / 2.0f);
    const auto keep = 2 * (2 * radius + 1) + 8;
    const auto cutOf = [&] (float length) { return juce::jmax (0, (int) std::floor (length - 2.0f * corner) - keep); };
    const auto cutX = cutOf (box.getWidth()), cutY = cutOf (box.getHeight());
    const auto container = box.getSmallestIntegerContainer();
    const auto area = shadowArea (container, radius, offset);

    if (radius <= 0 || container.isEmpty() || (cutX == 0 && cutY == 0))
        return drawShadow (g, roundedRectPath (box, cornerRadius), colour, radius, offset, hidden);

    if (! g.getClipBounds().intersects (area))
        return;

    auto mask = maskOfPath (roundedRectPath (box.withSize (box.getWidth() - (float) cutX, box.getHeight() - (float) cutY), cornerRadius), radius);

    if ((cutX > 0 && mask.columns.removed == 0) || (cutY > 0 && mask.rows.removed == 0))
        return drawShadow (g, roundedRectPath (box, cornerRadius), colour, radius, offset, hidden);

    mask.columns.removed += cutX;
    mask.rows.removed += cutY;
    drawMask (g, mask, colour, area.getPosition(), hidden.getIntersection (area));
}
}
