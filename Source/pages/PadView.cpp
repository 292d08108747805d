/*
 * Paints one pad and passes its presses and drags on to the panel, which is asked for the pad's
 * state at each paint. Painting gathers that state into one PadLook, then draws the body first and
 * the texts over it, either straight to the screen while the pad plays or through the pad's own
 * cache while it rests. The layout of the texts is worked out apart from the drawing, from the
 * same body size and top, so the texts move down with a pressed body.
 */
#include "pages/PadView.h"

#include "Language.h"
#include "look/Categories.h"
#include "look/Drawing.h"
#include "look/Fonts.h"
#include "look/Icons.h"
#include "packs/MusicalKeys.h"
#include "pages/KitPanel.h"
#include "processor/KitModel.h"
#include "widgets/SoundDrag.h"

#include <array>

namespace vd
{
juce::String padCategoryName (const juce::String& category)
{
    static constexpr std::array<std::pair<const char*, const char*>, 18> names { {
        { "kick", "Kick" },             { "snare_clap", "Snare" },      { "hat_closed", "Closed hat" },
        { "hat_open", "Open hat" },     { "perc", "Perc" },             { "bass", "Bass" },
        { "chord", "Chord" },           { "vocal", "Vocal" },           { "fx", "FX" },
        { "drum_loop", "Drum loop" },   { "top_loop", "Top loop" },     { "perc_loop", "Perc loop" },
        { "bass_loop", "Bass loop" },   { "chord_loop", "Chord loop" }, { "pad_loop", "Pad loop" },
        { "vocal_loop", "Vocal loop" }, { "fx_loop", "FX loop" },       { "texture_loop", "Texture" },
    } };

    // The ids are compared exactly, and only a name from the table goes through tr.
    for (const auto& [id, name] : names)
        if (category == id)
            return tr (name);

    return category;
}

juce::StringArray padLabelParts (const Sound& sound)
{
    auto name = padCategoryName (sound.category);
    const auto& subkind = sound.subkind;

    // A subkind replaces the category's name only when it says more than the category does. A
    // subkind of "kick" or "perc", or one equal to the category, keeps the translated name from
    // the table.
    if (subkind.isNotEmpty() && subkind != "kick" && subkind != "perc" && subkind != sound.category)
    {
        const auto shortName = categoryShortName (subkind);
        name = upperText (shortName.substring (0, 1)) + shortName.substring (1);
    }

    // The number is what follows the last underscore, so an id of "snare_clap_07" gives "07". An
    // id without an underscore is shown whole.
    const auto number = sound.id.containsChar ('_') ? sound.id.fromLastOccurrenceOf ("_", false, false) : sound.id;
    return { name, number };
}

juce::String padLabel (const Sound& sound)
{
    return padLabelParts (sound).joinIntoString (" ");
}
}

//==============================================================================
PadView::PadView (KitPanel& owner, int index) : panel (owner), padIndex (index)
{
    setRepaintsOnMouseActivity (true);
}

PadView::~PadView() = default;

void PadView::mouseDown (const juce::MouseEvent& event)
{
    // Cleared at each press, before the panel hears of it, so that every press can start a drag of
    // its own.
    dragStarted = false;
    panel.padClicked (padIndex, event);
}

void PadView::mouseDrag (const juce::MouseEvent& event)
{
    vd::dragSoundOut (event, dragStarted, panel.padSound (padIndex));
}

namespace
{
/** What the body of a pad looks like at one moment. */
struct PadLook
{
    juce::Colour colour;
    float flash = 0.0f, hover = 0.0f, y0 = 5.0f, bw = 0.0f, bh = 0.0f;
    bool hasSound = false, selected = false;

