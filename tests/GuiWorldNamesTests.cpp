/*
 * Checks the editor's layout, painting and fonts with names from many scripts, in four languages
 * and at several window sizes. The fixture writes a pack with one sound per category before it
 * builds the processor and the editor, and showIn then brings the editor to a given language, size
 * and page. Some tests only save snapshots to look at; others compare text areas, pixels or
 * typefaces. The language is global state, so it is set again at the start and end of each test.
 */
#include "BrowseFixtures.h"
#include "WorldNames.h"

#include "look/Categories.h"
#include "look/Drawing.h"
#include "look/Fonts.h"
#include "window/VendaroEditor.h"
#include "packs/Settings.h"
#include "pages/BrowseLayout.h"
#include "pages/EnvelopeScreen.h"
#include "pages/KitPanel.h"
#include "pages/Keys.h"
#include "pages/PadView.h"
#include "pages/SampleRow.h"
#include "pages/SamplerPanel.h"
#include "pages/SoundLabels.h"

namespace
{
/** The editor with a pack whose sounds carry names from around the world, one in every
    category, and a MAKE list of tracks with such names. */
class GuiWorldNames : public ::testing::Test
{
protected:
    std::unique_ptr<VendaroProcessor> processor;
    std::unique_ptr<VendaroEditor> editor;
    juce::File pack;

    GuiWorldNames()
    {
        vd::setLanguageIndex (0);
        vd::settingsFile().deleteFile();
        vd::writeSettings ({ { "autoUpdateCheck", "0" } });
        vdtest::freshFolder ("packs");
        // The pack has to be on disk before the editor is built, so that the editor opens with it.
        pack = writeWorldPack();
        processor = std::make_unique<VendaroProcessor>();
        processor->prepareToPlay (44100.0, 512);
        editor = std::make_unique<VendaroEditor> (*processor);
        editor->setVisible (true);
    }

    ~GuiWorldNames() override
    {
        // The editor refers to the processor and so goes first. The language outlives the test and
        // would otherwise carry over into the next one.
        editor.reset();
        processor.reset();
        vd::setLanguageIndex (0);
        vd::settingsFile().deleteFile();
        vdtest::freshFolder ("packs");
    }

    static juce::File writeWorldPack()
    {
        const auto names = vdtest::worldNames();
        std::vector<vdtest::TestSound> sounds;
        int index = 0;

        for (const auto& category : vd::soundCategories)
        {
            // Names are reused when there are more categories than names, with the index added to
            // keep the file names distinct. With 10 names, category 10 would get name 0 followed
            // by " 10".
            const auto name = names[index % names.size()] + (index < names.size() ? "" : " " + juce::String (index));
            // Categories of group 1 become loops with a tempo and a key, so that their rows have
            // pills to lay out; the others are one-shots without a key.
            auto sound = category.group == 1 ? vdtest::loopSound (name + ".wav", 120.0, 4, category.id)
                                             : vdtest::oneShot (name + ".wav", category.id);
            sound.key = category.group == 1 ? "A minor" : "";
            sounds.push_back (sound);
            ++index;
        }

        return vdtest::writeSoundPack (vd::packsFolder(), vdtest::worldPackName(), "2024-01-01", sounds);
    }

    // The tracks go to the editor open at the moment, so a test that builds a new editor has to
    // call this again.
    void addWorldTracks()
    {
        const auto folder = vdtest::freshFolder ("world-tracks");
        juce::StringArray paths;

        for (const auto& name : vdtest::worldNames())
        {
            const auto file = folder.getChildFile (name + ".wav");
            vdtest::writeWav (file, 4410);
            paths.add (file.getFullPathName());
        }

        editor->getMakePanel().addFiles (paths);
    }

    void showIn (int language, int width, int height, int page)
    {
        // The language comes first, because refreshTexts takes the texts from the one in force.
        vd::setLanguageIndex (language);
        editor->refreshTexts();
        editor->setSize (width, height);
        editor->setPage (page);

        if (page == 3)
            if (auto* sampler = dynamic_cast<SamplerPanel*> (&editor->getPage (3)))
                if (auto* sound = sampler->soundAt (0))
                {
                    sampler->loadSound (*sound);
                    sampler->setParameter ("smp_mode", 1.0f); // one-shot: "PLAYS TO ITS END"
                    sampler->tick (juce::Time::getMillisecondCounter()); // the mode buttons follow
                    // The condition is never true, so this simply runs the message loop for 50 ms
                    // and lets pending updates finish before a snapshot.
                    vdtest::runMessageLoopUntil ([] { return false; }, 50);
                }
    }

