#include "processor/PreviewPlayer.h"
#include "platform/FileSystem.h"

#include "processor/AudioFileOpening.h"
#include "processor/AudioFileReading.h"
#include "processor/StretchLoop.h"
#include "processor/VendaroProcessor.h"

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

std::shared_ptr<juce::AudioBuffer<float>> readPreviewFile (juce::AudioFormatManager& formats, const juce::String& file,
                                                           double& sampleRate)
{
    if (! juce::File::isAbsolutePath (file))
        return {};

    const std::unique_ptr<juce::AudioFormatReader> reader (vd::openAudioFile (juce::File (file), formats));
    auto decoded = std::make_shared<juce::AudioBuffer<float>>();

    if (! vd::readAudio (reader.get(), *decoded, sampleRate, maxPreviewSeconds))
        return {};

    return decoded;
}

/** A buffer that plays the decoded samples without copying them; decoded keeps them alive. */
juce::AudioBuffer<float> viewOf (juce::AudioBuffer<float>& decoded)
{
    return { decoded.getArrayOfWritePointers(), decoded.getNumChannels(), decoded.getNumSamples() };
}

/** Stretches the kept samples for ratio into buffer, from their compact form, which is made
    first when needed and then replaces the floats, so that the loop is never kept twice at
    full size. A loop the stretcher refuses keeps its floats. */
bool stretchKept (PreviewSound& sound, double ratio)
{
    if (sound.compact == nullptr)
    {
        if (! vd::canStretchLoop (sound.decoded->getNumChannels(), sound.decoded->getNumSamples(), sound.sampleRate, ratio))
            return false;

        sound.compact = std::make_shared<const vd::CompactAudio> (*sound.decoded);
        sound.decoded.reset();
    }

    return vd::stretchLoop (*sound.compact, sound.sampleRate, ratio, sound.buffer);
}

/** Plays the kept samples as they are, as floats. */
void playKept (PreviewSound& sound)
{
    if (sound.decoded == nullptr)
        sound.decoded = std::make_shared<juce::AudioBuffer<float>> (sound.compact->toAudioBuffer());

    sound.compact.reset();
    sound.buffer = viewOf (*sound.decoded);
}

/** Fills buffer from the kept samples: stretched to the host tempo and marked as a loop when
    sync holds and the stretch works (or is not needed), else as they are, played once. */
void prepareSamples (PreviewSound& sound, bool sync, double loopBpm, int beats, double bpm)
{
    const auto ratio = sync ? loopBpm / bpm : 1.0;
    const auto needsStretch = std::abs (ratio - 1.0) >= unstretchedRatio;

    const auto stretched = needsStretch && stretchKept (sound, ratio);

    if (! stretched)
        playKept (sound);

    if (sync && (stretched || ! needsStretch))
    {
        sound.loop = true;
        sound.beats = beats;
        sound.syncedHostBpm = bpm;
        sound.loopBpm = loopBpm;
    }
}
}

//==============================================================================
bool VendaroProcessor::startPreview (const juce::String& file, double loopBpm, int beats)
{
    return startPreviewAtTempo (file, loopBpm, beats, hostBpm.load());
}

bool VendaroProcessor::startPreviewAtTempo (const juce::String& file, double loopBpm, int beats, double bpm)
{
    const auto sync = previewInTime.load() && vd::canPreviewInTime (loopBpm, beats, bpm);

    // Only the message thread replaces the sound, so it may look at it without the lock.
    const auto* current = previewSound.get();
    const auto sameFile = current != nullptr && vd::samePath (current->file, file);

    if (sameFile && current->loop == sync && (! sync || std::abs (current->syncedHostBpm - bpm) <= sameTempoBpm))
    {
        previewRestart = true;
        return true;
    }

    auto sound = std::make_unique<PreviewSound>();
    sound->file = file;

    if (sameFile)
    {
        sound->decoded = current->decoded;
        sound->compact = current->compact;
        sound->sampleRate = current->sampleRate;
    }
    else
    {
        sound->decoded = readPreviewFile (formatManager, file, sound->sampleRate);

        if (sound->decoded == nullptr)
            return false;
    }

    prepareSamples (*sound, sync, loopBpm, beats, bpm);
    swapPreview (std::move (sound));
    return true;
}

void VendaroProcessor::swapPreview (std::unique_ptr<PreviewSound> sound)
{
    {
        const juce::SpinLock::ScopedLockType lock (previewLock);
        std::swap (previewSound, sound);
        previewRestart = true;
    }

    // sound now holds the previous preview, freed here outside the lock.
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
    const auto* sound = previewSound.get();
    const auto bpm = hostBpm.load();

    if (sound == nullptr || ! sound->loop || ! previewPlaying.load() || previewStopping.load()
        || bpm < 20.0 || bpm > 999.0 || std::abs (bpm - sound->syncedHostBpm) <= followTempoBpm)
        return;

    startPreviewAtTempo (sound->file, sound->loopBpm, (int) sound->beats, bpm);
}

//==============================================================================
void VendaroProcessor::mixPreview (juce::AudioBuffer<float>& buffer, double ppq, bool synced)
{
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

    const auto& sound = *previewSound;
    const auto len = sound.buffer.getNumSamples();
    const auto lenD = (double) len;
    const auto step = sound.sampleRate / previewHostRate;
    const auto looping = sound.loop && len > 1;
    auto position = previewReadPosition;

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

    const auto sourceChannels = sound.buffer.getNumChannels();
    const auto gain = volume.load();
    const auto stopping = previewStopping.load();

    for (int k = 0; k < buffer.getNumSamples(); ++k)
    {
        if (looping && position >= lenD)
            position = std::fmod (position, lenD);

        const auto i = (int) position;

        if ((! looping && i + 1 >= len) || previewFade <= 0.0f)
        {
            previewPlaying = false;
            previewStopping = false;
            break;
        }

        const auto j = i + 1 < len ? i + 1 : 0;
        const auto frac = (float) (position - i);
        const auto level = gain * previewFade * previewFadeIn;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const auto* src = sound.buffer.getReadPointer (juce::jmin (c, sourceChannels - 1));
            buffer.addSample (c, k, (src[i] + (src[j] - src[i]) * frac) * level);
        }

        if (stopping)
            previewFade -= previewFadeOutStep;

        previewFadeIn = juce::jmin (1.0f, previewFadeIn + previewFadeInStep);
        position += step;
    }

    previewReadPosition = position;
    previewPosition = (float) (position / juce::jmax (lenD, 1.0));
}
