/*
 * Exports a kit as a drum rack preset together with its own folder of sound copies. The kit is
 * first checked and reduced to the pads whose files can be copied, before anything is created on
 * disk. Each remaining pad is then copied and its copy opened to fill one branch of an XML
 * template. The branches are joined between a head and a tail, and the gzipped preset is written
 * last, so a failed copy leaves no preset behind.
 */
#include "packs/DrumRackExport.h"

#include "BinaryData.h"
#include "packs/ExportFiles.h"
#include "packs/PackPaths.h"
#include "platform/FileSystem.h"
#include "processor/AudioFileOpening.h"
#include "processor/KitModel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace vd
{
namespace
{
    constexpr int padCount = 16;

    /** What the export needs of one pad of the kit. */
    struct PadSound
    {
        // Counts from 0 to 15. It sets the file name's number and note as well as the {RECV}
        // value, so it must stay the kit's own pad index even when other pads are skipped.
        int index = 0;
        juce::String category;
        juce::File file;
    };

    /** The pack's sound on the pad when its file is there to copy. A sound the pad borrows from
        another pack counts only while its file lies inside that pack's own folder, so that a kit
        from a host project cannot have the export copy files of its choosing. */
    std::optional<PadSound> readPad (const juce::ValueTree& kit, int index, const Pack& pack)
    {
        const auto* sound = findPadSound (kit, index, pack);

        if (sound == nullptr || sound->file.getFullPathName().isEmpty() || ! sound->file.existsAsFile())
            return std::nullopt;

        if (! samePath (sound->packFolder, pack.folder) && ! isInsidePack (sound->file, sound->packFolder))
            return std::nullopt;

        return PadSound { index, sound->category, sound->file };
    }

    /** "01 C1 kick deep.wav" for pad 0 playing 007_kick_deep.wav. */
    juce::String padFileName (const PadSound& pad)
    {
        const auto base = pad.file.getFileNameWithoutExtension();
        const auto label = base.contains ("_") ? base.fromFirstOccurrenceOf ("_", false, false) : juce::String();

        // The leading pad number keeps the names distinct when several pads play the same file.
        return juce::String (pad.index + 1).paddedLeft ('0', 2) + " " + padNoteName (pad.index, true, true) + " "
             + juce::File::createLegalFileName (label.replaceCharacter ('_', ' ')) + ".wav";
    }

    juce::String branchFor (const juce::String& branchTemplate, const PadSound& pad, const juce::File& copy,
                            const juce::AudioFormatReader& reader, int branchNumber)
    {
        auto values = samplePlaceholders (copy, reader);
        values.set ("{NAME}", copy.getFileNameWithoutExtension());
        // Falls as the pad index rises: pad 0 gives 92 and pad 15 gives 77.
        values.set ("{RECV}", juce::String (92 - pad.index));

        // The match is on the template's exact text, and a replacement that finds nothing leaves
        // the branch unchanged without an error, so the template and these literals must change
        // together.
        auto branch = fillTemplate (branchTemplate, values)
                          .replaceFirstOccurrenceOf ("<DrumBranchPreset Id=\"0\">",
                                                     "<DrumBranchPreset Id=\"" + juce::String (branchNumber) + "\">");

        // Hats share choke group 1, so that one hat cuts off another; other pads keep the
        // template's group 0.
        if (isHatCategory (pad.category))
            branch = branch.replace ("<ChokeGroup Value=\"0\" />", "<ChokeGroup Value=\"1\" />");

        return branch;
    }
}

juce::Result exportDrumRack (const juce::ValueTree& kit,
                             const Pack& pack,
                             const juce::String& kitName,
                             const juce::File& samplesRoot,
                             const juce::File& presetsFolder,
                             juce::File& wavFolder,
                             juce::File& rackFile)
{
    // A name made only of spaces or characters illegal in file names ends up empty here and is
    // refused below.
    const auto folderName = juce::File::createLegalFileName (kitName).trim();

    if (folderName.isEmpty())
        return exportFailure ("The kit needs a name");

    if (kitIsEmpty (kit))
        return exportFailure ("The kit has no sounds yet");

    std::vector<PadSound> pads;

    for (int index = 0; index < padCount; ++index)
        if (auto pad = readPad (kit, index, pack))
            pads.push_back (std::move (*pad));

    if (pads.empty())
        return exportFailure ("None of the kit's sound files exist any more");

    wavFolder = uniqueFile (samplesRoot, folderName, {});

    if (! wavFolder.createDirectory())
        return exportFailure ("Couldn't make %1", wavFolder.getFullPathName());

    const auto branchTemplate = resourceText (VendaroBinary::drumrack_branch_xml, VendaroBinary::drumrack_branch_xmlSize);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    juce::String branches;
    // Counts exported pads without gaps, unlike the pad index: with only pads 0 and 3 present, the
    // Ids are 0 and 1 while {RECV} is 92 and 89.
    int branchNumber = 0;

    for (const auto& pad : pads)
    {
        const auto copy = wavFolder.getChildFile (padFileName (pad));

        if (! copySoundFile (pad.file, copy))
            return exportFailure ("Couldn't copy %1", pad.file.getFileName());

        const std::unique_ptr<juce::AudioFormatReader> reader (openAudioFile (copy, formats));

        if (reader == nullptr)
            return exportFailure ("Couldn't read %1", copy.getFileName());

        branches << branchFor (branchTemplate, pad, copy, *reader, branchNumber++) << "\n";
    }

    juce::StringPairArray rackName;
    rackName.set ("{RACKNAME}", kitName);

    // Only the head goes through the rack name's placeholders; the finished branches are appended
    // afterwards and not searched again.
    const auto document = fillTemplate (resourceText (VendaroBinary::drumrack_head_xml, VendaroBinary::drumrack_head_xmlSize), rackName)
                        + branches
                        + resourceText (VendaroBinary::drumrack_tail_xml, VendaroBinary::drumrack_tail_xmlSize);

    if (! presetsFolder.createDirectory())
        return exportFailure ("Couldn't make %1", presetsFolder.getFullPathName());

    rackFile = uniqueFile (presetsFolder, folderName, ".adg");
    return writeGzipFile (rackFile, document);
}
}
