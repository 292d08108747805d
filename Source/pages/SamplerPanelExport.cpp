// The SAMPLER page's EXPORT: the loaded sound with the page's settings as a Simpler preset in
// Live's User Library, or as a WAV with its tags in a folder the user picks.

#include "pages/SamplerPanel.h"

#include "Language.h"
#include "look/Icons.h"
#include "packs/LiveUserLibrary.h"
#include "packs/SamplerWavExport.h"
#include "packs/SimplerExport.h"
#include "platform/FileSystem.h"
#include "platform/Launcher.h"
#include "platform/UserFolders.h"
#include "processor/VendaroProcessor.h"

namespace
{
// Asks the disk, not just the engine: a sound whose file has been moved or deleted since it was
// loaded counts as not loaded, because an export reads that file again.
bool isLoadedFile (const juce::String& path)
{
    return vd::storedFile (path).existsAsFile();
}

juce::String failure (const juce::Result& result)
{
    return vd::tr ("Export failed: %1", { result.getErrorMessage() });
}
}

std::vector<TrayItem> SamplerPanel::exportTrayItems() const
{
    const bool loaded = isLoadedFile (processor.samplerEngine.soundFile());
    const bool live = vd::findLiveUserLibrary().isDirectory();
    const auto loadFirst = vd::tr ("Load a sound first");

    // A missing sound is reported ahead of a missing library, and the Simpler card needs both.
    // showExportMenu relies on the IDs: 1 is the Simpler, anything else the WAV.
    return {
        { 1, vd::iconGrid, vd::tr ("Simpler in Live"),
          ! loaded ? loadFirst : live ? vd::tr ("Into Live's browser: Simpler > Vendaro") : vd::tr ("No Live User Library on this computer"),
          juce::Colour (0xffff9e33), loaded && live },
        { 2, vd::iconLevels, vd::tr ("WAV with tags"),
          loaded ? vd::tr ("The part between the markers, root and loop inside") : loadFirst,
          juce::Colour (0xff4ddbcc), loaded },
    };
}

void SamplerPanel::showExportMenu()
{
    // The page may be deleted while the tray is open; the callback then finds a null pointer and
    // does nothing.
    juce::Component::SafePointer<SamplerPanel> page (this);

    TrayOverlay::show (exportButton, vd::tr ("EXPORT SAMPLER"), exportTrayItems(), [page] (int id)
    {
        if (page != nullptr)
            page->exportChosen (id == 1);
    });
}

SamplerSettings SamplerPanel::collectSamplerSettings() const
{
    // The writers take the sound's playback; the voice mode and the filter stay at their defaults.
    auto settings = processor.readSamplerSettings();
    // Only the fields listed here are reset. A field added to SamplerSettings is exported as the
    // page has it unless it gets a line of its own below.
    const SamplerSettings defaults;
    settings.voices = defaults.voices;
    settings.filter = defaults.filter;
    settings.cutoff = defaults.cutoff;
    settings.resonance = defaults.resonance;
    settings.envAmount = defaults.envAmount;
    settings.hostBpm = defaults.hostBpm;
    return settings;
}

// Gathers the sound from the engine (file and root) and the Sampler tree (name, bpm and beats).
// Without a stored name the file's name serves, and a missing bpm or beats becomes 0, the beats
// loadSound stores for sounds that aren't loops.
SamplerSoundInfo SamplerPanel::collectExportSound() const
{
    const auto sampler = samplerTree();
    const auto path = processor.samplerEngine.soundFile();

    SamplerSoundInfo sound;
    sound.file = vd::storedFile (path);
    sound.name = sampler.hasProperty ("name") ? sampler.getProperty ("name").toString() : sound.file.getFileNameWithoutExtension();
    sound.rootNote = rootNote();
    sound.bpm = (double) sampler.getProperty ("bpm", 0.0);
    sound.beats = (int) sampler.getProperty ("beats", 0);
    return sound;
}

