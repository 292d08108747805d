#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "processor/KitModel.h"
#include "processor/VendaroProcessor.h"

#include <atomic>
#include <thread>

// The audio thread renders blocks without pause while the message thread swaps every sound
// the processor plays and changes what the audio thread reads. Its faults (a sound freed while
// played, a torn swap, a data race) show under the sanitizer builds; the plain build checks
// that the output and the published positions stay sane.
namespace
{
float ramp (int i) { return (float) (i % 500) / 1000.0f; }

bool positionIsSane (float p)
{
    return p == -1.0f || (p >= 0.0f && p <= 1.0f);
}
}

TEST (ProcessorStress, AudioRendersWhileTheMessageThreadSwapsSoundsAndSettings)
{
    const auto pack = vdtest::testRoot().getChildFile ("packs/Stress Pack");
    pack.deleteRecursively();

    const juce::File sounds[] = { pack.getChildFile ("kick.wav"), pack.getChildFile ("hat.wav"), pack.getChildFile ("loop.wav") };
    ASSERT_TRUE (vdtest::writeWav (sounds[0], vdtest::makeBuffer (1, 4800, ramp), 48000.0));
    ASSERT_TRUE (vdtest::writeWav (sounds[1], vdtest::makeBuffer (2, 2400, ramp), 44100.0));
    ASSERT_TRUE (vdtest::writeWav (sounds[2], vdtest::makeBuffer (2, 96000, ramp), 48000.0));

    VendaroProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    processor.setKitPack (pack);

    std::atomic<bool> stop { false }, finite { true };
    std::atomic<int> blocks { 0 }, audibleBlocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);

        for (int i = 0; ! stop.load(); ++i)
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + i % 16, (juce::uint8) 110), i % 200);

            if (i % 3 == 0)
                midi.addEvent (juce::MidiMessage::noteOff (1, 36 + (i + 8) % 16), 100);

            buffer.clear();
            processor.processBlock (buffer, midi);

            if (! vdtest::allFinite (buffer))
                finite = false;

            if (vdtest::peak (buffer) > 0.0f)
                ++audibleBlocks;

            ++blocks;
        }
    });

    const auto& parameters = processor.getParameters();
    juce::Random random (7);
    bool positionsSane = true;

    for (int round = 0; round < 120; ++round)
    {
        const auto& sound = sounds[round % 3];
        const auto pad = round % 16;

        vd::getPad (processor.getKitTree (pack), pad).setProperty ("file", sound.getFullPathName(), nullptr);
        processor.loadPadSound (pad);
        processor.loadSamplerSound (sounds[(round + 1) % 3], 48 + round % 24, round % 2 == 0 ? 0.0 : 120.0, "stress");

        processor.hostBpm = round % 4 == 0 ? 100.0 + round : 0.0;

        if (round % 3 == 2)
            processor.stopPreview();
        else
            processor.startPreview (sounds[round % 3].getFullPathName(), 120.0, 8);

        processor.setMidiTarget (round % 2);
        parameters[round % parameters.size()]->setValueNotifyingHost (random.nextFloat());

        for (const auto& position : processor.kitPlayer.positions)
            positionsSane = positionsSane && positionIsSane (position.load());

        for (const auto& position : processor.samplerEngine.voicePositions)
            positionsSane = positionsSane && positionIsSane (position.load());

        positionsSane = positionsSane && processor.previewPosition.load() >= 0.0f && processor.previewPosition.load() <= 1.0f;

        // Sounds replaced on the message thread are let go through its queue.
        vdtest::runMessageLoopUntil ([] { return false; }, 2);
    }

    // Let the audio thread render the last state too before it stops.
    const auto target = blocks.load() + 50;
    while (blocks.load() < target)
        std::this_thread::yield();

    stop = true;
    audio.join();

    EXPECT_TRUE (finite.load());
    EXPECT_TRUE (positionsSane);
    EXPECT_GT (blocks.load(), 120);
    EXPECT_GT (audibleBlocks.load(), 0);
    pack.deleteRecursively();
}
