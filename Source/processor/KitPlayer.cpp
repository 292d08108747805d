#include "processor/KitPlayer.h"

#include "processor/ChannelPointers.h"
#include "processor/FourLanes.h"
#include "processor/MidiCarryOver.h"

namespace
{
bool holdsNoteOn (const juce::MidiBuffer& midi)
{
    for (const auto event : midi)
        if (vd::isShortMessage (event) && event.getMessage().isNoteOn())
            return true;

    return false;
}

/** The frames a voice can play from position on before it could reach the sound's last
    frame; one step is kept spare for the rounding of the running position. */
int framesSurelyInside (double position, double step, int frames)
{
    const auto room = ((frames - 1) - position) / step - 1.0;
    return room > 0.0 ? (int) juce::jmin (room, (double) std::numeric_limits<int>::max()) : 0;
}

/** Adds output frames [from, to) of a pad at a fixed amplitude (linear interpolation);
    returns the position after them. */
template <int channels>
double mixFrames (const vd::ChannelPointers& pointers, int from, int to, double position, double step, float amplitude)
{
    auto k = from;

   #if JUCE_USE_SSE_INTRINSICS
    // Four frames at a time, with the same arithmetic in the same order as one at a time. The
    // pointers are copied: a vector store may alias anything in memory, so the ones in
    // memory would be read again after every store.
    const auto p = pointers;

    for (; k + 4 <= to; k += 4)
    {
        int index[4];
        float frac[4];

        for (int n = 0; n < 4; ++n)
        {
            index[n] = (int) position;
            frac[n] = (float) (position - index[n]);
            position += step;
        }

        const auto fracs = _mm_set_ps (frac[3], frac[2], frac[1], frac[0]);
        const auto level = _mm_set1_ps (amplitude);

        for (int c = 0; c < channels; ++c)
        {
            auto* out = p.output[c] + k;
            const auto y = vd::interpolateFour (p.source[c], index, fracs);
            _mm_storeu_ps (out, _mm_add_ps (_mm_loadu_ps (out), _mm_mul_ps (y, level)));
        }
    }
   #endif

    for (; k < to; ++k)
    {
        const auto i = (int) position;
        const auto f = (float) (position - i);

        for (int c = 0; c < channels; ++c)
        {
            const auto* x = pointers.source[c];
            pointers.output[c][k] += (x[i] + (x[i + 1] - x[i]) * f) * amplitude;
        }

        position += step;
    }

    return position;
}
}

KitPlayer::KitPlayer()
{
    for (int n = 0; n < numPads; ++n)
    {
        triggers[(size_t) n] = 0.0f;
        playing[(size_t) n] = false;
        positions[(size_t) n] = 0.0f;
        changed[(size_t) n] = false;
    }
}

void KitPlayer::setSampleRate (double rate)
{
    hostRate = rate;
    fadeStep = (float) (1.0 / (rate * 0.005));
}

bool KitPlayer::loadPad (int pad, const juce::File& file, juce::AudioFormatManager& formats, int chokeGroup)
{
    if (! isPad (pad))
        return false;

    auto sound = vd::decodeSound (file, formats);

    if (sound == nullptr)
        return false;

    sound->chokeGroup = chokeGroup;
    setPadSound (pad, std::move (sound));
    return true;
}

void KitPlayer::setPadSound (int pad, std::unique_ptr<LoadedSound> sound)
{
    if (! isPad (pad))
        return;

    {
        const juce::SpinLock::ScopedLockType held (lock);
        std::swap (pads[(size_t) pad], sound);
        changed[(size_t) pad] = true;
    }
    // The replaced sound is freed here, on the message thread, after the lock is released.
}

void KitPlayer::clearPad (int pad)
{
    setPadSound (pad, nullptr);
}

juce::String KitPlayer::padFile (int pad)
{
    if (! isPad (pad))
        return {};

    const juce::SpinLock::ScopedLockType held (lock);
    const auto& sound = pads[(size_t) pad];
    return sound != nullptr ? sound->file : juce::String();
}

void KitPlayer::triggerPad (int pad, float velocity)
{
    if (isPad (pad) && velocity > 0.0f)
        triggers[(size_t) pad] = juce::jlimit (0.01f, 1.0f, velocity);
}

