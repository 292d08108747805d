/*
 * The plug-in's main window: it joins the four pages, the footer and the painted header, and keeps
 * size and page in the processor's state. Pages and footer call back through the functions set in
 * the constructor, while the ticker drives what changes by itself: the MIDI light, the banner's
 * pulse, the language and visibility. Menus, dialogs and update checks finish later, perhaps after
 * the editor has gone, so their callbacks hold a SafeEditor and ask getEditor first. Windows the
 * editor opened are closed when it leaves the screen or is destroyed.
 */
#include "window/VendaroEditor.h"

#include "BinaryData.h"
#include "Language.h"
#include "engine/EngineProgram.h"
#include "look/Background.h"
#include "look/Drawing.h"
#include "look/Fonts.h"
#include "packs/Folders.h"
#include "packs/PackList.h"
#include "packs/Settings.h"
#include "platform/FileSystem.h"
#include "platform/Launcher.h"
#include "platform/UserFolders.h"
#include "platform/WindowVisibility.h"
#include "processor/VendaroProcessor.h"
#include "window/HeaderLayout.h"
#include "window/SettingsMenu.h"
#include "window/StatusBanner.h"
#include "window/UpdateResult.h"

#include <cmath>
#include <utility>

namespace
{
constexpr int defaultWidth = 1180, defaultHeight = 760;
constexpr int minimumWidth = 1000, minimumHeight = 660;
constexpr int maximumWidth = 2600, maximumHeight = 1800;
constexpr int headerHeight = 76;
constexpr int tooltipDelayMs = 600;
constexpr int visibilityCheckTicks = 10; // about three times a second
constexpr int showLicencesResult = 2;
constexpr int acceptResult = 1;

const juce::Colour creamText { 0xfff2ede6 };
const juce::Colour dimCreamText { 0x8cf2ede6 };
const juce::Colour midiLightColour { 0xff8ce673 };

bool isExistingTrack (const juce::String& path)
{
    return vd::storedFile (path).existsAsFile();
}
}

