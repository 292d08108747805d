/*
 * Paints JUCE's stock widgets in the program's dark and orange look. JUCE calls these methods
 * while it lays out and paints buttons, menus, text editors, combo boxes, sliders and alert
 * windows; most of them build a shape, lay a shadow under it, fill it with a gradient and draw an
 * edge on top. A button's "style" property selects its variant. Measuring and drawing methods
 * depend on each other's margins, so their numbers must change together. The fixed parts of a knob
 * come from the shared image store, while its value arc and pointer are drawn anew at each paint.
 */
#include "look/LookAndFeel.h"

#include "Language.h"
#include "look/Drawing.h"
#include "look/Fonts.h"
#include "look/Icons.h"
#include "look/KeptImages.h"

namespace vd
{
namespace
{
    using Rect = juce::Rectangle<float>;

    // Shared by the methods that draw a menu item and measure it, so that the measured width fits
    // the drawn text.
    constexpr float menuFontHeight = 14.0f;

    const juce::Colour cream (0xfff2ede6);
    // The same colour as cream with an alpha of 0x8c, about 55 %.
    const juce::Colour dimCream (0x8cf2ede6);
    const juce::Colour orange (0xffff9e33);
    const juce::Colour lightOrange (0xffffbd6b);
    const juce::Colour deepOrange (0xffdd892c);
    const juce::Colour pink (0xffff5c75);
    const juce::Colour ink (0xff1a1206);
    const juce::Colour transparent = juce::Colours::transparentBlack;

    juce::PathStrokeType roundStroke (float width)
    {
        return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }

    // A component without the property gives an empty string, which the button methods treat as
    // the plain style.
    juce::String styleOf (const juce::Component& component)
    {
        return component.getProperties()["style"].toString();
    }

    /** The point at radius rho and angle a (radians clockwise from twelve o'clock). */
    juce::Point<float> polar (float cx, float cy, float rho, float a)
    {
        // Screen y grows downwards, hence the minus: an angle of 0 gives (cx, cy - rho) and a
        // quarter turn gives (cx + rho, cy). Path::addCentredArc counts its angles the same way,
        // so marks and arcs agree.
        return { cx + rho * std::sin (a), cy - rho * std::cos (a) };
    }

    // Turns a line into a closed shape, so that the same outline can cast a glow and then be
    // filled.
    juce::Path strokeOutline (const juce::Path& path, float width)
    {
        juce::Path outline;
        roundStroke (width).createStrokedPath (outline, path);
        return outline;
    }

    // The size is the button's less 2 px, and the pill starts at (1, 1), so a one-pixel margin
    // stays on each side. The layers go from back to front: glow and drop shadow, gradient, gloss,
    // and the bright line at the top.
    void drawActionPill (juce::Graphics& g, float w, float h, bool enabled, bool highlighted, bool down)
    {
        const auto radius = h / 2.0f;
        const Rect area (1.0f, 1.0f, w, h);
        const auto shape = roundedRectPath (area, radius);

        // A disabled pill lies flat, without glow or shadow. Holding it down cuts the shadow's
        // offset from 3 px to 1, so that it seems to sink.
        if (enabled)
        {
            drawShadow (g, area, radius, pink.withAlpha (highlighted ? 0.65f : 0.45f), 22, {});
            drawShadow (g, area, radius, juce::Colour (0x8c000000), 3, { 0, down ? 1 : 3 });
        }

        {
            // The opacity applies to the fill that is current, so it is set after the gradient.
            // The saved state keeps both from the layers drawn next.
            juce::Graphics::ScopedSaveState state (g);
            g.setGradientFill (wordmarkGradient (area));
            g.setOpacity (! enabled ? 0.3f : down ? 0.85f : 1.0f);
            g.fillPath (shape);
        }

        // The pill's middle, counting its 1 px offset. The white gloss fades out here and the dark
        // shade starts here: for a button 42 px high, h is 40, the middle is at 21 and the shade
        // ends at 41.
        const auto middle = h / 2.0f + 1.0f;
        fillVerticalLayers (g, area, radius,
                            { vd::verticalGradient (juce::Colours::white.withAlpha (enabled ? 0.28f : 0.08f), 1.0f, juce::Colours::white.withAlpha (0.0f), middle),
                              vd::verticalGradient (transparent, middle, juce::Colours::black.withAlpha (enabled ? 0.18f : 0.05f), h + 1.0f) });

        g.setColour (juce::Colours::white.withAlpha (enabled ? 0.45f : 0.10f));
        // The line keeps to the straight part of the top edge, between the two round ends.
        g.drawLine (radius + 1.0f, 2.0f, w + 1.0f - radius, 2.0f, 1.0f);
    }

