#pragma once

// The SAMPLER page's test fixture: a real processor, the page on it and a small pack.

#include <gtest/gtest.h>

#include "PackFixtures.h"
#include "PageFixtures.h"
#include "TestHelpers.h"
#include "Language.h"
#include "look/LookAndFeel.h"
#include "packs/Folders.h"
#include "pages/SamplerPanel.h"
#include "processor/VendaroProcessor.h"

#include <thread>

namespace vdtest
{
/** A short sound whose level rises and falls, so that its overview has a shape. */
inline bool writeShapedWav (const juce::File& file, int frames)
{
    const auto buffer = vdtest::makeBuffer (2, frames, [frames] (int i)
    {
        const auto t = (float) i / (float) frames;
        return 0.8f * std::sin (t * 3.14159f) * std::sin ((float) i * 0.05f) * (0.5f + 0.5f * std::sin (t * 40.0f));
    });
    return vdtest::writeWav (file, buffer, 44100.0, 16);
}

/** The test pack: two kicks, a bass with a note below C1, a percussion loop, a chord loop in
    D and a file that is no audio. */
inline juce::File writeSamplerPack()
{
    const auto folder = vd::packsFolder().getChildFile ("Sampler Pack");
    folder.deleteRecursively();
    folder.createDirectory();

    for (const auto* name : { "012_deep_kick.wav", "kick.wav", "bass_01.wav", "perc_loop_01.wav", "chord_loop_01.wav" })
        writeShapedWav (folder.getChildFile (name), 22050);

    folder.getChildFile ("broken.wav").replaceWithText ("not a sound");

    const juce::StringArray samples {
        R"({ "id": "k1", "category": "kick", "section": "oneshot", "file": "012_deep_kick.wav" })",
        R"({ "id": "k2", "category": "kick", "section": "oneshot", "file": "kick.wav" })",
        R"({ "id": "b1", "category": "bass", "section": "oneshot", "note": "A1", "file": "bass_01.wav" })",
        R"({ "id": "p1", "category": "perc_loop", "section": "loop", "bars": 2, "bpm": 120, "file": "perc_loop_01.wav" })",
        R"({ "id": "c1", "category": "chord_loop", "section": "loop", "bars": 1, "bpm": 95.5, "key": "D", "file": "chord_loop_01.wav" })",
        R"({ "id": "x1", "category": "chord", "section": "oneshot", "file": "broken.wav" })",
    };

    vdtest::writePack (folder.getParentDirectory(), folder.getFileName(),
                       vdtest::manifestWith (R"("name": "Sampler Pack", "samples": [)" + samples.joinIntoString (",") + "]"));
    return folder;
}

/** Counts the begin and end of a parameter's change gestures. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    int begins = 0, ends = 0;

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
};

/** Sets a parameter from another thread, as a host's automation does. */
inline void setFromHost (VendaroProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    std::thread host ([parameter, value] { parameter->setValueNotifyingHost (parameter->convertTo0to1 (value)); });
    host.join();
}

/** How many pixels of the area differ clearly from the colour at its top-left corner. */
inline int markedPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    const auto ground = image.getPixelAt (area.getX(), area.getY());
    int marked = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            marked += std::abs (image.getPixelAt (x, y).getBrightness() - ground.getBrightness()) > 0.3f ? 1 : 0;

    return marked;
}

class GuiSamplerPanel : public ::testing::Test
{
protected:
    vd::LookAndFeel look;
    std::unique_ptr<VendaroProcessor> processor = std::make_unique<VendaroProcessor>();
    std::unique_ptr<SamplerPanel> panel;
    juce::File packFolder = writeSamplerPack();

    GuiSamplerPanel()
    {
        vd::setLanguageIndex (0);
        processor->state.setProperty ("lastPack", packFolder.getFullPathName(), nullptr);
        processor->setMidiTarget (1);
    }

    ~GuiSamplerPanel() override
    {
        if (panel != nullptr)
            panel->setLookAndFeel (nullptr);

        panel.reset();
        vd::setLanguageIndex (0);
    }

    SamplerPanel& show (int width = 1180, int height = 652)
    {
        panel = std::make_unique<SamplerPanel> (*processor);
        panel->setLookAndFeel (&look);
        panel->setBounds (0, 0, width, height);
        panel->setVisible (true);
        return *panel;
    }

    const vd::Sound& sound (const juce::String& fileName) const
    {
        const auto& sounds = panel->listedPack()->sounds;
        const auto found = std::find_if (sounds.begin(), sounds.end(), [&] (const vd::Sound& s) { return s.file.getFileName() == fileName; });
        EXPECT_NE (found, sounds.end()) << fileName;
        return *found;
    }

    float raw (const char* id) const { return processor->rawParameterValue (id, -1.0f); }

    juce::Rectangle<int> boundsOf (juce::Component& c) const { return c.getBounds(); }
};

}
