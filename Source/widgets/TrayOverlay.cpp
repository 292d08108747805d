/*
 * Covers a window with a child component that draws a drop-down panel of cards and reports one
 * choice. The constructor adds it to the window, lays out the panel and starts a timer; each tick
 * moves progress towards 1 while opening or 0 while closing, and paint derives the dimming and the
 * revealed height from it. A click or Escape goes through close, which only records the id and
 * turns the animation round. At 0 the timer calls finish, which posts the deletion and the
 * callback as a message. If the window is deleted first, the tray deletes itself and no choice is
 * delivered.
 */
#include "widgets/TrayOverlay.h"

#include "Language.h"
#include "look/Drawing.h"
#include "look/Fonts.h"
#include "look/Icons.h"

namespace vd
{
// Rises fast and settles slowly: 0.5 gives 1 - 0.125 = 0.875.
float easeOutCubic (float x)
{
    const auto rest = 1.0f - x;
    return 1.0f - rest * rest * rest;
}
}

namespace
{
constexpr float panelWidth = 420.0f;
constexpr float arrowZone = 9.0f;
constexpr float cardPitch = 68.0f;
constexpr float cardHeight = 62.0f;
constexpr int tickMs = 16;
// A full opening or closing takes about seven ticks of 16 ms, roughly 112 ms.
constexpr float progressStep = 1.0f / 7.0f;

const juce::Colour cream (0xfff2ede6);
const juce::Colour orange (0xffff9e33);

void drawTrayCard (juce::Graphics& g, juce::Rectangle<float> r, const TrayItem& item, bool hovered)
{
    const auto hot = hovered && item.enabled;
    const auto card = vd::roundedRectPath (r, 11.0f);

    if (hot)
    {
        vd::drawShadow (g, card, item.accent.withAlpha ((juce::uint8) 0x59), 12, {});
        vd::drawShadow (g, card, juce::Colours::black.withAlpha ((juce::uint8) 0x8c), 4, { 0, 3 });
        g.setGradientFill (vd::verticalGradient (juce::Colour (0xff3d3946), r.getY(), juce::Colour (0xff27242d), r.getBottom()));
        g.fillPath (card);
        g.setGradientFill ({ item.accent.withAlpha ((juce::uint8) 0x29), r.getX(), r.getY(),
                             juce::Colours::transparentBlack, r.getRight(), r.getY(), false });
        g.fillPath (card);
        g.setGradientFill (vd::verticalGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x40), r.getY(),
                                     juce::Colours::black.withAlpha ((juce::uint8) 0x80), r.getBottom()));
        g.strokePath (card, juce::PathStrokeType (1.0f));
    }
    else
    {
        vd::drawInset (g, r, 11.0f);
    }

    // The width is handed out from the left, and each part takes at most what remains, so no width
    // goes negative on a narrow card. A 396 px card has w = 372; the tile takes 40 and the gap 14,
    // leaving f = 318 for the text and the chevron.
    const auto w = juce::jmax (r.getWidth() - 24.0f, 0.0f);
    const auto t = juce::jmin (w, 40.0f);
    const juce::Rectangle<float> tile (r.getX() + 12.0f + (t - 40.0f) / 2.0f, r.getY() + (r.getHeight() - 40.0f) / 2.0f, 40.0f, 40.0f);

    g.setColour (item.accent.withAlpha (! item.enabled ? 0.06f : hot ? 0.3f : 0.16f));
    g.fillRoundedRectangle (tile, 9.0f);
    g.setColour (item.accent.withAlpha (item.enabled ? 0.5f : 0.15f));
    g.drawRoundedRectangle (tile.getX() + 0.5f, tile.getY() + 0.5f, 39.0f, 39.0f, 9.0f, 1.0f);
    vd::drawIcon (g, { tile.getX() + 11.0f, tile.getY() + 11.0f, 18.0f, 18.0f }, item.icon,
                  item.accent.withAlpha (item.enabled ? 1.0f : 0.35f));

    const auto textX = r.getX() + 12.0f + t + juce::jmin (w - t, 14.0f);
    auto f = w - t - juce::jmin (w - t, 14.0f);

    // The chevron's 18 px column comes off the right end, then an 8 px gap; of 318 px the text
    // keeps 292.
    const auto c = juce::jmin (f, 18.0f);
    const auto cx = textX + f - c + (c - 8.0f) / 2.0f;
    const auto cy = r.getY() + (r.getHeight() - 12.0f) / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (cx, cy);
    chevron.lineTo (cx + 8.0f, cy + 6.0f);
    chevron.lineTo (cx, cy + 12.0f);
    g.setColour (hot ? item.accent : juce::Colour (0x47f2ede6));
    g.strokePath (chevron, { 1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
    f -= c;
    f -= juce::jmin (f, 8.0f);

    // The title sits on this line and the subtitle hangs below it: at 62 px high, split is 32, the
    // title fills 6 to 32 and the subtitle 35 to 62.
    const auto split = juce::jmin (r.getHeight(), 0.5f * r.getHeight() + 1.0f);

    g.setFont (vd::capsFont (12.5f));
    g.setColour (cream.withAlpha ((juce::uint8) (item.enabled ? 0xff : 0x59)));
    g.drawText (vd::upperText (item.title), juce::Rectangle<float> (textX, r.getY() + 6.0f, f, juce::jmax (split - 6.0f, 0.0f)),
                juce::Justification::bottomLeft, true);

    g.setFont (vd::uiFont (12.5f));
    g.setColour (cream.withAlpha ((juce::uint8) (item.enabled ? 0xff : 0x80)));
    g.drawText (item.subtitle, juce::Rectangle<float> (textX, r.getY() + split + 3.0f, f, juce::jmax (r.getHeight() - split - 3.0f, 0.0f)),
                juce::Justification::topLeft, true);
}
}