    void save (const juce::String& name)
    {
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_TRUE (vdtest::savePng (image, juce::File (VENDARO_BUILD_DIR).getChildFile ("world").getChildFile (name + ".png")));
    }
};

// Indexed by the page number given to setPage, so the order has to match the editor's.
const char* const pageNames[] = { "make", "browse", "kit", "sampler" };

struct NamedArea
{
    const char* name;
    juce::Rectangle<float> area;
};

/** Fails for every two non-empty areas that intersect. */
void expectApart (std::initializer_list<NamedArea> areas, const juce::String& where)
{
    // The inner loop starts after the outer one, so each pair is compared once: four areas give
    // six pairs. Empty areas are skipped, as a sound without a key has no key pill. Areas that
    // only share an edge don't intersect and pass.
    for (auto a = areas.begin(); a != areas.end(); ++a)
        for (auto b = std::next (a); b != areas.end(); ++b)
            if (! a->area.isEmpty() && ! b->area.isEmpty())
                EXPECT_FALSE (a->area.intersects (b->area)) << where << ": " << a->name << " " << a->area.toString() << " meets "
                                                            << b->name << " " << b->area.toString();
}

juce::Rectangle<float> floatArea (juce::Rectangle<int> area)
{
    return area.toFloat();
}

// Rounds up to whole pixels, as columns are measured in them: a text 30.2 wide needs 31.
float widthOf (const juce::Font& font, const juce::String& text)
{
    return std::ceil (font.getStringWidthFloat (text));
}

const std::tuple<int, int, const char*> sizes[] = { { 1180, 760, "default" }, { 1000, 660, "smallest" } };

TEST_F (GuiWorldNames, SnapshotsOfEveryPageInEveryLanguageAtTheDefaultAndSmallestSizes)
{
    addWorldTracks();

    // Four languages, two sizes and four pages give 32 images, and the scrolled BROWSE list adds
    // eight. The test fails only when an image cannot be written; the layout itself is checked by
    // the later tests.
    for (int language = 0; language < 4; ++language)
        for (const auto& [width, height, sizeName] : { std::tuple { 1180, 760, "default" }, { 1000, 660, "smallest" } })
            for (int page = 0; page < 4; ++page)
            {
                showIn (language, width, height, page);
                save (juce::String (pageNames[page]) + "-" + sizeName + "-" + vd::languageCode (language));

                if (page == 1)
                {
                    // The loops, with their key and tempo pills, at the end of the list.
                    editor->getBrowserPanel().getList().scrollToEnsureRowIsOnscreen (17);
                    save (juce::String ("browse-loops-") + sizeName + "-" + vd::languageCode (language));
                    // Scrolled back, so that the next BROWSE snapshot starts at the first row
                    // again.
                    editor->getBrowserPanel().getList().scrollToEnsureRowIsOnscreen (0);
                }
            }
}

TEST_F (GuiWorldNames, TheWholeWindowIsPaintedOverWhateverLayUnderIt)
{
    // Parts of the background that opaque panels cover are left out: painted over two
    // different colours, every page must come out the same, with no trace of either, at its
    // first paint (drawings painted directly) and at the next ones (drawings kept as images).
    const auto paintedOver = [this] (juce::Colour under)
    {
        // The image is filled with the colour before painting, so a pixel the window leaves out or
        // paints half transparent keeps some of that colour and differs between two runs.
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), false, juce::SoftwareImageType());
        image.clear (image.getBounds(), under);
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
        return image;
    };

    const auto openEditor = [this]
    {
        // The new editor is built before the assignment destroys the old one, so for a moment both
        // exist on the same processor.
        editor = std::make_unique<VendaroEditor> (*processor);
        editor->setVisible (true);
        addWorldTracks();
    };

    for (const auto& [width, height, sizeName] : { std::tuple { 1180, 760, "default" }, { 1600, 1000, "largest" } })
    {
        std::vector<juce::Image> pages;

        for (int page = 0; page < 4; ++page)
        {
            std::vector<juce::Image> firstPaints;

            for (const auto under : { juce::Colours::red, juce::Colours::lime })
            {
                // Each colour gets a new editor and an empty image store. Without that, the second
                // colour would be painted from images kept by the first, and would no longer be a
                // first paint.
                openEditor();
                showIn (0, width, height, page);
                vd::forgetKeptImages();
                firstPaints.push_back (paintedOver (under));
            }

            const auto where = juce::String (pageNames[page]) + " at " + sizeName;
            // A largest difference of 0 means that the two images agree in every pixel.
            EXPECT_EQ (vdtest::largestDifference (firstPaints[0], firstPaints[1]), 0) << where << ", first paint";
            // The lime editor is still open and has been painted once, so this paint and the one
            // it is compared with use the kept images.
            pages.push_back (paintedOver (juce::Colours::red));
            EXPECT_EQ (vdtest::largestDifference (pages.back(), paintedOver (juce::Colours::lime)), 0) << where;
            EXPECT_TRUE (vdtest::savePng (pages.back(), juce::File (VENDARO_BUILD_DIR).getChildFile ("window")
                                                            .getChildFile (juce::String (pageNames[page]) + "-" + sizeName + ".png")));
        }

        // One editor going from page to page draws each page as an editor opened on it (the
        // page buttons show where the MIDI goes, which follows the pages shown before).
        openEditor();

        // The order visits each page once and then returns to two of them, so pages are also
        // checked when they are shown for a second time.
        for (int page : { 0, 1, 2, 3, 1, 0 })
        {
            showIn (0, width, height, page);
            // The result is dropped: this paint only gets the first one after the page change out
            // of the way, so that the next matches the later paints stored in pages.
            paintedOver (juce::Colours::black);
            const auto area = editor->getPage (page).getBounds();
            // Only the page's own area is compared, as the page buttons outside it may differ.
            EXPECT_EQ (vdtest::largestDifference (paintedOver (juce::Colours::red).getClippedImage (area), pages[(size_t) page].getClippedImage (area)), 0)
                << pageNames[page] << " at " << sizeName << " after another page";
        }
    }
}

