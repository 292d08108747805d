/*
 * Draws the look into offscreen ARGB images and then checks single pixels or pixel counts, so
 * there are no stored reference pictures to keep up to date. A typical test makes a blank image,
 * draws into it, saves it as a PNG for a person to look at, and reads the same image back. Where a
 * real component is tested, it is painted by hand with paintEntireComponent instead of waiting for
 * a repaint. The language index is shared program state, so tests change it through a scoped
 * object. Components that borrow a look have it taken away again at the end of their test.
 */
#include <gtest/gtest.h>

#include "Language.h"
#include "TestHelpers.h"
#include "look/Categories.h"
#include "look/Background.h"
#include "look/Drawing.h"
#include "look/Fonts.h"
#include "look/Icons.h"
#include "look/LookAndFeel.h"
#include "widgets/TrayOverlay.h"

namespace
{
// Holds a language for one scope. The destructor goes back to index 0, not to the index found at
// the start, so nesting two of these would leave the outer scope in language 0. It also runs when
// an ASSERT leaves the test early.
struct InLanguage
{
    explicit InLanguage (int index) { vd::setLanguageIndex (index); }
    ~InLanguage() { vd::setLanguageIndex (0); }
};

juce::Image transparentImage (int w, int h)
{
    // The last argument clears the pixels. The checks rely on it: alpha 0 has to mean that nothing
    // was drawn there.
    return { juce::Image::ARGB, w, h, true };
}

/** Writes the image into the build folder so that it can be looked at. */
void save (const juce::Image& image, const juce::String& name)
{
    // A failed ASSERT returns from this helper alone. The calling test is marked as failed but
    // runs on to its pixel checks.
    ASSERT_TRUE (vdtest::savePng (image, juce::File (VENDARO_BUILD_DIR).getChildFile ("look").getChildFile (name + ".png")));
}

// Counts the pixels whose alpha is above 0x40, about a quarter of full, so faint edges and shadows
// don't count as drawn. Coordinates outside the image read as transparent in JUCE and add nothing.
int drawnPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y).getAlpha() > 0x40 ? 1 : 0;

    return count;
}

int drawnPixels (const juce::Image& image)
{
    return drawnPixels (image, image.getBounds());
}

/** A text button in a style, drawn by the look in one state into the graphics at its origin. */
struct ButtonState
{
    const char* style;
    bool enabled, toggled, highlighted, down;
};

// The button is a throwaway that is never shown, so mouse states can't arise by themselves:
// highlighted and down go straight to the look as arguments. Enabled, toggled and the style have
// no such arguments, so they are set on the button for the look to read.
void drawButton (juce::Graphics& g, vd::LookAndFeel& look, const ButtonState& state, const juce::String& text, int w, int h)
{
    juce::TextButton button (text);
    button.getProperties().set ("style", state.style);
    button.setSize (w, h);
    button.setEnabled (state.enabled);
    button.setToggleState (state.toggled, juce::dontSendNotification);
    look.drawButtonBackground (g, button, {}, state.highlighted, state.down);
    look.drawButtonText (g, button, state.highlighted, state.down);
}

// The sheet gives each entry a cell 118 wide. Twelve entries take 1416 of the 1440 pixels left
// between the margins, so one more would be cut off.
const ButtonState buttonStates[] = {
    { "", true, false, false, false },       { "", true, false, true, false },   { "", true, false, false, true },
    { "", true, true, false, false },        { "", false, false, false, false }, { "danger", true, false, false, false },
    { "danger", true, false, true, false },  { "danger", true, true, false, false }, { "action", true, false, false, false },
    { "action", true, false, true, false },  { "action", true, false, false, true }, { "action", false, false, false, false },
};

