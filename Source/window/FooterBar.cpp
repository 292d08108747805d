/*
 * Draws the bottom strip and lays its buttons out from the right edge inwards. The stored release
 * drives everything else: hasOffer and hasDownload decide which buttons show, what space they take
 * and whether paint draws the notice. As paint places the notice by the buttons' positions,
 * resized has to run after a change of the offer or of a button's text.
 */
#include "window/FooterBar.h"

#include "Language.h"
#include "look/Drawing.h"
#include "look/Fonts.h"
#include "packs/Settings.h"
#include "platform/Launcher.h"

namespace
{
constexpr int margin = 22;
constexpr int maxLabelWidth = 150;

const juce::Colour noticeDot (0xff8ce673);
const juce::Colour noticeText (0xfff2ede6);
const juce::Colour versionText (0x8cf2ede6);

juce::String versionLabel()
{
    return "VENDARO " + vd::updates::programVersion();
}

/** Takes a button of the given width off the right end of the space left, at least 0 wide. */
void placeFromRight (juce::Component& button, int& inner, int width, int y, int height)
{
    // The space left starts at the margin, so its right end is inner + margin. In a bar 800 px
    // wide inner is 756; a 78 px button leaves 678 and sits from 700 to 778.
    const auto w = juce::jmin (inner, width);
    inner -= w;
    button.setBounds (inner + margin, y, w, height);
}

void takeGap (int& inner, int gap)
{
    inner -= juce::jmin (inner, gap);
}
}

FooterBar::FooterBar()
{
    for (auto* button : { &menuButton, &downloadButton, &closeButton })
    {
        button->setWantsKeyboardFocus (false);
        addChildComponent (button);
    }

    // The buttons were added hidden; MENU stays visible from here on, while refresh controls the
    // other two.
    menuButton.setVisible (true);
    refreshTexts();

    menuButton.onClick = [this] {
        if (onMenu)
            onMenu();
    };
    downloadButton.onClick = [this] { openDownload(); };
    closeButton.onClick = [this] { dismissRelease(); };

    refresh();
}

void FooterBar::setRelease (const vd::updates::Release& newRelease)
{
    release = newRelease;
    // Marks the layout as out of date, so the refresh below lays out once and resets the mark.
    layoutMark = -1;
    refresh();
}

void FooterBar::refresh()
{
    downloadButton.setVisible (hasDownload());
    closeButton.setVisible (hasOffer());

    if (layoutMark == -1)
    {
        layoutMark = 0;
        resized();
        repaint();
    }
}

void FooterBar::refreshTexts()
{
    using vd::tr;
    menuButton.setButtonText (tr ("MENU"));
    menuButton.setTooltip (tr ("Updates, the folder for new packs, the engine's log, the language and About"));
    downloadButton.setButtonText (tr ("DOWNLOAD"));
    downloadButton.setTooltip (tr ("Open the download of the new version"));
    closeButton.setTooltip (tr ("Not now: this version won't be offered again (MENU > \"Check for updates now\" still finds it)"));
    // Button widths follow their texts, so another language needs a new layout.
    resized();
    repaint();
}

int FooterBar::buttonWidth (juce::TextButton& button, int minimum)
{
    const auto font = button.getLookAndFeel().getTextButtonFont (button, 24);
    const auto textWidth = (int) std::ceil (font.getStringWidthFloat (button.getButtonText()));
    // 26 leaves 13 px on each side of the text: a text 60.2 px wide rounds up to 61 and gives 87,
    // which beats a minimum of 78.
    return juce::jmax (minimum, textWidth + 26);
}

void FooterBar::openDownload()
{
    vd::openLink (release.page);
}

void FooterBar::dismissRelease()
{
    // Written before release is cleared, since the version comes from it.
    vd::writeSettings ({ { "skippedVersion", release.version } });
    release = {};
    refresh();
    // The mark is not set on this path, so refresh only hides the buttons and the layout has to be
    // asked for here.
    resized();
    repaint();
}

bool FooterBar::hasOffer() const
{
    return release.version.isNotEmpty();
}

bool FooterBar::hasDownload() const
{
    return hasOffer() && release.page.isNotEmpty();
}

int FooterBar::labelWidth() const
{
    return juce::jmin (juce::jmax (0, getWidth() - 2 * margin), maxLabelWidth);
}

void FooterBar::resized()
{
    const auto y = 4, h = juce::jmax (0, getHeight() - 8);
    auto inner = juce::jmax (0, getWidth() - 2 * margin);

    // Placed from right to left: MENU, the close mark, then DOWNLOAD. When space runs short, the
    // ones placed last shrink first, down to 0.
    placeFromRight (menuButton, inner, buttonWidth (menuButton, 78), y, h);
    takeGap (inner, 8);

    if (! hasOffer())
        return;

    placeFromRight (closeButton, inner, 30, y, h);
    takeGap (inner, 6);

    if (hasDownload())
        placeFromRight (downloadButton, inner, buttonWidth (downloadButton, 104), y, h);
}

void FooterBar::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();

    g.setGradientFill (vd::verticalGradient (juce::Colours::black.withAlpha ((juce::uint8) 0x40), 0.0f,
                                             juce::Colours::black.withAlpha ((juce::uint8) 0x80), (float) h));
    g.fillAll();
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0f));
    g.fillRect (0, 0, w, 1);

    const auto labelW = labelWidth();
    g.setFont (vd::textFont (11.0f));
    g.setColour (versionText);
    g.drawText (versionLabel(), margin, 0, labelW, juce::jmax (0, h), juce::Justification::centredLeft, true);

    if (! hasOffer())
        return;

    // The notice ends 12 px before the leftmost button that is showing.
    const auto& rightNeighbour = hasDownload() ? downloadButton : closeButton;
    const auto right = rightNeighbour.getX() - 12;
    // In a narrow bar the label can reach past the buttons; left then stops at right, and the text
    // width below is held at 0.
    const auto left = juce::jmin (right, margin + labelW);

    vd::drawGlowDot (g, { (float) left + 5.0f, (float) (h / 2) }, noticeDot, 1.0f);
    g.setFont (vd::uiFont (12.5f));
    g.setColour (noticeText);
    g.drawFittedText (vd::tr ("Vendaro %1 is out: a free update. Install it over this version; your packs and kits stay.",
                              { release.version }),
                      left + 16, 0, juce::jmax (0, right - left - 16), h, juce::Justification::centredLeft, 1, 0.8f);
}
