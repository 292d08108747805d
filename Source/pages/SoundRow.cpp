/*
 * Draws one row of the sound list and turns mouse events into a press callback or a drag. setRow()
 * stores the item and number that painting and the mouse methods read afterwards; without a sound
 * the row paints nothing, calls nothing on a press and passes a null sound to the drag.
 * mouseDown() clears the flag that mouseDrag() hands on, so each press can start a new drag.
 */
#include "pages/SoundRow.h"

#include "look/Categories.h"
#include "look/Drawing.h"
#include "look/Fonts.h"
#include "widgets/SoundDrag.h"

SoundRow::SoundRow()
{
    setRepaintsOnMouseActivity (true);
}

SoundRow::~SoundRow() = default;

void SoundRow::setRow (int newRow, Item newItem)
{
    row = newRow;
    item = std::move (newItem);
    repaint();
}

juce::String SoundRow::displayName (const juce::File& file)
{
    const auto base = file.getFileNameWithoutExtension();
    const auto underscore = base.indexOfChar ('_');
    // "01_Deep_Kick.wav" gives "Deep Kick"; "Kick_.wav" leaves nothing and shows as "Kick_".
    const auto afterUnderscore = underscore < 0 ? juce::String() : base.substring (underscore + 1).replaceCharacter ('_', ' ');

    // A name with nothing after an underscore (or without one) shows whole.
    return afterUnderscore.trim().isEmpty() ? base : afterUnderscore;
}

void SoundRow::mouseDown (const juce::MouseEvent&)
{
    dragStarted = false;

    if (item.sound.has_value() && onPress != nullptr)
        onPress (row);
}

void SoundRow::mouseDrag (const juce::MouseEvent& event)
{
    vd::dragSoundOut (event, dragStarted, item.sound ? &*item.sound : nullptr);
}

void SoundRow::paint (juce::Graphics& g)
{
    if (! item.sound.has_value())
        return;

    const auto* sound = &*item.sound;

    const auto w = juce::jmax (getWidth(), 0);
    // The body starts 2 px down and is 4 px shorter than the row. At a height of 36, h is 32, and
    // the stripe (10 to 26), the dot (18) and the waveform (13 to 23) all centre on 18.
    const auto h = juce::jmax (getHeight() - 4, 0);
    const auto colour = vd::categoryColour (sound->category);
    const bool loaded = item.loaded;

    if (loaded || isMouseOver())
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (loaded ? 20 : 10)));
        g.fillRoundedRectangle (juce::Rectangle<float> (0.0f, 2.0f, (float) w, (float) h), 8.0f);
    }

    if (loaded)
    {
        g.setColour (colour);
        g.fillRoundedRectangle (vd::clampedRect (0.0f, 10.0f, 3.0f, (float) (h - 16)), 1.5f);
    }

    juce::Rectangle<int> columns (0, 0, w, h);
    columns.removeFromLeft (12);
    columns.removeFromLeft (16);
    // The name gets what the 28 px around the dot and these 70 px leave: w - 98.
    const auto waveColumn = columns.removeFromRight (70);
    vd::drawGlowDot (g, { 16.0f, (float) h / 2.0f + 2.0f }, colour, loaded ? 1.0f : 0.5f);

    vd::drawWaveform (g, vd::clampedRect ((float) waveColumn.getX() + 6.0f, 13.0f, (float) waveColumn.getWidth() - 12.0f, (float) (h - 22)),
                      sound->waveform, colour, -1.0f, 0.7f);

    g.setFont (vd::textFont (12.0f, loaded ? juce::Font::bold : juce::Font::plain));
    g.setColour (juce::Colour (loaded ? 0xfff2ede6 : 0x8cf2ede6));
    g.drawText (displayName (sound->file), juce::Rectangle<int> (columns.getX(), 2, columns.getWidth(), h),
                juce::Justification::centredLeft, true);
}
