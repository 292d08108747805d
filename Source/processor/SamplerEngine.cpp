/*
 * Turns MIDI into sample playback on a fixed set of voices. Each block tries the lock once; with
 * it, pending resets and carried messages come first, then rendering alternates with the block's
 * events so that each takes effect at its own frame. Note handling picks a voice and startVoice
 * sets its region, pitch, glide and envelope, which renderVoices passes on to the kernels with the
 * block-wide values. A new sound is exchanged under the same lock and raises a reset flag, because
 * running voices hold frame positions in the old one.
 */
#include "processor/SamplerEngine.h"

#include "processor/SamplerVoiceKernels.h"

namespace
{
constexpr int classicMode = 0, oneShotMode = 1, sliceMode = 2;
constexpr int monoVoices = 1, legatoVoices = 2;
constexpr int firstSliceKey = 36;

int sliceCount (const SamplerSettings& settings)
{
    // At least 1, because startVoice divides by it; at most 64, so slice keys end at 99.
    return juce::jlimit (1, 64, settings.slices);
}

bool isPoly (const SamplerSettings& settings)
{
    return settings.voices != monoVoices && settings.voices != legatoVoices;
}

void removeKey (std::vector<int>& keys, int key)
{
    keys.erase (std::remove (keys.begin(), keys.end(), key), keys.end());
}
}

namespace vd
{
std::vector<float> buildOverview (const juce::AudioBuffer<float>& buffer)
{
    const auto length = (juce::int64) buffer.getNumSamples();
    const auto pairs = SamplerEngine::overviewPairs;
    std::vector<float> result ((size_t) pairs * 2);

    for (int p = 0; p < pairs; ++p)
    {
        const auto from = length * p / pairs;
        // Each pair covers at least one frame, so a sound shorter than 1,200 frames repeats
        // frames: with 600 frames, pairs 0 and 1 both read frame 0. The 64-bit length keeps the
        // products from overflowing on long sounds.
        const auto to = juce::jmin (length, juce::jmax (from + 1, length * (p + 1) / pairs));
        // Starting from zero keeps the zero line inside each pair, even where all samples have the
        // same sign.
        float low = 0.0f, high = 0.0f;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (ch, (int) from),
                                                                          (int) (to - from));
            low = juce::jmin (low, range.getStart());
            high = juce::jmax (high, range.getEnd());
        }

        result[(size_t) p * 2] = low;
        result[(size_t) p * 2 + 1] = high;
    }

    return result;
}
}

//==============================================================================
SamplerEngine::SamplerEngine()
{
    for (auto& position : voicePositions)
        position = -1.0f;

    // Keys are removed before they are added again, so the list holds at most the 128 MIDI notes
    // and adding one does not allocate on the audio thread.
    heldNotes.reserve (128);
}

void SamplerEngine::setSampleRate (double rate)
{
    hostRate = rate;

    for (auto& voice : voices)
    {
        voice.envelope.setSampleRate (rate);
        voice.active = false;
    }
}

bool SamplerEngine::loadSound (const juce::File& file, juce::AudioFormatManager& formats, int newRootNote, double bpm)
{
    auto decoded = vd::decodeSound (file, formats);

    if (decoded == nullptr)
        return false;

    setSound (std::move (decoded), newRootNote, bpm);
    return true;
}

void SamplerEngine::setSound (std::unique_ptr<LoadedSound> newSound, int newRootNote, double bpm)
{
    std::shared_ptr<const std::vector<float>> newOverview;

    if (newSound != nullptr)
        newOverview = std::make_shared<const std::vector<float>> (vd::buildOverview (newSound->buffer));

    // Zero stands for an unknown tempo and makes renderVoices ignore the host's tempo.
    const auto tempo = std::isfinite (bpm) && bpm >= 20.0 && bpm <= 999.0 ? bpm : 0.0;

    {
        const juce::SpinLock::ScopedLockType held (lock);
        std::swap (sound, newSound);
        std::swap (overview, newOverview);
        rootNote = juce::jlimit (0, 127, newRootNote);
        soundBpm = tempo;
        resetRequest = true;
    }
    // The old sound and its overview are freed here, after the lock is released.
}

juce::String SamplerEngine::soundFile()
{
    const juce::SpinLock::ScopedLockType held (lock);
    return sound != nullptr ? sound->file : juce::String();
}

