/*
 * Draws the browse page in five states, two languages and two sizes, saves each picture as a PNG
 * and checks that the expected areas hold enough bright pixels. For each combination the test
 * resets the stored data and the processor, writes packs if the state needs them, opens the page
 * and brings it into the state, and only then takes the snapshot. The brightness checks are coarse
 * lower bounds, so they notice absent content but not a changed design.
 */
#include "BrowseFixtures.h"

#include "look/Background.h"
#include "look/Drawing.h"
#include "look/Fonts.h"

namespace
{
using vdtest::loopSound;
using vdtest::oneShot;

/** How many pixels of the area are brighter than the panels: texts, glyphs, accents. */
int brightPixels (const juce::Image& image, juce::Rectangle<int> area, float threshold = 0.55f)
{
    // The area is clipped to the image first, so a layout rectangle reaching past the edge adds
    // nothing. Each comparison adds 0 or 1 to the count.
    int count = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y).getBrightness() > threshold;

    return count;
}

class GuiBrowsePageLook : public vdtest::BrowsePage
{
public:
    void writePacks()
    {
        auto kick = oneShot ("Kick Punchy.wav");
        kick.source = "/music/Night_Drive.wav";
        auto hat = oneShot ("Hat Tight.wav", "hat_closed");
        hat.subkind = "hat_open";
        hat.lengthMs = 1234;
        auto bass = loopSound ("Bass Groove.wav", 97.5, 4, "bass_loop");
        bass.key = "F#m";
        bass.source = "/music/Night_Drive.wav";
        auto chord = loopSound ("Chord Wash.wav", 120.0, 2, "chord_loop");
        chord.key = "Am";
        auto vocal = oneShot ("Vocal Hey.wav", "vocal");
        const auto folder = vdtest::writeSoundPack (packsRoot(), "Night Drive", "2024-01-01",
                                                    { kick, hat, bass, chord, vocal, loopSound ("Drums.wav", 120.0, 1) },
                                                    { "/music/Night_Drive.wav" });
        // Two sounds become favourites, so the favourites state has rows 0 and 1 to show.
        vd::setFavourite (folder.getChildFile ("Hat Tight.wav"), folder, true);
        vd::setFavourite (folder.getChildFile ("Bass Groove.wav"), folder, true);
    }

    /** The page drawn on the editor's background, as the user sees it. */
    juce::Image snapshot()
    {
        // The page's own snapshot is laid over the background, since the brightness counts and the
        // saved picture should include what shows through the page.
        juce::Image image (juce::Image::ARGB, page->getWidth(), page->getHeight(), true);
        juce::Graphics g (image);
        g.drawImageAt (vd::makeBackground (page->getWidth(), page->getHeight()), 0, 0);
        g.drawImageAt (page->createComponentSnapshot (page->getLocalBounds()), 0, 0);
        return image;
    }

    void save (const juce::Image& image, const juce::String& name)
    {
        EXPECT_TRUE (vdtest::savePng (image, juce::File (VENDARO_BUILD_DIR).getChildFile ("browse").getChildFile (name + ".png")));
    }

    /** Checks that catch a blank or unstyled page: the title, the headings, the panels' accents
        and the bottom band all put bright pixels where they belong. */
    void expectStyled (const juce::Image& image, const juce::String& name, bool rows)
    {
        const auto& l = page->getLayout();
        EXPECT_GT (brightPixels (image, l.packNameArea), 150) << name;
        EXPECT_GT (brightPixels (image, l.leftColumn.withHeight (60)), 40) << name;
        EXPECT_GT (brightPixels (image, l.listTitleArea), 30) << name;
        EXPECT_GT (brightPixels (image, l.playButtonArea, rows ? 0.55f : 0.25f), 200) << name; // dimmed without a sound
        EXPECT_GT (brightPixels (image, l.nowPlayingArea), 60) << name;

        if (rows)
            EXPECT_GT (brightPixels (image, l.list.withHeight (56)), 300) << name;
        else
            EXPECT_GT (brightPixels (image, l.list), 40) << name; // the empty state's texts
    }
};

TEST_F (GuiBrowsePageLook, SnapshotsOfEachStateInEnglishAndJapaneseAtTheDefaultAndSmallestSizes)
{
    struct State
    {
        const char* name;
        bool packs, favourites, rows;
        const char* status;
        bool error;
        // Rows to select and to play. The favourites state overrides them with 0 and 1, because
        // its list holds two sounds and has no row 2.
        int selected = 1, playing = 2;
    };

    const State states[] = {
        { "no-pack", false, false, false, nullptr, false },
        { "pack", true, false, true, nullptr, false },
        { "favourites", true, true, true, nullptr, false, 0, 1 },
        { "status", true, false, true, "Exported 6 sounds to Night Drive", false },
        { "error", true, false, true, "Couldn't write /music/out.zip", true },
    };

    for (const auto& [language, code] : { std::pair { 0, "en" }, { 3, "ja" } })
    {
        for (const auto& [width, height, sizeName] : { std::tuple { 1180, 652, "default" }, { 1000, 552, "smallest" } })
        {
            for (const auto& state : states)
            {
                // Packs, favourites, preview and saved properties outlive a page, so they are
                // cleared before each picture. The blocks after stopPreview() let the audio side
                // carry out the stop.
                vdtest::freshFolder ("packs");
                vd::favouritesFile().deleteFile();
                processor->stopPreview();
                playBlocks (2);
                processor->state.removeAllProperties (nullptr);
                vd::setLanguageIndex (language);

                // The packs must be on disk before open(), which reads them.
                if (state.packs)
                    writePacks();

                open (width, height);
                // Without its own ticks the page stays as the steps below leave it until the
                // snapshot is taken.
                page->stopTicks();

                if (state.favourites)
                    page->openPack (vd::favouritesFolder());

                if (state.rows)
                {
                    page->getList().selectRow (state.selected);
                    playRow (state.playing);
                    playBlocks (3);

                    // Shows a row under the mouse near its right end. The favourites state has no
                    // row 3, hence the null check.
                    if (auto* hovered = rowComponent (3))
                        hovered->mouseMove (vdtest::mouseEvent (*hovered, { (float) hovered->getWidth() - 20.0f, 20.0f }));
                }

                if (state.status != nullptr)
                    page->setStatus (state.status, state.error);

                // Gives names such as "pack-default-en", so the 20 pictures do not overwrite one
                // another.
                const auto name = juce::String (state.name) + "-" + sizeName + "-" + code;
                const auto image = snapshot();
                save (image, name);
                expectStyled (image, name, state.rows);
            }
        }
    }
}
}
