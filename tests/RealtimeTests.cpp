/*
 * Fails when processBlock allocates, frees, takes a blocking lock, waits or touches a file on the
 * thread that runs it. The wrapped calls and the replaced operator new and delete report to note,
 * which adds to the counts only while a CountCalls object lives on the calling thread. The
 * AudioBlock fixture puts such an object around one processBlock at a time, and its tests change
 * sounds, parameters and previews between blocks, where such calls are allowed. The first test
 * proves that the counting works, without which the others would pass for nothing.
 */
#include <gtest/gtest.h>

#include "PreviewHost.h"
#include "TestHelpers.h"
#include "processor/VendaroProcessor.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <pthread.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

// The calls the audio block must never make pass through here: operator new is replaced below,
// and the link wraps the allocators, free, the blocking lock and wait calls (JUCE's SpinLock::enter
// among them) and the file calls (see tests/CMakeLists.txt). Only calls on a thread that is
// counting are counted, so other tests and threads are unaffected.
namespace
{
// One flag per thread: a worker that allocates or writes files while a block runs has its own
// flag, still false.
thread_local bool countingHere = false;

struct Counts
{
    int allocations = 0, frees = 0, locks = 0, fileCalls = 0;

    bool none() const { return allocations == 0 && frees == 0 && locks == 0 && fileCalls == 0; }
};

// Shared by the whole program and not atomic, so only one thread at a time may be counting.
Counts counted;

// The pointer to member picks the count to raise. This runs inside malloc and the lock calls, so
// it must not allocate or lock itself.
void note (int Counts::* kind)
{
    if (countingHere)
        ++(counted.*kind);
}

// Lets a failed check print the counts; it has to stay in the namespace of Counts to be found by
// the test library.
std::ostream& operator<< (std::ostream& out, const Counts& c)
{
    return out << c.allocations << " allocations, " << c.frees << " frees, " << c.locks << " locks or waits, "
               << c.fileCalls << " file calls";
}

/** Counts the calls of this thread while it lives. */
struct CountCalls
{
    // Clears the counts before switching on. These objects do not nest: an inner one would wipe
    // the outer one's counts, and its end would stop the counting for both.
    CountCalls() { counted = {}; countingHere = true; }
    ~CountCalls() { countingHere = false; }
    // Returns a copy, so the numbers can be used after counting has ended.
    Counts counts() const { return counted; }
};
}

// With the linker's wrap option, a call to malloc goes to __wrap_malloc, and __real_malloc names
// the original. The names must match letter for letter, hence the C linkage. Only calls from
// objects linked into this program are redirected; calls a shared library makes internally are not
// seen.
extern "C"
{
void* __real_malloc (std::size_t);
void* __real_calloc (std::size_t, std::size_t);
void* __real_realloc (void*, std::size_t);
void __real_free (void*);

void* __wrap_malloc (std::size_t size) { note (&Counts::allocations); return __real_malloc (size); }
void* __wrap_calloc (std::size_t n, std::size_t size) { note (&Counts::allocations); return __real_calloc (n, size); }
// Counts as one allocation, even where the C library moves the data and releases the old memory
// itself.
void* __wrap_realloc (void* p, std::size_t size) { note (&Counts::allocations); return __real_realloc (p, size); }
// A call with a null pointer counts too, since it is the call that is counted and not the memory
// released.
void __wrap_free (void* p) { note (&Counts::frees); __real_free (p); }

int __real_pthread_mutex_lock (pthread_mutex_t*);
int __real_pthread_rwlock_rdlock (pthread_rwlock_t*);
int __real_pthread_rwlock_wrlock (pthread_rwlock_t*);
int __real_pthread_cond_wait (pthread_cond_t*, pthread_mutex_t*);
int __real_pthread_cond_timedwait (pthread_cond_t*, pthread_mutex_t*, const timespec*);
int __real_sem_wait (sem_t*);
int __real_nanosleep (const timespec*, timespec*);
int __real_usleep (useconds_t);
int __real_sched_yield();

// Counts a lock even when nobody else holds it, because on another run the same call could wait.
// The try-lock functions are not wrapped, so using them is allowed.
int __wrap_pthread_mutex_lock (pthread_mutex_t* m) { note (&Counts::locks); return __real_pthread_mutex_lock (m); }
int __wrap_pthread_rwlock_rdlock (pthread_rwlock_t* l) { note (&Counts::locks); return __real_pthread_rwlock_rdlock (l); }
int __wrap_pthread_rwlock_wrlock (pthread_rwlock_t* l) { note (&Counts::locks); return __real_pthread_rwlock_wrlock (l); }
// Counts once; the mutex is released and taken again inside the C library, which does not pass
// through the wrapper above.
int __wrap_pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m) { note (&Counts::locks); return __real_pthread_cond_wait (c, m); }
int __wrap_pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const timespec* t) { note (&Counts::locks); return __real_pthread_cond_timedwait (c, m, t); }
int __wrap_sem_wait (sem_t* s) { note (&Counts::locks); return __real_sem_wait (s); }
int __wrap_nanosleep (const timespec* t, timespec* left) { note (&Counts::locks); return __real_nanosleep (t, left); }
int __wrap_usleep (useconds_t t) { note (&Counts::locks); return __real_usleep (t); }
int __wrap_sched_yield() { note (&Counts::locks); return __real_sched_yield(); }

