#include "processor/SamplerEngine.h"

#include "processor/ChannelPointers.h"

#if JUCE_USE_SSE_INTRINSICS
 #include <xmmintrin.h>
#endif

namespace
{
constexpr int classicMode = 0, oneShotMode = 1, sliceMode = 2;
constexpr int monoVoices = 1, legatoVoices = 2;
constexpr int filterOff = 0, lowPass = 1, highPass = 2, bandPass = 3;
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

/** What every voice shares in one render call. */
struct RenderContext
{
    vd::ChannelPointers pointers;
    int frames;
    double increment;
    float gain;
    double edgeInverse;
    double loopStart, loopEnd, loopLength, crossfade;
    bool looping;
    float k;
    float cutoff;
    float envAmount;
    float modWheel;
    float pitchBend;
    double hostRate;

    void wrapIntoLoop (double& position) const
    {
        if (looping && position >= loopEnd)
            position = loopStart + std::fmod (position - loopStart, loopLength);
    }

    double semitonesAt (double pitch) const
    {
        // The pitch wheel spans two semitones either way.
        return 2.0 * pitchBend + pitch;
    }

    double speedAt (double pitch) const
    {
        return std::pow (2.0, semitonesAt (pitch) / 12.0) * increment;
    }

    /** The voice's kept speed when it was worked out from the same pitch and step. */
    double speedOf (const SamplerVoice& voice) const
    {
        if (voice.speedSemitones == semitonesAt (voice.pitch) && voice.speedIncrement == increment)
            return voice.speed;

        return speedAt (voice.pitch);
    }
};

/** A voice's state-variable filter while it renders, held in locals so that it can stay
    in registers; with the filter off it keeps its state untouched. */
template <int mode>
struct VoiceFilter
{
    explicit VoiceFilter (const SamplerVoice& voice) : tuning (voice.tuning)
    {
        for (int j = 0; j < 2; ++j)
        {
            s1[j] = voice.filterState[j][0];
            s2[j] = voice.filterState[j][1];
        }
    }

    void storeInto (SamplerVoice& voice) const
    {
        voice.tuning = tuning;

        for (int j = 0; j < 2; ++j)
        {
            voice.filterState[j][0] = s1[j];
            voice.filterState[j][1] = s2[j];
        }
    }

    /** Sets the cutoff from the envelope and the mod wheel; the tan and the power are only
        worked out again when an input has changed since they last were. */
    void tune (const RenderContext& c, float env)
    {
        if constexpr (mode == filterOff)
            return;

        const auto octaves = 4.0f * env * c.envAmount + 4.0f * c.modWheel;

        if (octaves == tuning.octaves && c.cutoff == tuning.cutoff && c.k == tuning.k && c.hostRate == tuning.rate)
            return;

        tuning.octaves = octaves;
        tuning.cutoff = c.cutoff;
        tuning.k = c.k;
        tuning.rate = c.hostRate;

        auto fc = c.cutoff * std::pow (2.0f, octaves);
        fc = fc < 20.0f ? 20.0f : juce::jmin (fc, (float) (0.45 * c.hostRate));
        const auto g = std::tan (juce::MathConstants<float>::pi * fc / (float) c.hostRate);
        tuning.a1 = 1.0f / (1.0f + g * (g + c.k));
        tuning.a2 = g * tuning.a1;
        tuning.a3 = g * tuning.a2;
    }

    /** Filters one frame of the first channels in place. */
    template <int channels>
    void process (float (&y)[2], float k)
    {
        if constexpr (mode == filterOff)
            return;

        float bp[2], lp[2];
        const auto a1 = tuning.a1, a2 = tuning.a2, a3 = tuning.a3;

        for (int j = 0; j < channels; ++j)
        {
            const auto d = y[j] - s2[j];
            bp[j] = a1 * s1[j] + a2 * d;
            lp[j] = s2[j] + a2 * s1[j] + a3 * d;
        }

        for (int j = 0; j < channels; ++j)
        {
            s1[j] = 2.0f * bp[j] - s1[j];
            s2[j] = 2.0f * lp[j] - s2[j];

            if constexpr (mode == lowPass)
                y[j] = lp[j];
            else if constexpr (mode == highPass)
                y[j] = y[j] - k * bp[j] - lp[j];
            else
                y[j] = bp[j];
        }
    }

