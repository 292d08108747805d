/*
 * Shows one sound of a list as a row and reports presses, drags and releases through callbacks
 * that the owner may leave unset. The owner fills the row with setRow, and painting reads only
 * that item and the pointer's position. A press decides at once whether it belongs to the star,
 * and the drag and release that follow obey that decision. The columns are measured with the same
 * fonts that paint uses, so the texts and their places agree.
 */
#include "pages/SampleRow.h"

#include "Language.h"
#include "look/Categories.h"
#include "look/Drawing.h"
#include "look/Fonts.h"
#include "look/Icons.h"
#include "look/Palette.h"
#include "pages/BrowseLayout.h"
#include "pages/SoundLabels.h"

namespace vd
{
namespace
{
    constexpr int dragThreshold = 6;

    // Rounded up, so that turning the width into an int later doesn't cut the text: 41.2 becomes
    // 42.
    float textWidth (const juce::Font& font, const juce::String& text)
    {
        return std::ceil (font.getStringWidthFloat (text));
    }

    void drawPlayMark (juce::Graphics& g, juce::Rectangle<int> column, float bandHeight, bool playing, bool hovered,
                       juce::Colour colour)
    {
        // The visible band is the row less 2 px at top and bottom, hence the + 2. In a row 60 high
        // the band is 56 and the circle runs from 16 to 44, centred on the row's middle at 30.
        const juce::Rectangle<float> circle ((float) column.getX() + (float) (column.getWidth() - 28) / 2.0f,
                                             (bandHeight - 28.0f) / 2.0f + 2.0f, 28.0f, 28.0f);

        if (playing)
        {
            juce::Path shape;
            shape.addEllipse (circle);
            drawShadow (g, shape, colour.withAlpha ((juce::uint8) 0x99), 10, {});
            g.setColour (colour);
            g.fillEllipse (circle);
            drawIcon (g, { circle.getX() + 9.5f, circle.getY() + 9.5f, 9.0f, 9.0f }, iconStop, palette::ink);
            return;
        }

        g.setColour (juce::Colours::white.withAlpha (hovered ? 0.13f : 0.07f));
        g.fillEllipse (circle);
        // The 10 px icon would be centred at an offset of 9; it sits one pixel further right.
        drawIcon (g, { circle.getX() + 10.0f, circle.getY() + 9.0f, 10.0f, 10.0f }, iconPlay,
                  hovered ? palette::text : palette::dimText);
    }

    /** The category pill, then the track (and, in the Favourites, the pack) in the rest of the line. */
    void drawSecondLine (juce::Graphics& g, juce::Rectangle<float> line, const Sound& sound, bool inFavourites,
                         juce::Colour colour)
    {
        const auto label = upperText (sampleCategoryLabel (sound));
        const auto pillFont = capsFont (10.0f);
        // The pill has 9 px beside its text at each end. Taking it off the line leaves the rest
        // for the track, so a long label shortens the track's room and never overlaps it.
        const auto pill = line.removeFromLeft (juce::jmin (textWidth (pillFont, label) + 18.0f, line.getWidth()));

        g.setColour (colour.withAlpha ((juce::uint8) 0x29));
        g.fillRoundedRectangle (pill, 9.0f);
        g.setColour (colour);
        g.setFont (pillFont);
        g.drawText (label, pill, juce::Justification::centred, true);

        line.removeFromLeft (juce::jmin (line.getWidth(), 10.0f));
        const auto track = inFavourites ? sound.packName + dotSeparator() + sourceTrackName (sound) : sourceTrackName (sound);
        g.setFont (uiFont (12.0f));
        g.setColour (palette::dimText);
        g.drawText (track, line, juce::Justification::centredLeft, true);
    }

    // Shared by drawKeyPill and sampleRowTextColumns; a different font in either would make the
    // column misfit its text.
    juce::Font keyPillFont()
    {
        return textFont (11.5f, juce::Font::bold);
    }