// juce::SpinLock::enter(), the spin lock's waiting entry (the audio block may only try it).
void __real__ZNK4juce8SpinLock5enterEv (const void*);
// The name is the mangled form of the const member function, which under this ABI receives the
// object's address as its first argument. A change to the function's signature or namespace would
// change the name, and the wrapper would no longer apply.
void __wrap__ZNK4juce8SpinLock5enterEv (const void* lock) { note (&Counts::locks); __real__ZNK4juce8SpinLock5enterEv (lock); }

int __real_open (const char*, int, ...);
int __real_open64 (const char*, int, ...);
int __real_openat (int, const char*, int, ...);
ssize_t __real_read (int, void*, size_t);
ssize_t __real_pread64 (int, void*, size_t, off_t);
ssize_t __real_write (int, const void*, size_t);
FILE* __real_fopen (const char*, const char*);
FILE* __real_fopen64 (const char*, const char*);
size_t __real_fread (void*, size_t, size_t, FILE*);
size_t __real_fwrite (const void*, size_t, size_t, FILE*);
int __real_stat (const char*, struct stat*);
int __real_stat64 (const char*, struct stat64*);

/** The mode argument of open, which is there only when a file may be created. */
#define VD_OPEN_MODE(flags)                                   \
    mode_t mode = 0;                                          \
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) \
    {                                                         \
        va_list arguments;                                    \
        va_start (arguments, flags);                          \
        mode = (mode_t) va_arg (arguments, int);              \
        va_end (arguments);                                   \
    }

// The mode is read only if the flags say it was passed, as reading an absent argument is
// undefined. It is then always passed on, as 0 if there was none, which the real call ignores.
int __wrap_open (const char* path, int flags, ...) { VD_OPEN_MODE (flags) note (&Counts::fileCalls); return __real_open (path, flags, mode); }
int __wrap_open64 (const char* path, int flags, ...) { VD_OPEN_MODE (flags) note (&Counts::fileCalls); return __real_open64 (path, flags, mode); }
int __wrap_openat (int dir, const char* path, int flags, ...) { VD_OPEN_MODE (flags) note (&Counts::fileCalls); return __real_openat (dir, path, flags, mode); }
// Counts by call and not by kind of descriptor, so reading from a pipe or a socket is counted as
// well.
ssize_t __wrap_read (int fd, void* data, size_t size) { note (&Counts::fileCalls); return __real_read (fd, data, size); }
ssize_t __wrap_pread64 (int fd, void* data, size_t size, off_t at) { note (&Counts::fileCalls); return __real_pread64 (fd, data, size, at); }
ssize_t __wrap_write (int fd, const void* data, size_t size) { note (&Counts::fileCalls); return __real_write (fd, data, size); }
FILE* __wrap_fopen (const char* path, const char* how) { note (&Counts::fileCalls); return __real_fopen (path, how); }
FILE* __wrap_fopen64 (const char* path, const char* how) { note (&Counts::fileCalls); return __real_fopen64 (path, how); }
size_t __wrap_fread (void* data, size_t size, size_t n, FILE* f) { note (&Counts::fileCalls); return __real_fread (data, size, n, f); }
size_t __wrap_fwrite (const void* data, size_t size, size_t n, FILE* f) { note (&Counts::fileCalls); return __real_fwrite (data, size, n, f); }
int __wrap_stat (const char* path, struct stat* s) { note (&Counts::fileCalls); return __real_stat (path, s); }
int __wrap_stat64 (const char* path, struct stat64* s) { note (&Counts::fileCalls); return __real_stat64 (path, s); }
}