//==============================================================================
VendaroEditor::VendaroEditor (VendaroProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      makePanel (p),
      browserPanel (p),
      kitPanel (p),
      samplerPanel (p),
      updateChecker (vd::updates::sharedChecker())
{
    setLookAndFeel (&lookAndFeel);
    logo = juce::ImageCache::getFromMemory (VendaroBinary::MarrowickLogo_png, VendaroBinary::MarrowickLogo_pngSize);

    const auto buttons = pageButtons();

    // The shared radio group leaves one of the four switched on, and clicking the lit button
    // doesn't switch it off.
    for (auto* button : buttons)
    {
        button->setClickingTogglesState (true);
        button->setRadioGroupId (1);
        addAndMakeVisible (button);
    }

    for (int i = 0; i < (int) buttons.size(); ++i)
        buttons[(size_t) i]->onClick = [this, i] { setPage (i); };

    // The pages are added hidden; setPage below shows the first one.
    for (auto* page : pages())
        addChildComponent (page);

    // MAKE hands over its work as a continuation, which runs once the user has accepted the
    // notice, now or in the past.
    makePanel.onBeforeMake = [this] (std::function<void()> continuation) { confirmBeforeMake (std::move (continuation)); };
    addAndMakeVisible (footer);
    footer.onMenu = [this] { showSettingsMenu(); };
    makePanel.onPackMade = [this] (const juce::File& packFolder) { showPackInBrowse (packFolder); };
    browserPanel.onMakeAgain = [this] (const vd::Pack& pack) { makeAgain (pack); };

    processor.engineClient.addChangeListener (this);

    // Read before the limits lay the editor out at its minimum size and write that size back.
    const int width = juce::jlimit (minimumWidth, maximumWidth, (int) processor.state.getProperty ("width", defaultWidth));
    // Stored values are clamped, so a height of 500 opens at 660.
    const int height = juce::jlimit (minimumHeight, maximumHeight, (int) processor.state.getProperty ("height", defaultHeight));

    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    setSize (width, height);

    setPage (firstPage());
    refreshTexts();
    showStoredUpdate();
    scheduleAutoUpdateCheck();
    // Listening to the nested children too makes mouseEnter and mouseExit cover the whole editor,
    // which the tooltip window depends on.
    addMouseListener (this, true);
    // Started last, so that the first tick finds pages, texts and sizes in place.
    ticker.start();
}

VendaroEditor::~VendaroEditor()
{
    // Done first, while the look and feel these windows use still exists.
    closeOwnWindows();
    ticker.stop();
    // The ticks have stopped, so the notes' own timer takes over the marking again.
    processor.keyboardNotes.setMarkedElsewhere (false);
    processor.engineClient.removeChangeListener (this);
    // The look and feel is a member and is about to be destroyed, so the component must let go of
    // it first.
    setLookAndFeel (nullptr);
}

std::array<juce::TextButton*, 4> VendaroEditor::pageButtons()
{
    // The order gives the page numbers used throughout: 0 MAKE, 1 BROWSE, 2 KIT, 3 SAMPLER. It
    // must match pages() and the layout's buttons, and the number is stored in the state.
    return { &makeButton, &browseButton, &kitButton, &samplerButton };
}

std::array<juce::Component*, 4> VendaroEditor::pages()
{
    return { &makePanel, &browserPanel, &kitPanel, &samplerPanel };
}

// Numbers out of range are clamped, so page 7 gives the SAMPLER.
juce::TextButton& VendaroEditor::getPageButton (int page) { return *pageButtons()[(size_t) juce::jlimit (0, 3, page)]; }
juce::Component& VendaroEditor::getPage (int page) { return *pages()[(size_t) juce::jlimit (0, 3, page)]; }

int VendaroEditor::firstPage() const
{
    const int packCount = vd::listPacks().size();
    // This only supplies the default for "page": with packs and neither property stored, the
    // editor opens on BROWSE.
    const bool browse = processor.state.getProperty ("browse", packCount > 0);
    const int page = processor.state.getProperty ("page", browse ? 1 : 0);

    // Overrides the stored page: without packs there is nothing to browse or play, and a running
    // job shows its progress in MAKE.
    if (packCount == 0 || vd::isJobActive (processor.engineClient.jobStatus()))
        return 0;

    return page;
}

void VendaroEditor::setPage (int page)
{
    const auto buttons = pageButtons();
    const auto panels = pages();

    for (int i = 0; i < 4; ++i)
    {
        // Sent without a notification, so switching the button doesn't run its onClick and come
        // back here.
        buttons[(size_t) i]->setToggleState (i == page, juce::dontSendNotification);
        panels[(size_t) i]->setVisible (i == page);
    }

    processor.state.setProperty ("page", page, nullptr);

    // KIT takes MIDI as target 0 and SAMPLER as target 1. MAKE and BROWSE leave the target alone,
    // so the last instrument opened keeps playing.
    if (page == 2 || page == 3)
        processor.setMidiTarget (page == 3 ? 1 : 0);

    // The MIDI light may have moved to the other button; the margin takes in the part of its glow
    // outside the strip.
    repaint (stripArea.expanded (8));

    // During construction the editor isn't showing yet, so opening on BROWSE doesn't take the
    // keyboard focus.
    if (page == 1 && browserPanel.isShowing())
        browserPanel.grabKeyboardFocus();
}

void VendaroEditor::refreshTexts()
{
    // tick compares this with the current language, so it has to be updated here or the texts
    // would be refreshed at each tick.
    shownLanguage = vd::currentLanguage();
    vd::DefaultFontScope::languageChanged();

    makeButton.setButtonText (vd::tr ("MAKE"));
    browseButton.setButtonText (vd::tr ("BROWSE"));
    kitButton.setButtonText (vd::tr ("KIT"));
    samplerButton.setButtonText (vd::tr ("SAMPLER"));
    kitButton.setTooltip (vd::tr ("The pack's sounds on sixteen pads (C1 to D#2). Opening it sends your MIDI to the KIT"));
    samplerButton.setTooltip (vd::tr ("One sound across the keyboard, like Live's Simpler. Opening it sends your MIDI to the SAMPLER"));

    footer.refreshTexts();
    makePanel.refreshTexts();
    browserPanel.refreshTexts();
    kitPanel.refreshTexts();
    samplerPanel.refreshTexts();
    // Widgets that keep a font of their own (the closed combo boxes) take the new language's.
    sendLookAndFeelChange();
    repaint();
}

void VendaroEditor::showPackInBrowse (const juce::File& packFolder)
{
    // The list is read again before the pack is opened, as the folder may be newer than the list.
    browserPanel.refreshPackList();
    browserPanel.openPack (packFolder);
    setPage (1);
}

//==============================================================================
void VendaroEditor::resized()
{
    const int width = getWidth(), height = getHeight();
    // Saved at each layout, so the next editor opens at the size the user left.
    processor.state.setProperty ("width", width, nullptr);
    processor.state.setProperty ("height", height, nullptr);

    const auto layout = vd::headerLayout (width, height);
    footer.setBounds (layout.footer);

    for (auto* page : pages())
        page->setBounds (layout.pages);

    // The banner and the strip are painted, not components, so their areas are kept for paint and
    // for partial repaints.
    bannerArea = layout.banner;
    stripArea = layout.strip;

    const auto buttons = pageButtons();

    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (layout.buttons[i]);
}

void VendaroEditor::paint (juce::Graphics& g)
{
    // The shown page's opaque panels hide most of the background: it is made and copied only
    // around them. Whole-pixel rectangles keep the clip a cheap list of rectangles.
    const auto hidden = juce::approximatelyEqual (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f)
                            ? shownPageOpaqueAreas() : juce::RectangleList<int>();
    // A plain vector can be compared with the areas the current image was made for. At a scale
    // other than 1 the list is empty, so the whole background is made and drawn.
    const std::vector<juce::Rectangle<int>> hiddenAreas (hidden.begin(), hidden.end());

    // Made at the first paint of each size and page, not at each layout: opening lays the
    // editor out twice.
    if (background.getBounds() != getLocalBounds() || hiddenAreas != backgroundHidden)
    {
        background = vd::makeBackground (getWidth(), getHeight(), hidden);
        backgroundHidden = hiddenAreas;
    }

    {
        // The exclusions end with this block; the header and banner below must be drawn with the
        // full clip.
        juce::Graphics::ScopedSaveState saved (g);

        for (const auto& area : hidden)
            g.excludeClipRegion (area);

        g.drawImageAt (background, 0, 0);
    }

    paintHeader (g);
    vd::drawInset (g, stripArea.toFloat(), 11.0f);
    paintBanner (g);
}

juce::RectangleList<int> VendaroEditor::shownPageOpaqueAreas() const
{
    juce::RectangleList<int> areas;
    const auto add = [&areas] (const juce::Component& page, juce::RectangleList<int> pageAreas)
    {
        // Hidden pages add nothing, so switching pages changes the list and makes paint build a
        // new background.
        if (! page.isVisible())
            return;

        // Clipped in the page's own coordinates first, then moved into the editor's: a rectangle
        // at (10, 10) in a page at (0, 90) ends up at (10, 100).
        pageAreas.clipTo (page.getLocalBounds());
        pageAreas.offsetAll (page.getPosition());
        areas.add (pageAreas);
    };

    add (makePanel, makePanel.opaqueAreas());
    add (browserPanel, browserPanel.opaqueAreas());
    add (kitPanel, kitPanel.opaqueAreas());
    add (samplerPanel, samplerPanel.opaqueAreas());
    return areas;
}

void VendaroEditor::paintHeader (juce::Graphics& g)
{
    const int width = getWidth();
    const int bandHeight = juce::jmin (getHeight(), headerHeight);

    g.setGradientFill (vd::verticalGradient (juce::Colour (0x73000000), 0.0f, juce::Colour (0x33000000), (float) headerHeight));
    g.fillRect (0, 0, width, bandHeight);

    // The ends are the same two colours with zero alpha, so the line fades out without changing
    // hue. At a width of 1000 it is strongest at 200 and 800.
    juce::ColourGradient rule (juce::Colour (0x00ff9e33), 0.0f, 0.0f, juce::Colour (0x004ddbcc), (float) width, 0.0f, false);
    rule.addColour (0.2, juce::Colour (0x8cff9e33));
    rule.addColour (0.8, juce::Colour (0x594ddbcc));
    g.setGradientFill (rule);
    // Row 75 is the last of the 76 rows of the header.
    g.fillRect (juce::Rectangle<float> (0.0f, 75.0f, (float) width, 1.0f));

    juce::Path tile;
    // The white disc also stands alone when the logo can't be loaded. The logo is drawn one pixel
    // inside it, 46 wide on 48.
    tile.addEllipse (22.0f, 14.0f, 48.0f, 48.0f);
    vd::drawShadow (g, tile, juce::Colour (0x73ff9e33), 14, {});
    g.setColour (juce::Colours::white);
    g.fillPath (tile);

    if (logo.isValid())
        g.drawImage (logo, juce::Rectangle<float> (23.0f, 15.0f, 46.0f, 46.0f), juce::RectanglePlacement::centred);

    const auto wordmark = vd::displayFont (28.0f);
    // The gradient spans the measured word and not the 220 pixel text box, so its full colour
    // range falls on the letters.
    const int wordmarkWidth = juce::jmax (0, (int) std::ceil (wordmark.getStringWidthFloat ("VENDARO")));
    g.setGradientFill (vd::wordmarkGradient (juce::Rectangle<float> (84.0f, 14.0f, (float) wordmarkWidth, 30.0f)));
    g.setFont (wordmark);
    g.drawText ("VENDARO", 84, 14, 220, 30, juce::Justification::centredLeft, true);

    g.setColour (dimCreamText);
    g.setFont (vd::wordmarkFont (10.5f));
    g.drawText ("MARROWICK", 85, 44, 220, 14, juce::Justification::centredLeft, true);
}

void VendaroEditor::paintBanner (juce::Graphics& g)
{
    // Read afresh at each paint, so a change of status needs no more than a repaint of the
    // banner's area.
    const auto banner = vd::bannerText (processor.engineClient.status(), processor.engineClient.jobStatus());

    // The box is 42 high and centred: in an area of 60 it starts (60 - 42) / 2 = 9 below the top.
    const juce::Rectangle<float> box ((float) bannerArea.getX(), (float) (bannerArea.getY() + (bannerArea.getHeight() - 42) / 2),
                                      (float) bannerArea.getWidth(), 42.0f);
    vd::drawScreen (g, box, banner.colour, 10.0f);
    vd::drawGlowDot (g, { box.getX() + 20.0f, box.getY() + 21.0f }, banner.colour, vd::bannerLevel (banner, bannerPhase));

    // 36 pixels on the left make room for the dot and 12 stay free on the right; a narrow box
    // gives 0, not a negative width.
    const float textWidth = juce::jmax (0.0f, box.getWidth() - 48.0f);
    g.setColour (creamText);
    g.setFont (vd::font (12.5f, true));
    // The title sits at the bottom of the upper 22 pixels and the line at the top of the lower 20,
    // so the two meet inside the 42 pixel box.
    g.drawText (banner.title, juce::Rectangle<float> (box.getX() + 36.0f, box.getY(), textWidth, 22.0f),
                juce::Justification::bottomLeft, true);
    g.setColour (dimCreamText);
    g.setFont (vd::font (10.5f, false));
    g.drawText (banner.line, juce::Rectangle<float> (box.getX() + 36.0f, box.getY() + 22.0f, textWidth, 20.0f),
                juce::Justification::topLeft, true);
}

// The light lies on top of a page button, so it has to be drawn after the children or the button
// would cover it.
void VendaroEditor::paintOverChildren (juce::Graphics& g)
{
    const auto& button = processor.midiTarget.load() == 1 ? samplerButton : kitButton;
    // midiLevel from 0 to 1 becomes 0.45 to 1.0, so the light still shows which page gets the MIDI
    // when no notes arrive.
    vd::drawGlowDot (g, { (float) button.getRight() - 9.0f, (float) button.getY() + 8.0f }, midiLightColour,
                     midiLevel * 0.55f + 0.45f);
}

//==============================================================================
void VendaroEditor::tick()
{
    processor.keyboardNotes.markPlayedNotes();
    const int noteOns = processor.noteOnCount.load();

    // Comparing counts instead of reading a flag catches notes that began and ended between two
    // ticks; several of them light the dot once.
    if (noteOns != lastNoteOnCount)
    {
        lastNoteOnCount = noteOns;
        midiLevel = 1.0f;
        repaint (stripArea.expanded (8));
    }
    else if (midiLevel > 0.0f)
    {
        // From 1.0 the light takes nine ticks to reach 0, about 0.3 s. After that nothing is
        // repainted until the next note.
        midiLevel = juce::jmax (0.0f, midiLevel - 0.12f);
        repaint (stripArea.expanded (8));
    }

    if (++tickCount % 30 == 0)
        vd::reloadLanguage(); // another instance may have changed it: one look at the file's stamp

    if (tickCount % visibilityCheckTicks == 0)
        followVisibility();

    // Acting on the next tick lets a mouseEnter in between clear the flag, so moving from one
    // child to another keeps the tooltip window.
    if (std::exchange (mouseLeft, false))
        tooltipWindow.reset();

    // Catches a language changed in another instance, which reloadLanguage brings in, as well as
    // one changed in this process.
    if (shownLanguage != vd::currentLanguage())
        refreshTexts();

    // The same two states whose banners pulse; in the others the banner stands still and needs no
    // repaint here.
    if (processor.engineClient.status() == EngineClient::starting || vd::isJobActive (processor.engineClient.jobStatus()))
    {
        bannerPhase += 1.0f / 30.0f;
        repaint (bannerArea.expanded (20));
    }
}

void VendaroEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The engine's state isn't read here, since paintBanner fetches it. The margin covers the glow
    // around the box.
    repaint (bannerArea.expanded (20));
}