void SamplerEngine::moveSoundFile (const juce::String& from, const juce::String& to)
{
    auto path = to;

    {
        const juce::SpinLock::ScopedLockType held (lock);

        if (sound != nullptr && sound->file == from)
            std::swap (sound->file, path);
    }
    // The old path is freed here, after the lock is released.
}

int SamplerEngine::getRootNote()
{
    const juce::SpinLock::ScopedLockType held (lock);
    return rootNote;
}

std::vector<float> SamplerEngine::buildOverview()
{
    std::shared_ptr<const std::vector<float>> current;
    {
        const juce::SpinLock::ScopedLockType held (lock);
        // Only the pointer is copied under the lock. It keeps the values alive for the copy below,
        // even if another sound is put in place meanwhile.
        current = overview;
    }
    return current != nullptr ? *current : std::vector<float>();
}

//==============================================================================
bool SamplerEngine::process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, const SamplerSettings& settings)
{
    const juce::SpinLock::ScopedTryLockType held (lock);

    // The block gets no sampler output and the voices stand still; the messages wait for the next
    // block that gets the lock.
    if (! held.isLocked())
        return carried.keep (midi);

    if (resetRequest.exchange (false))
    {
        for (auto& voice : voices)
            voice.active = false;

        heldNotes.clear();
    }

    // When a busy block's messages did not all fit, no key can be trusted to be down any more.
    if (carried.overflowed())
        releaseAll();

    const auto length = buffer.getNumSamples();
    int rendered = 0;

    if (hasPlayableSound())
    {
        // Carried messages are older than this block's, so they are handled first, before any
        // frame is rendered; their original offsets are not kept.
        for (int i = 0; i < carried.size(); ++i)
            handleMessage (carried.message (i), settings);

        for (const auto event : midi)
        {
            if (! vd::isShortMessage (event))
                continue;

            // With events at 100 and 300 in a block of 512, frames 0..99 are rendered before the
            // first, 100..299 before the second and the last 212 after the loop. A position past
            // the block is cut to its end.
            if (event.samplePosition >= rendered)
            {
                const auto end = juce::jmin (length, event.samplePosition);
                renderVoices (buffer, rendered, end - rendered, settings);
                rendered = end;
            }

            handleMessage (event.getMessage(), settings);
        }
    }

    // Done even without a playable sound, so old notes do not start when one is loaded later.
    carried.clear();
    renderVoices (buffer, rendered, length - rendered, settings);
    publishPositions();
    return true;
}

bool SamplerEngine::hasPlayableSound() const
{
    // A sound of fewer than two frames has nothing to interpolate between: it never sounds.
    return sound != nullptr && sound->buffer.getNumSamples() >= 2;
}

void SamplerEngine::handleMessage (const juce::MidiMessage& message, const SamplerSettings& settings)
{
    // JUCE reports a note-on with velocity 0 as a note-off by default, so it takes the second
    // branch.
    if (message.isNoteOn())
        noteOn (message.getNoteNumber(), message.getVelocity() / 127.0f, settings);
    else if (message.isNoteOff())
        noteOff (message.getNoteNumber(), settings);
    else if (message.isPitchWheel())
        pitchBend = (float) (message.getPitchWheelValue() - 8192) / 8192.0f;
    else if (message.isControllerOfType (1))
        modWheel = (float) message.getControllerValue() / 127.0f;
    else if (message.isAllNotesOff() || message.isAllSoundOff())
        releaseAll();
}

// Applies in each mode, so it also releases one-shot and slice voices, which noteOff leaves
// playing.
void SamplerEngine::releaseAll()
{
    // The keys are no longer down either, so a later legato note starts a fresh attack.
    for (auto& voice : voices)
    {
        voice.envelope.noteOff();
        voice.held = false;
    }

    heldNotes.clear();
}

