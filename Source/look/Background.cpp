#include "look/Background.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vd
{
namespace
{
    /** The colour a gradient gives a pixel when JUCE's software renderer fills an area with it
        untransformed: the same table of colours and the same index for each pixel (whose centre
        lies half a pixel off its corner). */
    class GradientSampler
    {
    public:
        explicit GradientSampler (const juce::ColourGradient& gradient)
            : last (gradient.createLookupTable ({}, table) - 1), radial (gradient.isRadial)
        {
            const auto p1 = gradient.point1.translated (-0.5f, -0.5f), p2 = gradient.point2.translated (-0.5f, -0.5f);

            if (radial)
            {
                const auto diff = p1 - p2;
                centreX = p1.x;
                centreY = p1.y;
                maxSquared = diff.x * diff.x + diff.y * diff.y;
                invScale = last / std::sqrt (maxSquared);
                return;
            }

            // The background's linear gradient runs diagonally (JUCE has other rules for
            // vertical and horizontal ones).
            jassert (std::abs (p1.x - p2.x) >= 0.001f && std::abs (p1.y - p2.y) >= 0.001f);
            const auto entriesScaled = (double) ((juce::int64) last << scaleBits);
            slope = (p2.y - p1.y) / (double) (p1.x - p2.x);
            yTerm = p1.y - p1.x / slope;
            scale = juce::roundToInt (entriesScaled / (yTerm * slope - (p2.y * slope - p2.x)));
            slope *= scale;
        }

        juce::PixelARGB at (int x, int y) const
        {
            if (radial)
            {
                const auto dx = x - centreX, dy = y - centreY;
                const auto squared = dx * dx + dy * dy;
                return table[squared >= maxSquared ? last : juce::roundToInt (std::sqrt (squared) * invScale)];
            }

            return table[juce::jlimit (0, last, (x * scale - juce::roundToInt ((y - yTerm) * slope)) >> scaleBits)];
        }

    private:
        static constexpr int scaleBits = 12;
        juce::HeapBlock<juce::PixelARGB> table;
        int last;
        bool radial;
        double centreX = 0.0, centreY = 0.0, maxSquared = 0.0, invScale = 0.0;
        int scale = 0;
        double slope = 0.0, yTerm = 0.0;
    };

    /** The spacing of the grid of points whose colours are computed exactly, as a power of
        two: in a window of a usable size the gradients change by well under a level per pixel,
        so the pixels between the points are interpolated. */
    int gridShift (int width, int height)
    {
        return juce::jmin (width, height) >= 256 ? 4 : 0;
    }

    struct Rgb
    {
        int r, g, b;
    };

    /** The colours of the gradients laid over each other at the grid's points, which reach at
        least one step past the last pixel, row by row of columns points. */
    std::vector<Rgb> gridColours (int width, int height, int shift, int& columns)
    {
        const auto gridStep = 1 << shift;
        const auto gradients = backgroundGradients ((float) width, (float) height);
        std::vector<GradientSampler> samplers;
        samplers.reserve (gradients.size());

        for (const auto& gradient : gradients)
            samplers.emplace_back (gradient);

        columns = (width - 1) / gridStep + 2;
        const auto rows = (height - 1) / gridStep + 2;
        std::vector<Rgb> colours;
        colours.reserve ((size_t) (columns * rows));

        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i)
            {
                juce::PixelRGB pixel;
                pixel.setARGB (255, 0, 0, 0);

                for (const auto& sampler : samplers)
                    pixel.blend (sampler.at (i * gridStep, j * gridStep));

                colours.push_back ({ pixel.getRed(), pixel.getGreen(), pixel.getBlue() });
            }

        return colours;
    }

    /** The pixel of a colour in 16.16 fixed point, rounded down. */
    juce::PixelRGB opaque (Rgb fixed)
    {
        juce::PixelRGB colour;
        colour.setARGB (255, (juce::uint8) (fixed.r >> 16), (juce::uint8) (fixed.g >> 16), (juce::uint8) (fixed.b >> 16));
        return colour;
    }

    /** A pixel in four bytes, so that packed pixels are written with one store each: the
        spare byte is overwritten by the next pixel's. */
    struct PixelWord
    {
        juce::PixelRGB pixel;
        juce::uint8 spare = 0;
    };

    static_assert (sizeof (juce::PixelRGB) == 3 && sizeof (PixelWord) == 4);

    /** Writes packed pixels from the colours of a row at the grid's columns (16.16 fixed point)
        into a buffer with a byte to spare: interpolated in groups of up to four pixels, each of
        its middle's colour. A channel changes by about a level over a grid step, so by under a
        fifth of one across a group. */
    void interpolateRow (juce::uint8* row, const std::vector<Rgb>& rowColours, int shift, const std::vector<bool>& skipped)
    {
        const auto gridStep = 1 << shift, group = juce::jmin (4, gridStep);

        for (size_t i = 0; i + 1 < rowColours.size(); ++i)
        {
            if (skipped[i])
            {
                row += gridStep * (int) sizeof (juce::PixelRGB);
                continue;
            }

            const auto& from = rowColours[i];
            const auto& to = rowColours[i + 1];
            const Rgb step { (to.r - from.r) >> shift, (to.g - from.g) >> shift, (to.b - from.b) >> shift };
            Rgb middle { from.r + 0x8000 + step.r * (group - 1) / 2, from.g + 0x8000 + step.g * (group - 1) / 2,
                         from.b + 0x8000 + step.b * (group - 1) / 2 };

            for (int x = 0; x < gridStep; x += group)
            {
                const PixelWord word { opaque (middle) };

                for (int k = 0; k < group; ++k, row += sizeof (juce::PixelRGB))
                    std::memcpy (row, &word, sizeof (word));

                middle = { middle.r + group * step.r, middle.g + group * step.g, middle.b + group * step.b };
            }
        }
    }

    /** Fills the image with the grid's colours interpolated bilinearly, but for the grid's
        squares that lie wholly inside one of hidden's rectangles. */
    void fillFromGrid (const juce::Image::BitmapData& data, const std::vector<Rgb>& colours, int shift, int columns,
                       const juce::RectangleList<int>& hidden)
    {
        const auto gridStep = 1 << shift;
        std::vector<Rgb> rowColours ((size_t) columns), rowSteps ((size_t) columns);
        std::vector<juce::uint8> row ((size_t) ((columns - 1) * gridStep) * sizeof (juce::PixelRGB) + 1);
        std::vector<bool> skipped ((size_t) (columns - 1), false);

        for (int y = 0; y < data.height; ++y)
        {
            // At a row of grid points the colours are theirs; below it they move by a step a row.
            if ((y & (gridStep - 1)) == 0)
            {
                for (size_t i = 0; i < skipped.size(); ++i)
                {
                    const juce::Rectangle<int> square ((int) i * gridStep, y, gridStep, gridStep);
                    skipped[i] = std::any_of (hidden.begin(), hidden.end(), [&square] (const auto& area) { return area.contains (square); });
                }

                const auto* top = colours.data() + (y >> shift) * columns;
                const auto* bottom = top + columns;

                for (size_t i = 0; i < (size_t) columns; ++i)
                {
                    rowColours[i] = { top[i].r << 16, top[i].g << 16, top[i].b << 16 };
                    rowSteps[i] = { (bottom[i].r - top[i].r) << (16 - shift), (bottom[i].g - top[i].g) << (16 - shift),
                                    (bottom[i].b - top[i].b) << (16 - shift) };
                }
            }
            else
            {
                for (size_t i = 0; i < (size_t) columns; ++i)
                    rowColours[i] = { rowColours[i].r + rowSteps[i].r, rowColours[i].g + rowSteps[i].g, rowColours[i].b + rowSteps[i].b };
            }

            interpolateRow (row.data(), rowColours, shift, skipped);
            auto* line = data.getLinePointer (y);

            if (data.pixelStride == (int) sizeof (juce::PixelRGB))
                std::memcpy (line, row.data(), (size_t) data.width * sizeof (juce::PixelRGB));
            else
                for (int x = 0; x < data.width; ++x)
                    std::memcpy (line + x * data.pixelStride, row.data() + x * (int) sizeof (juce::PixelRGB), sizeof (juce::PixelRGB));
        }
    }

    /** One dot as JUCE draws it at a whole-pixel position: its premultiplied pixels, made once. */
    struct DotStamp
    {
        int size = 0;
        std::vector<juce::PixelARGB> pixels;

        DotStamp()
        {
            const BackgroundDots dots;
            size = (int) std::ceil (dots.size);
            juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());

            {
                juce::Graphics g (image);
                g.setColour (dots.colour);
                g.fillRect (0.0f, 0.0f, dots.size, dots.size);
            }

            const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    pixels.push_back (*(const juce::PixelARGB*) data.getPixelPointer (x, y));
        }
    };

    void stampDots (const juce::Image::BitmapData& data)
    {
        static const DotStamp stamp;
        const BackgroundDots dots;

        for (int y = dots.first; y < data.height; y += dots.spacing)
            for (int x = dots.first; x < data.width; x += dots.spacing)
                for (int sy = 0; sy < stamp.size && y + sy < data.height; ++sy)
                    for (int sx = 0; sx < stamp.size && x + sx < data.width; ++sx)
                        ((juce::PixelRGB*) data.getPixelPointer (x + sx, y + sy))->blend (stamp.pixels[(size_t) (sy * stamp.size + sx)]);
    }
}