void VendaroEditor::mouseEnter (const juce::MouseEvent&)
{
    mouseLeft = false;

    // Made on the first entry and kept until the mouse has left, so an editor nobody points at has
    // no tooltip window.
    if (tooltipWindow == nullptr)
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this, tooltipDelayMs);
}

void VendaroEditor::mouseExit (const juce::MouseEvent& event)
{
    // JUCE names the component the mouse went to before it tells the one it left.
    const auto* under = event.source.getComponentUnderMouse();
    // Moving onto a child also counts as leaving the editor itself, so only a component outside
    // the editor, or none at all, sets the flag.
    mouseLeft = under == nullptr || (under != this && ! isParentOf (under));
}

void VendaroEditor::visibilityChanged() { followVisibility(); }
void VendaroEditor::parentHierarchyChanged()
{
    // The ticks come with a window's refreshes: without one, the notes' own timer marks them.
    processor.keyboardNotes.setMarkedElsewhere (getPeer() != nullptr);
    followVisibility();
}

void VendaroEditor::followVisibility()
{
    // Called from the component callbacks and also from the ticks, which catch a window that is
    // hidden without either callback being sent.
    const bool onScreen = vd::isOnScreen (*this);

    // Acts only on the change from shown to hidden, so an editor that has not been on screen yet
    // closes nothing.
    if (wasOnScreen && ! onScreen)
        closeOwnWindows();

    wasOnScreen = onScreen;
}