    SamplerVoice::FilterTuning tuning;
    float s1[2], s2[2];
};

/** The level of the 2 ms fades at the edges of the voice's region: a voice starts at 0.02
    of full level, and an unlooped one fades to 0 over the last 2 ms of its region. The
    loop body plays at full level. */
double edgeFade (double position, double regionStart, double regionEnd, const RenderContext& c)
{
    if (c.looping && position >= c.loopStart)
        return 1.0;

    auto a = juce::jmin (1.0, (position - regionStart) * c.edgeInverse + 0.02);

    if (! c.looping)
        a = juce::jmin (a, (regionEnd - position) * c.edgeInverse);

    return a;
}

/** Where one frame of a voice reads its sound, and at what level. */
struct VoiceFrame
{
    int index;
    float frac;
    float amplitude;

    // The loop crossfade: the audio one loop length earlier, faded in by weight.
    float weight = 0.0f;
    int crossIndex = 0;
    float crossFrac = 0.0f;
};

/** Adds one frame of a voice to output frame k: linear interpolation, the loop crossfade,
    then the filter. */
template <int channels, int filterMode>
forcedinline void mixFrame (const vd::ChannelPointers& pointers, int k, const VoiceFrame& frame,
                            VoiceFilter<filterMode>& filter, float resonance)
{
    float y[2];

    for (int j = 0; j < channels; ++j)
    {
        const auto* x = pointers.source[j];
        y[j] = x[frame.index] + (x[frame.index + 1] - x[frame.index]) * frame.frac;

        if (frame.weight > 0.0f)
        {
            const auto y2 = x[frame.crossIndex] + (x[frame.crossIndex + 1] - x[frame.crossIndex]) * frame.crossFrac;
            y[j] += (y2 - y[j]) * frame.weight;
        }
    }

    filter.template process<channels> (y, resonance);

    for (int j = 0; j < channels; ++j)
        pointers.output[j][k] += y[j] * frame.amplitude;
}

/** Mixes the frames of a plain stretch (no crossfade) one at a time. */
template <int channels, int filterMode>
class PlainMixer
{
public:
    PlainMixer (VoiceFilter<filterMode>& voiceFilter, const RenderContext& context)
        : filter (voiceFilter), c (context) {}

    forcedinline void mix (int k, int index, float frac, float amplitude)
    {
        mixFrame<channels> (c.pointers, k, VoiceFrame { index, frac, amplitude }, filter, c.k);
    }

    void storeInto (VoiceFilter<filterMode>&) const {}

private:
    VoiceFilter<filterMode>& filter;
    const RenderContext& c;
};

#if JUCE_USE_SSE_INTRINSICS
/** The stereo form: both channels side by side in the low lanes of one register, with the
    same arithmetic in the same order as one channel at a time. */
template <int filterMode>
class PlainMixer<2, filterMode>
{
public:
    PlainMixer (const VoiceFilter<filterMode>& filter, const RenderContext& c)
        : left (c.pointers.source[0]), right (c.pointers.source[1]),
          leftOut (c.pointers.output[0]), rightOut (c.pointers.output[1]),
          a1 (_mm_set1_ps (filter.tuning.a1)), a2 (_mm_set1_ps (filter.tuning.a2)),
          a3 (_mm_set1_ps (filter.tuning.a3)), resonance (_mm_set1_ps (c.k)),
          s1 (_mm_setr_ps (filter.s1[0], filter.s1[1], 0.0f, 0.0f)),
          s2 (_mm_setr_ps (filter.s2[0], filter.s2[1], 0.0f, 0.0f))
    {
    }

