/*
 * Checks how the processor shares out MIDI between its two engines, what it takes from a block and
 * a play head, and what it answers to a host. The routing tests skip the audio and call routeMidi
 * and then samplerTookMidi, whose answer decides whether a pending All Notes Off is kept for the
 * next block. The block tests go through processBlock and read the atomics it publishes. The last
 * two tests use KeyboardNotes alone, with the keyboard state it listens to.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "processor/VendaroProcessor.h"

namespace
{
// What an engine was handed: the caller's own buffer, a separate buffer holding one All Notes Off,
// or a separate buffer with no events.
enum class Got { block, allNotesOff, empty };

// A change of target, with the buffer each engine should get in the first block after it. Target 1
// is the sampler; both 0 and 2 play the kit, so leaving 1 for either of them must release the
// sampler's notes.
struct RouteCase
{
    int previous;
    int target;
    Got sampler;
    Got kit;
};

// previous target x target: what each engine receives in the block.
const RouteCase routes[] = {
    { 0, 0, Got::empty, Got::block },
    { 0, 1, Got::block, Got::empty },
    { 1, 1, Got::block, Got::empty },
    { 1, 0, Got::allNotesOff, Got::block },
    { 1, 2, Got::allNotesOff, Got::block },
    { 2, 0, Got::empty, Got::block },
};

// Tells the buffers apart by address before looking at their content. An empty block passed
// through is therefore still Got::block, and differs from the separate empty buffer an idle engine
// gets.
Got classify (const juce::MidiBuffer* given, const juce::MidiBuffer& block)
{
    if (given == &block)
        return Got::block;

    if (given->getNumEvents() == 0)
        return Got::empty;

    const auto first = *given->begin();
    const auto message = first.getMessage();
    // These are EXPECT checks because ASSERT can only be used in a function that returns void. A
    // wrong message is reported here, and the result is still allNotesOff.
    EXPECT_EQ (given->getNumEvents(), 1);
    EXPECT_EQ (first.samplePosition, 0);
    EXPECT_TRUE (message.isAllNotesOff());
    EXPECT_EQ (message.getChannel(), 1);
    return Got::allNotesOff;
}

// Takes the MIDI by reference so that a caller can see what the block merged into it. The audio is
// thrown away.
void process (VendaroProcessor& processor, juce::MidiBuffer& midi, int frames = 256)
{
    juce::AudioBuffer<float> buffer (2, frames);
    processor.processBlock (buffer, midi);
}
}

TEST (ProcessorRouting, EachEngineGetsItsMidi)
{
    const auto block = vdtest::midiWith (juce::MidiMessage::noteOn (1, 60, 0.5f));

    for (const auto& c : routes)
    {
        // A new processor for each case, so that no All Notes Off is left pending from the case
        // before.
        VendaroProcessor processor;
        // Puts the processor into the previous target and settles that block as taken, before the
        // change under test.
        processor.routeMidi (c.previous, block);
        processor.samplerTookMidi (true);

        const auto route = processor.routeMidi (c.target, block);
        // The route's buffers are read after this call, so it must leave their content alone and
        // only note that the message was delivered.
        processor.samplerTookMidi (true);
        EXPECT_EQ (classify (route.sampler, block), c.sampler) << c.previous << " -> " << c.target;
        EXPECT_EQ (classify (route.kit, block), c.kit) << c.previous << " -> " << c.target;

        // For 1 -> 0 the sampler got All Notes Off in the block above, and here it gets the empty
        // buffer.
        const auto next = processor.routeMidi (c.target, block);
        EXPECT_NE (classify (next.sampler, block), Got::allNotesOff) << "only one All Notes Off";
    }
}

TEST (ProcessorRouting, AllNotesOffWaitsUntilTheSamplerTakesIt)
{
    VendaroProcessor processor;
    const juce::MidiBuffer block;

    processor.routeMidi (1, block);
    processor.samplerTookMidi (true);

    // Going from 1 to 0 makes the message pending. Reporting false keeps it, so the same target
    // yields it again; reporting true drops it, and the third call yields the empty buffer.
    EXPECT_EQ (classify (processor.routeMidi (0, block).sampler, block), Got::allNotesOff);
    processor.samplerTookMidi (false);
    EXPECT_EQ (classify (processor.routeMidi (0, block).sampler, block), Got::allNotesOff) << "kept while busy";
    processor.samplerTookMidi (true);
    EXPECT_EQ (classify (processor.routeMidi (0, block).sampler, block), Got::empty);
}

TEST (ProcessorRouting, PendingAllNotesOffPrecedesTheBlockWhenTheSamplerReturns)
{
    VendaroProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    const auto block = vdtest::midiWith (juce::MidiMessage::noteOn (1, 64, 0.5f), 10);

    processor.routeMidi (1, block);
    processor.routeMidi (0, block);
    // The sampler was busy, so the All Notes Off from leaving target 1 is still owed when the
    // target comes back.
    processor.samplerTookMidi (false);

    const auto route = processor.routeMidi (1, block);
    // The pending message and the note have to be joined in one buffer. This must be an ASSERT, as
    // the iterator below is dereferenced twice.
    ASSERT_EQ (route.sampler->getNumEvents(), 2);
    auto it = route.sampler->begin();
    EXPECT_TRUE ((*it).getMessage().isAllNotesOff());
    ++it;
    EXPECT_TRUE ((*it).getMessage().isNoteOn());
    EXPECT_EQ ((*it).samplePosition, 10);
}

TEST (ProcessorBlock, CountsNoteOnsWithVelocityOnly)
{
    VendaroProcessor processor;
    processor.prepareToPlay (44100.0, 256);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
    // In MIDI a note-on with velocity 0 means note off, so it is not counted. Velocity 1 on
    // channel 16 is, which makes two with the first note.
    midi.addEvent (juce::MidiMessage::noteOn (2, 37, (juce::uint8) 0), 5);
    midi.addEvent (juce::MidiMessage::noteOff (1, 36), 6);
    midi.addEvent (juce::MidiMessage::noteOn (16, 38, (juce::uint8) 1), 7);
    process (processor, midi);

    EXPECT_EQ (processor.noteOnCount.load(), 2);
}

TEST (ProcessorBlock, OnScreenKeyboardNotesAreCountedAndRouted)
{
    for (const int target : { 0, 1 })
    {
        VendaroProcessor processor;
        processor.prepareToPlay (44100.0, 256);
        processor.setMidiTarget (target);
        // Pressed before the block runs, so the note waits until processBlock collects it.
        processor.keyboardState.noteOn (1, 40, 0.8f);

        juce::MidiBuffer midi;
        process (processor, midi);

        EXPECT_EQ (processor.noteOnCount.load(), 1);
        ASSERT_EQ (midi.getNumEvents(), 1) << "merged into the block's MIDI";
        EXPECT_EQ ((*midi.begin()).getMessage().getNoteNumber(), 40);
        // An empty kit plays no pad for the note: the preview restarts only while the kit is the target.
        EXPECT_EQ (processor.previewRestart.load(), target == 0);
    }
}

TEST (ProcessorBlock, PlayHeadCases)
{
    using PositionInfo = juce::AudioPlayHead::PositionInfo;

    PositionInfo playing;
    playing.setBpm (128.0);
    playing.setPpqPosition (16.5);
    playing.setIsPlaying (true);

    PositionInfo stopped = playing;
    stopped.setIsPlaying (false);

    // Says that it is playing but gives neither tempo nor beat, which is not enough to be synced.
    PositionInfo noTempo;
    noTempo.setIsPlaying (true);

    PositionInfo badBeat = playing;
    badBeat.setPpqPosition (std::numeric_limits<double>::infinity());

    // One play head and what should be read from it. An empty position stands for a host that has
    // a play head but reports nothing, unlike having no play head.
    struct Case
    {
        const char* name;
        juce::Optional<PositionInfo> position;
        bool hasPlayHead;
        double bpm, ppq;
        bool synced;
    };

    // A stopped host keeps its tempo and beat but is not synced. A beat that is not finite is
    // replaced by 0 and also prevents sync, while the tempo of 128 beside it is kept.
    const Case cases[] = {
        { "no play head", {}, false, 0.0, 0.0, false },
        { "no position", {}, true, 0.0, 0.0, false },
        { "playing", playing, true, 128.0, 16.5, true },
        { "stopped with a beat position", stopped, true, 128.0, 16.5, false },
        { "no tempo", noTempo, true, 0.0, 0.0, false },
        { "beat position not finite", badBeat, true, 128.0, 0.0, false },
    };

    for (const auto& c : cases)
    {
        // Declared before the processor, which holds a pointer to it, so that it is destroyed
        // after the processor.
        vdtest::FixedPlayHead head;
        head.position = c.position;

        // Reads the position directly first; the same head then goes through a whole block, which
        // must publish the same tempo.
        const auto result = vd::readHostPosition (c.hasPlayHead ? &head : nullptr);
        EXPECT_EQ (result.bpm, c.bpm) << c.name;
        EXPECT_EQ (result.ppq, c.ppq) << c.name;
        EXPECT_EQ (result.synced, c.synced) << c.name;

        VendaroProcessor processor;
        processor.prepareToPlay (44100.0, 256);
        processor.setPlayHead (c.hasPlayHead ? &head : nullptr);
        juce::MidiBuffer midi;
        process (processor, midi);
        EXPECT_EQ (processor.hostBpm.load(), c.bpm) << c.name;
    }
}

TEST (ProcessorBlock, OutputIsClearedAndSilentWithNothingLoaded)
{
    VendaroProcessor processor;
    processor.prepareToPlay (48000.0, 128);

    juce::AudioBuffer<float> buffer (2, 128);
    // Starts from non-zero samples, so a block that only adds to the buffer, or leaves it alone,
    // would fail the check for exact silence.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.7f, 128);

    auto midi = vdtest::midiWith (juce::MidiMessage::noteOn (1, 36, 1.0f));
    processor.processBlock (buffer, midi);
    EXPECT_EQ (vdtest::peak (buffer), 0.0f);
}

TEST (ProcessorBusLayout, AcceptsStereoAndMonoOnly)
{
    VendaroProcessor processor;
    const std::pair<juce::AudioChannelSet, bool> cases[] = {
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::disabled(), false },
        { juce::AudioChannelSet::createLCR(), false },
        { juce::AudioChannelSet::quadraphonic(), false },
        { juce::AudioChannelSet::create5point1(), false },
    };

    for (const auto& [set, accepted] : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // Only an output bus is added, which matches the processor's own count of zero input
        // buses.
        layout.outputBuses.add (set);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), accepted) << set.getDescription();
    }

    EXPECT_EQ (processor.getBusCount (true), 0);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

TEST (ProcessorMidiTarget, ChangingTargetReleasesOnScreenKeysOnce)
{
    VendaroProcessor processor;
    processor.keyboardState.noteOn (1, 50, 1.0f);

    // A new processor already has target 0, so this call changes nothing and the held key stays
    // down.
    processor.setMidiTarget (0);
    EXPECT_TRUE (processor.keyboardState.isNoteOn (1, 50)) << "same target releases nothing";
    EXPECT_EQ ((int) processor.state.getProperty ("midiTarget"), 0) << "but writes the property";

    processor.setMidiTarget (1);
    // A key still held would send its later release to the newly chosen engine, not to the one
    // that started the note.
    EXPECT_FALSE (processor.keyboardState.isNoteOn (1, 50));
    EXPECT_EQ (processor.midiTarget.load(), 1);
    EXPECT_EQ ((int) processor.state.getProperty ("midiTarget"), 1);
}

TEST (ProcessorFixedAnswers, AsAHostSeesThem)
{
    VendaroProcessor processor;
    EXPECT_EQ (processor.getName(), "Vendaro");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    EXPECT_TRUE (processor.hasEditor());
    // The client's thread is running right after construction, with no prepareToPlay before it.
    EXPECT_TRUE (processor.engineClient.isThreadRunning());
}

TEST (KeyboardNotes, CarryPressesAndReleasesInOrderAndDropWhatFindsTheRingFull)
{
    juce::MidiKeyboardState keyboard;
    // Refers to the keyboard state and listens to it, so the state is declared first and outlives
    // it.
    vd::KeyboardNotes notes (keyboard);
    keyboard.noteOn (2, 60, 0.5f);
    keyboard.noteOff (2, 60, 0.0f);
    keyboard.noteOn (1, 61, 1.0f);

    juce::MidiBuffer midi;
    // Empties what has been queued into the block. Presses carry no time within a block, so they
    // all land on sample 0 and only their order is kept.
    notes.addTo (midi);
    juce::StringArray seen;

    for (const auto event : midi)
        seen.add (juce::String (event.samplePosition) + " " + event.getMessage().getDescription());

    // Velocities are scaled to 127 and rounded: 0.5 gives 63.5, so 64, and 1.0 gives 127.
    EXPECT_EQ (seen.joinIntoString (", "), "0 Note on C3 Velocity 64 Channel 2, 0 Note off C3 Velocity 0 Channel 2, "
                                           "0 Note on C#3 Velocity 127 Channel 1");

    midi.clear();
    notes.addTo (midi);
    EXPECT_EQ (midi.getNumEvents(), 0) << "each note is delivered once";

    // Ten presses more than the ring holds, with no addTo between them. The key wraps at 128 to
    // stay valid, and pressing a key that is already down still notifies listeners.
    for (int i = 0; i < vd::KeyboardNotes::capacity + 10; ++i)
        keyboard.noteOn (1, i % 128, 0.5f);

    notes.addTo (midi);
    EXPECT_EQ (midi.getNumEvents(), vd::KeyboardNotes::capacity);
}

TEST (KeyboardNotes, HostNotesLightTheKeysAndDoNotComeBack)
{
    juce::MidiKeyboardState keyboard;
    vd::KeyboardNotes notes (keyboard);
    juce::MidiBuffer host;
    host.addEvent (juce::MidiMessage::noteOn (3, 50, 0.5f), 0);
    host.addEvent (juce::MidiMessage::noteOn (3, 52, 0.5f), 4);
    host.addEvent (juce::MidiMessage::controllerEvent (3, 1, 10), 5);
    // Pressed and released within one block, so key 52 has to end up unlit.
    host.addEvent (juce::MidiMessage::noteOff (3, 52), 8);

    notes.showPlayed (host);
    EXPECT_FALSE (keyboard.isNoteOn (3, 50)) << "the audio block does not touch the state";
    // The second half of the hand-over: showPlayed only records the notes on the audio side, and
    // this call applies them to the keyboard state.
    notes.markPlayedNotes();
    EXPECT_TRUE (keyboard.isNoteOn (3, 50));
    EXPECT_FALSE (keyboard.isNoteOn (3, 52));

    juce::MidiBuffer block;
    // Lighting the keys notifies the state's listeners, KeyboardNotes among them. It must not
    // queue those presses, or the host's notes would sound twice.
    notes.addTo (block);
    EXPECT_EQ (block.getNumEvents(), 0) << "a host note is not played a second time";
}