    // The state picks the position, the shadow, the fill and the edge in turn; the coloured ring
    // comes last so that it lies over the edge. Toggling replaces the grey fill with orange
    // whatever the style.
    void drawPlainButton (juce::Graphics& g, float w, float h, bool danger, bool enabled, bool toggled,
                          bool highlighted, bool down)
    {
        // A toggled button stays sunk, except a danger button, which sinks only while it is held
        // down.
        const auto pressed = down || (toggled && ! danger);
        const auto y0 = pressed ? 2.5f : 1.0f;
        // The body is 2 px shorter than h, which leaves room to sink by 1.5 px. A button 32 px
        // high has h = 30 and a body of 28, which spans 1 to 29, or 2.5 to 30.5 when pressed.
        const auto body = vd::clampedRect (1.0f, y0, w, h - 2.0f);
        const auto shape = roundedRectPath (body, 8.0f);

        if (enabled)
            drawShadow (g, body, 8.0f, juce::Colours::black.withAlpha (pressed ? 0.35f : 0.6f), pressed ? 2 : 4, { 0, pressed ? 1 : 3 });

        float edgeAlpha = 0.5f;

        if (toggled)
        {
            drawShadow (g, body, 8.0f, orange.withAlpha (highlighted ? 0.6f : 0.42f), 12, { 0, 1 });
            fillVerticalLayers (g, body, 8.0f, { vd::verticalGradient (lightOrange, body.getY(), deepOrange, body.getBottom()) });
        }
        else
        {
            // The order decides between states that hold at once: disabled comes before down, and
            // down before highlighted. Both gradient colours are scaled by the same factor, so the
            // shading keeps its direction.
            const auto k = ! enabled ? 0.76f : down ? 0.84f : highlighted ? 1.2f : 1.0f;
            fillVerticalLayers (g, body, 8.0f, { vd::verticalGradient (juce::Colour (0xff3a3641).withMultipliedBrightness (k), body.getY(),
                                                                       juce::Colour (0xff221f27).withMultipliedBrightness (k), body.getBottom()) });
            edgeAlpha = enabled ? 0.2f : 0.08f;
        }

        // The edge is light at the top, almost clear at 30 % of the height and dark at the bottom,
        // as if lit from above.
        auto edge = vd::verticalGradient (juce::Colours::white.withAlpha (edgeAlpha), body.getY(), juce::Colour (0x80000000), body.getBottom());
        edge.addColour (0.3, juce::Colour (0x08ffffff));
        g.setGradientFill (edge);
        g.strokePath (shape, juce::PathStrokeType (1.0f));

        if (! enabled)
            return;

        // An enabled danger button shows its ring even at rest, and more strongly under the mouse.
        // Other buttons get an orange one under the mouse, unless they are toggled and so orange
        // already.
        if (danger)
            g.setColour (pink.withAlpha (highlighted ? 0.85f : 0.5f));
        else if (highlighted && ! toggled)
            g.setColour (juce::Colour (0x80ff9e33));
        else
            return;

        // Half a pixel inside the body on each side, so that the 1 px line falls within its edge.
        g.drawRoundedRectangle (vd::clampedRect (1.5f, y0 + 0.5f, w - 1.0f, h - 3.0f), 8.0f, 1.0f);
    }
}

LookAndFeel::LookAndFeel()
{
    // Colours are written as alpha, red, green, blue. The clear backgrounds of text buttons, combo
    // boxes, menus and text editors leave that painting to the methods below. The alert window and
    // toggle button methods read their colours back through findColour, so a component can still
    // override those.
    const std::pair<int, juce::uint32> colourTable[] = {
        { juce::ResizableWindow::backgroundColourId, 0xff0e0d11 },
        { juce::TextButton::buttonColourId, 0x00000000 },
        { juce::TextButton::textColourOffId, 0xfff2ede6 },
        { juce::TextButton::textColourOnId, 0xff1a1206 },
        { juce::ComboBox::backgroundColourId, 0x00000000 },
        { juce::ComboBox::textColourId, 0xfff2ede6 },
        { juce::ComboBox::outlineColourId, 0x00000000 },
        { juce::ComboBox::arrowColourId, 0x8cf2ede6 },
        { juce::PopupMenu::backgroundColourId, 0x00000000 },
        { juce::PopupMenu::textColourId, 0xfff2ede6 },
        { juce::PopupMenu::headerTextColourId, 0x8cf2ede6 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xe6ff9e33 },
        { juce::PopupMenu::highlightedTextColourId, 0xff1a1206 },
        { juce::TextEditor::backgroundColourId, 0x00000000 },
        { juce::TextEditor::textColourId, 0xfff2ede6 },
        { juce::TextEditor::outlineColourId, 0x00000000 },
        { juce::TextEditor::focusedOutlineColourId, 0xffff9e33 },
        { juce::TextEditor::highlightColourId, 0x59ff9e33 },
        { juce::CaretComponent::caretColourId, 0xffff9e33 },
        { juce::Label::textColourId, 0xfff2ede6 },
        { juce::ListBox::backgroundColourId, 0x00000000 },
        { juce::AlertWindow::backgroundColourId, 0xff1b181f },
        { juce::AlertWindow::textColourId, 0xfff2ede6 },
        { juce::AlertWindow::outlineColourId, 0x1affffff },
        { juce::ToggleButton::textColourId, 0xfff2ede6 },
        { juce::TooltipWindow::backgroundColourId, 0xff1b181f },
        { juce::TooltipWindow::textColourId, 0xfff2ede6 },
        { juce::TooltipWindow::outlineColourId, 0x1fffffff },
    };

    for (const auto& [id, argb] : colourTable)
        setColour (id, juce::Colour (argb));

}

//==============================================================================
void LookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height, bool isVertical,
                                 int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown)
{
    // The thumb's start and size run along the bar's direction; across it the thumb takes the
    // bar's full thickness.
    const auto thumb = isVertical ? Rect ((float) x, (float) thumbStart, (float) width, (float) thumbSize)
                                  : Rect ((float) thumbStart, (float) y, (float) thumbSize, (float) height);

    g.setColour (juce::Colours::white.withAlpha (isMouseDown ? 0.30f : isMouseOver ? 0.22f : 0.12f));
    // An inset of 2.5 px on each side leaves a thumb 5 px thick in a bar of the default 10 px.
    g.fillRoundedRectangle (vd::clampedRect (thumb.getX() + 2.5f, thumb.getY() + 2.5f, thumb.getWidth() - 5.0f, thumb.getHeight() - 5.0f), 3.0f);
}

