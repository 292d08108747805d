/*
 * Draws one sound as a list row and turns presses and drags on it into a callback and a file drag.
 * The owner hands in a row number and an item through setRow; a press gives that number back, and
 * a drag takes the item's sound. Painting goes through a cache, with paintSound as the drawing
 * behind it.
 */
#include "pages/CandidateRow.h"

#include "look/Categories.h"
#include "look/Drawing.h"
#include "look/Fonts.h"
#include "widgets/SoundDrag.h"

CandidateRow::CandidateRow()
{
    setRepaintsOnMouseActivity (true);
}

CandidateRow::~CandidateRow() = default;

void CandidateRow::setRow (int newRow, Item newItem)
{
    row = newRow;
    item = std::move (newItem);
    repaint();
}

void CandidateRow::mouseDown (const juce::MouseEvent&)
{
    // Cleared at each press, so a drag in the last gesture does not count in this one.
    dragStarted = false;

    if (onPress != nullptr)
        onPress (row);
}

void CandidateRow::mouseDrag (const juce::MouseEvent& event)
{
    vd::dragSoundOut (event, dragStarted, item.sound ? &*item.sound : nullptr);
}

void CandidateRow::paint (juce::Graphics& g)
{
    if (! item.sound.has_value())
        return;

    const auto* sound = &*item.sound;
    const auto onPad = item.onPad;
    const auto hover = isMouseOver();
    juce::String key;
    // The sound stands in the key by its path alone. Any further state that paintSound comes to
    // depend on must be added, or an old drawing could be shown.
    key << sound->file.getFullPathName() << "|" << (int) onPad << (int) hover;

    cache.draw (g, getLocalBounds(), key, [&] (juce::Graphics& cg) { paintSound (cg, *sound, onPad, hover); });
}

void CandidateRow::paintSound (juce::Graphics& g, const vd::Sound& sound, bool onPad, bool hover) const
{
    const auto width = (float) juce::jmax (getWidth(), 0);
    const auto height = (float) juce::jmax (getHeight() - 4, 0);
    const auto colour = vd::categoryColour (sound.category);
    const juce::Rectangle<float> box (0.0f, 2.0f, width, height);

    if (onPad)
    {
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.fillRoundedRectangle (box, 8.0f);
        g.setColour (colour);
        g.fillRoundedRectangle (vd::clampedRect (0.0f, 10.0f, 3.0f, height - 16.0f), 1.5f);
    }
    else if (hover)
    {
        g.setColour (juce::Colours::white.withAlpha (0.04f));
        g.fillRoundedRectangle (box, 8.0f);
    }

    const auto dotSlot = juce::jmin (width, 14.0f);
    vd::drawGlowDot (g, { dotSlot + 4.0f, 2.0f + height / 2.0f }, colour, onPad ? 1.0f : 0.5f);

    const auto textX = dotSlot + juce::jmin (width - dotSlot, 16.0f);
    const auto rest = width - textX;
    // At a width of 400 the text starts at 30, leaving 370: the waveform gets 125.8 and the name
    // 244.2. At a width of 10 both get 0, never less.
    const auto waveWidth = juce::jmin (rest, 0.34f * rest, 150.0f);

    vd::drawWaveform (g, vd::clampedRect (width - waveWidth + 8.0f, 13.0f, waveWidth - 16.0f, height - 22.0f),
                      sound.waveform, colour, -1.0f, 0.7f);

    g.setColour (juce::Colour (onPad ? 0xfff2ede6 : 0x8cf2ede6));
    g.setFont (vd::textFont (12.5f, onPad ? juce::Font::bold : juce::Font::plain));
    g.drawText (sound.file.getFileNameWithoutExtension(), juce::Rectangle<float> (textX, 2.0f, rest - waveWidth, height),
                juce::Justification::centredLeft, true);
}