//==============================================================================
void VendaroEditor::showSettingsMenu()
{
    auto menu = vd::buildSettingsMenu();
    menu.setLookAndFeel (&lookAndFeel);
    // Returns at once. The menu can outlive the editor, so its callback holds a SafeEditor and not
    // this.
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition().withTargetComponent (&footer.getMenuButton()),
                        juce::ModalCallbackFunction::create ([editor = SafeEditor (this)] (int id) {
                            handleMenuResult (editor, id);
                        }));
}

void VendaroEditor::handleMenuResult (SafeEditor safeEditor, int id)
{
    auto* editor = getEditor (safeEditor);

    // The editor was deleted while the menu was open, so the choice is dropped.
    if (editor == nullptr)
        return;

    namespace ids = vd::menuIds;

    switch (id)
    {
        case ids::webSite:
            vd::openLink (juce::String ("https://") + vd::updates::siteHost);
            break;
        case ids::checkNow:
            editor->startUpdateCheck (true);
            break;
        case ids::autoCheck:
            // An unset value counts as "1", so the first choice stores "0" and turns the check
            // off.
            vd::writeSettings ({ { "autoUpdateCheck", vd::readSetting ("autoUpdateCheck", "1") == "0" ? "1" : "0" } });
            break;
        case ids::showPacks:
            // Created first, because the folder may not exist before the first pack is made.
            vd::packsFolder().createDirectory();
            vd::showInFileManager (vd::packsFolder());
            break;
        case ids::showEngineLog:
            vd::showInFileManager (vd::supportFolder().getChildFile ("engine.log"));
            break;
        case ids::about:
            editor->showAbout();
            break;
        case ids::choosePacksFolder:
            editor->choosePacksFolder();
            break;
        case ids::defaultPacksFolder:
            // An empty file stands for the default folder.
            editor->applyPacksFolder ({});
            break;
        default:
            // With six languages the ids 50 to 55 are accepted, and 52 selects index 2. A
            // dismissed menu returns 0 and ends here without effect.
            if (id >= ids::firstLanguage && id < ids::firstLanguage + vd::languageNames().size())
            {
                vd::setLanguageIndex (id - ids::firstLanguage);
                // Stores the code of the language now in force and not its index, so the setting
                // doesn't depend on the order of the list.
                vd::writeSettings ({ { "language", vd::languageCode (vd::currentLanguage()) } });
                editor->refreshTexts();
            }
            break;
    }
}