void SamplerEngine::noteOn (int key, float velocity, const SamplerSettings& settings)
{
    if (! hasPlayableSound())
        return;

    if (settings.mode == sliceMode)
    {
        // With 16 slices, keys 36..51 play and others are ignored. Slice keys do not enter
        // heldNotes, which serves the mono and legato modes.
        if (key >= firstSliceKey && key < firstSliceKey + sliceCount (settings))
            startVoice (findFreeVoice(), key, velocity, lastPitch, settings, true);

        return;
    }

    // Moves the key to the end, so the list has no duplicates and its last entry is the newest key
    // still down.
    removeKey (heldNotes, key);
    heldNotes.push_back (key);

    if (isPoly (settings))
    {
        startVoice (findFreeVoice(), key, velocity, lastPitch, settings, true);
        return;
    }

    auto& voice = voices[0];
    // A glide starts at the pitch sounding now, even in the middle of another glide, or at the
    // last note's target when the voice is silent.
    const auto startPitch = voice.active ? voice.pitch : lastPitch;
    // A voice already in its release does not count as held, so the next note gets a new attack.
    const auto legato = settings.voices == legatoVoices && voice.active && voice.held;
    startVoice (voice, key, velocity, startPitch, settings, ! legato);
}

void SamplerEngine::noteOff (int key, const SamplerSettings& settings)
{
    // Done before the mode is looked at, so a key released in one-shot or slice mode does not stay
    // listed as down.
    removeKey (heldNotes, key);

    if (settings.mode != classicMode)
        return;

    if (isPoly (settings))
    {
        for (auto& voice : voices)
        {
            if (voice.active && voice.held && voice.note == key)
            {
                voice.held = false;
                voice.envelope.noteOff();
            }
        }

        return;
    }

    auto& voice = voices[0];

    // Releasing a key other than the sounding one changes nothing but the list.
    if (! voice.active || voice.note != key)
        return;

    if (heldNotes.empty())
    {
        voice.held = false;
        voice.envelope.noteOff();
        return;
    }

    // Returns to the newest key still down without a new attack: with 60 held, pressing and
    // releasing 64 leads back to 60, gliding if glide is set.
    startVoice (voice, heldNotes.back(), voice.velocityGain, voice.pitch, settings, false);
}

SamplerVoice& SamplerEngine::findFreeVoice()
{
    for (auto& voice : voices)
        if (! voice.active)
            return voice;

    // When every voice is busy, the one whose attack began longest ago is taken over.
    return *std::min_element (voices.begin(), voices.end(),
                              [] (const auto& a, const auto& b) { return a.serial < b.serial; });
}

void SamplerEngine::startVoice (SamplerVoice& voice, int key, float velocity, double startPitch,
                                const SamplerSettings& settings, bool retrigger)
{
    const auto length = (double) sound->buffer.getNumSamples();

    auto from = settings.start * length;
    // Leaves at least one frame between start and end, whatever the settings: with 1,000 frames
    // and a start of 1.0, the region is 998..999. This needs a sound of two frames or more, which
    // the callers make sure of.
    from = from < 0.0 ? 0.0 : juce::jmin (from, length - 2.0);
    auto to = settings.end * length;
    to = from + 1.0 > to ? from + 1.0 : juce::jmin (length - 1.0, to);

    const auto fine = settings.transpose + settings.fine / 100.0;
    double target = 0.0;

    if (settings.mode == sliceMode)
    {
        // A region of 0..800 in 8 slices gives a width of 100, so key 38 plays 200..300. The key
        // picks the place, not the pitch, which comes from transpose and fine alone.
        const auto width = (to - from) / sliceCount (settings);
        voice.regionStart = from + (key - firstSliceKey) * width;
        voice.regionEnd = voice.regionStart + width;
        target = fine;
    }
    else
    {
        voice.regionStart = from;
        voice.regionEnd = to;
        // In semitones: root 60, key 67, no transpose and 50 cents of fine give 7.5.
        target = (key - rootNote) + fine;
    }

    voice.note = key;
    voice.held = true;
    voice.targetPitch = target;
    // The setting scales how much velocity matters: at 0 the gain is 1, and at 0.5 a velocity of
    // 0.4 gives 0.7.
    voice.velocityGain = 1.0f - (1.0f - velocity) * settings.velocity;

    const auto glideFrames = (int) (settings.glide * 0.001 * hostRate);

    // A glide shorter than one frame jumps to the target, which also avoids a division by zero. At
    // 44,100 Hz, 100 ms makes 4,410 steps.
    if (glideFrames <= 0 || settings.mode == sliceMode)
    {
        voice.pitch = target;
        voice.glideLeft = 0;
    }
    else
    {
        voice.glideStep = (target - startPitch) / glideFrames;
        voice.pitch = startPitch;
        voice.glideLeft = glideFrames;
    }

    if (retrigger)
    {
        voice.position = voice.regionStart;
        // Otherwise the filter would carry the voice's previous note into this one.
        std::fill (&voice.filterState[0][0], &voice.filterState[0][0] + 4, 0.0f);

        juce::ADSR::Parameters envelope;
        // Zero settings still leave short ramps of 0.5, 1 and 2 ms. Outside Classic the sustain is
        // full, so the level does not fall while the note plays.
        envelope.attack = juce::jmax (settings.attack / 1000.0f, 0.0005f);
        envelope.decay = juce::jmax (settings.decay / 1000.0f, 0.001f);
        envelope.sustain = settings.mode == classicMode ? settings.sustain : 1.0f;
        envelope.release = juce::jmax (settings.release / 1000.0f, 0.002f);
        voice.envelope.setParameters (envelope);
        // A voice taken over while sounding would otherwise begin its attack from its current
        // level.
        voice.envelope.reset();
        voice.envelope.noteOn();

        voice.serial = ++startCounter;
        voice.active = true;
    }
    else if (voice.position < voice.regionStart || voice.position >= voice.regionEnd)
    {
        // Without a new attack playback continues where it is, unless the region has since moved
        // away from that place.
        voice.position = voice.regionStart;
    }

    lastPitch = target;
}

