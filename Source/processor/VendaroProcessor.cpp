/*
 * Renders the plug-in's audio and keeps the saved session in step with the sampler and the kit
 * player. Each block merges on-screen keys into the host's MIDI, routes the result to one of the
 * two players and mixes the file preview in last. The state tree records which pack, pads and
 * sampler sound are in use; restoring a session replaces that tree and then reloads the players
 * from it. Settings such as the MIDI target and the volume reach the audio block through atomics,
 * while lastMidiTarget and allNotesOffPending carry the routing from one block to the next.
 */
#include "processor/VendaroProcessor.h"

#include "packs/Favourites.h"
#include "packs/SafeXml.h"
#include "platform/FileSystem.h"
#include "processor/KitModel.h"

namespace vd
{
// The result counts as synced only when the host is playing and also gives a finite beat position,
// so a playing host without one reads as stopped at beat 0. The tempo is filled in either way.
HostPosition readHostPosition (juce::AudioPlayHead* playHead)
{
    HostPosition result;

    if (playHead == nullptr)
        return result;

    const auto position = playHead->getPosition();

    if (! position.hasValue())
        return result;

    result.bpm = position->getBpm().orFallback (0.0);

    if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
    {
        result.ppq = *ppq;
        result.synced = position->getIsPlaying();
    }

    return result;
}

int countNoteOns (const juce::MidiBuffer& midi)
{
    int count = 0;

    for (const auto event : midi)
    {
        const auto* bytes = event.data;

        // The size test comes first so that shorter messages are not read past their end. The mask
        // drops the channel, so 0x93 counts just as 0x90 does; a note-on with velocity 0 is a
        // note-off by MIDI convention.
        if (event.numBytes >= 3 && (bytes[0] & 0xf0) == 0x90 && bytes[2] > 0)
            ++count;
    }

    return count;
}
}

namespace
{
/** The path with the old folder's part replaced by the new folder when it lies inside the
    old folder; else the path unchanged. */
juce::String relocatedPath (const juce::String& path, const juce::String& oldFolder, const juce::String& newFolder)
{
    // The separator keeps siblings apart: for the old folder /a/Kit, /a/Kit2/x.wav stays as it is,
    // while /a/Kit/x.wav becomes the new folder plus /x.wav.
    const auto prefix = oldFolder + juce::File::getSeparatorString();
    return path.startsWith (prefix) ? newFolder + path.substring (oldFolder.length()) : path;
}

// The tree is passed by value but shares its data with the caller's, so the write lands there. A
// missing property reads as an empty string, so a pad without a file does not gain an empty one.
void setIfChanged (juce::ValueTree tree, const juce::Identifier& key, const juce::String& value)
{
    if (tree.getProperty (key).toString() != value)
        tree.setProperty (key, value, nullptr);
}
}

//==============================================================================
VendaroProcessor::VendaroProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMS", createParameterLayout())
{
    formatManager.registerBasicFormats();
    allNotesOffMidi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

    // The pointers are looked up by id once, so that the audio block needs no string search. They
    // stay valid as long as parameters exists.
    for (int i = 0; i < vd::paramIds::count; ++i)
        rawParameters[(size_t) i] = parameters.getRawParameterValue (vd::paramIds::all[i]);
}

VendaroProcessor::~VendaroProcessor() = default;

const juce::String VendaroProcessor::getName() const { return "Vendaro"; }

void VendaroProcessor::prepareToPlay (double sampleRate, int)
{
    previewHostRate = sampleRate;
    kitPlayer.setSampleRate (sampleRate);
    samplerEngine.setSampleRate (sampleRate);
    // Gain change per sample for a full fade: at 48000 Hz, 6 ms is 288 samples, giving a step of
    // 1/288, and the 4 ms fade-in takes 192 samples.
    previewFadeOutStep = (float) (1.0 / (sampleRate * 0.006));
    previewFadeInStep = (float) (1.0 / (sampleRate * 0.004));

    // Room for the block's MIDI behind a pending All Notes Off, so merging does not allocate.
    samplerMidi.ensureSize (4096);
}

void VendaroProcessor::releaseResources() {}