void VendaroEditor::choosePacksFolder()
{
    // Kept in a member because the chooser must live until its callback has run; resetting it
    // closes the dialog.
    folderChooser = std::make_unique<juce::FileChooser> (vd::tr ("Where should new packs go?"), vd::packsFolder(),
                                                         juce::String(), true);
    folderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                [editor = SafeEditor (this)] (const juce::FileChooser& chooser) {
                                    const auto result = chooser.getResult();

                                    // A cancelled dialog gives an empty file, which is no
                                    // directory, so the folder stays as it was.
                                    if (auto* target = getEditor (editor); target != nullptr && result.isDirectory())
                                        target->applyPacksFolder (result);
                                });
}

void VendaroEditor::applyPacksFolder (const juce::File& folder)
{
    const auto oldFolder = vd::packsFolder();
    // Asked before the switch, so that the message speaks of packs that were there already.
    const bool hadPacks = ! vd::listPacks().isEmpty();

    vd::setPacksFolder (folder);
    // Read back instead of using the argument, which is empty when the default is chosen.
    const auto newFolder = vd::packsFolder();

    // Choosing the folder already in use ends here, without a message or a refresh.
    if (vd::samePath (oldFolder, newFolder))
        return;

    makePanel.repaint();
    browserPanel.refreshPackList();

    auto text = vd::tr ("New packs go to %1.", { vd::homeShortened (newFolder) });

    if (hadPacks)
        text << "\n\n" << vd::tr ("The packs you already made stay where they are, and BROWSE still shows them.");

    showMessage (vd::tr ("Packs folder"), text);
}