int LookAndFeel::getDefaultScrollbarWidth()
{
    return 10;
}

//==============================================================================
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted, bool down)
{
    // Both helpers draw from an offset of 1 px, so taking 2 px off the size leaves the same margin
    // at the far sides.
    const auto w = juce::jmax (0.0f, (float) button.getWidth() - 2.0f);
    const auto h = juce::jmax (0.0f, (float) button.getHeight() - 2.0f);
    const auto style = styleOf (button);

    if (style == "action")
        drawActionPill (g, w, h, button.isEnabled(), highlighted, down);
    else
        drawPlainButton (g, w, h, style == "danger", button.isEnabled(), button.getToggleState(), highlighted, down);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // The text grows with the button up to a limit. A plain button's font reaches 13.5 at a height
    // of 30; an action button's reaches 17 at a height of about 47.
    const auto height = (float) buttonHeight;

    if (styleOf (button) == "action")
        return capsFont (juce::jmin (0.36f * height, 17.0f));

    return uiFont (juce::jmin (0.45f * height, 13.5f), juce::Font::bold);
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto style = styleOf (button);
    // Toggled and action buttons have a bright fill and need dark text. This test comes before the
    // danger one, so a toggled danger button gets dark text too.
    const auto onOrange = button.getToggleState() || style == "action";
    auto colour = onOrange ? ink : style == "danger" ? pink : cream;

    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (onOrange ? 0.6f : 0.35f);

    g.setColour (colour);
    g.setFont (getTextButtonFont (button, button.getHeight()));
    // The text keeps 6 px clear on both sides and stays on one line; JUCE squeezes or shortens it
    // when it is too long.
    g.drawFittedText (button.getButtonText(), 6, 0, juce::jmax (0, button.getWidth() - 12), button.getHeight(),
                      juce::Justification::centred, 1);
}

// The box is as high as the button less 5 px above and below, and square if the button is at least
// as wide as it is high. At a height of 30 it spans 5 to 25, and the text starts at 32.
void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& toggle, bool highlighted, bool)
{
    const auto w = toggle.getWidth(), h = toggle.getHeight();
    const auto box = vd::clampedRect (5.0f, 5.0f, (float) juce::jmin (w, h) - 10.0f, (float) h - 10.0f);
    const auto bw = box.getWidth(), bh = box.getHeight();

    if (toggle.getToggleState())
    {
        const auto shape = roundedRectPath (box, 4.0f);
        drawShadow (g, shape, juce::Colour (0x73ff9e33), 6, {});
        g.setGradientFill (vd::verticalGradient (lightOrange, 5.0f, orange, bh + 5.0f));
        g.fillPath (shape);

        // The points are fractions of the box plus its 5 px offset. In a box of 20 px the tick
        // runs from (10, 15) down to (14, 19.4) and up to (20.6, 10.6).
        juce::Path tick;
        tick.startNewSubPath (0.25f * bw + 5.0f, 0.5f * bh + 5.0f);
        tick.lineTo (0.45f * bw + 5.0f, bh + 5.0f - 0.28f * bh);
        tick.lineTo (bw + 5.0f - 0.22f * bw, 0.28f * bh + 5.0f);
        g.setColour (ink);
        g.strokePath (tick, juce::PathStrokeType (2.0f));
    }
    else
    {
        drawInset (g, box, 4.0f);

        // The mouse highlight is drawn on an unticked box only; a ticked one has its glow already.
        if (highlighted)
        {
            g.setColour (juce::Colour (0x80ff9e33));
            g.drawRoundedRectangle (box, 4.0f, 1.0f);
        }
    }

    g.setColour (toggle.findColour (juce::ToggleButton::textColourId));
    g.setFont (uiFont (13.0f));
    g.drawText (toggle.getButtonText(), juce::Rectangle<int> (h + 2, 0, juce::jmax (0, w - h - 2), h),
                juce::Justification::centredLeft, true);
}

