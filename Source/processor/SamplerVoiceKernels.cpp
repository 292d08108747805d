#include "processor/SamplerVoiceKernels.h"

#include "processor/FourLanes.h"

#include <optional>

namespace
{
using vd::RenderContext;

constexpr int filterOff = 0, lowPass = 1, highPass = 2, bandPass = 3;
constexpr int filterUpdateFrames = 16;

float clamp01 (double value)
{
    return (float) juce::jlimit (0.0, 1.0, value);
}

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

/** Takes the envelope's samples for the frames of a stretch into values[0], values[stride],
    ...; returns how many frames it gave before it became idle (all of them when it plays on).
    Two sustain levels in a row mean the sustain stage, where a step only sets the level it
    already has until the next note-on or note-off: the rest of the stretch is filled with
    it without stepping. */
int takeEnvelope (juce::ADSR& envelope, float* values, int stride, int frames)
{
    // A copy, which the writes of the values cannot keep out of registers.
    auto stepped = envelope;
    const auto sustain = stepped.getParameters().sustain;
    auto previous = std::numeric_limits<float>::quiet_NaN();
    auto n = 0;

    for (; n < frames; ++n)
    {
        const auto value = stepped.getNextSample();

        if (! stepped.isActive())
            break;

        values[n * stride] = value;

        if (value == sustain && previous == sustain)
        {
            for (auto rest = n + 1; rest < frames; ++rest)
                values[rest * stride] = sustain;

            n = frames;
            break;
        }

        previous = value;
    }

    envelope = stepped;
    return n;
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
/** The coefficients of four lanes of the state-variable filter. */
struct LaneTuning
{
    __m128 a1, a2, a3, resonance;
};

/** The state-variable filter on four lanes at once, with the arithmetic of VoiceFilter in
    each lane: the two channels of one voice, or one channel of four voices. */
template <int filterMode>
struct LaneFilter
{
    forcedinline __m128 filtered (__m128 y, const LaneTuning& t)
    {
        if constexpr (filterMode == filterOff)
            return y;

        const auto d = _mm_sub_ps (y, s2);
        const auto bp = _mm_add_ps (_mm_mul_ps (t.a1, s1), _mm_mul_ps (t.a2, d));
        const auto lp = _mm_add_ps (_mm_add_ps (s2, _mm_mul_ps (t.a2, s1)), _mm_mul_ps (t.a3, d));
        s1 = _mm_sub_ps (_mm_add_ps (bp, bp), s1);
        s2 = _mm_sub_ps (_mm_add_ps (lp, lp), s2);

        if constexpr (filterMode == lowPass)
            return lp;
        else if constexpr (filterMode == highPass)
            return _mm_sub_ps (_mm_sub_ps (y, _mm_mul_ps (t.resonance, bp)), lp);
        else
            return bp;
    }

    __m128 s1, s2;
};

/** The stereo form: both channels side by side in the low lanes of one register. */
template <int filterMode>
class PlainMixer<2, filterMode>
{
public:
    PlainMixer (const VoiceFilter<filterMode>& filter, const RenderContext& c)
        : left (c.pointers.source[0]), right (c.pointers.source[1]),
          leftOut (c.pointers.output[0]), rightOut (c.pointers.output[1]),
          tuning { _mm_set1_ps (filter.tuning.a1), _mm_set1_ps (filter.tuning.a2), _mm_set1_ps (filter.tuning.a3),
                   _mm_set1_ps (c.k) },
          lane { _mm_setr_ps (filter.s1[0], filter.s1[1], 0.0f, 0.0f), _mm_setr_ps (filter.s2[0], filter.s2[1], 0.0f, 0.0f) }
    {
    }

    forcedinline void mix (int k, int index, float frac, float amplitude)
    {
        // (left[i], right[i], left[i + 1], right[i + 1]), and the second pair moved down.
        const auto pairs = _mm_unpacklo_ps (_mm_loadl_pi (_mm_setzero_ps(), (const __m64*) (left + index)),
                                            _mm_loadl_pi (_mm_setzero_ps(), (const __m64*) (right + index)));
        const auto next = _mm_movehl_ps (pairs, pairs);
        const auto y = _mm_mul_ps (lane.filtered (_mm_add_ps (pairs, _mm_mul_ps (_mm_sub_ps (next, pairs), _mm_set1_ps (frac))), tuning),
                                   _mm_set1_ps (amplitude));
        leftOut[k] += _mm_cvtss_f32 (y);
        rightOut[k] += _mm_cvtss_f32 (_mm_shuffle_ps (y, y, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    void storeInto (VoiceFilter<filterMode>& filter) const
    {
        float state[2][4];
        _mm_storeu_ps (state[0], lane.s1);
        _mm_storeu_ps (state[1], lane.s2);

        for (int j = 0; j < 2; ++j)
        {
            filter.s1[j] = state[0][j];
            filter.s2[j] = state[1][j];
        }
    }

private:
    const float* left;
    const float* right;
    float* leftOut;
    float* rightOut;
    const LaneTuning tuning;
    LaneFilter<filterMode> lane;
};
#endif

template <int filterMode>
class VoiceLanes;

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

    bool isActive() const { return active; }

    /** True when the next frames need no glide, wrap, crossfade, edge fade or end check: the
        position then only moves on by the same speed, and its last value decides. */
    bool isPlainStretch (int frames) const
    {
        if (glideLeft > 0)
            return false;

        // An upper bound of where the frames' repeated steps end: the rounding of the steps
        // stays far inside the margin, and a bound too high only sends the stretch to the
        // checked loop, which renders the same.
        auto last = position + speed * (frames - 1);
        last += std::abs (last) * 1.0e-14;

        if ((int) last + 1 >= c.frames)
            return false;

        if (c.looping)
            return position >= c.loopStart && last < c.loopEnd && ! isCrossfading (last);

        return edgeFade (position, regionStart, regionEnd, c) >= 1.0
            && edgeFade (last, regionStart, regionEnd, c) >= 1.0;
    }

    /** The frames of a plain stretch, with nothing in the loop but the envelope, the
        interpolation and the filter. The voice becomes inactive where its envelope ends. */
    void renderPlainStretch (int start, int frames)
    {
        float env[filterUpdateFrames];
        const auto playing = takeEnvelope (envelope, env, 1, frames);

        if (playing < frames)
            active = false;

        if (playing == 0)
            return;

        filter.tune (c, env[0]);
        PlainMixer<channels, filterMode> mixer (filter, c);

        // Copies, which the output writes cannot keep out of registers.
        auto at = position;
        const auto step = speed;
        const auto velocity = velocityGain, gain = c.gain;

        for (int n = 0; n < playing; ++n)
        {
            // The edge fade is 1 throughout: the level is the product the checked frames make.
            const auto index = (int) at;
            mixer.mix (start + n, index, (float) (at - index), 1.0f * env[n] * velocity * gain);
            at += step;
        }

        position = at;
        mixer.storeInto (filter);

        if (active)
            finishFrame();
    }

    /** Any stretch, frame by frame with every check. The voice also becomes inactive where it
        reaches the end of the sound or, unlooped, the end of its region. */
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

private:
    friend class VoiceLanes<filterMode>;

    bool isCrossfading (double at) const
    {
        return c.looping && at > c.loopEnd - c.crossfade && c.loopStart >= c.crossfade;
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

#if JUCE_USE_SSE_INTRINSICS
/** The plain stretches of two to four stereo voices rendered side by side, one voice per
    lane, each lane doing the arithmetic of VoiceRenderer::renderPlainStretch. Only the sum
    of the voices comes out in another order. */
template <int filterMode>
class VoiceLanes
{
public:
    using Renderer = VoiceRenderer<2, filterMode>;

    VoiceLanes (Renderer* const* laneVoices, int laneCount, const RenderContext& context)
        : c (context), count (laneCount)
    {
        for (int l = 0; l < count; ++l)
            voices[l] = laneVoices[l];
    }

    void render (int start, int frames)
    {
        takeEnvelopes (frames);

        if (! tuneFilters())
            return;

        auto positions01 = _mm_loadu_pd (position), positions23 = _mm_loadu_pd (position + 2);
        auto speeds01 = _mm_loadu_pd (speed), speeds23 = _mm_loadu_pd (speed + 2);
        const auto velocities = _mm_loadu_ps (velocity);
        const auto gain = _mm_set1_ps (c.gain);
        // A voice that ends at frame 0 never moves (its speed is 0), so only later ends count.
        auto nextEnd = firstEndAfter (0);

        // Copies, which the output writes cannot keep out of registers.
        const auto t = tuning;
        LaneFilter<filterMode> left = filters[0], right = filters[1];

        for (int n = 0; n < frames; ++n)
        {
            // A voice whose envelope has ended stays where it stopped, at level 0.
            if (n == nextEnd)
            {
                for (int l = 0; l < 4; ++l)
                    if (ends[l] == n)
                        speed[l] = 0.0;

                speeds01 = _mm_loadu_pd (speed);
                speeds23 = _mm_loadu_pd (speed + 2);
                nextEnd = firstEndAfter (n);
            }

            const auto index01 = _mm_cvttpd_epi32 (positions01), index23 = _mm_cvttpd_epi32 (positions23);
            const int index[4] { _mm_cvtsi128_si32 (index01), _mm_cvtsi128_si32 (_mm_shuffle_epi32 (index01, 1)),
                                 _mm_cvtsi128_si32 (index23), _mm_cvtsi128_si32 (_mm_shuffle_epi32 (index23, 1)) };
            const auto fracs = _mm_movelh_ps (_mm_cvtpd_ps (_mm_sub_pd (positions01, _mm_cvtepi32_pd (index01))),
                                              _mm_cvtpd_ps (_mm_sub_pd (positions23, _mm_cvtepi32_pd (index23))));
            positions01 = _mm_add_pd (positions01, speeds01);
            positions23 = _mm_add_pd (positions23, speeds23);

            const auto amplitude = _mm_mul_ps (_mm_mul_ps (_mm_loadu_ps (env[n]), velocities), gain);

            const auto leftOut = left.filtered (vd::interpolateFour (c.pointers.source[0], index, fracs), t);
            const auto rightOut = right.filtered (vd::interpolateFour (c.pointers.source[1], index, fracs), t);
            c.pointers.output[0][start + n] += vd::sumOfLanes (_mm_mul_ps (leftOut, amplitude));
            c.pointers.output[1][start + n] += vd::sumOfLanes (_mm_mul_ps (rightOut, amplitude));
        }

        filters[0] = left;
        filters[1] = right;

        _mm_storeu_pd (position, positions01);
        _mm_storeu_pd (position + 2, positions23);
        finish (frames);
    }

private:
    /** Each voice's envelope over the stretch, taken as the one-voice loop takes it; a voice
        stops at the frame where its envelope ends, and its later frames are at level 0. */
    void takeEnvelopes (int frames)
    {
        for (int l = 0; l < 4; ++l)
        {
            int n = 0;

            if (l < count)
            {
                n = takeEnvelope (voices[l]->envelope, &env[0][l], 4, frames);

                if (n < frames)
                    voices[l]->active = false;
            }

            ends[l] = n;

            for (; n < frames; ++n)
                env[n][l] = 0.0f;
        }
    }

    /** Tunes each playing voice's filter from its first envelope value and takes its state;
        false when no voice plays. A lane without a playing voice reads frame 0 and does not move. */
    bool tuneFilters()
    {
        float a1[4] {}, a2[4] {}, a3[4] {}, s1[2][4] {}, s2[2][4] {};
        bool any = false;

        for (int l = 0; l < count; ++l)
        {
            if (ends[l] == 0)
                continue;

            auto& voice = *voices[l];
            any = true;
            voice.filter.tune (c, env[0][l]);
            a1[l] = voice.filter.tuning.a1;
            a2[l] = voice.filter.tuning.a2;
            a3[l] = voice.filter.tuning.a3;

            for (int j = 0; j < 2; ++j)
            {
                s1[j][l] = voice.filter.s1[j];
                s2[j][l] = voice.filter.s2[j];
            }

            position[l] = voice.position;
            speed[l] = voice.speed;
            velocity[l] = voice.velocityGain;
        }

        tuning = { _mm_loadu_ps (a1), _mm_loadu_ps (a2), _mm_loadu_ps (a3), _mm_set1_ps (c.k) };

        for (int j = 0; j < 2; ++j)
            filters[j] = { _mm_loadu_ps (s1[j]), _mm_loadu_ps (s2[j]) };

        return any;
    }

    /** The first frame after n where a voice's envelope ends; past the stretch when none does. */
    int firstEndAfter (int n) const
    {
        auto first = filterUpdateFrames;

        for (int l = 0; l < count; ++l)
            if (ends[l] > n)
                first = juce::jmin (first, ends[l]);

        return first;
    }

    void finish (int frames)
    {
        float s1[2][4], s2[2][4];

        for (int j = 0; j < 2; ++j)
        {
            _mm_storeu_ps (s1[j], filters[j].s1);
            _mm_storeu_ps (s2[j], filters[j].s2);
        }

        for (int l = 0; l < count; ++l)
        {
            if (ends[l] == 0)
                continue;

            auto& voice = *voices[l];
            voice.position = position[l];

            for (int j = 0; j < 2; ++j)
            {
                voice.filter.s1[j] = s1[j][l];
                voice.filter.s2[j] = s2[j][l];
            }

            if (ends[l] == frames)
                voice.finishFrame();
        }
    }

    const RenderContext& c;
    Renderer* voices[4] {};
    const int count;
    int ends[4] {};
    float env[filterUpdateFrames][4];
    LaneTuning tuning;
    LaneFilter<filterMode> filters[2];
    double position[4] {}, speed[4] {};
    float velocity[4] {};
};
#endif

/** Renders the plain stretches of the voices listed: four at a time side by side where the
    voices are stereo, one at a time otherwise. */
template <int channels, int filterMode>
void renderPlainStretches (VoiceRenderer<channels, filterMode>* const* voices, int count,
                           const RenderContext& c, int start, int frames)
{
   #if JUCE_USE_SSE_INTRINSICS
    if constexpr (channels == 2)
    {
        for (int first = 0; first < count; first += 4)
        {
            const auto group = juce::jmin (4, count - first);

            if (group == 1)
                voices[first]->renderPlainStretch (start, frames);
            else
                VoiceLanes<filterMode> (voices + first, group, c).render (start, frames);
        }

        return;
    }
   #endif

    for (int v = 0; v < count; ++v)
        voices[v]->renderPlainStretch (start, frames);
}

/** Renders output frames [start, start + count) of every active voice, one filter update
    (16 frames) at a time. */
template <int channels, int filterMode>
void renderVoiceFrames (std::array<SamplerVoice, SamplerEngine::numVoices>& voices, const RenderContext& c,
                        int start, int count)
{
    using Renderer = VoiceRenderer<channels, filterMode>;
    std::array<std::optional<Renderer>, SamplerEngine::numVoices> renderers;

    for (size_t v = 0; v < voices.size(); ++v)
        if (voices[v].active)
            renderers[v].emplace (voices[v], c);

    for (int done = 0; done < count; done += filterUpdateFrames)
    {
        const auto frames = juce::jmin (filterUpdateFrames, count - done);
        Renderer* plain[SamplerEngine::numVoices];
        int plainCount = 0, playing = 0;

        for (auto& renderer : renderers)
        {
            if (! renderer.has_value() || ! renderer->isActive())
                continue;

            ++playing;

            if (renderer->isPlainStretch (frames))
                plain[plainCount++] = &*renderer;
            else
                renderer->renderStretch (start + done, frames);
        }

        if (playing == 0)
            break;

        renderPlainStretches (plain, plainCount, c, start + done, frames);
    }

    for (size_t v = 0; v < voices.size(); ++v)
        if (renderers[v].has_value())
            renderers[v]->storeInto (voices[v]);
}

template <int channels>
void renderVoicesWithFilter (int filter, std::array<SamplerVoice, SamplerEngine::numVoices>& voices,
                             const RenderContext& c, int start, int count)
{
    switch (filter)
    {
        case filterOff: renderVoiceFrames<channels, filterOff> (voices, c, start, count); break;
        case lowPass:   renderVoiceFrames<channels, lowPass> (voices, c, start, count); break;
        case highPass:  renderVoiceFrames<channels, highPass> (voices, c, start, count); break;
        default:        renderVoiceFrames<channels, bandPass> (voices, c, start, count); break;
    }
}
}

namespace vd
{
void renderSamplerVoices (std::array<SamplerVoice, SamplerEngine::numVoices>& voices, const RenderContext& context,
                          int filter, int start, int count)
{
    forChannelCount (context.pointers, [&] (auto channels)
    {
        renderVoicesWithFilter<decltype (channels)::value> (filter, voices, context, start, count);
    });
}
}