TEST_F (GuiWorldNames, NoTwoTextsOfARowPadOrScreenMeetAtBothSizesInEveryLanguage)
{
    for (int language = 0; language < 4; ++language)
        for (const auto& [width, height, sizeName] : sizes)
        {
            const auto where = juce::String (sizeName) + " " + vd::languageCode (language);

            // BROWSE: each sound row, each category row.
            showIn (language, width, height, 1);
            auto& browse = editor->getBrowserPanel();
            const auto& list = browse.getList();
            // The filter must leave the whole pack visible, or the loop below would check fewer
            // rows than there are categories.
            ASSERT_EQ (browse.getVisibleSounds().size(), vd::soundCategories.size());

            for (int index = 0; index < (int) browse.getVisibleSounds().size(); ++index)
            {
                const auto& sound = *browse.soundAtRow (index);
                // The columns are worked out from the width and height the list really gives its
                // rows at this window size, not from fixed numbers.
                const auto c = vd::sampleRowTextColumns (sound, list.getVisibleRowWidth(), list.getRowHeight());
                const auto rowWhere = where + " row " + sound.file.getFileName();
                expectApart ({ { "name", floatArea (c.text) }, { "length", floatArea (c.length) },
                               { "key pill", floatArea (c.key) }, { "star", floatArea (c.star) } },
                             rowWhere);
                // Keeping apart is not enough for the length: its column also has to be as wide as
                // the text, or the text would be cut or squeezed.
                EXPECT_GE ((float) c.length.getWidth(), widthOf (vd::sampleLengthFont(), vd::sampleLengthLabel (sound))) << rowWhere;
            }

            const auto& column = browse.getLayout().leftColumn;
            const auto entries = browse.categoriesInPack().size();
            // Each category must have a visible row, since the loop below asks for the bounds of
            // each one.
            ASSERT_EQ (vd::visibleCategoryRows (column, entries), entries) << where;

            for (int i = 0; i < entries; ++i)
            {
                const auto row = vd::categoryRowBounds (column, entries, i);
                // A count of two digits stands in for the real one, which is 1 per category in
                // this pack and would take less room.
                const auto texts = vd::categoryRowTexts (row, "18", vd::categoryRowTextSize (row), juce::Font::bold);
                expectApart ({ { "category", floatArea (texts.name) }, { "count", floatArea (texts.count) } }, where + " category row");

                // Comparing each row with the next is enough for a column of rows; the last one
                // has no next.
                if (i + 1 < entries)
                    expectApart ({ { "row", floatArea (row) }, { "next row", floatArea (vd::categoryRowBounds (column, entries, i + 1)) } },
                                 where);
            }

            // KIT: each pad.
            showIn (language, width, height, 2);
            auto& kit = dynamic_cast<KitPanel&> (editor->getPage (2));

            for (int pad = 0; pad < 16; ++pad)
            {
                const auto* sound = kit.padSound (pad);
                const auto padWhere = where + " pad " + juce::String (pad);
                const auto bounds = kit.getPadBounds (pad);
                const auto face = vd::padFace (sound, (float) bounds.getWidth() - 12.0f, 5.0f, (float) bounds.getHeight() - 13.0f);
                const auto& a = face.areas;
                expectApart ({ { "note", a.note }, { "key", a.key }, { "label", a.label }, { "dot", a.dot } }, padWhere);

                if (sound != nullptr)
                {
                    // The label must be shown whole, either on one line or split into the parts
                    // padLabelParts gives. A shortened text would match neither.
                    EXPECT_TRUE (face.lines == juce::StringArray (vd::padLabel (*sound)) || face.lines == vd::padLabelParts (*sound))
                        << padWhere;
                    // Lines set closer than the font's height would run into each other, even
                    // though the label's area as a whole stays clear of the others.
                    EXPECT_GE (face.lineHeight, face.font.getHeight()) << padWhere << ": the label's lines overlap";
                }
            }

            // SAMPLER: the envelope screen's caption and curve, the keyboard's C labels.
            showIn (language, width, height, 3);
            auto& sampler = dynamic_cast<SamplerPanel&> (editor->getPage (3));
            const auto& envelope = sampler.getEnvelopeScreen();
            const auto screen = EnvelopeScreen::areasFor (envelope.getWidth(), envelope.getHeight(), true);
            EXPECT_GE (screen.caption.getHeight(), 11.0f) << where;
            // The curve's area is made one pixel taller at the top and bottom, so the caption and
            // the letters have to leave that much room.
            expectApart ({ { "caption", screen.caption }, { "curve", screen.plot.expanded (0.0f, 1.0f) }, { "letters", screen.labels } },
                         where + " envelope");

            auto& keys = sampler.getKeys();

            for (int note = keys.getRangeStart(); note <= keys.getRangeEnd(); note += 1)
            {
                // MIDI notes divisible by 12 are the Cs: 60 passes, 61 does not. The note after a
                // C is its black neighbour, so a C at the very end of the range is skipped, having
                // no black key to compare with.
                if (note % 12 != 0 || note + 1 > keys.getRangeEnd())
                    continue;

                const auto white = keys.getRectangleForKey (note);
                const auto black = keys.getRectangleForKey (note + 1);
                // The second argument is the y position where the black keys end, and the label
                // has to fit into the part of the white key below it.
                const auto band = Keys::labelBand (white, white.getY() + keys.getBlackNoteLength());
                EXPECT_GE (band.getHeight(), 11.0f) << where << " key " << note;
                expectApart ({ { "C label", band }, { "black key", black } }, where + " keyboard");
            }
        }
}

