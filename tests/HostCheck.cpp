// Loads the built Vendaro.vst3 bundle through JUCE's VST3 hosting and checks the
// shipped binary as a host sees it. Prints every failed check; exits 1 on any.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "TestHelpers.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace
{
// Running total of failed checks. check() adds to it and main turns it into the exit code.
int failures = 0;

// Records a failure and carries on, so one run reports as many problems as it can. A caller that
// needs the condition to hold afterwards has to test it again itself. The message is built before
// the call even when the check passes, so its expressions must be valid in both cases.
void check (bool condition, const juce::String& what)
{
    if (! condition)
    {
        ++failures;
        std::cerr << "FAILED: " << what << std::endl;
    }
}

struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* defaultText;
};

// The order is part of what is checked: checkParameters compares entry i with the plug-in's
// parameter i. Moving a row, or adding a parameter before the last of these 22, makes the rows
// after it fail.
const ExpectedParameter expectedParameters[] = {
    { "smp_mode", "Sampler Mode", "Classic" },
    { "smp_loop", "Sampler Loop", "Off" },
    { "smp_tempo", "Sampler Follow Tempo", "Off" },
    { "smp_start", "Sampler Start", "0.0000000" },
    { "smp_end", "Sampler End", "1.0000000" },
    { "smp_loop_start", "Sampler Loop Start", "0.0000000" },
    { "smp_loop_end", "Sampler Loop End", "1.0000000" },
    { "smp_volume", "Sampler Volume", "0.0 dB" },
    { "smp_attack", "Sampler Attack", "1.0 ms" },
    { "smp_decay", "Sampler Decay", "600 ms" },
    { "smp_sustain", "Sampler Sustain", "100 %" },
    { "smp_release", "Sampler Release", "150 ms" },
    { "smp_velocity", "Sampler Velocity", "50 %" },
    { "smp_filter", "Sampler Filter", "Off" },
    { "smp_cutoff", "Sampler Cutoff", "20.0 kHz" },
    { "smp_reso", "Sampler Resonance", "15 %" },
    { "smp_env", "Sampler Filter Envelope", "0 %" },
    { "smp_transpose", "Sampler Transpose", "0 st" },
    { "smp_fine", "Sampler Fine", "0 ct" },
    { "smp_glide", "Sampler Glide", "0.0 ms" },
    { "smp_voices", "Sampler Voices", "Poly" },
    { "smp_slices", "Sampler Slices", "16" },
};

// The VST3 wrapper's parameter number for a parameter ID (its hash, kept positive).
juce::String vst3ParameterId (const char* id)
{
    // The cast to unsigned comes before the mask, which clears the top bit. A hash of -1 becomes
    // 0xffffffff and then 2147483647, so the text has no minus sign.
    return juce::String ((juce::uint32) juce::String (id).hashCode() & 0x7fffffffu);
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& bundlePath)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundlePath);
    // A count other than one is reported, but only an empty list ends the function, because
    // types[0] would then be a null pointer. With two or more types the first one is examined and
    // loaded.
    check (types.size() == 1, "the bundle holds one plug-in, found " + juce::String (types.size()));

    if (types.isEmpty())
        return {};

    const auto& type = *types[0];
    check (type.name == "Vendaro", "name is Vendaro, not " + type.name);
    check (type.manufacturerName == "Marrowick Vuzezezozaz", "vendor, not " + type.manufacturerName);
    check (type.version == "1.2.0", "version 1.2.0, not " + type.version);
    check (type.isInstrument, "an instrument");
    check (type.category.contains ("Instrument") && type.category.contains ("Sampler"),
           "category Instrument|Sampler, not " + type.category);

    juce::String error;
    // The result may be null, with the reason in error. That failure is counted here, and main
    // tests the pointer before it runs the other checks.
    auto instance = format.createInstanceFromDescription (type, 44100.0, 512, error);
    check (instance != nullptr, "instance created: " + error);
    return instance;
}

