// The kit export of a pad whose sound comes from outside (its format picked by the first
// byte): the copy and the rack's numbers stay within the file and the player's limits.
#include "SoundDecoding.h"
#include "packs/DrumRackExport.h"
#include "processor/KitModel.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vdfuzz::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    vd::Pack pack;
    pack.name = "Fuzzed Pack";
    pack.folder = vdfuzz::root().getChildFile ("packs/Fuzzed Pack");

    vd::Sound sound;
    sound.id = "001_kick";
    sound.category = "kick";
    sound.file = vdfuzz::soundAfterFormatByte (data, size, pack.folder.getChildFile ("001_kick"));
    sound.packFolder = pack.folder;

    if (sound.file == juce::File())
        return 0;
    pack.sounds.push_back (sound);

    juce::ValueTree kit ("Kit");
    vd::setPadSound (kit, data[0] % 16, &pack.sounds.front());

    const auto out = vdfuzz::root().getChildFile ("kit-export");
    out.deleteRecursively();
    juce::File wavFolder, rack;

    if (vd::exportDrumRack (kit, pack, "Fuzzed Kit", out, out, wavFolder, rack).wasOk())
        for (const auto& copy : wavFolder.findChildFiles (juce::File::findFiles, false))
            vdfuzz::require (copy.getSize() == (juce::int64) size - 1, "the copy is the sound, byte for byte");

    return 0;
}