//==============================================================================
void LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    drawInset (g, { 0.0f, 0.0f, (float) width, (float) height }, 8.0f);
}

void LookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The outline shows that typing goes here, so a read-only or disabled editor gets none even
    // with the focus. Passing true counts focus on a child component as well.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly() && editor.isEnabled())
    {
        g.setColour (juce::Colour (0xb2ff9e33));
        g.drawRoundedRectangle (vd::clampedRect (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f), 8.0f, 1.2f);
    }
}

//==============================================================================
void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The body stands 8 px inside the window on each side, which leaves room for its shadow.
    // getPopupMenuBorderSize has to cover this margin, or items would run over the rounded edge.
    const auto bottom = (float) height - 8.0f;
    const auto shape = roundedRectPath (vd::clampedRect (8.0f, 8.0f, (float) width - 16.0f, (float) height - 16.0f), 12.0f);

    drawShadow (g, shape, juce::Colour (0xb2000000), 6, { 0, 2 });
    g.setGradientFill (vd::verticalGradient (juce::Colour (0xff2d2934), 8.0f, juce::Colour (0xff17151c), bottom));
    g.fillPath (shape);

    auto edge = vd::verticalGradient (juce::Colour (0x38ffffff), 8.0f, juce::Colour (0x99000000), bottom);
    edge.addColour (0.08, juce::Colour (0x0fffffff));
    g.setGradientFill (edge);
    g.strokePath (shape, juce::PathStrokeType (1.2f));
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                     bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                     const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    const auto x = (float) area.getX(), y = (float) area.getY(), w = (float) area.getWidth(), h = (float) area.getHeight();

    // A dark line with a light one right below it reads as a groove. It keeps 18 px clear on both
    // sides: in an area 200 px wide, it runs from 18 to 182.
    if (isSeparator)
    {
        const auto lineY = (float) (area.getY() + area.getHeight() / 2);
        const auto length = juce::jmax (0.0f, w - 24.0f - 12.0f);
        g.setColour (juce::Colour (0x80000000));
        g.fillRect (x + 18.0f, lineY, length, 1.0f);
        g.setColour (juce::Colour (0x0fffffff));
        g.fillRect (x + 18.0f, lineY + 1.0f, length, 1.0f);
        return;
    }

    // An inactive item under the mouse stays unlit, so it does not look as if it could be chosen.
    const auto lit = isHighlighted && isActive;

    if (lit)
    {
        const auto bar = vd::clampedRect (x + 12.0f, y + 1.5f, w - 24.0f, h - 3.0f);
        const auto shape = roundedRectPath (bar, 8.0f);
        drawShadow (g, shape, juce::Colour (0x59ff9e33), 8, {});
        g.setGradientFill (vd::verticalGradient (lightOrange, bar.getY(), deepOrange, bar.getBottom()));
        g.fillPath (shape);
        g.setGradientFill (vd::verticalGradient (juce::Colour (0x73ffffff), bar.getY(), juce::Colour (0x59000000), bar.getBottom()));
        g.strokePath (shape, juce::PathStrokeType (1.0f));
    }

    // The text keeps 24 px clear on both sides. The tick and the submenu arrow below take their
    // room out of this width, so both must be settled before the text is drawn.
    auto textX = x + 24.0f;
    auto textWidth = juce::jmax (0.0f, w - 48.0f);

    // The dot takes the text's place and pushes it 16 px to the right; items without a tick keep
    // no such column. An item 200 px wide has its text at 24 with a width of 152, or at 40 with
    // 136 when ticked. The limit keeps a narrow item's width from going below zero.
    if (isTicked)
    {
        drawGlowDot (g, { x + 28.0f, y + h / 2.0f }, lit ? ink : orange, 1.0f);
        const auto shift = juce::jmin (16.0f, textWidth);
        textX += shift;
        textWidth -= shift;
    }

    // The arrow's slot comes off the right end of the text. With 152 px from 24 on, the text keeps
    // 142 and the 7 px arrow stands at 167.5, centred in its slot of 10.
    if (hasSubMenu)
    {
        const auto slot = juce::jmin (10.0f, textWidth);
        textWidth -= slot;
        drawIcon (g, { textX + textWidth + (slot - 7.0f) / 2.0f, y + (h - 10.0f) / 2.0f, 7.0f, 10.0f }, iconPlay,
                  lit ? ink : dimCream);
    }

    g.setFont (uiFont (menuFontHeight));
    g.setColour (lit ? ink : isActive ? cream : juce::Colour (0x59f2ede6));
    g.drawFittedText (text, juce::Rectangle<float> (textX, y, textWidth, h).toNearestInt(), juce::Justification::centredLeft, 1);
}

void LookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& name)
{
    drawSectionHeading (g, { area.getX() + 20, area.getY() + 4, juce::jmax (0, area.getWidth() - 40), juce::jmax (0, area.getHeight() - 4) },
                        upperText (name), lightOrange);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return uiFont (menuFontHeight);
}

void LookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int, int& idealWidth, int& idealHeight)
{
    // The item height matches the standard height that getOptionsForComboBoxPopupMenu asks for.
    idealHeight = isSeparator ? 10 : 32;
    // The 76 px cover what drawPopupMenuItem takes from the width: 48 for margins, 16 for a tick
    // and 10 for a submenu arrow, with 2 to spare. A text 100.3 px wide gives 101 + 76 = 177. If
    // those margins grow, this number must follow, or texts get squeezed.
    idealWidth = (int) std::ceil (uiFont (menuFontHeight).getStringWidthFloat (text)) + 76;
}

// A menu with a target component opens inside that component's top-level window rather than as a
// window of its own on the desktop. Without a target, the parent named in the options is used,
// which may be null. preparePopupMenuWindow tells the two cases apart by the menu's parent.
juce::Component* LookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    if (auto* target = options.getTargetComponent())
        return target->getTopLevelComponent();

    return options.getParentComponent();
}

void LookAndFeel::preparePopupMenuWindow (juce::Component& window)
{
    // Without a compositing window manager JUCE marks the menu opaque and fills it white
    // behind the rounded body; inside the program's window it can stay transparent.
    if (window.getParentComponent() != nullptr)
        window.setOpaque (false);

    juce::Desktop::getInstance().getAnimator().fadeIn (&window, 110);
}

int LookAndFeel::getPopupMenuBorderSize()
{
    // Of the 16 px, 8 lie outside the rounded body that drawPopupMenuBackground paints, and 8 are
    // space between its edge and the items.
    return 16;
}

//==============================================================================
void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto w = (float) width, h = (float) height;
    drawInset (g, vd::clampedRect (0.5f, 0.5f, w - 1.0f, h - 1.0f), 8.0f);

    g.setColour (box.hasKeyboardFocus (true) ? juce::Colour (0x99ff9e33) : juce::Colour (0x0dffffff));
    g.drawRoundedRectangle (vd::clampedRect (1.0f, 1.0f, w - 2.0f, h - 2.0f), 8.0f, 1.0f);

    // The two chevrons point up and down around a centre 16 px from the right edge. They span 12.5
    // to 19.5 px from that edge, and positionComboBoxText keeps the label out of this strip.
    const auto cx = w - 16.0f, cy = h / 2.0f;
    juce::Path chevrons;
    chevrons.startNewSubPath (cx - 3.5f, cy - 2.0f);
    chevrons.lineTo (cx, cy - 5.5f);
    chevrons.lineTo (cx + 3.5f, cy - 2.0f);
    chevrons.startNewSubPath (cx - 3.5f, cy + 2.0f);
    chevrons.lineTo (cx, cy + 5.5f);
    chevrons.lineTo (cx + 3.5f, cy + 2.0f);
    g.setColour (dimCream);
    g.strokePath (chevrons, roundStroke (1.4f));
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return uiFont (14.0f);
}

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label ends 24 px before the right edge, clear of the chevrons: in a box 160 px wide it
    // spans 10 to 136, and the chevrons start at 140.5.
    label.setBounds (10, 1, juce::jmax (0, box.getWidth() - 34), juce::jmax (0, box.getHeight() - 2));
    label.setFont (getComboBoxFont (box));
}

juce::PopupMenu::Options LookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label&)
{
    // The target component is also what getParentComponentForMenuOptions reads to place the menu
    // in the box's window. The menu is at least as wide as the box and keeps to one column.
    return juce::PopupMenu::Options().withTargetComponent (&box)
                                     .withInitiallySelectedItem (box.getSelectedId())
                                     .withMinimumWidth (box.getWidth())
                                     .withMaximumNumColumns (1)
                                     .withStandardItemHeight (32)
                                     .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards);
}