bool KitPlayer::process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, float volume)
{
    const juce::SpinLock::ScopedTryLockType held (lock);

    if (! held.isLocked())
        return holdsNoteOn (midi);

    for (int n = 0; n < numPads; ++n)
    {
        // A plain load first: most blocks have nothing pending, and a locked exchange costs
        // far more than a load.
        if (changed[(size_t) n].load (std::memory_order_relaxed) && changed[(size_t) n].exchange (false))
            voices[(size_t) n].active = false;

        const auto velocity = triggers[(size_t) n].load (std::memory_order_relaxed) > 0.0f
                                  ? triggers[(size_t) n].exchange (0.0f)
                                  : 0.0f;

        if (velocity > 0.0f && pads[(size_t) n] != nullptr)
            startPad (n, velocity);
    }

    const auto length = buffer.getNumSamples();
    bool unplayed = false;
    int rendered = 0;

    for (const auto event : midi)
    {
        if (! vd::isShortMessage (event))
            continue;

        const auto message = event.getMessage();

        if (! message.isNoteOn())
            continue;

        const auto pad = message.getNoteNumber() - firstKey;

        if (! isPad (pad) || pads[(size_t) pad] == nullptr)
        {
            unplayed = true;
            continue;
        }

        const auto end = event.samplePosition >= rendered ? juce::jmin (length, event.samplePosition) : rendered;
        renderPads (buffer, rendered, end - rendered, volume);
        rendered = end;
        startPad (pad, message.getVelocity() / 127.0f);
    }

    renderPads (buffer, rendered, length - rendered, volume);
    publishState();
    return unplayed;
}

void KitPlayer::startPad (int pad, float velocity)
{
    auto& voice = voices[(size_t) pad];
    voice = { 0.0, velocity, 1.0f, true, false };

    const auto group = pads[(size_t) pad]->chokeGroup;

    if (group <= 0)
        return;

    for (int n = 0; n < numPads; ++n)
        if (n != pad && voices[(size_t) n].active && pads[(size_t) n] != nullptr
            && pads[(size_t) n]->chokeGroup == group)
            voices[(size_t) n].fading = true;
}

void KitPlayer::renderPads (juce::AudioBuffer<float>& buffer, int start, int count, float volume)
{
    if (count < 1)
        return;

    for (int n = 0; n < numPads; ++n)
        if (voices[(size_t) n].active && pads[(size_t) n] != nullptr)
            renderPad (*pads[(size_t) n], voices[(size_t) n], buffer, start, count, volume);
}

void KitPlayer::renderPad (const LoadedSound& sound, PadVoice& voice, juce::AudioBuffer<float>& buffer,
                           int start, int count, float volume) const
{
    const vd::ChannelPointers pointers (sound.buffer, buffer);

    vd::forChannelCount (pointers, [&] (auto channels)
    {
        renderPadFrames<decltype (channels)::value> (pointers, sound.buffer.getNumSamples(),
                                                     sound.sampleRate / hostRate, voice, start, count, volume);
    });
}

template <int channels>
void KitPlayer::renderPadFrames (const vd::ChannelPointers& pointers, int frames, double step, PadVoice& voice,
                                 int start, int count, float volume) const
{
    // Work on copies: the output writes could otherwise alias the voice's fields and keep
    // them from staying in registers.
    auto position = voice.position;
    auto gain = voice.gain;
    const auto level = voice.velocity * volume;
    const auto fade = voice.fading ? fadeStep : 0.0f;
    const auto end = start + count;
    auto k = start;

    // Unfaded, the voice can only stop at the end of its sound, so the frames before it
    // are mixed without a check.
    if (fade == 0.0f && gain > 0.0f)
    {
        const auto run = juce::jmin (count, framesSurelyInside (position, step, frames));
        position = mixFrames<channels> (pointers, k, k + run, position, step, gain * level);
        k += run;
    }

    for (; k < end; ++k)
    {
        if ((int) position + 1 >= frames || gain <= 0.0f)
        {
            voice.active = false;
            break;
        }

        position = mixFrames<channels> (pointers, k, k + 1, position, step, gain * level);
        gain -= fade;
    }

    voice.position = position;
    voice.gain = gain;
}

void KitPlayer::publishState()
{
    for (int n = 0; n < numPads; ++n)
    {
        const auto& voice = voices[(size_t) n];
        const auto* sound = pads[(size_t) n].get();
        const auto length = sound != nullptr ? sound->buffer.getNumSamples() : 0;

        // Release stores: the pad views only read them, so no full fence is needed.
        playing[(size_t) n].store (voice.active, std::memory_order_release);
        positions[(size_t) n].store (sound != nullptr && voice.active
                                         ? (float) (voice.position / (length < 2 ? 1 : length))
                                         : 0.0f,
                                     std::memory_order_release);
    }
}
