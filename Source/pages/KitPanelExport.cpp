// The KIT page's export: the kit as a Drum Rack into Live's User Library, or as one kit folder
// of numbered WAVs and the rack into a folder the user picks.

#include "pages/KitPanel.h"

#include "Language.h"
#include "look/Icons.h"
#include "packs/DrumRackExport.h"
#include "packs/LiveUserLibrary.h"
#include "platform/FileSystem.h"
#include "platform/Launcher.h"
#include "platform/UserFolders.h"
#include "processor/VendaroProcessor.h"

juce::String KitPanel::kitName() const
{
    return pack != nullptr ? pack->name + " Kit" : juce::String();
}

std::vector<TrayItem> KitPanel::exportItems() const
{
    const auto liveAvailable = vd::findLiveUserLibrary().isDirectory();

    return { { 1, vd::iconGrid, vd::tr ("Drum Rack in Live"),
               vd::tr (liveAvailable ? "Into Live's browser: Drum Rack > Vendaro" : "No Live User Library on this computer"),
               juce::Colour (0xffff9e33), liveAvailable },
             { 2, vd::iconFolder, vd::tr ("Kit folder"), vd::tr ("16 numbered WAVs + the rack, for any DAW"),
               juce::Colour (0xff4ddbcc), true } };
}

void KitPanel::showExportMenu()
{
    if (pack == nullptr)
        return;

    TrayOverlay::show (exportButton, vd::tr ("EXPORT KIT"), exportItems(),
                       [safe = juce::Component::SafePointer<KitPanel> (this)] (int id)
                       {
                           if (safe != nullptr && (id == 1 || id == 2))
                               safe->exportKit (id == 1);
                       });
}

void KitPanel::exportKit (bool toLive)
{
    if (pack == nullptr)
        return;

    if (! toLive)
    {
        chooser = std::make_unique<juce::FileChooser> (vd::tr ("Where should the kit go?"), vd::desktopFolder(), juce::String(), true);

        // The chooser belongs to the page: destroying the page destroys it and its callback.
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                              [this] (const juce::FileChooser& chosen) { exportKitInto (chosen.getResult()); });
        return;
    }

    // Without a library the folders below it would be made from the root of the file system.
    const auto library = vd::findLiveUserLibrary();

    if (! library.isDirectory())
        return exportFinished (vd::tr ("No Live User Library on this computer"), {}, {}, true);

    startKitExport (kitName(), library.getChildFile ("Samples/Vendaro"),
                    library.getChildFile ("Presets/Vuzezezozaz/Drum Rack/Vendaro"), true);
}

void KitPanel::exportKitInto (const juce::File& folder)
{
    if (pack == nullptr || ! folder.isDirectory())
        return;

    startKitExport (kitName(), folder, folder, false);
}

void KitPanel::startKitExport (const juce::String& name, const juce::File& samplesRoot, const juce::File& presetsFolder, bool toLive)
{
    // The sounds are copied on a thread of the processor's, from copies of the kit and the
    // pack; a second export waits until this one has ended.
    if (exportRunning)
        return;

    exportRunning = true;

    processor.exports.start ([kit = kitTree().createCopy(), packCopy = *pack, name, samplesRoot, presetsFolder, toLive,
                              page = juce::Component::SafePointer<KitPanel> (this)]
    {
        juce::File wavFolder, rack;
        const auto result = vd::exportDrumRack (kit, packCopy, name, samplesRoot, presetsFolder, wavFolder, rack);

        // The kit folder holds the WAVs and the rack; a rack that cannot move stays beside it.
        if (const auto inKitFolder = vd::childOf (wavFolder, rack.getFileName());
            ! toLive && result.wasOk() && vd::renameNoReplace (rack, inKitFolder))
            rack = inKitFolder;

        // The page is only carried here, never touched: it may be gone already.
        juce::MessageManager::callAsync ([page, error = result.getErrorMessage(), wavFolder, rack, toLive]
        {
            if (auto* target = page.getComponent())
            {
                target->exportRunning = false;
                target->exportFinished (error, wavFolder, rack, toLive);
            }
        });
    });
}

void KitPanel::exportFinished (const juce::String& error, const juce::File& wavFolder, const juce::File& rack, bool toLive)
{
    if (error.isNotEmpty())
        return setStatus (vd::tr ("Export failed: %1", { error }), true);

    if (toLive)
        return setStatus (vd::tr ("In Live's browser: User Library > Presets > Vuzezezozaz > Drum Rack > Vendaro > %1",
                                  { rack.getFileNameWithoutExtension() }), false);

    setStatus (vd::tr ("Kit written to %1", { wavFolder.getFileName() }), false);
    vd::showInFileManager (rack);
}