/** One language's block of the sheet: every icon, every category colour and every button style. */
void drawSheetBlock (juce::Graphics& g, vd::LookAndFeel& look, juce::Rectangle<int> area, const juce::String& label,
                     const juce::String& buttonText)
{
    g.setColour (juce::Colour (0xff0e0d11));
    g.fillRect (area);
    vd::drawSectionHeading (g, area.removeFromTop (30).reduced (10, 4), label, juce::Colour (0xffffbd6b));

    auto icons = area.removeFromTop (44).reduced (10, 6);

    for (int kind = 0; kind < vd::numIconKinds; ++kind)
        vd::drawIcon (g, icons.removeFromLeft (44).withSizeKeepingCentre (26, 26).toFloat(), kind, juce::Colour (0xfff2ede6));

    auto pills = area.removeFromTop (70).reduced (10, 4);
    g.setFont (vd::uiFont (12.0f));

    for (size_t i = 0; i < vd::soundCategories.size(); ++i)
    {
        // Nine pills go in each row, 142 apart, and the second row starts 32 lower. Index 10 lands
        // in the second row, column 1, at x 10 + 142 = 152. The two rows have room for 18
        // categories; index 18 would be drawn over index 9.
        auto row = i < 9 ? pills.withHeight (28) : pills.withTrimmedTop (32).withHeight (28);
        const auto cell = row.withX (pills.getX() + (int) (i % 9) * 142).withWidth (136);
        const juce::String id (vd::soundCategories[i].id);
        vd::drawPill (g, cell.toFloat(), vd::categoryShortName (id), vd::categoryColour (id));
    }

    auto buttons = area.removeFromTop (60).reduced (10, 10);

    for (const auto& state : buttonStates)
    {
        // setOrigin is relative to the current origin, so without restoring the state after each
        // button the offsets would add up and push later buttons off the sheet.
        juce::Graphics::ScopedSaveState saved (g);
        const auto cell = buttons.removeFromLeft (118);
        g.setOrigin (cell.getPosition());
        drawButton (g, look, state, buttonText, 110, 40);
    }
}
}

TEST (GuiLook, SheetOfIconsCategoryColoursAndButtonStylesInEnglishAndJapanese)
{
    vd::LookAndFeel look;
    auto sheet = transparentImage (1460, 420);
    juce::Graphics g (sheet);

    {
        drawSheetBlock (g, look, { 0, 0, 1460, 210 }, "ENGLISH", "EXPORT");
    }
    {
        // Lives just for this block, so the checks below run in language 0 again. The captions are
        // wrapped in CharPointer_UTF8 to tell juce::String how to read their bytes.
        const InLanguage japanese (3);
        drawSheetBlock (g, look, { 0, 210, 1460, 210 }, juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"),
                        juce::CharPointer_UTF8 ("\xe6\x9b\xb8\xe3\x81\x8d\xe5\x87\xba\xe3\x81\x97"));
    }

    save (sheet, "sheet");

    // The Japanese button captions are drawn, not left out: the text areas hold cream or dark pixels.
    for (int block = 0; block < 2; ++block)
    {
        // Lies inside the first button of each block. The heading, icon and pill strips take 30 +
        // 44 + 70 = 144 and the margin 10 more, which puts the buttons at y 154. The area starts
        // 20 in and 8 down from there. Changing a strip height in drawSheetBlock means changing
        // this sum too.
        const auto textArea = juce::Rectangle<int> (10 + 20, block * 210 + 154 + 8, 70, 22);
        int textPixels = 0;

        for (int y = textArea.getY(); y < textArea.getBottom(); ++y)
            for (int x = textArea.getX(); x < textArea.getRight(); ++x)
                textPixels += sheet.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;

        EXPECT_GT (textPixels, 20) << "block " << block;
    }
}

TEST (GuiLook, EveryIconKindDrawsAndOtherKindsDrawNothing)
{
    // Kind k goes in cell k + 1, which leaves cell 0 for the invalid kind -1. Sixteen cells of 30
    // pixels cover kinds -1 to 14.
    auto image = transparentImage (16 * 30, 30);
    juce::Graphics g (image);

    // Runs one past each end of the valid range on purpose: -1 and numIconKinds must be accepted
    // and draw nothing.
    for (int kind = -1; kind <= vd::numIconKinds; ++kind)
        vd::drawIcon (g, { (float) (kind + 1) * 30.0f + 5.0f, 5.0f, 20.0f, 20.0f }, kind, juce::Colours::white);

    save (image, "icons");

    for (int kind = -1; kind <= vd::numIconKinds; ++kind)
    {
        const auto drawn = drawnPixels (image, { (kind + 1) * 30, 0, 30, 30 });

        if (kind >= 0 && kind < vd::numIconKinds)
            EXPECT_GT (drawn, 15) << "kind " << kind;
        else
            EXPECT_EQ (drawn, 0) << "kind " << kind;
    }
}