// Leaving the sampler makes an All Notes Off pending, and it is offered in every block until
// samplerTookMidi confirms it, so a block the sampler does not take cannot lose it. The returned
// pointers refer to members or to the caller's buffer, so they hold for the current block only.
VendaroProcessor::MidiRoute VendaroProcessor::routeMidi (int target, const juce::MidiBuffer& midi)
{
    // Compares with the previous block's target, so lastMidiTarget may only be updated after this
    // test.
    if (lastMidiTarget == 1 && target != 1)
        allNotesOffPending = true;

    lastMidiTarget = target;

    if (target != 1)
        return { allNotesOffPending ? &allNotesOffMidi : &emptyMidi, &midi };

    if (! allNotesOffPending)
        return { &midi, &emptyMidi };

    // Back on the sampler before it took the All Notes Off: deliver it ahead of the block's MIDI.
    samplerMidi.clear();
    // Events added later at the same sample go behind those already there, so a note-on at sample
    // 0 follows the All Notes Off and is not cut by it. A length of -1 takes all events.
    samplerMidi.addEvents (allNotesOffMidi, 0, -1, 0);
    samplerMidi.addEvents (midi, 0, -1, 0);
    return { &samplerMidi, &emptyMidi };
}

void VendaroProcessor::samplerTookMidi (bool taken)
{
    if (taken)
        allNotesOffPending = false;
}

void VendaroProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    // The buffer may arrive with old contents, and the plug-in has no input bus whose audio would
    // need keeping.
    buffer.clear();

    // The on-screen keyboard's notes come and go through rings: its state's lock is the message thread's.
    keyboardNotes.showPlayed (midi);
    // Added after showPlayed, so that the keyboard's own notes are not shown back to it as played.
    // From here on the count and the routing treat both sources alike.
    keyboardNotes.addTo (midi);
    noteOnCount += vd::countNoteOns (midi);

    // Read once, so that the routing and the preview test below agree even if the target changes
    // during the block.
    const int target = midiTarget.load();
    auto settings = readSamplerSettings();
    const auto position = vd::readHostPosition (getPlayHead());
    settings.hostBpm = position.bpm;
    // A NaN or infinite tempo is published as 0, the same value as no tempo.
    hostBpm = std::isfinite (settings.hostBpm) ? settings.hostBpm : 0.0;

    const auto route = routeMidi (target, midi);
    samplerTookMidi (samplerEngine.process (buffer, *route.sampler, settings));

    // The kit player must stay the left operand: with the target test first, it would not be
    // processed at all while the sampler has the MIDI.
    if (kitPlayer.process (buffer, *route.kit, volume.load()) && target != 1)
        previewRestart = true;

    mixPreview (buffer, position.ppq, position.synced);
}

double VendaroProcessor::getTailLengthSeconds() const { return 0.0; }
bool VendaroProcessor::acceptsMidi() const { return true; }
bool VendaroProcessor::producesMidi() const { return false; }
bool VendaroProcessor::isMidiEffect() const { return false; }

bool VendaroProcessor::hasEditor() const { return true; }
int VendaroProcessor::getNumPrograms() { return 1; }
int VendaroProcessor::getCurrentProgram() { return 0; }
void VendaroProcessor::setCurrentProgram (int) {}
const juce::String VendaroProcessor::getProgramName (int) { return {}; }
void VendaroProcessor::changeProgramName (int, const juce::String&) {}

bool VendaroProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::stereo() || output == juce::AudioChannelSet::mono();
}

juce::AudioProcessorValueTreeState::ParameterLayout VendaroProcessor::createParameterLayout()
{
    return vd::createSamplerParameterLayout();
}

float VendaroProcessor::rawParameterValue (const juce::String& id, float fallback) const
{
    const auto* value = parameters.getRawParameterValue (id);

    if (value == nullptr)
        return fallback;

    // Loaded once, so that the value tested is also the value returned.
    const auto raw = value->load();
    return std::isfinite (raw) ? raw : fallback;
}

SamplerSettings VendaroProcessor::readSamplerSettings() const
{
    float raw[vd::paramIds::count];

    // The values keep the order of paramIds::all, in which the constructor filled the pointers.
    // Each is loaded on its own, so a change made meanwhile may show in some of them only.
    for (size_t i = 0; i < rawParameters.size(); ++i)
        raw[i] = rawParameters[i]->load();

    return vd::samplerSettingsFromRaw (raw);
}