    // Identifies a resting look for the cache. Flash and y0 are left out because they have fixed
    // values whenever the pad isn't playing, and the size because it follows from the bounds given
    // to the cache.
    juce::String key() const
    {
        return juce::String::toHexString ((juce::int64) colour.getARGB()) + " " + juce::String (hover) + " "
             + juce::String ((int) hasSound) + juce::String ((int) selected);
    }
};

/** The part of a body of the width and height, whose top is at y0, that its face covers
    opaquely: it is opaque 4 px inside its edge (its corners' radius is 11). */
juce::Rectangle<int> faceCore (float y0, float bw, float bh)
{
    // The body starts at x = 6, so x = 10 is 4 px inside it. There the inset corner lies 7 px from
    // the corner arc's centre both ways, about 9.9 away and so within the radius of 11. The
    // integer container rounds outwards, and reducing by 1 brings it back inside the opaque part.
    return juce::Rectangle<float> (10.0f, y0 + 4.0f, bw - 8.0f, bh - 8.0f).getSmallestIntegerContainer().reduced (1);
}

// A fresh hit moves the body down by 2.5 px. paintBody takes any top below the resting one as
// pressed.
constexpr float restingTop = 5.0f, pressedTop = 7.5f;

/** The pad's body: glow, shadow, fill, flash or tint, sheen, outline and the selection ring. */
void paintBody (juce::Graphics& g, const PadLook& look)
{
    const auto white = juce::Colours::white;
    const auto black = juce::Colours::black;
    // The names bind in the order of PadLook's fields. Five of them are floats in a row, so
    // reordering the fields without this line would swap values with no compile error.
    const auto& [colour, flash, hover, y0, bw, bh, hasSound, selected] = look;
    const auto bottom = y0 + bh;
    const juce::Rectangle<float> bodyArea (6.0f, y0, bw, bh);
    const auto body = vd::roundedRectPath (bodyArea, 11.0f);
    const auto pressed = y0 > restingTop;

    // The face hides the shadows where it is opaque.
    const auto hidden = faceCore (y0, bw, bh);

    // The glow grows with the flash from size 8 to 20. A selected pad at full flash would reach an
    // alpha of 0.16 + 0.12 + 0.75 = 1.03, hence the cap at 1.
    if (hasSound)
        vd::drawShadow (g, bodyArea, 11.0f, colour.withAlpha (juce::jmin (1.0f, 0.16f + (selected ? 0.12f : 0.0f) + 0.75f * flash)),
                        8 + juce::roundToInt (12.0f * flash), {}, hidden);

    // A pressed body has a smaller, fainter shadow with less offset, so it seems to lie closer to
    // the panel.
    if (pressed)
        vd::drawShadow (g, bodyArea, 11.0f, black.withAlpha (0.4f), 3, { 0, 1 }, hidden);
    else
        vd::drawShadow (g, bodyArea, 11.0f, black.withAlpha (0.75f), 7, { 0, 4 }, hidden);

    const juce::Colour face (0xff3b3843);
    // A hover of 0.06 multiplies the brightness of the gradient's top colour by 1.18; the bottom
    // colour stays.
    const auto faceFill = vd::verticalGradient (face.withBrightness (juce::jmin (1.0f, face.getBrightness() * (1.0f + 3.0f * hover))), y0,
                                                juce::Colour (0xff1f1d25), bottom);
    const auto sheen = vd::verticalGradient (white.withAlpha (0.13f), y0, white.withAlpha (0.0f), y0 + 0.42f * bh);

    // While flashing, the opaque face goes first and the radial colour over it. Both of its alphas
    // scale with the flash, so the face shows through again as the sound runs on.
    if (flash > 0.0f)
    {
        g.setGradientFill (faceFill);
        g.fillPath (body);
        g.setGradientFill ({ vd::brightenedBy (colour, 0.25f).withAlpha (0.95f * flash), 6.0f + bw / 2.0f, y0 + bh / 2.0f,
                             colour.withAlpha (0.35f * flash), 6.0f, y0, true });
        g.fillPath (body);

        // Below its end the sheen is transparent.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (juce::Rectangle<float> (0.0f, 0.0f, 12.0f + bw, y0 + 0.42f * bh + 2.0f).getSmallestIntegerContainer());
        g.setGradientFill (sheen);
        g.fillPath (body);
    }
    else if (hasSound)
        vd::fillVerticalLayers (g, bodyArea, 11.0f, { faceFill, vd::verticalGradient (colour.withAlpha (0.0f), y0, colour.withAlpha (0.16f), bottom), sheen });
    else
        vd::fillVerticalLayers (g, bodyArea, 11.0f, { faceFill, sheen });

    // White at the top drops to a faint 0.05 within the first 15% of the height, then turns to
    // black towards the bottom, like an edge lit from above.
    auto outline = vd::verticalGradient (white.withAlpha (0.3f), y0, black.withAlpha (0.6f), bottom);
    outline.addColour (0.15, white.withAlpha (0.05f));
    g.setGradientFill (outline);
    g.strokePath (body, juce::PathStrokeType (1.2f));

    // The ring runs 3.5 px outside the body. With its stroke it still fits the margins that
    // bodyWidth and bodyHeight leave, even when the body is pressed.
    if (selected)
    {
        g.setColour (white.withAlpha (0.85f));
        g.drawRoundedRectangle (2.5f, y0 - 3.5f, bw + 7.0f, bh + 7.0f, 14.0f, 1.6f);
    }
}
/** What is drawn on the body: the note, the lock, the key, the label and the status dot. */
void paintFace (juce::Graphics& g, const PadLook& look, int padIndex, const vd::Sound* sound, bool locked)
{
    const auto white = juce::Colours::white;
    const auto face = vd::padFace (sound, look.bw, look.y0, look.bh);
    const auto& areas = face.areas;

    g.setColour (white.withAlpha (look.flash > 0.0f ? 0.85f : 0.45f));
    g.setFont (vd::textFont (11.0f, juce::Font::bold));
    g.drawText (vd::padNoteName (padIndex, true, true), areas.note, juce::Justification::centredLeft, true);

    if (locked)
    {
        // The 10 px icon is centred in a slot of up to 11 px at the right end of the note's line.
        // It stays centred on the slot when the line is narrower than that.
        const auto m = juce::jmin (areas.note.getWidth(), 11.0f);
        vd::drawIcon (g, { areas.note.getRight() - m + (m - 10.0f) / 2.0f, areas.note.getY() + (areas.note.getHeight() - 12.0f) / 2.0f,
                           10.0f, 12.0f },
                      vd::iconLock, juce::Colour (0xffffbd6b));
    }

    // Without a sound, padFace returns before it sets the font, the lines and the key, so nothing
    // below may run.
    if (sound == nullptr)
    {
        g.setColour (white.withAlpha (0.25f));
        g.setFont (vd::capsFont (10.0f));
        g.drawText (vd::tr ("EMPTY"), areas.empty, juce::Justification::centred, true);
        return;
    }

    if (! areas.key.isEmpty())
    {
        g.setColour (white.withAlpha (0.55f));
        g.setFont (vd::textFont (10.5f));
        g.drawText (face.key, areas.key, juce::Justification::bottomLeft, true);
    }

    auto label = areas.label;
    g.setColour (white.withAlpha (0.92f));
    g.setFont (face.font);

    // Drawn from the last line upwards, each taking its strip off the bottom, so the label rests
    // on the bottom of its area and the number is the lowest line.
    for (int i = face.lines.size(); --i >= 0;)
        g.drawText (face.lines[i], label.removeFromBottom (face.lineHeight), juce::Justification::bottomLeft, true);

    vd::drawGlowDot (g, areas.dot.getCentre(), look.colour, 0.5f + 0.5f * look.flash);
}
}

