#include "processor/SamplerEngine.h"

namespace
{
constexpr int classicMode = 0, oneShotMode = 1, sliceMode = 2;
constexpr int monoVoices = 1, legatoVoices = 2;
constexpr int filterOff = 0, lowPass = 1, highPass = 2;
constexpr int firstSliceKey = 36;
constexpr int filterUpdateFrames = 16;

int sliceCount (const SamplerSettings& settings)
{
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

float clamp01 (double value)
{
    return (float) juce::jlimit (0.0, 1.0, value);
}
}

struct SamplerEngine::RenderContext
{
    const LoadedSound& sound;
    double length;
    double increment;
    float gain;
    double edge;
    double loopStart, loopEnd, loopLength, crossfade;
    bool looping;
    int filter;
    float k;
    float cutoff;
    float envAmount;
    int channels;

    void wrapIntoLoop (double& position) const;
};

void SamplerEngine::RenderContext::wrapIntoLoop (double& position) const
{
    if (looping && position >= loopEnd)
        position = loopStart + std::fmod (position - loopStart, loopLength);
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
        const auto to = juce::jmin (length, juce::jmax (from + 1, length * (p + 1) / pairs));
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

std::vector<float> SamplerEngine::buildOverview()
{
    std::shared_ptr<const std::vector<float>> current;
    {
        const juce::SpinLock::ScopedLockType held (lock);
        current = overview;
    }
    return current != nullptr ? *current : std::vector<float>();
}

//==============================================================================
bool SamplerEngine::process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, const SamplerSettings& settings)
{
    const juce::SpinLock::ScopedTryLockType held (lock);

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
        for (int i = 0; i < carried.size(); ++i)
            handleMessage (carried.message (i), settings);

        for (const auto event : midi)
        {
            if (! vd::isShortMessage (event))
                continue;

            if (event.samplePosition >= rendered)
            {
                const auto end = juce::jmin (length, event.samplePosition);
                renderVoices (buffer, rendered, end - rendered, settings);
                rendered = end;
            }

            handleMessage (event.getMessage(), settings);
        }
    }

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
        if (key >= firstSliceKey && key < firstSliceKey + sliceCount (settings))
            startVoice (findFreeVoice(), key, velocity, lastPitch, settings, true);

        return;
    }

    removeKey (heldNotes, key);
    heldNotes.push_back (key);

    if (isPoly (settings))
    {
        startVoice (findFreeVoice(), key, velocity, lastPitch, settings, true);
        return;
    }

    auto& voice = voices[0];
    const auto startPitch = voice.active ? voice.pitch : lastPitch;
    const auto legato = settings.voices == legatoVoices && voice.active && voice.held;
    startVoice (voice, key, velocity, startPitch, settings, ! legato);
}

void SamplerEngine::noteOff (int key, const SamplerSettings& settings)
{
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

    if (! voice.active || voice.note != key)
        return;

    if (heldNotes.empty())
    {
        voice.held = false;
        voice.envelope.noteOff();
        return;
    }

    startVoice (voice, heldNotes.back(), voice.velocityGain, voice.pitch, settings, false);
}

SamplerVoice& SamplerEngine::findFreeVoice()
{
    for (auto& voice : voices)
        if (! voice.active)
            return voice;

    return *std::min_element (voices.begin(), voices.end(),
                              [] (const auto& a, const auto& b) { return a.serial < b.serial; });
}

void SamplerEngine::startVoice (SamplerVoice& voice, int key, float velocity, double startPitch,
                                const SamplerSettings& settings, bool retrigger)
{
    const auto length = (double) sound->buffer.getNumSamples();

    auto from = settings.start * length;
    from = from < 0.0 ? 0.0 : juce::jmin (from, length - 2.0);
    auto to = settings.end * length;
    to = from + 1.0 > to ? from + 1.0 : juce::jmin (length - 1.0, to);

    const auto fine = settings.transpose + settings.fine / 100.0;
    double target = 0.0;

    if (settings.mode == sliceMode)
    {
        const auto width = (to - from) / sliceCount (settings);
        voice.regionStart = from + (key - firstSliceKey) * width;
        voice.regionEnd = voice.regionStart + width;
        target = fine;
    }
    else
    {
        voice.regionStart = from;
        voice.regionEnd = to;
        target = (key - rootNote) + fine;
    }

    voice.note = key;
    voice.held = true;
    voice.targetPitch = target;
    voice.velocityGain = 1.0f - (1.0f - velocity) * settings.velocity;

    const auto glideFrames = (int) (settings.glide * 0.001 * hostRate);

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
        std::fill (&voice.filterState[0][0], &voice.filterState[0][0] + 4, 0.0f);

        juce::ADSR::Parameters envelope;
        envelope.attack = juce::jmax (settings.attack / 1000.0f, 0.0005f);
        envelope.decay = juce::jmax (settings.decay / 1000.0f, 0.001f);
        envelope.sustain = settings.mode == classicMode ? settings.sustain : 1.0f;
        envelope.release = juce::jmax (settings.release / 1000.0f, 0.002f);
        voice.envelope.setParameters (envelope);
        voice.envelope.reset();
        voice.envelope.noteOn();

        voice.serial = ++startCounter;
        voice.active = true;
    }
    else if (voice.position < voice.regionStart || voice.position >= voice.regionEnd)
    {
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
    const auto tempoRatio = settings.followTempo && soundBpm > 0.0 && std::isfinite (hostTempo) && hostTempo > 0.0
                                ? juce::jlimit (0.25, 4.0, hostTempo / soundBpm)
                                : 1.0;

    auto loopStart = settings.loopStart * length;
    loopStart = loopStart < 0.0 ? 0.0 : juce::jmin (loopStart, length - 2.0);
    const auto rawLoopEnd = settings.loopEnd * length;
    const auto loopEnd = loopStart + 64.0 > rawLoopEnd ? loopStart + 64.0 : juce::jmin (length - 1.0, rawLoopEnd);
    const auto loopLength = loopEnd - loopStart;

    const RenderContext context {
        *sound,
        length,
        rate / hostRate * tempoRatio,
        settings.volume > -100.0f ? std::pow (10.0f, settings.volume / 20.0f) : 0.0f,
        rate * 0.002,
        loopStart,
        loopEnd,
        loopLength,
        juce::jmin (loopLength * 0.25, rate * 0.01),
        settings.loop && settings.mode == classicMode && loopLength > 64.0,
        settings.filter,
        2.0f - 1.9f * juce::jlimit (0.0f, 1.0f, settings.resonance),
        settings.cutoff,
        settings.envAmount,
        juce::jmin (2, buffer.getNumChannels()),
    };

    for (auto& voice : voices)
    {
        if (voice.active)
        {
            // Render on a copy, so that the output writes cannot alias the voice's state
            // and its fields can stay in registers.
            auto rendered = voice;
            renderVoice (rendered, context, buffer, start, count);
            voice = rendered;
        }
    }
}