void VendaroProcessor::setMidiTarget (int target)
{
    // exchange returns the former target, so keys are released only on a real change; channel 0
    // means all channels.
    if (midiTarget.exchange (target) != target)
        keyboardState.allNotesOff (0);

    state.setProperty ("midiTarget", target, nullptr);
}

//==============================================================================
juce::File VendaroProcessor::getKitPack() const
{
    return vd::storedFile (state.getProperty ("kitPack"));
}

void VendaroProcessor::setKitPack (const juce::File& packFolder)
{
    // Written before the reload, because loadPadSound gets the folder from getKitPack.
    state.setProperty ("kitPack", packFolder.getFullPathName(), nullptr);
    reloadKitPads();
}

void VendaroProcessor::reloadKitPads()
{
    for (int pad = 0; pad < KitPlayer::numPads; ++pad)
        loadPadSound (pad);
}

// The returned tree shares its data with the state, so edits to it are saved with the session. The
// first kit with exactly this path wins, so there should be one per folder.
juce::ValueTree VendaroProcessor::getKitTree (const juce::File& packFolder)
{
    auto kits = state.getOrCreateChildWithName ("Kits", nullptr);
    const auto path = packFolder.getFullPathName();

    for (auto kit : kits)
        if (kit.getProperty ("pack").toString() == path)
            return kit;

    juce::ValueTree kit ("Kit");
    kit.setProperty ("pack", path, nullptr);
    kits.appendChild (kit, nullptr);
    return kit;
}

void VendaroProcessor::loadPadSound (int pad)
{
    const auto pack = getKitPack();

    // The Favourites pseudo-pack has no folder on disk, yet its kit plays like any other.
    const auto isKitOfAPack = pack.isDirectory() || (pack != juce::File() && vd::isFavouritesFolder (pack));

    if (! isKitOfAPack)
        return kitPlayer.clearPad (pad);

    const auto padTree = vd::getPad (getKitTree (pack), pad);
    const auto file = vd::storedFile (padTree.getProperty ("file"));

    // The file is checked against the current pack and the pack recorded on the pad. A pad that
    // fails is cleared, so it does not go on playing a sound from the previous kit.
    if (! vd::isKitSoundFile (file, pack, vd::storedFile (padTree.getProperty ("pack"))))
        return kitPlayer.clearPad (pad);

    // A pad that already holds this file is left alone, so reloading the whole kit loads only the
    // pads whose file differs.
    if (vd::samePath (kitPlayer.padFile (pad), file.getFullPathName()))
        return;

    const auto chokeGroup = vd::isHatCategory (padTree.getProperty ("category").toString()) ? 1 : 0;
    kitPlayer.loadPad (pad, file, formatManager, chokeGroup);
}

bool VendaroProcessor::loadSamplerSound (const juce::File& file, int rootNote, double bpm, const juce::String& name)
{
    // Loading comes first, so the state never records a sound that failed to load.
    if (! samplerEngine.loadSound (file, formatManager, rootNote, bpm))
        return false;

    auto sampler = state.getOrCreateChildWithName ("Sampler", nullptr);
    sampler.setProperty ("file", file.getFullPathName(), nullptr);
    sampler.setProperty ("root", rootNote, nullptr);
    sampler.setProperty ("bpm", bpm, nullptr);
    sampler.setProperty ("name", name, nullptr);
    return true;
}

void VendaroProcessor::auditionSamplerNote (int note)
{
    samplerAudition.play (note);
}