void checkBusesAndMidi (juce::AudioPluginInstance& plugin)
{
    check (plugin.getName() == "Vendaro", "processor name is Vendaro");
    // Either form of "no input" is accepted: no input bus at all, or input buses that carry no
    // channels.
    check (plugin.getBusCount (true) == 0 || plugin.getTotalNumInputChannels() == 0, "no input bus");
    check (plugin.getBusCount (false) == 1, "one output bus");

    const auto output = plugin.getChannelLayoutOfBus (false, 0);
    check (output == juce::AudioChannelSet::stereo() || output == juce::AudioChannelSet::mono(),
           "output is stereo or mono, not " + output.getDescription());

    // getBusesLayout returns a copy, so editing it only proposes mono and does not switch the
    // running plug-in.
    auto mono = plugin.getBusesLayout();
    mono.getChannelSet (false, 0) = juce::AudioChannelSet::mono();
    check (plugin.checkBusesLayoutSupported (mono), "mono output accepted");

    check (plugin.acceptsMidi(), "MIDI in");
    check (! plugin.producesMidi(), "no MIDI out");
}

void checkParameters (juce::AudioPluginInstance& plugin)
{
    const auto& params = plugin.getParameters();
    check (params.size() >= (int) std::size (expectedParameters), "at least 22 parameters");

    // The smaller of the two counts keeps both lookups in range when the plug-in has too few
    // parameters, which the size check has already reported. Parameters beyond the table are
    // allowed and not compared.
    for (int i = 0; i < juce::jmin (params.size(), (int) std::size (expectedParameters)); ++i)
    {
        const auto& expected = expectedParameters[i];
        auto* p = params[i];
        const auto where = juce::String ("parameter ") + juce::String (i) + " (" + expected.id + ")";
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p);
        // The ID is taken from whichever of the two JUCE parameter classes the hosted parameter
        // derives from, and is then compared with the hashed form, not with the plain text of the
        // table.
        const auto id = withId != nullptr ? withId->getParameterID()
                                          : dynamic_cast<juce::HostedAudioProcessorParameter*> (p)->getParameterID();

        check (id == vst3ParameterId (expected.id), where + ": id " + id);
        check (p->getName (100) == expected.name, where + ": name " + p->getName (100));
        // Turning the normalised default into text tests the value, its range mapping and its
        // formatting together: the cutoff has to read exactly "20.0 kHz".
        check (p->getText (p->getDefaultValue(), 100) == expected.defaultText,
               where + ": default text " + p->getText (p->getDefaultValue(), 100));
        // This compares the live value, so it must run before anything moves a parameter. main
        // calls it ahead of the state round trip for that reason.
        check (std::abs (p->getValue() - p->getDefaultValue()) < 1.0e-6f, where + ": starts at its default");
    }
}

// Runs 3 rates by 4 block sizes, 12 set-ups of 8 blocks each, with a prepare and release pair
// around each set-up. It has to come before checkRestoredKitPlays, since it expects silence while
// no sound is loaded.
void checkBlocks (juce::AudioPluginInstance& plugin)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const int frames : { 32, 64, 256, 1024 })
        {
            plugin.prepareToPlay (rate, frames);
            // At least two channels are allocated even if the plug-in reports fewer outputs, and
            // the additional channel is held to the same finite and silent checks.
            juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumOutputChannels()), frames);

            for (int block = 0; block < 8; ++block)
            {
                juce::MidiBuffer midi;
                // The first note moves one frame later with each block, from key 36 at frame 0 to
                // key 43 at frame 7. The second sits on the last frame, such as 31 of 32, to
                // exercise the block's edge.
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + block, (juce::uint8) 100), block % frames);
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), frames - 1);
                buffer.clear();
                plugin.processBlock (buffer, midi);

                // Once one sample is infinite or not a number the flag stays false, so a block
                // gives at most one such failure, not one for each sample.
                bool finite = true;
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    for (int s = 0; s < frames; ++s)
                        finite = finite && std::isfinite (buffer.getSample (ch, s));

                const auto where = juce::String (rate) + " Hz, " + juce::String (frames) + " frames";
                check (finite, where + ": finite");
                // The comparison with zero is exact because no sound is loaded: even a very faint
                // residue counts as a failure.
                check (buffer.getMagnitude (0, frames) == 0.0f, where + ": silent with nothing loaded");
            }

            plugin.releaseResources();
        }
    }
}