    /** The key and tempo pill, filling its column. */
    void drawKeyPill (juce::Graphics& g, juce::Rectangle<int> pill, float bandHeight, const juce::String& text)
    {
        if (text.isEmpty() || pill.isEmpty())
            return;

        g.setFont (keyPillFont());
        drawPill (g, { (float) pill.getX(), (bandHeight - 20.0f) / 2.0f + 2.0f, (float) pill.getWidth(), 20.0f }, text, palette::teal);
    }
}

SampleRow::SampleRow() = default;

// Gives the row new content and the index that its callbacks report. The hover position is kept,
// as it belongs to the component and not to the item.
void SampleRow::setRow (int newRow, Item newItem)
{
    row = newRow;
    item = std::move (newItem);
    repaint();
}

void SampleRow::mouseEnter (const juce::MouseEvent& event)
{
    mouseMove (event);
}

// Repaints at each move, not just on entering, because the star's colour depends on whether the
// pointer is over it.
void SampleRow::mouseMove (const juce::MouseEvent& event)
{
    hoverPosition = event.getPosition();
    repaint();
}

void SampleRow::mouseExit (const juce::MouseEvent&)
{
    hoverPosition.reset();
    repaint();
}

// A press on the star calls only onStarPress. It also silences the drag and the release that
// follow, so onRelease comes only after presses outside the star.
void SampleRow::mouseDown (const juce::MouseEvent& event)
{
    dragStarted = false;
    starClicked = starArea (getWidth(), getHeight()).contains (event.getPosition());

    if (starClicked && onStarPress != nullptr)
        onStarPress (row);
    else if (! starClicked && onPress != nullptr)
        onPress (row, event);
}

void SampleRow::mouseDrag (const juce::MouseEvent& event)
{
    if (starClicked || dragStarted || event.getDistanceFromDragStart() <= dragThreshold)
        return;

    // Set before the callback, so that drag events arriving meanwhile can't start a second drag.
    // One press drags out once at most.
    dragStarted = true;

    if (onDragOut != nullptr)
        onDragOut (row);
}

void SampleRow::mouseUp (const juce::MouseEvent&)
{
    if (! starClicked && onRelease != nullptr)
        onRelease();
}

void SampleRow::paint (juce::Graphics& g)
{
    if (! item.sound.has_value())
        return;

    const auto* sound = &*item.sound;
    const auto selected = item.selected;
    const auto playing = item.playing;
    const auto hovered = hoverPosition.has_value();
    const auto colour = categoryColour (sound->category);
    const auto width = (float) getWidth();
    // The band's height, never negative, used for centring everything below.
    const auto h = (float) juce::jmax (0, getHeight() - 4);

    // Selection and hover share one gradient, and the selection's stronger alphas win when both
    // apply.
    if (selected || hovered)
    {
        g.setGradientFill (verticalGradient (juce::Colours::white.withAlpha ((juce::uint8) (selected ? 0x17 : 0x0d)), 2.0f,
                                             juce::Colours::white.withAlpha ((juce::uint8) (selected ? 0x0a : 0x05)), h + 2.0f));
        g.fillRoundedRectangle (0.0f, 2.0f, width, h, 9.0f);
    }

    if (selected)
    {
        const auto bar = roundedRectPath (clampedRect (0.0f, 10.0f, 3.0f, h - 16.0f), 1.5f);
        drawShadow (g, bar, colour, 8, {});
        g.setColour (colour);
        g.fillPath (bar);
    }

    const auto keyText = keyAndTempoText (*sound);
    const auto lengthText = sampleLengthLabel (*sound);
    const auto columns = sampleRowTextColumns (*sound, getWidth(), getHeight());
    drawPlayMark (g, columns.play, h, playing, hovered, colour);

    // The play position is passed on only while the row plays; otherwise it is -1.
    drawWaveform (g, clampedRect ((float) columns.wave.getX(), 11.0f, (float) columns.wave.getWidth(), h - 18.0f),
                  sound->waveform, colour, playing ? item.playPosition : -1.0f,
                  selected ? 0.95f : 0.7f);

    const juce::Rectangle<float> star ((float) columns.star.getX() + (float) (columns.star.getWidth() - 18) / 2.0f,
                                       (h - 18.0f) / 2.0f + 2.0f, 18.0f, 18.0f);

    // A favourite's star is always shown, filled. Other rows show an outline only under the
    // pointer, and reading hoverPosition relies on that check.
    if (item.favourite)
        drawFavouriteStar (g, star, palette::gold, true);
    else if (hovered)
        drawFavouriteStar (g, star, starArea (getWidth(), getHeight()).contains (*hoverPosition) ? palette::text : palette::faintText,
                           false);

    const auto text = columns.text.toFloat();
    // Splits the band between the two lines of text. With h = 56, n is 29: the name's box spans 7
    // to 31 with its text at the bottom, and the second line spans 35 to 53.
    const auto n = juce::jmin (h * 0.5f + 1.0f, h);
    g.setFont (textFont (13.5f, juce::Font::bold));
    g.setColour (palette::text);
    g.drawText (sound->file.getFileNameWithoutExtension(), clampedRect (text.getX(), 7.0f, text.getWidth(), n + 2.0f - 7.0f),
                juce::Justification::bottomLeft, true);

    drawSecondLine (g, { text.getX(), n + 6.0f, text.getWidth(), 18.0f }, *sound, item.inFavourites, colour);

    g.setFont (sampleLengthFont());
    g.setColour (palette::dimText);
    g.drawText (lengthText, clampedRect ((float) columns.length.getX(), 2.0f, (float) columns.length.getWidth(), h),
                juce::Justification::centredRight, true);

    drawKeyPill (g, columns.key, h, keyText);
}

//==============================================================================
juce::Font sampleLengthFont()
{
    // The text font, or the CJK face for the translated bar counts in Chinese and Japanese.
    return font (12.5f);
}

SampleRowColumns sampleRowTextColumns (const Sound& sound, int width, int height)
{
    // Passes the measured widths on to be fitted into the row's columns. The key's includes 16 px
    // of padding, so a text 42 wide asks for 58, while a sound with no key or tempo asks for 0.
    const auto keyText = keyAndTempoText (sound);
    return fitSampleRowTexts (sampleRowColumns (width, height), (int) textWidth (sampleLengthFont(), sampleLengthLabel (sound)),
                              keyText.isEmpty() ? 0 : (int) textWidth (keyPillFont(), keyText) + 16);
}

void drawFavouriteStar (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour, bool filled)
{
    juce::Path star;
    // Both radii come from the box's width, and its height only affects the centre. A box of 18
    // gives an outer radius of 9 and an inner one of about 4.
    star.addStar (box.getCentre(), 5, 0.22f * box.getWidth(), 0.5f * box.getWidth());

    if (filled)
    {
        drawShadow (g, star, colour.withAlpha ((juce::uint8) 0x80), 6, {});
        g.setColour (colour);
        g.fillPath (star);
        return;
    }

    g.setColour (colour);
    g.strokePath (star, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
}