void VendaroProcessor::relocatePack (const juce::File& oldFolder, const juce::File& newFolder)
{
    const auto oldPath = oldFolder.getFullPathName();
    const auto newPath = newFolder.getFullPathName();

    // Without this exit the removal below would delete the pack's own kit, as its path equals the
    // new one.
    if (oldPath == newPath)
        return;

    auto kits = state.getOrCreateChildWithName ("Kits", nullptr);

    // A kit already filed under the new folder belongs to a pack that is gone; left in place
    // it would be found before the renamed pack's own kit.
    for (int i = kits.getNumChildren(); --i >= 0;)
        if (kits.getChild (i).getProperty ("pack").toString() == newPath)
            kits.removeChild (i, nullptr);

    for (auto kit : kits)
    {
        if (kit.getProperty ("pack").toString() == oldPath)
            kit.setProperty ("pack", newPath, nullptr);

        // The pads of every kit are visited, since a kit filed under another pack can hold sounds
        // from the moved folder.
        for (auto pad : kit)
        {
            setIfChanged (pad, "file", relocatedPath (pad.getProperty ("file").toString(), oldPath, newPath));

            if (pad.getProperty ("pack").toString() == oldPath)
                pad.setProperty ("pack", newPath, nullptr);
        }
    }

    if (auto sampler = state.getChildWithName ("Sampler"); sampler.isValid())
    {
        // The former path is kept because the engine is told both the old and the new one.
        const auto file = sampler.getProperty ("file").toString();
        const auto moved = relocatedPath (file, oldPath, newPath);
        setIfChanged (sampler, "file", moved);
        samplerEngine.moveSoundFile (file, moved);
    }

    vd::moveFavourites (oldFolder, newFolder);

    // Comes last because it reloads the pads from the kit tree, whose paths must already point
    // into the new folder.
    if (state.getProperty ("kitPack").toString() == oldPath)
        setKitPack (newFolder);
}

//==============================================================================
void VendaroProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Works on a copy so that the live tree does not gain a PARAMS child. The volume lives in an
    // atomic outside the tree, so its current value is written at each save.
    auto copy = state.createCopy();
    copy.setProperty ("volume", (double) volume.load(), nullptr);
    copy.appendChild (parameters.copyState(), nullptr);

    if (const auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

// Nothing changes until the data has parsed into a valid VendaroUI tree; anything else leaves the
// running session as it was.
void VendaroProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = vd::xmlFromPluginState (data, sizeInBytes);

    if (xml == nullptr)
        return;

    const auto loaded = juce::ValueTree::fromXml (*xml);

    if (! loaded.isValid() || ! loaded.hasType ("VendaroUI"))
        return;

    if (const auto params = loaded.getChildWithName ("PARAMS"); params.isValid())
        parameters.replaceState (params.createCopy());

    state.copyPropertiesAndChildrenFrom (loaded, nullptr);
    // The copy above brought PARAMS along. If it stayed, the next save would hold two such
    // children, and a later restore would find the outdated one first.
    state.removeChild (state.getChildWithName ("PARAMS"), nullptr);

    // A missing or non-finite volume becomes 0.8, and others are limited to the range, so 1.7
    // loads as 1.0.
    const auto v = (float) (double) loaded.getProperty ("volume", 0.8);
    volume = std::isfinite (v) ? juce::jlimit (0.0f, 1.0f, v) : 0.8f;
    // The cast binds before the comparison; any stored number other than 1 selects the kit.
    midiTarget = (int) loaded.getProperty ("midiTarget", 0) == 1 ? 1 : 0;

    // Only a kit pack that names a folder is written back; an absent or foreign one leaves
    // the property as restored and clears the pads.
    if (const auto kitPack = getKitPack(); kitPack != juce::File())
        setKitPack (kitPack);
    else
        reloadKitPads();

    reloadSamplerSound();
}

void VendaroProcessor::reloadSamplerSound()
{
    const auto sampler = state.getChildWithName ("Sampler");

    if (! sampler.isValid())
        return;

    const auto file = vd::storedFile (sampler.getProperty ("file"));
    const auto root = (double) sampler.getProperty ("root", 60.0);
    // Limited while still a double, because converting an out-of-range double to int is undefined.
    // A root of 200 becomes 127, 60.7 becomes 60 and NaN becomes 60.
    const auto rootNote = std::isfinite (root) ? (int) juce::jlimit (0.0, 127.0, root) : 60;

    // Calls the engine directly instead of loadSamplerSound, so the restored properties stay as
    // they are even when the file is missing.
    if (file.existsAsFile())
        samplerEngine.loadSound (file, formatManager, rootNote, (double) sampler.getProperty ("bpm", 0.0));
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VendaroProcessor();
}