TEST_F (GuiWorldNames, DialogIconsAreDrawnInTheLookAndWhole)
{
    vd::LookAndFeel look;

    for (int language = 0; language < 4; ++language)
        for (const auto& [icon, name] : { std::pair { juce::MessageBoxIconType::WarningIcon, "delete" },
                                         { juce::MessageBoxIconType::InfoIcon, "update" } })
        {
            vd::setLanguageIndex (language);
            // The pack's name and the count are put in after translation, so the question is
            // tested with a long name in each language.
            const auto question = vd::tr ("Move \"%1\" (%2 sounds) to the Trash?").replace ("%1", vdtest::worldPackName()).replace ("%2", "18");
            std::unique_ptr<juce::AlertWindow> dialog (look.createAlertWindow (vd::tr ("Delete pack"), question, vd::tr ("MOVE TO TRASH"),
                                                                             vd::tr ("CANCEL"), {}, icon, 2, nullptr));
            const auto where = juce::String (name) + "-" + vd::languageCode (language);
            const auto image = dialog->createComponentSnapshot (dialog->getLocalBounds());
            EXPECT_TRUE (vdtest::savePng (image, juce::File (VENDARO_BUILD_DIR).getChildFile ("world").getChildFile ("dialog-" + where + ".png")));

            // The icon lies whole inside the window, left of the text, and only there.
            const auto iconArea = vd::LookAndFeel::alertIconArea().toNearestInt();
            // Two pixels around the icon and eight inside the window's edge together ask for a
            // margin of at least ten.
            EXPECT_TRUE (dialog->getLocalBounds().reduced (8).contains (iconArea.expanded (2))) << where;
            EXPECT_LE (iconArea.getRight(), 80) << where;

            const auto accentPixels = [&] (juce::Rectangle<int> area)
            {
                int count = 0;

                // Strong red with limited blue picks out the accent colour and leaves out white,
                // whose blue of 255 is above the limit.
                for (int y = area.getY(); y < area.getBottom(); ++y)
                    for (int x = area.getX(); x < area.getRight(); ++x)
                        count += image.getPixelAt (x, y).getRed() > 200 && image.getPixelAt (x, y).getBlue() < 160;

                return count;
            };

            EXPECT_GT (accentPixels (iconArea), 60) << where;
            EXPECT_EQ (accentPixels ({ 0, 0, 20, 20 }), 0) << where << ": nothing is drawn into the corner";
        }
}