// Replaces the operator for the whole test program. The standard library's own version would call
// malloc from inside a shared library, where the wrapper is not reached; this one calls it from
// here, so each new counts as one allocation. A size of 0 becomes 1, because malloc (0) may return
// null while new must not.
void* operator new (std::size_t size)
{
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

// Goes through the single-object form, so an array also counts once.
void* operator new[] (std::size_t size) { return operator new (size); }
// Deleting a null pointer reaches free as well, which ignores it but is counted.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

// The no-throw forms too, so that every new and delete of the program pairs malloc with free
// (the sanitizer builds check that they pair).
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
// The language calls this form when a constructor throws after a no-throw new.
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

namespace
{
// Two seconds of stereo sine at 48 kHz. The frequency is in radians per sample: 0.01 is about 76
// Hz. Ownership passes to the engine that gets the sound.
std::unique_ptr<LoadedSound> makeSound (float frequency = 0.01f)
{
    auto sound = std::make_unique<LoadedSound>();
    sound->buffer = vdtest::makeBuffer (2, 96000, [frequency] (int i) { return std::sin ((float) i * frequency); });
    sound->sampleRate = 48000.0;
    return sound;
}

// Fills the block's MIDI, keeping its room, so that the on-screen keyboard's notes fit behind it.
void fillBlockMidi (juce::MidiBuffer& midi, int firstKey = 30)
{
    midi.clear();

    // Each step starts a key and releases the one ten below it. From key 30 on, key 30 starts at
    // sample 30 and ends at sample 41, while keys 60 to 69 are still held when the block ends, so
    // voices carry over into the next one.
    for (int key = firstKey; key < firstKey + 40; ++key)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), key);
        midi.addEvent (juce::MidiMessage::noteOff (1, key - 10), key + 1);
    }

    midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 200);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 201);
}

/** A prepared processor with every pad and the sampler loaded, run block by block on this
    thread, which counts what each block calls. */
class AudioBlock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.deleteRecursively();
        folder.createDirectory();
        // Four seconds long, which is 8 beats at 120 BPM; the preview tests pass these same
        // numbers.
        ASSERT_TRUE (vdtest::writeWav (loop, vdtest::makeBuffer (2, 4 * 48000, [] (int i) { return 0.4f * std::sin ((float) i * 0.02f); }), 48000.0));
        ASSERT_TRUE (vdtest::writeWav (other, vdtest::makeBuffer (2, 48000, [] (int i) { return 0.3f * std::sin ((float) i * 0.05f); }), 48000.0));

        // The play head and its tempo are in place before prepareToPlay and before the first block
        // asks for a position.
        processor.setPlayHead (&head);
        vdtest::setHostTempo (head, processor, 100.0, true, 0.0);
        processor.prepareToPlay (48000.0, 512);
        // Reserves far more than the 82 short events of fillBlockMidi and the on-screen keys need.
        // If the buffer had to grow when processBlock adds those keys, that would be counted as an
        // allocation.
        midi.ensureSize (8192);

        for (int pad = 0; pad < KitPlayer::numPads; ++pad)
            processor.kitPlayer.setPadSound (pad, makeSound());

        processor.samplerEngine.setSound (makeSound(), 60, 120.0);
    }

    // Takes the pointer to head back before the fixture's members are destroyed.
    void TearDown() override { processor.setPlayHead (nullptr); }

    /** Runs blocks with MIDI and an on-screen key, expecting none to call what it must not. */
    void expectQuietBlocks (const juce::String& when, int blocks = 4)
    {
        for (int i = 0; i < blocks; ++i)
        {
            // The key is pressed outside the counted part, as the message thread would do it, and
            // merged by the block.
            processor.keyboardState.noteOn (1, 62 + i, 0.7f);
            // Filled anew for each block, since processBlock adds the on-screen notes to the same
            // buffer.
            fillBlockMidi (midi, 30 + i);
            // Keeps the loudest peak of all blocks so far, so a test can show at its end that the
            // engines really played; silent blocks would be quiet without proving much.
            heard = juce::jmax (heard, countedBlock (when + ", block " + juce::String (i)));
        }
    }

    float countedBlock (const juce::String& when)
    {
        Counts counts;
        {
            // The inner scope holds just the block and the copy of its counts. Building the
            // failure text below allocates, so counting must have ended by then.
            CountCalls counting;
            processor.processBlock (buffer, midi);
            counts = counting.counts();
        }

        EXPECT_TRUE (counts.none()) << when << ": " << counts;
        return vdtest::peak (buffer);
    }

    const juce::File folder = vdtest::testRoot().getChildFile ("realtime");
    const juce::File loop = folder.getChildFile ("Loop 120.wav"), other = folder.getChildFile ("Other.wav");
    // Declared before the processor, which keeps a pointer to it, so it is destroyed after the
    // processor.
    vdtest::FixedPlayHead head;
    VendaroProcessor processor;
    juce::AudioBuffer<float> buffer { 2, 512 };
    juce::MidiBuffer midi;
    float heard = 0.0f;
};
}

