/*
 * Draws a scene twice after every change and compares one whose disc is kept as an image with one
 * that is drawn plainly. Both scenes get the same changes, and the disc counts its paints, so a
 * picture that looks right but was redrawn too often fails as well.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "widgets/KeptComponentImage.h"

namespace
{
/** A translucent disc that counts its paints. */
struct Disc : juce::Component
{
    juce::Colour colour { 0xc04ddbcc };
    int paints = 0;

    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.setColour (colour);
        g.fillEllipse (getLocalBounds().toFloat().reduced (2.5f));
    }
};

/** A parent on an opaque ground with one disc in it. */
struct Scene
{
    juce::Component parent;
    Disc disc;

    Scene()
    {
        parent.setSize (120, 90);
        parent.addAndMakeVisible (disc);
        disc.setBounds (10, 10, 60, 40);
    }

    juce::Image paint()
    {
        juce::Image image (juce::Image::ARGB, parent.getWidth(), parent.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff1a1820));
        parent.paintEntireComponent (g, true);
        return image;
    }
};
}

TEST (KeptComponentImage, DrawsDirectlyWhenNewOrChangedCopiesWhatComesBackUnchangedRedrawsChangedPartsAndShowsEveryChange)
{
    Scene kept, plain;
    // Just this disc is kept as an image; the plain scene supplies the pixels to compare with.
    vd::keepDrawingAsImage (kept.disc);

    struct Step
    {
        const char* what;
        std::function<void (Disc&)> change;
        int paints; // the kept disc's paints after the step's two paints of the scene
    };

    // The counts run on from step to step, so the order matters. A full change costs two paints,
    // one straight into the scene and one into the image: 2 becomes 4. A partial repaint costs
    // one: 4 becomes 5.
    const Step steps[] = {
        { "first met: drawn, then kept", [] (Disc&) {}, 2 },
        { "unchanged: copied", [] (Disc&) {}, 2 },
        { "a new colour", [] (Disc& d) { d.colour = juce::Colour (0x80ff5c75); d.repaint(); }, 4 },
        { "a part repainted: only it drawn into the kept image", [] (Disc& d) { d.repaint (0, 0, 5, 5); }, 5 },
        { "the whole repainted: drawn, then kept", [] (Disc& d) { d.repaint(); }, 7 },
        { "a new size", [] (Disc& d) { d.setSize (72, 44); }, 9 },
    };

    for (const auto& step : steps)
    {
        step.change (kept.disc);
        step.change (plain.disc);

        for (int paint = 0; paint < 2; ++paint)
            EXPECT_LE (vdtest::largestDifference (kept.paint(), plain.paint()), 1) << step.what << ", paint " << paint;

        EXPECT_EQ (kept.disc.paints, step.paints) << step.what;
    }
}