void SamplerPanel::exportChosen (bool toSimpler)
{
    // Both are copied before the chooser opens, so the WAV is written from the sound and settings
    // of this moment, even if the page changes while the user picks a folder.
    const auto sound = collectExportSound();
    const auto settings = collectSamplerSettings();

    if (toSimpler)
        return exportSimplerToLive (sound, settings);

    // The chooser belongs to the page: deleting the page deletes it and cancels the callback.
    chooser = std::make_unique<juce::FileChooser> (vd::tr ("Where should the WAV go?"), vd::desktopFolder(), juce::String(), true);
    // The call returns at once, so the chooser has to live on in its member until the callback.
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [this, sound, settings] (const juce::FileChooser& chosen) { exportWavWithTags (chosen, sound, settings); });
}

void SamplerPanel::exportSimplerToLive (const SamplerSoundInfo& sound, const SamplerSettings& settings)
{
    const auto library = vd::findLiveUserLibrary();

    // The card is disabled without a library, but the library may have gone since the tray opened.
    if (! library.isDirectory())
        return setStatus (vd::tr ("Export failed: %1", { vd::tr ("No Live User Library on this computer") }), true);

    // The work runs on another thread, so it captures copies and never the page. The second lambda
    // gets the page as an argument and captures nothing, so it can't hold a stale one.
    runExport ([sound, settings, samples = library.getChildFile ("Samples/Vendaro/Sampler"),
                presets = library.getChildFile ("Presets/Vuzezezozaz/Simpler/Vendaro")] (juce::File& preset)
               { return vd::exportSimpler (sound, settings, samples, presets, preset); },
               [] (SamplerPanel& page, const juce::Result& result, const juce::File& preset)
               {
                   if (result.failed())
                       return page.setStatus (failure (result), true);

                   page.setStatus (vd::tr ("In Live's browser: Simpler > Vendaro > %1", { preset.getFileNameWithoutExtension() }), false);
               });
}

void SamplerPanel::exportWavWithTags (const juce::FileChooser& chosen, const SamplerSoundInfo& sound, const SamplerSettings& settings)
{
    // A cancelled chooser gives an empty File, and the export then ends without a message.
    const auto folder = chosen.getResult();

    if (folder != juce::File() && folder.isDirectory())
        writeWavWithTags (folder, sound, settings);
}

void SamplerPanel::writeWavWithTags (const juce::File& folder, const SamplerSoundInfo& sound, const SamplerSettings& settings)
{
    runExport ([folder, sound, settings] (juce::File& wav) { return vd::exportSamplerWav (sound, settings, folder, wav); },
               [] (SamplerPanel& page, const juce::Result& result, const juce::File& wav)
               {
                   if (result.failed())
                       return page.setStatus (failure (result), true);

                   page.setStatus (vd::tr ("Written: %1", { wav.getFileName() }), false);
                   vd::showInFileManager (wav);
               });
}

// Takes an export from the message thread to a worker and its result back. A call made while one
// is running returns at once and isn't queued. If the page has gone by the end, the file stays
// written but finished isn't called.
void SamplerPanel::runExport (std::function<juce::Result (juce::File&)> work,
                              std::function<void (SamplerPanel&, const juce::Result&, const juce::File&)> finished)
{
    // The sound is read and copied on a thread of the processor's; a second export waits
    // until this one has ended.
    if (exportRunning)
        return;

    // Set here and cleared in the callback below, both on the message thread, so a plain bool is
    // enough.
    exportRunning = true;

    processor.exports.start ([work = std::move (work), finished = std::move (finished), page = juce::Component::SafePointer<SamplerPanel> (this)]
    {
        juce::File written;
        const auto result = work (written);

        // The page is only carried here, never touched: it may be gone already.
        juce::MessageManager::callAsync ([page, finished, result, written]
        {
            // Checked on the message thread, where components are deleted, so the page can't
            // vanish between this test and its use.
            if (auto* target = page.getComponent())
            {
                target->exportRunning = false;
                finished (*target, result, written);
            }
        });
    });
}