void checkStateRoundTrip (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    check (saved.getSize() > 0, "state is not empty");

    // Mirrors each normalised value, so 0 becomes 1 and 0.25 becomes 0.75. A value of exactly 0.5
    // stays put, so the next check relies on at least one parameter being elsewhere.
    for (auto* p : plugin.getParameters())
        p->setValueNotifyingHost (1.0f - p->getValue());

    juce::MemoryBlock changed;
    plugin.getStateInformation (changed);
    check (changed != saved, "changed parameters change the state");

    plugin.setStateInformation (saved.getData(), (int) saved.getSize());

    juce::MemoryBlock restored;
    plugin.getStateInformation (restored);
    // The comparison is byte for byte, so the plug-in must write equal settings in the same order
    // and format each time, not merely restore equal values.
    check (restored == saved, "get, set, get gives the same bytes");
}

// A mono WAV of one constant level, 16-bit (0.5 is exact in it).
bool writeConstantWav (const juce::File& file, float level, int frames)
{
    juce::AudioBuffer<float> buffer (1, frames);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), level, frames);

    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    // createWriterFor takes over the stream only if it succeeds. Until then the smart pointer
    // keeps it, so the early return below still closes the file.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 1, 16, {}, 0));

    if (writer == nullptr)
        return false;

    // The writer now owns the stream, and releasing it here prevents a second delete. The writer
    // is destroyed on return, which completes the WAV header before the caller uses the file.
    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

juce::MemoryBlock kitState (const juce::File& pack, const juce::File& kick)
{
    // Builds the smallest state that names a kit: the root selects the pack, a Kit with the same
    // pack path holds its pads, and pad index 0 points at the WAV. The volume of 0.5 is what later
    // halves the expected sample value.
    juce::XmlElement root ("VendaroUI");
    root.setAttribute ("volume", 0.5);
    root.setAttribute ("kitPack", pack.getFullPathName());
    auto* kit = root.createNewChildElement ("Kits")->createNewChildElement ("Kit");
    kit->setAttribute ("pack", pack.getFullPathName());
    auto* pad = kit->createNewChildElement ("Pad");
    pad->setAttribute ("index", 0);
    pad->setAttribute ("id", "kick");
    pad->setAttribute ("category", "kick");
    pad->setAttribute ("file", kick.getFullPathName());
    pad->setAttribute ("pack", pack.getFullPathName());

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}

// The block a host keeps for the plug-in: the component's own state block inside the
// hosting wrapper's XML.
juce::MemoryBlock hostedState (const juce::MemoryBlock& componentState)
{
    // The text is MemoryBlock's own base64 form, which starts with the size, so the reading side
    // has to decode it with the matching JUCE call.
    juce::XmlElement head ("VST3PluginState");
    head.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (head, block);
    return block;
}

