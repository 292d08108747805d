#pragma once

#include "platform/FileSystem.h"
#include "processor/CompactAudio.h"
#include "processor/StretchLoop.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

/** The sound the BROWSE page auditions. */
struct PreviewSound
{
    /** The frames played: the stretched loop as the preview worker writes it, or a view of
        decoded. */
    std::shared_ptr<vd::LoopFrames> frames;
    double sampleRate = 44100.0;
    juce::String file;
    bool loop = false;
    double beats = 0.0;
    double syncedHostBpm = 0.0;
    double loopBpm = 0.0;

    /** The loop of the same file this one replaced at another tempo: it goes on sounding
        where this one's frames are not written yet. */
    std::unique_ptr<PreviewSound> previous;

    /** Set by the audio thread once it has played one of this sound's own frames; from then
        on it reads previous no more, and the message thread frees it. */
    std::atomic<bool> sounded { false };

    /** The file's samples, unstretched, kept (and shared with the sound that replaces this one
        for the same file, while the file is unchanged on disk) so that a new host tempo only
        needs a new stretch: as floats while frames plays them, else compactly for the
        stretches. One of the two is set. The audio thread reads frames alone. */
    std::shared_ptr<juce::AudioBuffer<float>> decoded;
    std::shared_ptr<const vd::CompactAudio> compact;
    vd::FileStamp stamp;
};
