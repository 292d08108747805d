#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "processor/VendaroProcessor.h"

#include <cstdlib>
#include <new>

// Every heap allocation of this binary passes through here: operator new is replaced below,
// and the link wraps malloc, calloc and realloc (the allocators JUCE's containers call).
// Only allocations on a thread that is counting are counted, so other tests and threads are unaffected.
namespace
{
thread_local bool countingHere = false;
std::atomic<int> allocations { 0 };

void noteAllocation()
{
    if (countingHere)
        ++allocations;
}

struct CountAllocations
{
    CountAllocations() { allocations = 0; countingHere = true; }
    ~CountAllocations() { countingHere = false; }
    int count() const { return allocations.load(); }
};
}

extern "C"
{
void* __real_malloc (std::size_t);
void* __real_calloc (std::size_t, std::size_t);
void* __real_realloc (void*, std::size_t);

void* __wrap_malloc (std::size_t size) { noteAllocation(); return __real_malloc (size); }
void* __wrap_calloc (std::size_t n, std::size_t size) { noteAllocation(); return __real_calloc (n, size); }
void* __wrap_realloc (void* p, std::size_t size) { noteAllocation(); return __real_realloc (p, size); }
}

void* operator new (std::size_t size)
{
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

// The no-throw forms too, so that every new and delete of the program pairs malloc with free
// (the sanitizer builds check that they pair).
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

namespace
{
std::unique_ptr<LoadedSound> makeSound()
{
    auto sound = std::make_unique<LoadedSound>();
    sound->buffer = vdtest::makeBuffer (2, 96000, [] (int i) { return std::sin ((float) i * 0.01f); });
    sound->sampleRate = 48000.0;
    return sound;
}

// Fills the block's MIDI, keeping its room, so that the on-screen keyboard's notes fit behind it.
void fillBlockMidi (juce::MidiBuffer& midi)
{
    midi.clear();

    for (int key = 30; key < 70; ++key)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), key);
        midi.addEvent (juce::MidiMessage::noteOff (1, key - 10), key + 1);
    }

    midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 200);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 201);
}
}

TEST (Realtime, CountingSeesAllocations)
{
    static void* volatile kept = nullptr;
    CountAllocations counting;

    auto* made = new int (5);
    kept = made;
    delete static_cast<int*> (kept);

    kept = std::malloc (16);
    std::free (kept);

    juce::HeapBlock<float> block (64);
    kept = block.get();

    EXPECT_EQ (counting.count(), 3);
}

TEST (Realtime, ProcessBlockAllocatesNothing)
{
    VendaroProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    for (int pad = 0; pad < KitPlayer::numPads; ++pad)
        processor.kitPlayer.setPadSound (pad, makeSound());

    processor.samplerEngine.setSound (makeSound(), 60, 120.0);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);

    for (const bool busy : { true, false })
    {
        for (const int target : { 1, 0, 1 })
        {
            processor.setMidiTarget (target);
            processor.keyboardState.noteOn (1, 62, 0.7f);
            processor.kitPlayer.triggerPad (3, 1.0f);
            fillBlockMidi (midi);

            std::optional<juce::SpinLock::ScopedLockType> kit, sampler, preview;

            if (busy)
            {
                kit.emplace (processor.kitPlayer.lock);
                sampler.emplace (processor.samplerEngine.lock);
                preview.emplace (processor.previewLock);
            }

            CountAllocations counting;
            processor.processBlock (buffer, midi);
            EXPECT_EQ (counting.count(), 0) << (busy ? "busy" : "free") << ", target " << target;
        }
    }

    EXPECT_GT (vdtest::peak (buffer), 0.0f) << "the engines did sound";
}