//==============================================================================
void VendaroEditor::showMessage (const juce::String& title, const juce::String& text)
{
    // Doesn't wait for the button, so the caller goes on while the box is open.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::InfoIcon)
                                      .withTitle (title)
                                      .withMessage (text)
                                      .withButton ("OK")
                                      .withAssociatedComponent (this),
                                  nullptr);
}

juce::String VendaroEditor::modelAuthorCredit()
{
    // The accented letter is written as its two UTF-8 bytes, so the source file's encoding doesn't
    // matter. The literal is split after them because the next letter is a hex digit and would be
    // read as part of the escape.
    return juce::String (juce::CharPointer_UTF8 ("Alexandre D\xc3\xa9" "fossez"));
}

juce::String VendaroEditor::aboutText()
{
    // The numbers pick from the list at the end, whatever their place in the text: %3 comes before
    // %2, and %2 is used twice. A translation may reorder them, but the list must keep its order.
    return vd::tr ("Vendaro %1 by Marrowick, %3\n\n"
                   "Stem separation: Demucs (htdemucs and, for BEST, htdemucs_ft) by %2, Meta AI Research, code under "
                   "the MIT licence. Its model data isn't part of Vendaro: it's downloaded once from Hugging Face "
                   "(%2's repositories HTDemucs and HTDemucs-ft) the first time you make a pack (and the first time "
                   "you use BEST).\n\n"
                   "IN TIME uses the Rubber Band Library (Particular Programs), GPL licence. The engine also uses "
                   "PyTorch, NumPy, SciPy, scikit-learn, librosa, numba, soundfile (libsndfile, LGPL 2.1), python-soxr "
                   "(libsoxr, LGPL 2.1) and more; the plug-in is made with JUCE and decodes with FFmpeg. Their licence "
                   "texts come with the engine.",
                   { vd::updates::programVersion(), modelAuthorCredit(), vd::updates::siteHost });
}

std::unique_ptr<juce::AlertWindow> VendaroEditor::makeDialog (const juce::String& title, const juce::String& text)
{
    auto dialog = std::make_unique<juce::AlertWindow> (title, text, juce::MessageBoxIconType::NoIcon, this);
    // Besides the appearance, this is the mark by which closeOwnWindows recognises a window as the
    // editor's.
    dialog->setLookAndFeel (&lookAndFeel);
    return dialog;
}