    forcedinline void mix (int k, int index, float frac, float amplitude)
    {
        // (left[i], right[i], left[i + 1], right[i + 1]), and the second pair moved down.
        const auto pairs = _mm_unpacklo_ps (_mm_loadl_pi (_mm_setzero_ps(), (const __m64*) (left + index)),
                                            _mm_loadl_pi (_mm_setzero_ps(), (const __m64*) (right + index)));
        const auto next = _mm_movehl_ps (pairs, pairs);
        const auto y = _mm_mul_ps (filtered (_mm_add_ps (pairs, _mm_mul_ps (_mm_sub_ps (next, pairs), _mm_set1_ps (frac)))),
                                   _mm_set1_ps (amplitude));
        leftOut[k] += _mm_cvtss_f32 (y);
        rightOut[k] += _mm_cvtss_f32 (_mm_shuffle_ps (y, y, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    void storeInto (VoiceFilter<filterMode>& filter) const
    {
        float state[2][4];
        _mm_storeu_ps (state[0], s1);
        _mm_storeu_ps (state[1], s2);

        for (int j = 0; j < 2; ++j)
        {
            filter.s1[j] = state[0][j];
            filter.s2[j] = state[1][j];
        }
    }

private:
    forcedinline __m128 filtered (__m128 y)
    {
        if constexpr (filterMode == filterOff)
            return y;

        const auto d = _mm_sub_ps (y, s2);
        const auto bp = _mm_add_ps (_mm_mul_ps (a1, s1), _mm_mul_ps (a2, d));
        const auto lp = _mm_add_ps (_mm_add_ps (s2, _mm_mul_ps (a2, s1)), _mm_mul_ps (a3, d));
        s1 = _mm_sub_ps (_mm_add_ps (bp, bp), s1);
        s2 = _mm_sub_ps (_mm_add_ps (lp, lp), s2);

        if constexpr (filterMode == lowPass)
            return lp;
        else if constexpr (filterMode == highPass)
            return _mm_sub_ps (_mm_sub_ps (y, _mm_mul_ps (resonance, bp)), lp);
        else
            return bp;
    }

    const float* left;
    const float* right;
    float* leftOut;
    float* rightOut;
    const __m128 a1, a2, a3, resonance;
    __m128 s1, s2;
};
#endif

/** A voice while it renders: its position, glide, envelope and filter held in locals, so
    that the output writes cannot keep them from staying in registers. It renders one filter
    update (16 frames) at a time. */
template <int channels, int filterMode>
class VoiceRenderer
{
public:
    VoiceRenderer (const SamplerVoice& voice, const RenderContext& context)
        : c (context),
          position (voice.position),
          pitch (voice.pitch),
          glideStep (voice.glideStep),
          targetPitch (voice.targetPitch),
          regionStart (voice.regionStart),
          regionEnd (voice.regionEnd),
          glideLeft (voice.glideLeft),
          velocityGain (voice.velocityGain),
          envelope (voice.envelope),
          filter (voice),
          speed (c.speedOf (voice))
    {
    }

    void storeInto (SamplerVoice& voice) const
    {
        voice.position = position;
        voice.pitch = pitch;
        voice.glideLeft = glideLeft;
        voice.envelope = envelope;
        voice.active = active;
        voice.speedSemitones = c.semitonesAt (pitch);
        voice.speedIncrement = c.increment;
        voice.speed = speed;
        filter.storeInto (voice);
    }

    /** Renders output frames [start, start + count); the voice becomes inactive where its
        envelope ends, where it reaches the end of the sound or, unlooped, the end of its region. */
    void render (int start, int count)
    {
        for (int done = 0; done < count && active; done += filterUpdateFrames)
        {
            const auto frames = juce::jmin (filterUpdateFrames, count - done);

            if (isPlainStretch (frames))
                renderPlainStretch (start + done, frames);
            else
                renderStretch (start + done, frames);
        }
    }

private:
    /** True when the next frames need no glide, wrap, crossfade, edge fade or end check: the
        position then only moves on by the same speed, and its last value decides. */
    bool isPlainStretch (int frames) const
    {
        if (glideLeft > 0)
            return false;

        auto last = position;

        for (int n = 1; n < frames; ++n)
            last += speed;

        if ((int) last + 1 >= c.frames)
            return false;

        if (c.looping)
            return position >= c.loopStart && last < c.loopEnd && ! isCrossfading (last);

        return edgeFade (position, regionStart, regionEnd, c) >= 1.0
            && edgeFade (last, regionStart, regionEnd, c) >= 1.0;
    }

    bool isCrossfading (double at) const
    {
        return c.looping && at > c.loopEnd - c.crossfade && c.loopStart >= c.crossfade;
    }

    /** The frames of a plain stretch, with nothing in the loop but the envelope, the
        interpolation and the filter. */
    void renderPlainStretch (int start, int frames)
    {
        auto env = envelope.getNextSample();

        if (! envelope.isActive())
        {
            active = false;
            return;
        }

        filter.tune (c, env);
        PlainMixer<channels, filterMode> mixer (filter, c);

        for (int n = 0;;)
        {
            // The edge fade is 1 throughout: the level is the product the checked frames make.
            const auto index = (int) position;
            mixer.mix (start + n, index, (float) (position - index), 1.0f * env * velocityGain * c.gain);
            position += speed;

            if (++n == frames)
                break;

            env = envelope.getNextSample();

            if (! envelope.isActive())
            {
                active = false;
                break;
            }
        }

        mixer.storeInto (filter);

        if (active)
            finishFrame();
    }

    /** Any stretch, frame by frame with every check. */
    void renderStretch (int start, int frames)
    {
        for (int n = 0; n < frames && active; ++n)
        {
            glide();
            const auto env = envelope.getNextSample();

            if (! envelope.isActive())
            {
                active = false;
                return;
            }

            if (n == 0)
                filter.tune (c, env);

            c.wrapIntoLoop (position);
            const auto index = (int) position;

            if (index + 1 >= c.frames)
            {
                active = false;
                return;
            }

            VoiceFrame frame { index, (float) (position - index),
                               clamp01 (edgeFade (position, regionStart, regionEnd, c)) * env * velocityGain * c.gain };

            if (isCrossfading (position))
            {
                frame.weight = clamp01 ((position - (c.loopEnd - c.crossfade)) / c.crossfade);
                const auto p2 = position - c.loopLength;
                frame.crossIndex = (int) p2;
                frame.crossFrac = (float) (p2 - frame.crossIndex);
            }

            mixFrame<channels> (c.pointers, start + n, frame, filter, c.k);
            position += speed;
            finishFrame();
        }
    }

    /** After a frame's move: the loop wraps, and an unlooped voice ends with its region. */
    void finishFrame()
    {
        c.wrapIntoLoop (position);

        if (! c.looping && position >= regionEnd)
            active = false;
    }

    void glide()
    {
        if (glideLeft <= 0)
            return;

        pitch += glideStep;

        if (--glideLeft == 0)
            pitch = targetPitch;

        speed = c.speedAt (pitch);
    }

    // A copy, which neither the output writes nor the maths library calls can change.
    const RenderContext c;
    double position, pitch;
    const double glideStep, targetPitch, regionStart, regionEnd;
    int glideLeft;
    const float velocityGain;
    juce::ADSR envelope;
    VoiceFilter<filterMode> filter;
    double speed;
    bool active = true;
};

template <int channels, int filterMode>
void renderVoiceFrames (SamplerVoice& voice, const RenderContext& context, int start, int count)
{
    VoiceRenderer<channels, filterMode> renderer (voice, context);
    renderer.render (start, count);
    renderer.storeInto (voice);
}

template <int channels>
void renderVoiceWithFilter (int filter, SamplerVoice& voice, const RenderContext& c, int start, int count)
{
    switch (filter)
    {
        case filterOff: renderVoiceFrames<channels, filterOff> (voice, c, start, count); break;
        case lowPass:   renderVoiceFrames<channels, lowPass> (voice, c, start, count); break;
        case highPass:  renderVoiceFrames<channels, highPass> (voice, c, start, count); break;
        default:        renderVoiceFrames<channels, bandPass> (voice, c, start, count); break;
    }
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

    for (auto& voice : voices)
    {
        if (! voice.active)
            continue;

        vd::forChannelCount (context.pointers, [&] (auto channels)
        {
            renderVoiceWithFilter<decltype (channels)::value> (settings.filter, voice, context, start, count);
        });
    }
}

void SamplerEngine::publishPositions()
{
    const auto length = sound != nullptr ? (double) sound->buffer.getNumSamples() : 1.0;

    for (size_t v = 0; v < voices.size(); ++v)
        voicePositions[v].store (voices[v].active ? (float) (voices[v].position / length) : -1.0f,
                                 std::memory_order_release);
}