std::array<juce::ColourGradient, 4> backgroundGradients (float width, float height)
{
    const auto transparent = juce::Colours::transparentBlack;
    juce::ColourGradient base (juce::Colour (0xff131117), 0.0f, 0.0f, juce::Colour (0xff0a090c), width, height, false);
    base.addColour (0.5, juce::Colour (0xff0e0d11));

    return { base,
             juce::ColourGradient (juce::Colour (0xffff9e33).withAlpha ((juce::uint8) 0x26), {}, transparent, { 720.0f, 0.0f }, true),
             juce::ColourGradient (juce::Colour (0xff4ddbcc).withAlpha ((juce::uint8) 0x1a), { width, height }, transparent,
                                   { width + 820.0f, height }, true),
             juce::ColourGradient (transparent, { width / 2.0f, 0.45f * height }, juce::Colour (0x8c000000),
                                   { 0.0f, 1.1f * height }, true) };
}

juce::Image makeBackground (int width, int height, const juce::RectangleList<int>& hidden)
{
    const auto w = juce::jmax (1, width), h = juce::jmax (1, height);
    juce::Image image (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    const auto shift = gridShift (w, h);
    int columns = 0;
    const auto colours = gridColours (w, h, shift, columns);
    fillFromGrid (data, colours, shift, columns, hidden);
    stampDots (data);
    return image;
}
}