//==============================================================================
void TrayOverlay::show (juce::Button& button, const juce::String& title, std::vector<TrayItem> items,
                        std::function<void (int)> onChoice)
{
    // No pointer is kept: the window holds the tray as a child without owning it, and the tray
    // deletes itself once it has closed or the window goes.
    new TrayOverlay (button, title, std::move (items), std::move (onChoice));
}

TrayOverlay::TrayOverlay (juce::Button& opener, const juce::String& caption, std::vector<TrayItem> cards,
                          std::function<void (int)> callback)
    : button (&opener), title (caption), items (std::move (cards)), onChoice (std::move (callback))
{
    setComponentID ("vd-tray");

    auto* window = opener.getTopLevelComponent();
    window->addComponentListener (this);
    window->addAndMakeVisible (this);
    // The bounds must be set before layoutPanel, which converts the button's position into the
    // tray's coordinates and clamps to the tray's width.
    setBounds (window->getLocalBounds());

    setWantsKeyboardFocus (true);
    opener.setToggleState (true, juce::dontSendNotification);
    layoutPanel();

    startTimer (tickMs);
    // Escape reaches keyPressed through the keyboard focus, which the tray can take only once it
    // is on the window and visible.
    grabKeyboardFocus();
}

TrayOverlay::~TrayOverlay()
{
    if (auto* window = getParentComponent())
        window->removeComponentListener (this);
}

void TrayOverlay::layoutPanel()
{
    const auto b = getLocalArea (button.getComponent(), button->getLocalBounds()).toFloat();
    const auto count = (float) items.size();

    // First choice: the panel ends 6 px to the right of the button. A button from 700 to 780 gives
    // x = 366 and a right edge of 786.
    auto x = b.getRight() - 414.0f;

    // Too near the left edge, the panel starts 6 px left of the button instead: a button from 20
    // to 100 gives -314 first, then 14.
    if (x < 12.0f)
        x = b.getX() - 6.0f;

    // 432 is the panel's width plus a 12 px margin at the window's right edge.
    x = x < 12.0f ? 12.0f : juce::jmin (x, (float) getWidth() - 432.0f);

    // Two cards make 2 * 68 + 63 = 199 px: the first card starts at 51, the second ends at 181,
    // and 18 px remain below.
    panel = { x, b.getBottom() + 2.0f, panelWidth, cardPitch * count + 63.0f };
    arrowX = b.getX() + 0.5f * b.getWidth();
}

juce::Rectangle<float> TrayOverlay::cardBounds (int index) const
{
    // The same caption height as in paint; change both together, or the cards and the heading
    // drift apart.
    const auto captionHeight = juce::jmin (juce::jmax (panel.getHeight() - arrowZone - 24.0f, 0.0f), 30.0f);
    return { panel.getX() + 12.0f, panel.getY() + 21.0f + captionHeight + cardPitch * (float) index,
             juce::jmax (panelWidth - 24.0f, 0.0f), cardHeight };
}

// Cards are 62 px high at a pitch of 68, so the 6 px between two cards belong to neither.
int TrayOverlay::cardAt (juce::Point<float> p) const
{
    for (int i = 0; i < (int) items.size(); ++i)
        if (cardBounds (i).contains (p))
            return i;

    return -1;
}

//==============================================================================
void TrayOverlay::timerCallback()
{
    // A tray closed while still opening runs back from the progress it has reached, without a
    // jump.
    progress = juce::jlimit (0.0f, 1.0f, progress + (closing ? -progressStep : progressStep));
    repaint();

    // The timer rests while the tray stands open; close starts it again.
    if (! closing && progress >= 1.0f)
        stopTimer();
    else if (closing && progress <= 0.0f)
        finish();
}

void TrayOverlay::mouseMove (const juce::MouseEvent& e)
{
    const auto card = cardAt (e.position);

    if (std::exchange (hover, card) != card)
        repaint();
}

void TrayOverlay::mouseExit (const juce::MouseEvent&)
{
    hover = -1;
    repaint();
}

void TrayOverlay::mouseUp (const juce::MouseEvent& e)
{
    const auto card = cardAt (e.position);

    // A click on a disabled card, a gap or the caption meets neither condition and leaves the tray
    // open.
    if (card >= 0 && items[(size_t) card].enabled)
        close (items[(size_t) card].id);
    else if (! panel.contains (e.position))
        close (0);
}