void SamplerEngine::renderVoice (SamplerVoice& voice, const RenderContext& c, juce::AudioBuffer<float>& buffer,
                                 int start, int count) const
{
    const auto lastSourceChannel = c.sound.buffer.getNumChannels() - 1;
    const float* source[2] {};
    float* output[2] {};

    for (int j = 0; j < c.channels; ++j)
    {
        source[j] = c.sound.buffer.getReadPointer (juce::jmin (j, lastSourceChannel));
        output[j] = buffer.getWritePointer (j);
    }

    const auto edgeInverse = 1.0 / c.edge;
    const auto speedOf = [&] { return std::pow (2.0, (2.0 * pitchBend + voice.pitch) / 12.0) * c.increment; };
    auto speed = speedOf();

    for (int i = start; i < start + count; ++i)
    {
        if (voice.glideLeft > 0)
        {
            voice.pitch += voice.glideStep;

            if (--voice.glideLeft == 0)
                voice.pitch = voice.targetPitch;

            speed = speedOf();
        }

        const auto env = voice.envelope.getNextSample();

        if (! voice.envelope.isActive())
        {
            voice.active = false;
            return;
        }

        if (c.filter != filterOff && (i - start) % filterUpdateFrames == 0)
        {
            auto fc = c.cutoff * std::pow (2.0f, 4.0f * env * c.envAmount + 4.0f * modWheel);
            fc = fc < 20.0f ? 20.0f : juce::jmin (fc, (float) (0.45 * hostRate));
            const auto g = std::tan (juce::MathConstants<float>::pi * fc / (float) hostRate);
            voice.a1 = 1.0f / (1.0f + g * (g + c.k));
            voice.a2 = g * voice.a1;
            voice.a3 = g * voice.a2;
        }

        c.wrapIntoLoop (voice.position);
        const auto i0 = (int) voice.position;

        if (i0 + 1 >= (int) c.length)
        {
            voice.active = false;
            return;
        }

        auto a = 1.0;

        if (! c.looping || voice.position < c.loopStart)
        {
            a = juce::jmin (1.0, (voice.position - voice.regionStart) * edgeInverse + 0.02);

            if (! c.looping)
                a = juce::jmin (a, (voice.regionEnd - voice.position) * edgeInverse);
        }

        const auto amplitude = clamp01 (a) * env * voice.velocityGain * c.gain;
        const auto frac = (float) (voice.position - i0);

        float weight = 0.0f;
        int i2 = 0;
        float frac2 = 0.0f;

        if (c.looping && voice.position > c.loopEnd - c.crossfade && c.loopStart >= c.crossfade)
        {
            weight = clamp01 ((voice.position - (c.loopEnd - c.crossfade)) / c.crossfade);
            const auto p2 = voice.position - c.loopLength;
            i2 = (int) p2;
            frac2 = (float) (p2 - i2);
        }

        for (int j = 0; j < c.channels; ++j)
        {
            const auto* x = source[j];
            auto y = x[i0] + (x[i0 + 1] - x[i0]) * frac;

            if (weight > 0.0f)
            {
                const auto y2 = x[i2] + (x[i2 + 1] - x[i2]) * frac2;
                y += (y2 - y) * weight;
            }

            if (c.filter != filterOff)
            {
                auto& s1 = voice.filterState[j][0];
                auto& s2 = voice.filterState[j][1];
                const auto d = y - s2;
                const auto bp = voice.a1 * s1 + voice.a2 * d;
                const auto lp = s2 + voice.a2 * s1 + voice.a3 * d;
                s1 = 2.0f * bp - s1;
                s2 = 2.0f * lp - s2;
                y = c.filter == lowPass ? lp : c.filter == highPass ? y - c.k * bp - lp : bp;
            }

            output[j][i] += y * amplitude;
        }

        voice.position += speed;
        c.wrapIntoLoop (voice.position);

        if (! c.looping && voice.position >= voice.regionEnd)
        {
            voice.active = false;
            return;
        }
    }
}

void SamplerEngine::publishPositions()
{
    const auto length = sound != nullptr ? (double) sound->buffer.getNumSamples() : 1.0;

    for (size_t v = 0; v < voices.size(); ++v)
        voicePositions[v] = voices[v].active ? (float) (voices[v].position / length) : -1.0f;
}
