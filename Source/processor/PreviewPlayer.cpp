#include "processor/PreviewPlayer.h"
#include "platform/FileSystem.h"

#include "processor/AudioFileOpening.h"
#include "processor/AudioFileReading.h"
#include "processor/StretchLoop.h"
#include "processor/VendaroProcessor.h"

#include <optional>

namespace vd
{
bool canPreviewInTime (double loopBpm, int beats, double hostBpm)
{
    return loopBpm >= 40.0 && loopBpm <= 300.0
        && beats >= 1 && beats <= 128
        && hostBpm >= 20.0 && hostBpm <= 999.0;
}
}

namespace
{
constexpr int maxPreviewSeconds = 600;
constexpr double sameTempoBpm = 0.005;
constexpr double followTempoBpm = 0.01;
constexpr double unstretchedRatio = 0.0001;
constexpr double relockSeconds = 0.004;

std::shared_ptr<vd::KeptSamples> readPreviewFile (juce::AudioFormatManager& formats, const juce::String& file,
                                                  const vd::FileStamp& stamp)
{
    const auto source = vd::storedFile (file);

    if (source == juce::File())
        return {};

    const std::unique_ptr<juce::AudioFormatReader> reader (vd::openAudioFile (source, formats));
    auto decoded = std::make_shared<juce::AudioBuffer<float>>();
    double sampleRate = 0.0;

    if (! vd::readAudio (reader.get(), *decoded, sampleRate, maxPreviewSeconds))
        return {};

    return std::make_shared<vd::KeptSamples> (std::move (decoded), sampleRate, stamp);
}

/** Where playback of a loop of length frames will be: at the host's beat position while the
    host plays, else at its start. */
int playbackFrame (double ppq, bool hostPlays, double beats, int length)
{
    if (! hostPlays)
        return 0;

    auto fraction = std::fmod (ppq, beats) / beats;

    if (fraction < 0.0)
        fraction += 1.0;

    return juce::jlimit (0, length - 1, (int) (fraction * length));
}
}

//==============================================================================
bool VendaroProcessor::startPreview (const juce::String& file, double loopBpm, int beats)
{
    return startPreviewAtTempo (file, loopBpm, beats, hostBpm.load());
}

bool VendaroProcessor::startPreviewAtTempo (const juce::String& file, double loopBpm, int beats, double bpm)
{
    freeSoundedPrevious();
    const auto sync = previewInTime.load() && vd::canPreviewInTime (loopBpm, beats, bpm);

    // Only the message thread replaces the sound, so it may look at it without the lock.
    const auto* current = previewSound.get();
    const auto stamp = vd::fileStamp (vd::storedFile (file));
    const auto keptServes = current != nullptr && vd::samePath (current->file, file) && current->kept->stamp == stamp;

    if (keptServes && current->loop == sync && (! sync || std::abs (current->syncedHostBpm - bpm) <= sameTempoBpm))
    {
        previewRestart = true;
        return true;
    }

    auto sound = std::make_unique<PreviewSound>();
    sound->file = file;

    sound->kept = keptServes ? current->kept : readPreviewFile (formatManager, file, stamp);

    if (sound->kept == nullptr)
        return false;

    const auto& kept = *sound->kept;
    sound->sampleRate = kept.sampleRate;

    const auto ratio = sync ? loopBpm / bpm : 1.0;
    const auto needsStretch = std::abs (ratio - 1.0) >= unstretchedRatio;
    const auto stretches = needsStretch && vd::canStretchLoop (kept.getNumChannels(), kept.getNumSamples(), kept.sampleRate, ratio);

    if (sync && (stretches || ! needsStretch))
    {
        sound->loop = true;
        sound->beats = beats;
        sound->syncedHostBpm = bpm;
        sound->loopBpm = loopBpm;
    }

    if (stretches)
    {
        prepareInTime (*sound, ratio);
    }
    else
    {
        previewWorker.cancel();
        sound->frames = std::make_shared<vd::LoopFrames> (sound->kept->floats());
    }

    swapPreview (std::move (sound));
    return true;
}