bool TrayOverlay::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Only Escape without Shift, Ctrl or Alt closes the tray; other keys are reported as not
    // handled.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    close (0);
    return true;
}

void TrayOverlay::close (int id)
{
    // The first close wins, so a second click during the closing animation cannot change the
    // chosen id.
    if (closing)
        return;

    chosenId = id;
    closing = true;
    startTimer (tickMs);
}

void TrayOverlay::finish()
{
    stopTimer();

    // The button may have been deleted while the tray was open; the pointer is then null and the
    // cast yields null.
    if (auto* opener = dynamic_cast<juce::Button*> (button.getComponent()))
        opener->setToggleState (false, juce::dontSendNotification);

    // The choice reaches the caller only while the window it belongs to still exists.
    juce::MessageManager::callAsync ([tray = SafePointer<TrayOverlay> (this),
                                      window = SafePointer<juce::Component> (getParentComponent()),
                                      callback = std::move (onChoice), id = chosenId]
    {
        // Deleted here and not in finish, which still runs inside the tray's own timer callback.
        // The pointer is null if the window's deletion has already taken the tray.
        delete tray.getComponent();

        // The callback was moved into this lambda, so it outlives the tray. Id 0 stands for a
        // dismissal, so a card needs another id to be reported.
        if (window != nullptr && callback != nullptr && id != 0)
            callback (id);
    });
}

void TrayOverlay::componentBeingDeleted (juce::Component& window)
{
    stopTimer();
    window.removeComponentListener (this);
    // Nothing may touch a member after this. A message already posted by finish finds its pointers
    // null and does nothing.
    delete this;
}

//==============================================================================
void TrayOverlay::paint (juce::Graphics& g)
{
    const auto eased = vd::easeOutCubic (progress);
    const auto px = panel.getX(), py = panel.getY(), ph = panel.getHeight();

    g.fillAll (juce::Colours::black.withAlpha (0.22f * progress));

    // The dimming follows progress evenly while the height follows the eased value: halfway, a 199
    // px panel shows 0.875 * 190 + 9 = 175.25 px.
    const auto revealed = juce::jmax (eased * (ph - arrowZone) + arrowZone, 0.0f);
    juce::Graphics::ScopedSaveState state (g);
    // The 26 px at the sides and below leave room for the shadows around the panel.
    g.reduceClipRegion (juce::Rectangle<float>::leftTopRightBottom (px - 26.0f, py - 2.0f, px + 446.0f, py + revealed + 26.0f)
                            .toNearestInt());

    // Keeps the tip at least 22 px inside both panel edges, even when the button's centre lies
    // further out.
    const auto ax = juce::jlimit (px + 22.0f, px + 398.0f, arrowX);
    juce::Path arrow;
    // The base reaches 1 px into the body, which starts at 9, so no gap shows between them.
    arrow.addTriangle (ax - 12.0f, py + 10.0f, ax + 12.0f, py + 10.0f, ax, py);

    auto shape = vd::roundedRectPath ({ px, py + arrowZone, panelWidth, juce::jmax (ph - arrowZone, 0.0f) }, 14.0f);
    shape.addPath (arrow);

    vd::drawShadow (g, shape, juce::Colours::black.withAlpha ((juce::uint8) 0xb2), 24, { 0, 12 });
    vd::drawShadow (g, shape, orange.withAlpha (0.18f), 14, {});
    g.setGradientFill (vd::verticalGradient (juce::Colour (0xff2d2934), py, juce::Colour (0xff17151c), py + ph));
    g.fillPath (shape);

    vd::drawShadow (g, arrow, orange.withAlpha (0.6f), 8, {});
    g.setGradientFill (vd::verticalGradient (juce::Colour (0xffffbd6b), py, orange.withAlpha (0.5f), py + 10.0f));
    g.fillPath (arrow);

    g.setGradientFill (vd::verticalGradient (orange.withAlpha (0.12f), py + arrowZone, juce::Colours::transparentBlack, py + 69.0f));
    g.fillPath (shape);

    auto edge = vd::verticalGradient (orange.withAlpha (0.75f), py, juce::Colours::black.withAlpha (0.6f), py + ph);
    edge.addColour (0.1, juce::Colours::white.withAlpha (0.08f));
    g.setGradientFill (edge);
    g.strokePath (shape, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    const auto caption = juce::Rectangle<float> (px + 12.0f, py + 21.0f, juce::jmax (panelWidth - 24.0f, 0.0f),
                                                 juce::jmin (juce::jmax (ph - arrowZone - 24.0f, 0.0f), 30.0f));
    vd::drawSectionHeading (g, caption.toNearestInt(), title, juce::Colour (0xffffbd6b));

    // The clip still applies, so the cards come into view from the top down as the panel opens.
    for (int i = 0; i < (int) items.size(); ++i)
        drawTrayCard (g, cardBounds (i), items[(size_t) i], hover == i);
}