TEST (GuiLook, GlowDotGlowsOnlyAboveLevelZero)
{
    auto image = transparentImage (60, 30);
    juce::Graphics g (image);
    vd::drawGlowDot (g, { 15.0f, 15.0f }, juce::Colour (0xffff9e33), 0.0f);
    vd::drawGlowDot (g, { 45.0f, 15.0f }, juce::Colour (0xffff9e33), 1.0f);
    save (image, "glow-dots");

    // Six pixels from the centre is outside the dot itself, so alpha found there belongs to the
    // glow. The dots are 30 apart, and the pixel at x 21 also shows that the lit dot's glow
    // doesn't reach that far.
    EXPECT_EQ (image.getPixelAt (15 + 6, 15).getAlpha(), 0) << "no glow at level 0";
    EXPECT_GT (image.getPixelAt (45 + 6, 15).getAlpha(), 0) << "a glow at level 1";
    EXPECT_GT (image.getPixelAt (15, 15).getAlpha(), 0xf0) << "the dot itself";
    EXPECT_GT (image.getPixelAt (45, 15).getBrightness(), image.getPixelAt (15, 15).getBrightness());
}

TEST (GuiLook, ButtonsHaveRoundedTransparentCornersAndAFilledBody)
{
    vd::LookAndFeel look;

    for (auto style : { "", "danger", "action" })
    {
        // A new image for each style, so that a body drawn for one style can't satisfy the check
        // for the next.
        auto image = transparentImage (120, 36);
        juce::Graphics g (image);
        drawButton (g, look, { style, false, false, false, false }, "OK", 120, 36); // disabled: no shadows
        SCOPED_TRACE (style);
        EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0) << "a rounded corner";
        EXPECT_GT (image.getPixelAt (20, 18).getAlpha(), 0x40) << "the body";
    }

    auto pill = transparentImage (120, 36);
    juce::Graphics g (pill);
    // The caption is empty so that no glyph can cover the pixel that is read below.
    drawButton (g, look, { "action", true, false, false, false }, "", 120, 36);
    save (pill, "action-button");
    const auto middle = pill.getPixelAt (20, 18);
    EXPECT_EQ (middle.getAlpha(), 0xff);
    EXPECT_GT (middle.getRed(), middle.getBlue()) << "the accent gradient";
}