juce::AlertWindow& VendaroEditor::openNewDialog (std::unique_ptr<juce::AlertWindow> dialog)
{
    // The editor owns one dialog at a time; opening another destroys the one before.
    openDialog = std::move (dialog);
    return *openDialog;
}

void VendaroEditor::closeDialog (const juce::Component::SafePointer<juce::AlertWindow>& dialog)
{
    // The callback of a dialog that has since been replaced may arrive late, and it must not close
    // the newer one.
    if (dialog != nullptr && dialog.getComponent() == openDialog.get())
        openDialog.reset();
}

void VendaroEditor::closeOwnWindows()
{
    openDialog.reset();
    folderChooser.reset();

    // The pages' dialogs and the message boxes over the editor or its pages are desktop windows
    // made in the editor's look; their callbacks take the dismissal as a cancel.
    auto& modal = *juce::ModalComponentManager::getInstance();
    // Gathered before closing, since leaving a modal state changes the list being walked. The
    // pointers turn null if closing one window deletes another.
    juce::Array<juce::Component::SafePointer<juce::AlertWindow>> ours;

    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* window = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i));
            window != nullptr && &window->getLookAndFeel() == &lookAndFeel)
            ours.add (window);

    for (auto& window : ours)
    {
        if (window == nullptr)
            continue;

        // Hidden straight away, because the window itself may be deleted only later.
        window->setVisible (false);
        window->setLookAndFeel (nullptr); // deleted later by JUCE or its page, perhaps after the editor
        window->exitModalState (0);
    }
}

void VendaroEditor::showAbout()
{
    auto& dialog = openNewDialog (makeDialog (vd::tr ("About Vendaro"), aboutText()));

    // The button is left out where the notices folder doesn't exist, so it never leads nowhere.
    if (vd::thirdPartyNoticesFolder().isDirectory())
        dialog.addButton (vd::tr ("SHOW THE LICENCES"), showLicencesResult);

    dialog.addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey));
    // The last argument, false, tells JUCE not to delete the window on dismissal: openDialog owns
    // it, and closeDialog releases it.
    dialog.enterModalState (true,
                            juce::ModalCallbackFunction::create (
                                [editor = SafeEditor (this), window = juce::Component::SafePointer<juce::AlertWindow> (&dialog)] (int result) {
                                    if (auto* target = getEditor (editor))
                                    {
                                        target->closeDialog (window);

                                        if (result == showLicencesResult)
                                            vd::showInFileManager (vd::thirdPartyNoticesFolder());
                                    }
                                }),
                            false);
}

void VendaroEditor::confirmBeforeMake (std::function<void()> continuation)
{
    if (vd::readSetting ("packNoticeAccepted", {}) == "1")
    {
        // Calling an empty std::function would throw, so it is tested first.
        if (continuation)
            continuation();

        return;
    }

    showPackNotice (std::move (continuation));
}

void VendaroEditor::showPackNotice (std::function<void()> continuation)
{
    auto& dialog = openNewDialog (makePackNoticeWindow());
    // The continuation moves into the callback and waits there; if the editor is deleted
    // meanwhile, it is dropped without being run.
    dialog.enterModalState (true,
                            juce::ModalCallbackFunction::create (
                                [editor = SafeEditor (this), window = juce::Component::SafePointer<juce::AlertWindow> (&dialog),
                                 continuation = std::move (continuation)] (int result) {
                                    acceptPackNotice (editor, window, result, continuation);
                                }),
                            false);
}

