/*
 * Checks how a footer bar lays out and reacts with its menu, close and download buttons. Each test
 * gets a fresh footer from the fixture, usually hands it a release through setRelease, and reads
 * back button bounds, visibility or texts. Clicks arrive through the message loop, so tests that
 * click must run it before checking results. The chosen language outlives a footer, so the fixture
 * puts it back afterwards.
 */
#include <gtest/gtest.h>

#include "Language.h"
#include "TestHelpers.h"
#include "look/LookAndFeel.h"
#include "packs/Settings.h"
#include "window/FooterBar.h"

namespace
{
vd::updates::Release offer (const juce::String& version, const juce::String& page)
{
    // Only version and page matter to these tests; the last two fields stay empty.
    return { version, page, {}, {} };
}

/** A footer in the program's look at the editor's default width. */
struct FooterFixture : ::testing::Test
{
    FooterFixture()
    {
        footer.setLookAndFeel (&look);
        footer.setBounds (0, 0, 1180, 32);
    }

    ~FooterFixture() override
    {
        footer.setLookAndFeel (nullptr);
        // Runs even when a test has failed, so language 1 can't leak into the next test.
        vd::setLanguageIndex (0);
    }

    vd::LookAndFeel look;
    FooterBar footer;
};

using GuiFooterBar = FooterFixture;

TEST_F (GuiFooterBar, WithoutAnOfferOnlyMenuShowsAtTheRightMargin)
{
    auto& menu = footer.getMenuButton();

    EXPECT_TRUE (menu.isVisible());
    EXPECT_FALSE (footer.getDownloadButton().isVisible());
    EXPECT_FALSE (footer.getCloseButton().isVisible());
    // The right margin is 22, so the menu ends at 1158.
    EXPECT_EQ (menu.getRight(), 1180 - 22);
    EXPECT_EQ (menu.getWidth(), FooterBar::buttonWidth (menu, 78));
    EXPECT_GE (menu.getWidth(), 78);
    // Height 24 in a footer of 32 leaves 4 above and 4 below.
    EXPECT_EQ (menu.getY(), 4);
    EXPECT_EQ (menu.getHeight(), 24);
}

TEST_F (GuiFooterBar, AnOfferPlacesCloseMarkAndDownloadLeftOfMenu)
{
    footer.setRelease (offer ("1.3.0", "https://example.org/release"));

    const auto menu = footer.getMenuButton().getBounds();
    const auto close = footer.getCloseButton().getBounds();
    const auto download = footer.getDownloadButton().getBounds();

    EXPECT_TRUE (footer.getCloseButton().isVisible());
    EXPECT_TRUE (footer.getDownloadButton().isVisible());
    EXPECT_EQ (close.getRight(), menu.getX() - 8);
    EXPECT_EQ (close.getWidth(), 30);
    EXPECT_EQ (download.getRight(), close.getX() - 6);
    EXPECT_GE (download.getWidth(), 104);
}

TEST_F (GuiFooterBar, AnOfferWithoutAPageHasNoDownload)
{
    footer.setRelease (offer ("1.3.0", {}));

    EXPECT_TRUE (footer.getCloseButton().isVisible());
    EXPECT_FALSE (footer.getDownloadButton().isVisible());
}

TEST_F (GuiFooterBar, ButtonsShrinkToTheSpaceLeftOnANarrowFooter)
{
    footer.setRelease (offer ("1.3.0", "https://example.org/release"));
    footer.setSize (100, 32);

    for (auto* button : { &footer.getMenuButton(), &footer.getCloseButton(), &footer.getDownloadButton() })
    {
        EXPECT_GE (button->getX(), 22);
        EXPECT_GE (button->getWidth(), 0);
    }

    // Margins of 22 on both sides of 100 leave 56, less than the menu's usual minimum of 78.
    // Nothing remains for the download button, whose width must stop at 0 and not go negative.
    EXPECT_EQ (footer.getMenuButton().getWidth(), 56);
    EXPECT_EQ (footer.getDownloadButton().getWidth(), 0);
}

TEST_F (GuiFooterBar, DismissingStoresTheVersionAndWithdrawsTheOffer)
{
    footer.setRelease (offer ("1.3.0", "https://example.org/release"));
    footer.getCloseButton().triggerClick();
    // triggerClick only posts the click, so nothing has changed until messages run. The assert
    // ends the test here if the offer never goes away.
    ASSERT_TRUE (vdtest::runMessageLoopUntil ([&] { return ! footer.getCloseButton().isVisible(); }, 2000));

    EXPECT_EQ (vd::readSetting ("skippedVersion", {}), "1.3.0");
    EXPECT_TRUE (footer.offeredRelease().version.isEmpty());
    EXPECT_FALSE (footer.getDownloadButton().isVisible());
}

TEST_F (GuiFooterBar, MenuCallsItsCallback)
{
    int calls = 0;
    footer.onMenu = [&] { ++calls; };
    footer.getMenuButton().triggerClick();

    EXPECT_TRUE (vdtest::runMessageLoopUntil ([&] { return calls == 1; }, 2000));
}

TEST_F (GuiFooterBar, LanguageChangeTranslatesTextsAndWidths)
{
    footer.setRelease (offer ("1.3.0", "https://example.org/release"));
    const auto englishTip = footer.getCloseButton().getTooltip();

    vd::setLanguageIndex (1);
    footer.refreshTexts();

    auto& download = footer.getDownloadButton();
    EXPECT_EQ (footer.getMenuButton().getButtonText(), vd::tr ("MENU"));
    EXPECT_EQ (download.getButtonText(), vd::tr ("DOWNLOAD"));
    // Without this, a lookup that merely returned its key would pass the check above.
    EXPECT_NE (download.getButtonText(), "DOWNLOAD");
    EXPECT_NE (footer.getCloseButton().getTooltip(), englishTip);
    EXPECT_EQ (download.getWidth(), FooterBar::buttonWidth (download, 104));
}
}