TEST (Realtime, CountingSeesEveryKindOfCall)
{
    // A compiler may remove a matching new and delete, or malloc and free. Storing the pointer in
    // a volatile makes it keep them.
    static void* volatile kept = nullptr;
    const auto file = vdtest::testRoot().getChildFile ("counted.txt");
    file.replaceWithText ("counted");
    std::mutex mutex;
    juce::CriticalSection section;
    juce::SpinLock spin;
    Counts counts;

    {
        CountCalls counting;
        kept = new int (5);
        delete static_cast<int*> (kept);
        kept = std::malloc (16);
        std::free (kept);
        { const std::lock_guard<std::mutex> guard (mutex); }
        { const juce::ScopedLock guard (section); }
        { const juce::SpinLock::ScopedLockType guard (spin); }
        juce::FileInputStream stream (file);
        char text[8];
        // Lets the address of the text escape, so the read into it cannot be dropped as unused.
        kept = text;
        stream.read (text, sizeof (text));
        // Taken while the stream is still open, so closing it is not part of the counts.
        counts = counting.counts();
    }

    // These are minimums, as opening the stream may allocate more: new and malloc, delete and
    // free, three kinds of lock, and one open and one read.
    EXPECT_GE (counts.allocations, 2) << counts;
    EXPECT_GE (counts.frees, 2) << counts;
    EXPECT_GE (counts.locks, 3) << counts;
    EXPECT_GE (counts.fileCalls, 2) << counts;
}

TEST_F (AudioBlock, VoicesSoundWhileTheMidiTargetChangesAndParametersMove)
{
    // Visits both targets twice, so the All Notes Off sent when leaving the sampler is covered
    // too.
    for (const int target : { 1, 0, 1, 0 })
    {
        processor.setMidiTarget (target);
        // Starts the pad directly, so the kit sounds even while the MIDI goes to the sampler.
        processor.kitPlayer.triggerPad (3, 1.0f);
        expectQuietBlocks ("target " + juce::String (target));
    }

    processor.setMidiTarget (1);

    for (int step = 0; step < 8; ++step)
    {
        for (const auto* id : vd::paramIds::all)
            processor.parameters.getParameter (id)->setValueNotifyingHost ((float) ((step * 3 + juce::String (id).hashCode() % 7) % 10) / 9.0f);

        // One block for each step, so the values just set are rendered before the next ones
        // replace them.
        expectQuietBlocks ("parameters moved, step " + juce::String (step), 1);
    }

    EXPECT_GT (heard, 0.0f) << "the engines did sound";
}