//==============================================================================
void SamplerEngine::renderVoices (juce::AudioBuffer<float>& buffer, int start, int count, const SamplerSettings& settings)
{
    if (count < 1 || ! hasPlayableSound())
        return;

    const auto length = (double) sound->buffer.getNumSamples();
    const auto rate = sound->sampleRate;
    const auto hostTempo = settings.hostBpm;
    // A host at 140 BPM and a sound at 100 give 1.4, which multiplies the frame step below;
    // unknown tempos leave it at 1.
    const auto tempoRatio = settings.followTempo && soundBpm > 0.0 && std::isfinite (hostTempo) && hostTempo > 0.0
                                ? juce::jlimit (0.25, 4.0, hostTempo / soundBpm)
                                : 1.0;

    auto loopStart = settings.loopStart * length;
    loopStart = loopStart < 0.0 ? 0.0 : juce::jmin (loopStart, length - 2.0);
    const auto rawLoopEnd = settings.loopEnd * length;
    // A loop start at frame 1,000 with an end at 1,030 is widened to 1,064. Its length of 64 then
    // fails the test for more than 64 below, so the sound plays without looping.
    const auto loopEnd = loopStart + 64.0 > rawLoopEnd ? loopStart + 64.0 : juce::jmin (length - 1.0, rawLoopEnd);
    const auto loopLength = loopEnd - loopStart;

    // The values are matched to the fields by position, so their order must follow RenderContext.
    // A volume of -100 dB or less becomes silence, and the value after the loop length is a
    // quarter of the loop, at most 10 ms: 100 frames for a loop of 400.
    const vd::RenderContext context {
        vd::ChannelPointers (sound->buffer, buffer),
        sound->buffer.getNumSamples(),
        rate / hostRate * tempoRatio,
        settings.volume > -100.0f ? std::pow (10.0f, settings.volume / 20.0f) : 0.0f,
        1.0 / (rate * 0.002),
        loopStart,
        loopEnd,
        loopLength,
        juce::jmin (loopLength * 0.25, rate * 0.01),
        settings.loop && settings.mode == classicMode && loopLength > 64.0,
        2.0f - 1.9f * juce::jlimit (0.0f, 1.0f, settings.resonance),
        settings.cutoff,
        settings.envAmount,
        modWheel,
        pitchBend,
        hostRate,
    };

    vd::renderSamplerVoices (voices, context, settings.filter, start, count);
}

void SamplerEngine::publishPositions()
{
    // Positions are published as fractions of the whole sound, not of the voice's region; -1 marks
    // a silent voice. The 1.0 avoids reading a sound that is not there.
    const auto length = sound != nullptr ? (double) sound->buffer.getNumSamples() : 1.0;

    for (size_t v = 0; v < voices.size(); ++v)
        voicePositions[v].store (voices[v].active ? (float) (voices[v].position / length) : -1.0f,
                                 std::memory_order_release);
}