namespace vd
{
// Takes areas off the inner rectangle in turn, the note from the top and the label from the
// bottom, so they can't overlap. The inner rectangle is 11 px inside the body at the sides and 9
// px at top and bottom. For a null sound only the note, empty and dot areas are set.
PadFace padFace (const Sound* sound, float bodyWidth, float bodyTop, float bodyHeight)
{
    constexpr float dotRoom = 12.0f, dotSize = 7.0f, keyHeight = 13.0f;
    const auto top = bodyTop + 9.0f, bottom = bodyTop + bodyHeight;
    const auto innerWidth = juce::jmax (bodyWidth - 22.0f, 0.0f);
    const auto innerHeight = juce::jmax (bodyHeight - 18.0f, 0.0f);
    const auto noteHeight = juce::jmin (14.0f, innerHeight);

    PadFace face;
    auto& areas = face.areas;
    areas.note = { 17.0f, top, innerWidth, noteHeight };
    juce::Rectangle<float> rest (17.0f, top + noteHeight, innerWidth, innerHeight - noteHeight);
    areas.empty = rest;
    areas.dot = { bodyWidth - 7.0f - dotSize / 2.0f, bottom - 13.0f - dotSize / 2.0f, dotSize, dotSize };

    if (sound == nullptr)
        return face;

    // The texts keep clear of the status dot at the bottom right.
    auto labelArea = rest.removeFromBottom (juce::jmin (36.0f, rest.getHeight()));
    // The label ends at bodyWidth - 17 and the dot begins at bodyWidth - 10.5, which leaves 6.5 px
    // between them.
    labelArea.removeFromRight (juce::jmin (labelArea.getWidth(), dotRoom));

    // The size follows the width between body widths of 103.5 and 126, and is held at 11.5 or 14
    // beyond them.
    face.font = uiFont (juce::jlimit (11.5f, 14.0f, bodyWidth / 9.0f), juce::Font::bold);
    face.lineHeight = face.font.getHeight() + 1.0f;
    const auto whole = padLabel (*sound);
    face.lines = face.font.getStringWidthFloat (whole) <= labelArea.getWidth() ? juce::StringArray (whole) : padLabelParts (*sound);
    const auto labelHeight = face.lineHeight * (float) face.lines.size();

    // The key line goes first when the label would not keep its lines whole.
    face.key = keyLabel (*sound);

    // In a full label area of 36 px the key leaves 23, so two lines keep it only if each is at
    // most 11.5 high. Otherwise areas.key stays empty, which paintFace takes as no key.
    if (face.key.isNotEmpty() && labelArea.getHeight() - keyHeight >= labelHeight)
        areas.key = labelArea.removeFromBottom (keyHeight);

    areas.label = labelArea;
    // Lines that are still too high share the height equally. There are always one or two, so this
    // never divides by zero.
    face.lineHeight = juce::jmin (face.lineHeight, labelArea.getHeight() / (float) face.lines.size());
    return face;
}
}