TEST_F (GuiWorldNames, ALanguageChangeReappliesTheFontsOfTextFieldsAndClosedComboBoxes)
{
    showIn (0, 1180, 760, 1);

    // The order changes between languages in both directions and comes back to 3, so a font left
    // over from the previous language would show up.
    for (auto language : { 3, 2, 0, 3 })
    {
        showIn (language, 1180, 760, 1);
        // Fetched after the change of language, so that it is the typeface the fields should have
        // now.
        const auto expected = vd::uiFont (14.0f).getTypefacePtr();
        const auto where = vd::languageCode (language);
        int combos = 0, fields = 0;

        for (auto* page : { &editor->getPage (1), &editor->getPage (2), &editor->getPage (3) })
            for (auto* child : page->getChildren())
            {
                // A combo box does not hand out the label that shows its text, so the label is
                // looked for among its children.
                if (auto* combo = dynamic_cast<juce::ComboBox*> (child))
                    for (auto* part : combo->getChildren())
                        if (auto* label = dynamic_cast<juce::Label*> (part))
                        {
                            ++combos;
                            EXPECT_EQ (label->getFont().getTypefacePtr(), expected) << where << " " << combo->getText();
                        }

                if (auto* field = dynamic_cast<juce::TextEditor*> (child))
                {
                    ++fields;
                    EXPECT_EQ (field->getFont().getTypefacePtr(), expected) << where;
                }
            }

        // Without these lower limits the test would pass even if the loops above had found no
        // widget to check.
        EXPECT_GE (combos, 5) << where;
        EXPECT_GE (fields, 1) << where;
    }
}

TEST_F (GuiWorldNames, JuceWidgetsDrawNamesInTheMixedFacesWhileAnEditorIsOpen)
{
    // The file chooser and other JUCE widgets ask for the default families.
    for (auto language : { 0, 3 })
    {
        vd::setLanguageIndex (language);
        editor->refreshTexts();

        for (const auto& family : { juce::Font::getDefaultSansSerifFontName(), juce::Font::getDefaultMonospacedFontName() })
        {
            const auto face = juce::Font (family, 14.0f, juce::Font::bold).getTypefacePtr();
            // The same family, size and style are asked for twice, once through JUCE and once
            // directly, and must lead to the same typeface object.
            EXPECT_EQ (face, vd::mixedTypefaceFor (juce::Font (family, 14.0f, juce::Font::bold))) << family;

            juce::Path box, night;
            // U+0378 is not assigned to a character, so its outline is what the face draws for a
            // missing one. The character 夜 must have an outline, and one with other bounds, or it
            // would be shown as that same box.
            face->getOutlineForGlyph (0x378, box);
            face->getOutlineForGlyph (0x591c, night); // 夜
            EXPECT_FALSE (night.isEmpty() || night.getBounds() == box.getBounds()) << family;
        }
    }

    // The replacement of the default families must end with the editor, so a font made afterwards
    // has to get another typeface.
    editor.reset();
    EXPECT_NE (juce::Font (14.0f).getTypefacePtr()->getName(), vd::mixedSansFamily) << "JUCE's own faces once the editor is gone";
}
}
