#include "look/Background.h"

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

            vertical = std::abs (p1.x - p2.x) < 0.001f;
            horizontal = std::abs (p1.y - p2.y) < 0.001f;
            const auto entriesScaled = (double) ((juce::int64) last << scaleBits);

            if (vertical || horizontal)
            {
                const auto from = vertical ? p1.y : p1.x, to = vertical ? p2.y : p2.x;
                scale = juce::roundToInt (entriesScaled / (double) (to - from));
                start = juce::roundToInt (from * (float) scale);
                return;
            }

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

            if (vertical || horizontal)
                return table[juce::jlimit (0, last, ((vertical ? y : x) * scale - start) >> scaleBits)];

            return table[juce::jlimit (0, last, (x * scale - juce::roundToInt ((y - yTerm) * slope)) >> scaleBits)];
        }

    private:
        static constexpr int scaleBits = 12;
        juce::HeapBlock<juce::PixelARGB> table;
        int last;
        bool radial, vertical = false, horizontal = false;
        double centreX = 0.0, centreY = 0.0, maxSquared = 0.0, invScale = 0.0;
        int scale = 0, start = 0;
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
        least one step past the last pixel: rows of columns points. */
    std::vector<Rgb> gridColours (int width, int height, int shift, int& columns, int& rows)
    {
        const auto gridStep = 1 << shift;
        const auto gradients = backgroundGradients ((float) width, (float) height);
        std::vector<GradientSampler> samplers;
        samplers.reserve (gradients.size());

        for (const auto& gradient : gradients)
            samplers.emplace_back (gradient);

        columns = (width - 1) / gridStep + 2;
        rows = (height - 1) / gridStep + 2;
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

    /** Writes count pixels of one colour and returns where the next pixel goes; packed pixels
        are copied in blocks of eight. */
    juce::uint8* fillSame (juce::uint8* pixel, int pixelStride, juce::PixelRGB colour, int count)
    {
        constexpr int block = 8;
        int i = 0;

        if (pixelStride == (int) sizeof (juce::PixelRGB) && count >= block)
        {
            std::array<juce::PixelRGB, block> pixels;
            pixels.fill (colour);

            for (; i + block <= count; i += block, pixel += sizeof (pixels))
                std::memcpy (pixel, pixels.data(), sizeof (pixels));
        }

        for (; i < count; ++i, pixel += pixelStride)
            *(juce::PixelRGB*) pixel = colour;

        return pixel;
    }

    /** The pixel of a colour in 16.16 fixed point, rounded down. */
    juce::PixelRGB opaque (Rgb fixed)
    {
        juce::PixelRGB colour;
        colour.setARGB (255, (juce::uint8) (fixed.r >> 16), (juce::uint8) (fixed.g >> 16), (juce::uint8) (fixed.b >> 16));
        return colour;
    }

    /** Writes count pixels from the colour start (16.16 fixed point, rounded down) in steps of
        step and returns where the next pixel goes. */
    juce::uint8* fillRun (juce::uint8* pixel, int pixelStride, Rgb start, Rgb step, int count)
    {
        const auto last = opaque ({ start.r + (count - 1) * step.r, start.g + (count - 1) * step.g, start.b + (count - 1) * step.b });

        // Over a grid step a channel changes by about a level: many runs are of one colour.
        if (opaque (start).getInARGBMaskOrder() == last.getInARGBMaskOrder())
            return fillSame (pixel, pixelStride, last, count);

        for (int i = 0; i < count; ++i, pixel += pixelStride)
        {
            *(juce::PixelRGB*) pixel = opaque (start);
            start = { start.r + step.r, start.g + step.g, start.b + step.b };
        }

        return pixel;
    }

    /** Fills the image with the grid's colours interpolated bilinearly, in 16.16 fixed point. */
    void fillFromGrid (const juce::Image::BitmapData& data, const std::vector<Rgb>& colours, int shift, int columns)
    {
        const auto gridStep = 1 << shift;
        std::vector<Rgb> rowColours ((size_t) columns);

        for (int y = 0; y < data.height; ++y)
        {
            const auto cell = y >> shift, below = y - (cell << shift), above = gridStep - below;
            const auto* top = colours.data() + cell * columns;
            const auto* bottom = top + columns;

            for (int i = 0; i < columns; ++i)
                rowColours[(size_t) i] = { (top[i].r * above + bottom[i].r * below) << (16 - shift),
                                           (top[i].g * above + bottom[i].g * below) << (16 - shift),
                                           (top[i].b * above + bottom[i].b * below) << (16 - shift) };

            auto* pixel = data.getLinePointer (y);

            for (int i = 0; i + 1 < columns; ++i)
            {
                const auto& from = rowColours[(size_t) i];
                const auto& to = rowColours[(size_t) i + 1];
                const Rgb step { (to.r - from.r) >> shift, (to.g - from.g) >> shift, (to.b - from.b) >> shift };
                pixel = fillRun (pixel, data.pixelStride, { from.r + 0x8000, from.g + 0x8000, from.b + 0x8000 }, step,
                                 juce::jmin (gridStep, data.width - i * gridStep));
            }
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

juce::Image makeBackground (int width, int height)
{
    const auto w = juce::jmax (1, width), h = juce::jmax (1, height);
    juce::Image image (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    const auto shift = gridShift (w, h);
    int columns = 0, rows = 0;
    const auto colours = gridColours (w, h, shift, columns, rows);
    fillFromGrid (data, colours, shift, columns);
    stampDots (data);
    return image;
}
}