//==============================================================================
namespace
{
    /** The knob's track: the groove its value arc runs in, centred on (cx, cy). */
    void paintKnobTrack (juce::Graphics& g, float cx, float cy, float r, float startAngle, float endAngle)
    {
        // The radius and the width of 3.5 px are the same as for the value arc in
        // drawRotarySlider, so the arc covers the groove exactly. The thin light line, shifted 1.5
        // px down, gives the groove a lit lower lip.
        juce::Path track;
        track.addCentredArc (cx, cy, r - 3.0f, r - 3.0f, 0.0f, startAngle, endAngle, true);
        g.setColour (juce::Colour (0x80000000));
        g.strokePath (track, roundStroke (3.5f));
        g.setColour (juce::Colour (0x0dffffff));
        g.strokePath (track, roundStroke (1.0f), juce::AffineTransform::translation (0.0f, 1.5f));
    }

    /** The knob itself, over its value arc: its shadow, the body with its ring of ticks and the cap. */
    void paintKnobBody (juce::Graphics& g, float cx, float cy, float r)
    {
        // The body takes 0.68 of the radius, which leaves a ring for the arc: at r = 30 the body
        // ends at 20.4 and the arc's inner edge lies at 25.25. drawKnobPart and drawRotarySlider
        // use the same factor, so a change must reach all three.
        const auto r2 = 0.68f * r;
        const Rect knob (cx - r2, cy - r2, 2.0f * r2, 2.0f * r2);
        juce::Path knobPath;
        knobPath.addEllipse (knob);
        drawShadow (g, knobPath, juce::Colour (0xbf000000), 7, { 0, 3 });
        g.setGradientFill (vd::verticalGradient (juce::Colour (0xff45414d), knob.getY(), juce::Colour (0xff121015), knob.getBottom()));
        g.fillEllipse (knob);

        for (int i = 0; i < 32; ++i)
        {
            const auto a = (float) i * juce::MathConstants<float>::twoPi / 32.0f;
            // The alpha rises from 0.04 at the top, where the cosine is 1, to 0.12 at the bottom,
            // where it is -1.
            g.setColour (juce::Colours::white.withAlpha ((0.5f - 0.5f * std::cos (a)) * 0.08f + 0.04f));
            g.drawLine ({ polar (cx, cy, 0.84f * r2, a), polar (cx, cy, 0.97f * r2, a) }, 1.0f);
        }

        g.setGradientFill (vd::verticalGradient (juce::Colour (0x4cffffff), knob.getY(), juce::Colours::white.withAlpha (0.0f), cy));
        g.drawEllipse (knob.reduced (0.5f), 1.0f);

        // The cap ends at 0.8 of the body's radius, just inside the ticks, which start at 0.84.
        const auto cap = knob.reduced (0.2f * r2);
        const auto d3 = cap.getWidth();
        g.setGradientFill (vd::verticalGradient (juce::Colour (0xff38343f), cap.getY(), juce::Colour (0xff1b191f), cap.getBottom()));
        g.fillEllipse (cap);
        g.setGradientFill (vd::verticalGradient (juce::Colour (0x1affffff), cap.getY(), juce::Colours::white.withAlpha (0.0f), cap.getCentreY()));
        g.fillEllipse (vd::clampedRect (cap.getX() + 0.12f * d3, cap.getY() + 1.0f, 0.76f * d3, 0.55f * d3 - 2.0f));
        g.setColour (juce::Colour (0x73000000));
        g.drawEllipse (cap, 1.0f);
    }

    /** Draws a part of a knob that depends only on its size and where its centre falls within a
        pixel. The knobs of a page share their size, so the part is drawn once into an image kept
        for that size, which every knob then blends, from the first paint at a size on. */
    template <typename Paint>
    void drawKnobPart (juce::Graphics& g, char part, float cx, float cy, float r, float startAngle, float endAngle, Paint&& paint)
    {
        // At another scale a kept image would be resampled and blurred, so the part is painted
        // directly. A knob without a radius also skips the store.
        if (! juce::approximatelyEqual (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f) || r <= 0.0f)
            return paint (g, cx, cy);

        // The body's shadow reaches 11 px beyond it, the track 2 px beyond the knob's radius.
        const auto reach = std::ceil (juce::jmax (r + 3.0f, 0.68f * r + 13.0f));
        // The image starts at a whole pixel, so it is blended without resampling; the centre's
        // fraction stays in x and y. With r = 30 the reach is 34, and a centre at 50.5 gives an
        // origin of 16 and a local centre of 34.5.
        const juce::Point<int> origin ((int) std::floor (cx - reach), (int) std::floor (cy - reach));
        const auto x = cx - (float) origin.x, y = cy - (float) origin.y;
        // The key must hold whatever the painting depends on, or a knob would be given another
        // one's image. The part's letter separates track and body, which share the other values. A
        // new input to either paint function has to be mixed in here too.
        const auto key = ShapeKey().mix ('k').mix (part).mix (r).mix (x).mix (y).mix (startAngle).mix (endAngle).hash;

        // The local centre lies less than one pixel past the reach, so twice the reach plus 2
        // holds the whole part: 70 px for a reach of 34.
        const auto side = 2 * (int) reach + 2;
        // The drawing runs only when the key is not kept. The result is held by value: get returns
        // a reference into the store's list, which a later addition may move or drop, while a
        // juce::Image shares its pixels by reference count.
        const auto image = recentImages().get (key, [&]
        {
            juce::Image layer (juce::Image::ARGB, side, side, true, juce::SoftwareImageType());
            juce::Graphics lg (layer);
            paint (lg, x, y);
            return layer;
        });

        g.setOpacity (1.0f); // an image takes the opacity of the current colour
        g.drawImageAt (image, origin.x, origin.y);
    }
}