TEST_F (AudioBlock, SoundsAreSwappedWhileTheyPlay)
{
    processor.setMidiTarget (0);

    for (int round = 0; round < 4; ++round)
    {
        for (int pad = 0; pad < KitPlayer::numPads; ++pad)
            processor.kitPlayer.triggerPad (pad, 1.0f);

        // The pads must be in mid-sound before their sounds are exchanged below; the sounds last
        // 96000 frames, far longer than these two blocks.
        expectQuietBlocks ("pads sounding, round " + juce::String (round), 2);

        // Building the new sounds allocates, which is allowed here. If the next block were the one
        // to release an old sound, its free would be counted and fail the test.
        for (int pad = 0; pad < KitPlayer::numPads; ++pad)
            processor.kitPlayer.setPadSound (pad, makeSound (0.01f + 0.001f * (float) round));

        expectQuietBlocks ("pads swapped, round " + juce::String (round), 2);
    }

    processor.setMidiTarget (1);
    expectQuietBlocks ("sampler voices");
    // Voices are still held from the blocks before, so the sampler's sound changes under them.
    processor.samplerEngine.setSound (makeSound (0.03f), 48, 100.0);
    expectQuietBlocks ("the sampler's sound replaced");
    // The same exchange by way of the processor, which also reads and decodes the file.
    ASSERT_TRUE (processor.loadSamplerSound (other, 60, 0.0, "Other"));
    expectQuietBlocks ("the sampler's sound loaded from a file");

    EXPECT_GT (heard, 0.0f) << "the engines did sound";
}

TEST_F (AudioBlock, PreviewsPlay)
{
    // Plays the file as it is, without following the host's tempo.
    processor.previewInTime = false;
    ASSERT_TRUE (processor.startPreview (loop.getFullPathName(), 120.0, 8));
    expectQuietBlocks ("a plain preview");
    ASSERT_TRUE (processor.startPreview (other.getFullPathName(), 0.0, 0));
    expectQuietBlocks ("another plain preview");
    processor.stopPreview();
    expectQuietBlocks ("a preview fading out");

    // In time: the blocks go on while the worker writes the stretched loop, and after a tempo move.
    processor.previewInTime = true;
    ASSERT_TRUE (processor.startPreview (loop.getFullPathName(), 120.0, 8));
    // A tempo above 0 shows that the preview is in time; otherwise the wait below could not reach
    // the host's tempo.
    ASSERT_GT (processor.previewSyncedTempo(), 0.0);

    // The first tempo is the one SetUp gave the host, and the second makes the running preview
    // move to a new one.
    for (const auto bpm : { 100.0, 110.0 })
    {
        vdtest::setHostTempo (head, processor, bpm, true, 0.0);
        processor.followHostTempo();
        // Each check renders one counted block and then follows the tempo, so blocks are tested
        // while the stretched loop is only partly written. It ends when the frames are complete
        // and made for this tempo: a loop finished for 100 BPM does not count at 110.
        ASSERT_TRUE (vdtest::waitUntil ([&] {
            expectQuietBlocks ("an in-time preview at " + juce::String (bpm) + " BPM", 1);
            processor.followHostTempo();
            return processor.previewSound->frames->isComplete() && std::abs (processor.previewSyncedTempo() - bpm) < 0.01;
        }));
        expectQuietBlocks ("an in-time preview written at " + juce::String (bpm) + " BPM");
    }

    // Neither the tempo change nor the new loop may have ended the preview.
    EXPECT_TRUE (processor.previewPlaying.load());
    EXPECT_GT (heard, 0.0f) << "the preview did sound";
}

TEST_F (AudioBlock, BusySoundLocksSkipTheirPart)
{
    for (const int target : { 1, 0 })
    {
        processor.setMidiTarget (target);
        processor.kitPlayer.triggerPad (3, 1.0f);
        // This thread holds all three locks itself while the blocks run. A spin lock cannot be
        // taken twice by its holder, so a block that waited for one would hang here; trying and
        // skipping is the only way through. They are released at the end of each pass, before the
        // target changes again.
        const juce::SpinLock::ScopedLockType kit (processor.kitPlayer.lock), sampler (processor.samplerEngine.lock),
                                             preview (processor.previewLock);
        expectQuietBlocks ("busy, target " + juce::String (target));
    }
}