// A restored state that names a kit of real WAV files plays pad 1 on note 36.
void checkRestoredKitPlays (juce::AudioPluginInstance& plugin)
{
    const auto pack = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("vendaro-host-check-" + juce::String (juce::Time::currentTimeMillis()));
    const auto kick = pack.getChildFile ("kick/kick.wav");
    // The folder must exist before the WAV can be written. The && keeps that order and skips the
    // write if creating the folder fails.
    check (kick.getParentDirectory().createDirectory() && writeConstantWav (kick, 0.5f, 4800), "kit WAV written");
    check (pack.getChildFile ("manifest.json").replaceWithText ("{}"), "the folder made a pack");

    const auto state = hostedState (kitState (pack, kick));
    plugin.setStateInformation (state.getData(), (int) state.getSize());

    const int frames = 512;
    plugin.prepareToPlay (48000.0, frames);
    juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumOutputChannels()), frames);

    // Renders one block into the shared buffer, with a note at frame 0 unless key is negative.
    // Clearing first means that the following check sees only this block's output.
    const auto render = [&] (int key)
    {
        juce::MidiBuffer midi;

        if (key >= 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 127), 0);

        buffer.clear();
        plugin.processBlock (buffer, midi);
    };

    // The two silent cases come before note 36, because a sounding pad could still be heard in a
    // later block.
    render (-1);
    check (buffer.getMagnitude (0, frames) == 0.0f, "restored kit: silent before a note");
    render (37);
    check (buffer.getMagnitude (0, frames) == 0.0f, "restored kit: the empty pad 2 is silent");
    render (36);
    // The WAV level 0.5 times the restored volume 0.5 gives 0.25, expected in both channels
    // although the file is mono. Frame 100 is about 2 ms into the note at 48 kHz, well within the
    // 4800 frames of the file.
    check (std::abs (buffer.getSample (0, 100) - 0.25f) < 1.0e-4f && std::abs (buffer.getSample (1, 100) - 0.25f) < 1.0e-4f,
           "restored kit: pad 1 heard on note 36 at the restored volume, got " + juce::String (buffer.getSample (0, 100)));

    plugin.releaseResources();
    pack.deleteRecursively();
}
}

// The editor opens at its default size and is deleted before the plug-in, as hosts do.
void checkEditor (juce::AudioPluginInstance& plugin)
{
    // createEditorIfNeeded hands over a plain pointer that the caller must delete. Opening an
    // editor also needs JUCE's GUI set-up, which main creates before loading the plug-in.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    check (editor != nullptr, "editor opens");

    if (editor != nullptr)
        check (editor->getWidth() == 1180 && editor->getHeight() == 760,
               "editor opens at 1180 x 760, not " + juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight()));
}

// The host owns the audio: nothing the plug-in does loads the JACK library into the host.
void checkJackLeftAlone()
{
    std::ifstream maps ("/proc/self/maps");
    const std::string mapped ((std::istreambuf_iterator<char> (maps)), std::istreambuf_iterator<char>());
    // If the maps file cannot be read the text is empty and the search would find nothing, so
    // emptiness counts as a failure. The list shows only what is mapped at this moment, which is
    // why main calls this after the other checks.
    check (! mapped.empty() && mapped.find ("libjack") == std::string::npos, "libjack is not loaded into the host");
}

/** Points the program's folders at a fresh temporary folder, so the check never reads or
    writes the user's settings and packs, and turns the automatic update check off. */
juce::File isolateFolders()
{
    const auto root = vdtest::testRoot();
    vdtest::isolateFolders (root);
    root.getChildFile ("data/Settings.xml")
        .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VENDARO_SETTINGS autoUpdateCheck=\"0\"/>\n");
    return root;
}

int main (int argc, char** argv)
{
    // A wrong call returns 2, so a script can tell it from failed checks, which return 1.
    if (argc != 2)
    {
        std::cerr << "usage: VendaroHostCheck <path to Vendaro.vst3>" << std::endl;
        return 2;
    }

    // The folders are redirected before the plug-in is loaded, so its first look at the settings
    // already finds the temporary ones.
    const auto home = isolateFolders();
    // Declared before plugin so that it is destroyed after it: the plug-in needs JUCE's message
    // system for its whole life.
    juce::ScopedJuceInitialiser_GUI juce;
    auto plugin = loadPlugin (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).getFullPathName());

    if (plugin != nullptr)
    {
        checkBusesAndMidi (*plugin);
        checkParameters (*plugin);
        checkBlocks (*plugin);
        checkStateRoundTrip (*plugin);
        checkRestoredKitPlays (*plugin);
        checkEditor (*plugin);
        checkJackLeftAlone();
    }

    // The plug-in is destroyed before its folders are deleted, so it cannot use or recreate them
    // during its shutdown. If loading failed, the pointer is already null and the failure is
    // already counted.
    plugin.reset();
    home.deleteRecursively();
    std::cout << (failures == 0 ? "host check passed" : "host check failed") << std::endl;
    return failures == 0 ? 0 : 1;
}