float PadView::bodyWidth() const
{
    return juce::jmax ((float) getWidth() - 12.0f, 0.0f);
}

float PadView::bodyHeight() const
{
    // The 13 px are 5 above and 8 below a resting body, room for the shadow and for the pressed
    // body's 2.5 px shift.
    return juce::jmax ((float) getHeight() - 13.0f, 0.0f);
}

juce::Rectangle<int> PadView::opaqueArea() const
{
    // Only what both positions cover counts, as the body moves when hit. A pad of 100 x 100 covers
    // y 10 to 87 at rest and 12 to 90 when pressed, so the result spans 12 to 87.
    return faceCore (restingTop, bodyWidth(), bodyHeight()).getIntersection (faceCore (pressedTop, bodyWidth(), bodyHeight()));
}

void PadView::paint (juce::Graphics& g)
{
    const auto* sound = panel.padSound (padIndex);
    const auto playing = panel.isPadPlaying (padIndex);
    const auto position = panel.padPosition (padIndex);
    const auto locked = panel.isPadLocked (padIndex);

    PadLook look;
    look.colour = sound != nullptr ? vd::categoryColour (sound->category) : juce::Colour (0x47f2ede6);
    // Fades from 1 at the start to 0.55 halfway, and stays at 0.25 from about 83% on. The floor
    // keeps the flash above zero, so a playing pad is drawn as lit until it stops.
    look.flash = playing ? juce::jlimit (0.25f, 1.0f, 1.0f - 0.9f * position) : 0.0f;
    look.hover = isMouseOver() && ! playing ? 0.06f : 0.0f;
    look.y0 = playing && position < 0.12f ? pressedTop : restingTop;   // pushed down while the hit is fresh
    look.bw = bodyWidth();
    look.bh = bodyHeight();
    look.hasSound = sound != nullptr;
    look.selected = padIndex == panel.getSelectedPad();

    const auto paintPad = [&] (juce::Graphics& pg)
    {
        paintBody (pg, look);
        paintFace (pg, look, padIndex, sound, locked);
    };

    // A resting pad is copied from the cache; a playing one changes at every frame.
    if (playing)
        return paintPad (g);

    // Whatever paintPad draws must be reflected here, or a resting pad would keep an outdated
    // image. The language counts because the label and the empty text are translated. The pad's
    // index isn't needed, since the cache belongs to this pad alone.
    juce::String key;
    key << look.key() << "|" << (sound != nullptr ? sound->file.getFullPathName() : juce::String()) << "|" << (int) locked
        << "|" << vd::currentLanguage();
    cache.draw (g, getLocalBounds(), key, paintPad);
}