// Paints from back to front: track, value arc, zero mark, body, pointer. The body comes after the
// arc so that its shadow falls on it, and the pointer lies on top. Track and body do not depend on
// the value and go through drawKnobPart; the rest is drawn at each call.
void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                    float startAngle, float endAngle, juce::Slider& slider)
{
    // A margin of 2 px stays on each side, and the shorter side sets the radius: a slider of 64 by
    // 64 px gives r = 30.
    const auto bw = (float) width - 4.0f, bh = (float) height - 4.0f;
    const auto r = juce::jmax (0.0f, juce::jmin (bw, bh) / 2.0f);
    const auto cx = (float) x + 2.0f + bw / 2.0f, cy = (float) y + 2.0f + bh / 2.0f;
    const auto angle = startAngle + position * (endAngle - startAngle);

    // This asks for a colour set on this very slider, not one inherited from the look, so sliders
    // without their own get the orange accent and the wordmark gradient.
    const auto ownColour = slider.isColourSpecified (juce::Slider::rotarySliderFillColourId);
    const auto accent = ownColour ? slider.findColour (juce::Slider::rotarySliderFillColourId) : orange;

    const auto minimum = slider.getMinimum(), maximum = slider.getMaximum();
    // True for a range that lies evenly around zero, within a millionth of its length. For -12 to
    // 12 the sum is 0 and the test holds; for -60 to 12 the sum is -48 and it fails, so that arc
    // starts at the left end.
    const auto bipolar = minimum < 0.0 && (maximum - minimum) * 1.0e-6 > std::abs (minimum + maximum);
    // The arc of such a range grows from zero's own place. The slider's mapping is asked for it,
    // so a skewed scale is respected; an even scale from -12 to 12 gives 0.5, the middle of the
    // travel.
    const auto origin = bipolar ? startAngle + (float) slider.valueToProportionOfLength (0.0) * (endAngle - startAngle)
                                : startAngle;

    drawKnobPart (g, 't', cx, cy, r, startAngle, endAngle,
                  [&] (juce::Graphics& pg, float px, float py) { paintKnobTrack (pg, px, py, r, startAngle, endAngle); });

    // Below a hundredth of a radian no arc is drawn; otherwise the round line ends would leave a
    // dot at the origin.
    if (std::abs (angle - origin) > 0.01f)
    {
        juce::Path arc;
        // The smaller angle goes first, so values on either side of the origin give an arc between
        // the two.
        arc.addCentredArc (cx, cy, r - 3.0f, r - 3.0f, 0.0f, juce::jmin (angle, origin), juce::jmax (angle, origin), true);
        const auto value = strokeOutline (arc, 3.5f);
        drawShadow (g, value, accent.withAlpha ((juce::uint8) 0xa6), 6, {});

        if (ownColour)
            g.setGradientFill ({ accent.brighter (0.25f), cx - r, cy - r, accent.darker (0.15f), cx + r, cy + r, false });
        else
            g.setGradientFill (wordmarkGradient ({ cx - r, cy - r, 2.0f * r, 2.0f * r }));

        g.fillPath (value);
    }

    // A short mark 3 px long at the rim shows where zero lies, even when no arc is drawn.
    if (bipolar)
    {
        g.setColour (juce::Colour (0x59ffffff));
        g.drawLine ({ polar (cx, cy, r - 0.5f, origin), polar (cx, cy, r + 2.5f, origin) }, 1.5f);
    }

    drawKnobPart (g, 'b', cx, cy, r, startAngle, endAngle,
                  [&] (juce::Graphics& pg, float px, float py) { paintKnobBody (pg, px, py, r); });

    // The pointer runs from 0.28 to 0.9 of the body's radius, so it has to use the same 0.68 as
    // paintKnobBody to stay on the body. At r = 30 it spans about 5.7 to 18.4 px from the centre.
    const auto r2 = 0.68f * r;
    juce::Path pointerLine;
    pointerLine.startNewSubPath (polar (cx, cy, 0.28f * r2, angle));
    pointerLine.lineTo (polar (cx, cy, 0.9f * r2, angle));
    const auto pointer = strokeOutline (pointerLine, 2.4f);
    drawShadow (g, pointer, accent.withAlpha ((juce::uint8) 0x73), 4, {});
    g.setColour (cream);
    g.fillPath (pointer);
}