TEST (GuiLook, DrawingFunctionsAndWidgetsRender)
{
    vd::LookAndFeel look;
    auto image = transparentImage (900, 560);
    juce::Graphics g (image);
    // Covers the whole image first, so the checks at the end compare colours and brightness, not
    // alpha.
    g.drawImageAt (vd::makeBackground (900, 560), 0, 0);

    vd::drawPanel (g, { 20, 20, 260, 160 }, juce::Colour (0xffff9e33), true);
    vd::drawScreen (g, { 300, 20, 260, 160 }, juce::Colour (0xff4ddbcc), 10.0f);
    vd::drawInset (g, { 580, 20, 140, 40 }, 8.0f);
    vd::drawGlowDot (g, { 600, 90 }, juce::Colour (0xff8ce673), 0.0f);
    vd::drawGlowDot (g, { 630, 90 }, juce::Colour (0xff8ce673), 0.5f);
    vd::drawGlowDot (g, { 660, 90 }, juce::Colour (0xff8ce673), 1.0f);
    g.setFont (vd::uiFont (12.0f));
    vd::drawPill (g, { 580, 110, 100, 24 }, vd::categoryShortName ("hat_open"), vd::categoryColour ("hat_open"));
    vd::drawSectionHeading (g, { 40, 200, 400, 24 }, "SECTION", juce::Colour (0xffffbd6b));
    juce::Rectangle<int> titleArea (40, 240, 500, 36);
    const auto rest = vd::drawIconTitle (g, titleArea, vd::iconGrid, juce::Colour (0xffa885ff), "KIT", "16 pads");
    // The rectangle returned is what the title leaves free of its row. It has to start before the
    // row's right edge, 40 + 500 = 540, and after x 88, which is the left edge plus a square of
    // the row's height plus 12.
    EXPECT_LT (rest.getX(), 540);
    EXPECT_GT (rest.getX(), 40 + 36 + 12);

    std::vector<std::int8_t> overview;

    for (int i = 0; i < 200; ++i)
    {
        // A decaying wave scaled to at most 100, so that both v and -v fit in an int8. At i = 14
        // the sine is about 0.9995 and the decay about 0.869, which gives 86, and the pair -86, 86
        // is appended.
        const auto v = (int) (100.0 * std::abs (std::sin (i * 0.11)) * std::exp (-i * 0.01));
        overview.push_back ((std::int8_t) -v);
        overview.push_back ((std::int8_t) v);
    }

    vd::drawWaveform (g, { 40, 300, 300, 60 }, overview, juce::Colour (0xffff5c75), 0.5f, 0.5f);

    juce::ToggleButton toggleOn ("On"), toggleOff ("Off");
    toggleOn.setToggleState (true, juce::dontSendNotification);

    // The pairs hold pointers because JUCE components can't be copied.
    for (auto [toggle, x] : { std::pair { &toggleOn, 360 }, std::pair { &toggleOff, 480 } })
    {
        juce::Graphics::ScopedSaveState saved (g);
        // drawToggleButton gets no width or height, so the button itself must have its size before
        // it is drawn.
        toggle->setSize (110, 28);
        g.setOrigin ({ x, 300 });
        look.drawToggleButton (g, *toggle, false, false);
    }

    {
        juce::Graphics::ScopedSaveState saved (g);
        juce::ComboBox box;
        box.setSize (180, 32);
        g.setOrigin ({ 360, 340 });
        look.drawComboBox (g, 180, 32, false, 0, 0, 0, 0, box);
    }

    // Both knobs are drawn at position 0.75, an angle of -2.4 + 0.75 * 4.8 = 1.2 radians. Just the
    // slider's own range differs: one starts at zero, the other has zero in its middle.
    for (auto [minimum, x] : { std::pair { 0.0, 600 }, std::pair { -1.0, 700 } })
    {
        juce::Graphics::ScopedSaveState saved (g);
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setRange (minimum, 1.0);
        g.setOrigin ({ x, 300 });
        look.drawRotarySlider (g, 0, 0, 80, 80, 0.75f, -2.4f, 2.4f, knob);
    }

    {
        juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin ({ 40, 380 });
        look.drawPopupMenuBackground (g, 260, 170);
        look.drawPopupMenuSectionHeader (g, { 16, 16, 228, 24 }, "Language");
        // The rows are stacked by hand, each y being the previous y plus its height: 16, 40, 72,
        // 104, 114. The flags after the area are separator, active, highlighted, ticked and
        // sub-menu.
        look.drawPopupMenuItem (g, { 16, 40, 228, 32 }, false, true, true, false, false, "Highlighted", {}, nullptr, nullptr);
        look.drawPopupMenuItem (g, { 16, 72, 228, 32 }, false, true, false, true, true, "Ticked with sub-menu", {}, nullptr, nullptr);
        look.drawPopupMenuItem (g, { 16, 104, 228, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
        // Inactive and highlighted at once, the state of a disabled item under the mouse.
        look.drawPopupMenuItem (g, { 16, 114, 228, 32 }, false, false, true, false, false, "Inactive", {}, nullptr, nullptr);
    }

    save (image, "drawing");

    EXPECT_GT (image.getPixelAt (150, 100).getBrightness(), image.getPixelAt (10, 540).getBrightness()) << "the panel is raised";
    // Both points are at mid-height of the waveform, which is 300 wide: one about 9 percent along,
    // the other about 93 percent, so they fall on either side of the 0.5 passed to drawWaveform.
    EXPECT_GT (image.getPixelAt (40 + 28, 330).getGreen(), image.getPixelAt (40 + 280, 330).getGreen() + 40) << "played bars are brighter";
    // The menu's origin plus (32, 56), halfway down the highlighted row, which spans y 40 to 72,
    // and 16 in from its left edge.
    EXPECT_GT (image.getPixelAt (40 + 32, 380 + 56).getRed(), 0xc0) << "the lit menu item";
}

TEST (GuiLook, BackgroundIsWarmAtTheTopLeftAndNeverEmpty)
{
    // A size of zero must still give a valid image of one pixel.
    const auto tiny = vd::makeBackground (0, 0);
    EXPECT_EQ (tiny.getWidth(), 1);
    EXPECT_EQ (tiny.getHeight(), 1);

    const auto background = vd::makeBackground (400, 300);
    const auto corner = background.getPixelAt (0, 0);
    EXPECT_GT (corner.getRed(), corner.getBlue());
    EXPECT_EQ (background.getPixelAt (399, 299).getAlpha(), 0xff);
}

TEST (GuiLook, OpenTrayDimsTheWindowAndShowsItsCards)
{
    juce::Component window;
    window.setSize (800, 420);
    juce::TextButton button ("EXPORT");
    window.addAndMakeVisible (button);
    button.setBounds (640, 10, 120, 30);
    vd::LookAndFeel look;
    // The look is declared after the window and so is destroyed before it. That is why it has to
    // be taken away again at the end of the test.
    window.setLookAndFeel (&look);

    const auto accent = juce::Colour (0xff6cb8ff);
    TrayOverlay::show (button, "EXPORT KIT",
                       { { 1, vd::iconBox, "Drum Rack", "Into the User Library", accent, true },
                         { 2, vd::iconFolder, "Folder", "Sixteen WAV files", accent, true },
                         { 3, vd::iconExport, "Disabled", "No library found", accent, false } },
                       [] (int) {});

    auto* tray = dynamic_cast<TrayOverlay*> (window.findChildWithID ("vd-tray"));
    ASSERT_NE (tray, nullptr);
    // The condition never holds, so this just lets messages run for 300 ms before the tray is
    // painted.
    vdtest::runMessageLoopUntil ([] { return false; }, 300);

    auto image = transparentImage (800, 420);
    {
        juce::Graphics g (image);
        tray->paintEntireComponent (g, false);
    }
    save (image, "tray");

    // The image holds the tray alone, without the window behind it, so this alpha is the dimming
    // itself: 56 of 255, about 22 percent.
    EXPECT_NEAR (image.getPixelAt (20, 400).getAlpha(), 56, 3) << "the window is dimmed";
    const auto card = tray->cardBounds (0).toNearestInt();
    EXPECT_EQ (image.getPixelAt (card.getCentreX(), card.getCentreY()).getAlpha(), 0xff) << "the panel";
    EXPECT_GT (drawnPixels (image, tray->cardBounds (2).toNearestInt()), 100) << "the disabled card";

    // A JUCE component doesn't delete its children, so the tray is freed here. Its destructor
    // takes it out of the window.
    delete tray;
    window.setLookAndFeel (nullptr);
}

TEST (GuiLook, JuceWidgetsShowJapaneseText)
{
    const InLanguage japanese (3);
    vd::LookAndFeel look;
    juce::Label label ({}, juce::CharPointer_UTF8 ("\xe6\x9b\xb8\xe3\x81\x8d\xe5\x87\xba\xe3\x81\x97")); // default font
    label.setLookAndFeel (&look);
    label.setSize (200, 30);

    auto image = transparentImage (200, 30);
    {
        juce::Graphics g (image);
        label.paintEntireComponent (g, false);
    }
    save (image, "label-japanese");
    label.setLookAndFeel (nullptr);

    // The image started out transparent and the label is painted alone.
    EXPECT_GT (drawnPixels (image), 60) << "the glyphs come from the CJK fallback";
}

TEST (GuiLook, AMenuInsideTheWindowKeepsItsCornersTransparentWithoutACompositor)
{
    vd::LookAndFeel look;
    juce::Component window;
    juce::TextButton button ("MENU");
    window.setLookAndFeel (&look);
    window.setBounds (0, 0, 400, 400);
    button.setBounds (20, 20, 80, 30);
    window.addAndMakeVisible (button);

    juce::PopupMenu menu;
    // A PopupMenu is not a component and can't inherit the window's look, so it is given the look
    // directly.
    menu.setLookAndFeel (&look);

    // Ids start at 1 because JUCE uses 0 for a menu closed without a choice.
    for (int i = 0; i < vd::languageNames().size(); ++i)
        menu.addItem (i + 1, vd::languageNames()[i], true, i == 0);

    // The options name a target button but no parent component. The child count checked next shows
    // whether the menu went into the window.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&button));

    ASSERT_EQ (window.getNumChildComponents(), 2) << "the menu opens inside the window";
    auto* menuWindow = window.getChildComponent (1);
    EXPECT_FALSE (menuWindow->isOpaque());

    // The menu painted over the window's colour, as the window paints its child.
    const juce::Colour background (0xff203040);
    juce::Image image (juce::Image::ARGB, menuWindow->getWidth(), menuWindow->getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (background);
        // Passing true ignores the menu window's own alpha level, so a fade can't weaken the
        // colours checked here.
        menuWindow->paintEntireComponent (g, true);
    }
    save (image, "menu-in-window");

    // The background's brightness is 0x40 / 0xff, about 0.25, so the limit is about 0.30. A white
    // corner would read 1.
    EXPECT_LT (image.getPixelAt (1, 1).getBrightness(), background.getBrightness() + 0.05f) << "the window shows through, not white";
    EXPECT_NE (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2), background) << "the menu body";

    juce::PopupMenu::dismissAllActiveMenus();
    // The menu doesn't leave at once, so messages run until the button is the window's one
    // remaining child, for at most two seconds.
    vdtest::runMessageLoopUntil ([&] { return window.getNumChildComponents() == 1; }, 2000);
    window.setLookAndFeel (nullptr);
}