std::unique_ptr<juce::AlertWindow> VendaroEditor::makePackNoticeWindow()
{
    const auto text = vd::tr ("Vendaro splits your tracks into drums, bass, music and vocals with Demucs, an open-source "
                              "separation model by %1 (Meta AI Research). The first time, Vendaro downloads the model's "
                              "data (84 MB) from Hugging Face, where its author published it. After that it works offline.\n\n"
                              "Use Vendaro on music you have the rights to: your own tracks, or tracks you have permission "
                              "to use. Making sounds from someone else's recording doesn't give you the right to release them.",
                              { modelAuthorCredit() });

    auto dialog = makeDialog (vd::tr ("Before your first pack"), text);
    // Return answers with acceptResult and Escape with 0, the value closeOwnWindows also sends.
    dialog->addButton (vd::tr ("I UNDERSTAND, MAKE THE PACK"), acceptResult, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton (vd::tr ("CANCEL"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return dialog;
}

void VendaroEditor::acceptPackNotice (SafeEditor safeEditor, juce::Component::SafePointer<juce::AlertWindow> dialog,
                                      int result, const std::function<void()>& continuation)
{
    auto* editor = getEditor (safeEditor);

    if (editor == nullptr)
        return;

    editor->closeDialog (dialog);

    // A refusal or a dismissal stores nothing, so the notice comes back at the next attempt.
    if (result != acceptResult)
        return;

    // Stored before the continuation runs, so that later packs go straight ahead in
    // confirmBeforeMake.
    vd::writeSettings ({ { "packNoticeAccepted", "1" },
                         { "packNoticeDate", juce::Time::getCurrentTime().toISO8601 (true) } });

    if (continuation)
        continuation();
}

void VendaroEditor::makeAgain (const vd::Pack& pack)
{
    // Checked before MAKE is touched, so the request of a running job isn't overwritten.
    if (vd::isJobActive (processor.engineClient.jobStatus()))
    {
        showMessage ("Vendaro", vd::tr ("A pack is being made right now. MAKE AGAIN when it's done."));
        return;
    }

    MakePanel::PackRequest request;
    juce::StringArray missing;

    // Splits the sources by whether the file is still there: of three tracks with one moved away,
    // two go into the request with their stems and the third is named in a message.
    for (const auto& [path, stem] : pack.sources)
    {
        if (isExistingTrack (path))
            request.tracks.add ({ path, stem });
        else
            missing.add (vd::storedFileName (path));
    }

    // With no track left there is nothing to make, so MAKE keeps its contents and the page doesn't
    // change.
    if (request.tracks.isEmpty())
    {
        showMessage (vd::tr ("Vendaro can't find the tracks"),
                     vd::tr ("The tracks %1 was made from aren't where they were any more:\n\n%2\n\n"
                             "Put them back, or add them in MAKE again.",
                             { pack.name, missing.joinIntoString ("\n") }));
        return;
    }

    request.counts = pack.requested;
    request.bars = pack.bars;
    request.quality = pack.quality;
    request.name = pack.name;
    makePanel.applyPackRequest (request);
    setPage (0);

    // Shown after the switch to MAKE, where the remaining tracks are already filled in.
    if (! missing.isEmpty())
        showMessage (vd::tr ("Some tracks are missing"),
                     vd::tr ("These aren't where they were any more, so they're left out:\n\n%1",
                             { missing.joinIntoString ("\n") }));
}

//==============================================================================
void VendaroEditor::startUpdateCheck (bool manual)
{
    // Editors share one checker, so manual travels in the callback: the same result can bring a
    // message box in the editor that asked and stay silent in another.
    updateChecker->addCallback (vd::updates::resultCallback (
        *this, [manual] (VendaroEditor& editor, bool ok, const vd::updates::Release& release) {
            editor.handleUpdateResult (ok, release, manual);
        }));
}

void VendaroEditor::scheduleAutoUpdateCheck()
{
    if (! vd::updates::isAutoCheckDue (juce::Time::currentTimeMillis()))
        return;

    // The editor may be closed within these three seconds; then no check is started.
    juce::Timer::callAfterDelay (3000, [editor = SafeEditor (this)] {
        if (auto* target = getEditor (editor))
            target->startUpdateCheck (false);
    });
}

void VendaroEditor::showStoredUpdate()
{
    // Shows an update found earlier without a new request. The comparison with the running version
    // makes the offer vanish once that update is installed.
    const auto release = vd::updates::storedRelease();

    if (release.isNewerThanSkipped (vd::readSetting ("skippedVersion", {})))
        footer.setRelease (release);
}

void VendaroEditor::handleUpdateResult (bool ok, const vd::updates::Release& release, bool manual)
{
    if (vd::updates::shouldOffer (ok, release, manual))
        footer.setRelease (release);
    else if (manual)
        showMessage (vd::tr ("Vendaro updates"), vd::updates::manualCheckMessage (ok));
}

VendaroEditor* VendaroEditor::getEditor (const SafeEditor& editor)
{
    // Null once the component has been deleted, so the result must be tested before use.
    return editor.getComponent();
}

//==============================================================================
juce::AudioProcessorEditor* VendaroProcessor::createEditor()
{
    // Ownership passes to the caller, as JUCE expects of createEditor.
    return new VendaroEditor (*this);
}