void VendaroProcessor::prepareInTime (PreviewSound& sound, double ratio)
{
    const auto frames = sound.kept->getNumSamples();
    const auto length = vd::stretchedLength (frames, ratio);
    const auto wanted = playbackFrame (previewHostPpq.load(), previewHostPlays.load(), sound.beats, length);

    sound.frames = std::make_shared<vd::LoopFrames> (sound.kept->getNumChannels(), length,
                                                     vd::stretchStartFrame (wanted, frames, length));
    previewWorker.post ({ sound.kept, sound.frames });
}

void VendaroProcessor::swapPreview (std::unique_ptr<PreviewSound> sound)
{
    {
        const juce::SpinLock::ScopedLockType lock (previewLock);
        auto& old = previewSound;

        // A loop of the same file at a new tempo: the one that sounds goes on until the new
        // one's frames are there. A loop that never sounded is dropped, with its frames.
        if (old != nullptr && sound->loop && old->loop && vd::samePath (old->file, sound->file)
            && ! sound->frames->isComplete() && previewPlaying.load() && ! previewStopping.load())
        {
            if (old->sounded.load())
                sound->previous = std::move (old);
            else
                sound->previous = std::move (old->previous);
        }

        std::swap (previewSound, sound);
        previewRestart = true;
    }

    // sound now holds the previous preview (if not kept above), freed here outside the lock.
}

void VendaroProcessor::freeSoundedPrevious()
{
    auto* sound = previewSound.get();

    if (sound == nullptr || sound->previous == nullptr || ! sound->sounded.load (std::memory_order_acquire))
        return;

    // The audio thread has stopped reading it, so it can go without the lock.
    sound->previous.reset();
}

void VendaroProcessor::stopPreview()
{
    previewStopping = true;
}

juce::String VendaroProcessor::previewFile()
{
    const juce::SpinLock::ScopedLockType lock (previewLock);
    return previewSound != nullptr ? previewSound->file : juce::String();
}

double VendaroProcessor::previewSyncedTempo()
{
    const juce::SpinLock::ScopedLockType lock (previewLock);
    return previewSound != nullptr && previewSound->loop ? previewSound->syncedHostBpm : 0.0;
}

void VendaroProcessor::followHostTempo()
{
    freeSoundedPrevious();
    const auto* sound = previewSound.get();
    const auto bpm = hostBpm.load();

    if (sound == nullptr || ! sound->loop || ! previewPlaying.load() || previewStopping.load()
        || bpm < 20.0 || bpm > 999.0 || std::abs (bpm - sound->syncedHostBpm) <= followTempoBpm)
        return;

    // One preparation at a time: the newest tempo is taken once this one is written.
    if (! sound->frames->isComplete())
        return;

    startPreviewAtTempo (sound->file, sound->loopBpm, (int) sound->beats, bpm);
}

//==============================================================================
namespace
{
/** One sound's frames as the audio block reads them: only those written when the block began. */
struct FrameReader
{
    explicit FrameReader (const vd::LoopFrames& f)
        : frames (f), written (f.written.load (std::memory_order_acquire)), gain (f.gain.load (std::memory_order_relaxed))
    {
    }

    /** Whether the frames at position and after it (or the first after the last) are written. */
    bool holds (double position) const noexcept
    {
        const auto i = (int) position;
        return frames.holds (i, written) && frames.holds (next (i), written);
    }

    /** Adds the frame at position, interpolated towards the next, to out at level. */
    void add (juce::AudioBuffer<float>& out, int k, double position, float level) const
    {
        const auto i = (int) position;
        const auto j = next (i);
        const auto frac = (float) (position - i);

        for (int c = 0; c < out.getNumChannels(); ++c)
        {
            const auto* src = frames.buffer.getReadPointer (juce::jmin (c, frames.channels - 1));
            out.addSample (c, k, (src[i] + (src[j] - src[i]) * frac) * level * gain);
        }
    }

