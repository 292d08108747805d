#include "BrowseFixtures.h"
#include "WorldNames.h"

#include "editor/Categories.h"
#include "editor/VendaroEditor.h"
#include "packs/Settings.h"
#include "pages/SamplerPanel.h"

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
        pack = writeWorldPack();
        processor = std::make_unique<VendaroProcessor>();
        processor->prepareToPlay (44100.0, 512);
        editor = std::make_unique<VendaroEditor> (*processor);
        editor->setVisible (true);
    }

    ~GuiWorldNames() override
    {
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
            const auto name = names[index % names.size()] + (index < names.size() ? "" : " " + juce::String (index));
            auto sound = category.group == 1 ? vdtest::loopSound (name + ".wav", 120.0, 4, category.id)
                                             : vdtest::oneShot (name + ".wav", category.id);
            sound.key = category.group == 1 ? "Am" : "";
            sounds.push_back (sound);
            ++index;
        }

        return vdtest::writeSoundPack (vd::packsFolder(), vdtest::worldPackName(), "2024-01-01", sounds);
    }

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
        vd::setLanguageIndex (language);
        editor->refreshTexts();
        editor->setSize (width, height);
        editor->setPage (page);

        if (page == 3)
            if (auto* sampler = dynamic_cast<SamplerPanel*> (&editor->getPage (3)))
                if (auto* sound = sampler->soundAt (0))
                    sampler->loadSound (*sound);
    }

    void save (const juce::String& name)
    {
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_TRUE (vdtest::savePng (image, juce::File (VENDARO_BUILD_DIR).getChildFile ("world").getChildFile (name + ".png")));
    }
};

const char* const pageNames[] = { "make", "browse", "kit", "sampler" };

TEST_F (GuiWorldNames, SnapshotsOfEveryPageInEveryLanguageAtTheDefaultAndSmallestSizes)
{
    addWorldTracks();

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
                    editor->getBrowserPanel().getList().scrollToEnsureRowIsOnscreen (0);
                }
            }
}
}
