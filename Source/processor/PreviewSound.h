#pragma once

#include "processor/KeptSamples.h"
#include "processor/StretchLoop.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

/** The sound the BROWSE page auditions. */
struct PreviewSound
{
    /** The frames played: the stretched loop as the preview worker writes it, or the kept
        samples themselves. */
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

    /** The file's samples, unstretched; the audio thread reads frames alone. */
    std::shared_ptr<vd::KeptSamples> kept;
};