//==============================================================================
juce::Font LookAndFeel::getAlertWindowTitleFont() { return uiFont (18.0f, juce::Font::bold); }
juce::Font LookAndFeel::getAlertWindowMessageFont() { return uiFont (16.0f); }
juce::Font LookAndFeel::getAlertWindowFont() { return uiFont (14.0f); }

juce::Rectangle<float> LookAndFeel::alertIconArea()
{
    // Inside the 80 px the window keeps for its icon, level with the title.
    return { 22.0f, 30.0f, 36.0f, 36.0f };
}

// A warning is a pink triangle; the other kinds share an orange circle and differ in their mark.
// The faint fill lies over the glow, and the full-strength outline goes on top.
void LookAndFeel::drawAlertIcon (juce::Graphics& g, juce::Rectangle<float> area, juce::MessageBoxIconType type)
{
    if (type == juce::MessageBoxIconType::NoIcon)
        return;

    const auto warning = type == juce::MessageBoxIconType::WarningIcon;
    const auto colour = warning ? juce::Colour (0xffff5c75) : juce::Colour (0xffff9e33);
    juce::Path shape;

    if (warning)
    {
        shape.addTriangle (area.getCentreX(), area.getY() + 2.0f, area.getRight() - 1.0f, area.getBottom() - 2.0f,
                           area.getX() + 1.0f, area.getBottom() - 2.0f);
        shape = shape.createPathWithRoundedCorners (5.0f);
    }
    else
    {
        shape.addEllipse (area.reduced (1.0f));
    }

    drawShadow (g, shape, colour.withAlpha ((juce::uint8) 0x59), 10, {});
    g.setColour (colour.withAlpha ((juce::uint8) 0x29));
    g.fillPath (shape);
    g.setColour (colour);
    g.strokePath (shape, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // With no icon ruled out above, what is neither information nor a warning is a question.
    const auto mark = type == juce::MessageBoxIconType::InfoIcon ? juce::String ("i") : warning ? juce::String ("!") : juce::String ("?");
    g.setFont (uiFont (20.0f, juce::Font::bold));
    // A triangle is widest near its base, so its mark is centred lower: trimming 8 px from a 36 px
    // area moves the middle from 18 to 22.
    g.drawText (mark, area.withTrimmedTop (warning ? 8.0f : 0.0f), juce::Justification::centred, false);
}

void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                juce::TextLayout& textLayout)
{
    constexpr float cornerSize = 4.0f;
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // The 2 px line is centred on the window's edge, so just its inner pixel shows. The box is
    // filled from one pixel further in and leaves that pixel as the border.
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    const auto hasIcon = alert.getAlertType() != juce::MessageBoxIconType::NoIcon;
    drawAlertIcon (g, alertIconArea(), alert.getAlertType());

    // The text where the window's layout left room for it, as JUCE's own look puts it.
    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The icon ends 58 px from the left, clear of the text, which starts at 81 when there is an
    // icon and at 1 when there is none.
    textLayout.draw (g, juce::Rectangle<int> (bounds.getX() + (hasIcon ? 80 : 0), 30, bounds.getWidth(),
                                              bounds.getHeight() - getAlertWindowButtonHeight() - 20).toFloat());
}

// The base class builds the window and its buttons; the rest adapts the layout. The order matters:
// setting the look lays the window out again, so the enlarging and the shift of the buttons have
// to come afterwards.
juce::AlertWindow* LookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                   const juce::String& button1, const juce::String& button2,
                                                   const juce::String& button3, juce::MessageBoxIconType iconType,
                                                   int numButtons, juce::Component* associatedComponent)
{
    auto* window = LookAndFeel_V2::createAlertWindow (title, message, button1, button2, button3, iconType,
                                                      numButtons, associatedComponent);
    window->setLookAndFeel (this); // lays the window out again in this look's fonts

    // The margins LookAndFeel_V4 gives its alert windows.
    window->setBounds (window->getBounds().withSizeKeepingCentre (window->getWidth() + 50, window->getHeight() + 50));

    // Half of the 50 px added to the width keeps the buttons centred. Moving them down by 40 of
    // the 50 px added to the height leaves 10 px more space below them. Other children, such as
    // text fields, stay where they are.
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->setBounds (button->getBounds() + juce::Point<int> (25, 40));

    return window;
}
}