    int next (int i) const noexcept { return i + 1 < frames.length ? i + 1 : 0; }

    const vd::LoopFrames& frames;
    const int written;
    const float gain;
};
}

void VendaroProcessor::mixPreview (juce::AudioBuffer<float>& buffer, double ppq, bool synced)
{
    previewHostPpq.store (ppq, std::memory_order_relaxed);
    previewHostPlays.store (synced, std::memory_order_relaxed);

    const juce::SpinLock::ScopedTryLockType lock (previewLock);

    if (! lock.isLocked() || previewSound == nullptr)
        return;

    if (previewRestart.exchange (false))
    {
        previewReadPosition = 0.0;
        previewFade = 1.0f;
        previewFadeIn = 1.0f;
        previewStopping = false;
        previewPlaying = true;
    }

    if (! previewPlaying.load())
        return;

    auto& sound = *previewSound;
    const FrameReader own (*sound.frames);
    const auto len = own.frames.length;
    const auto lenD = (double) len;
    const auto step = sound.sampleRate / previewHostRate;
    const auto looping = sound.loop && len > 1;
    auto position = previewReadPosition;

    // Until this sound has played a frame of its own, the loop it replaced fills in for it.
    auto sounded = sound.sounded.load (std::memory_order_relaxed);
    std::optional<FrameReader> stand;

    if (! sounded && sound.previous != nullptr)
        stand.emplace (*sound.previous->frames);

    // The same place in the loop it replaced, whose length differs.
    const auto standScale = stand.has_value() ? stand->frames.length / lenD : 0.0;

    if (looping && position >= lenD)
        position = std::fmod (position, lenD);

    // Follow the host's beat position; drifts of less than 4 ms are left alone.
    if (looping && synced && sound.beats > 0.0)
    {
        auto target = std::fmod (ppq, sound.beats) / sound.beats * lenD;

        if (target < 0.0)
            target += lenD;

        const auto distance = std::abs (target - position);

        if (juce::jmin (distance, lenD - distance) > relockSeconds * sound.sampleRate)
        {
            position = target;
            previewFadeIn = 0.0f;
        }
    }

    const auto gain = volume.load();
    const auto stopping = previewStopping.load();

    for (int k = 0; k < buffer.getNumSamples(); ++k)
    {
        if (looping && position >= lenD)
            position = std::fmod (position, lenD);

        if ((! looping && (int) position + 1 >= len) || previewFade <= 0.0f)
        {
            previewPlaying = false;
            previewStopping = false;
            break;
        }

        auto advances = true;

        if (own.holds (position))
        {
            if (! sounded)
            {
                // From here on this sound plays its own frames; after the loop it replaced they
                // fade in, as after a jump.
                sounded = true;
                sound.sounded.store (true, std::memory_order_release);

                if (stand.has_value())
                {
                    stand.reset();
                    previewFadeIn = 0.0f;
                }
            }

            own.add (buffer, k, position, gain * previewFade * previewFadeIn);
        }
        else if (stand.has_value() && stand->holds (position * standScale))
        {
            stand->add (buffer, k, position * standScale, gain * previewFade * previewFadeIn);
        }
        else
        {
            // Not written yet: silence. Following the host, the place moves on and the frames
            // fade in when they come; else playback waits for them where it is.
            advances = looping && synced;

            if (advances)
                previewFadeIn = 0.0f;
        }

        if (stopping)
            previewFade -= previewFadeOutStep;

        previewFadeIn = juce::jmin (1.0f, previewFadeIn + previewFadeInStep);

        if (advances)
            position += step;
    }

    previewReadPosition = position;
    previewPosition = (float) (position / juce::jmax (lenD, 1.0));
}
