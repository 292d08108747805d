#pragma once

#include "engine/JobStatus.h"

#include <juce_graphics/juce_graphics.h>

/** What the MAKE page's progress view shows while a job is active. */
struct MakeProgress
{
    JobStatus job;
    /** The animation phase, growing by 1/30 per frame. */
    float phase = 0.0f;
    juce::uint32 elapsedMs = 0;
    /** The pack name as typed; shown trimmed. */
    juce::String packName;
    juce::Rectangle<int> contentsArea, contentsHeader;
};

/** The progress of the stems within the track in work (0..1), from the job's percent, its
    track and the stage's index in the row of stages. */
double stemProgressOf (const JobStatus& job, int stageIndex);

/** The parts of the view that change only with the job: the heading, the percentage with the
    stage and the track, the row of stages without the current one, the stem labels and wells
    and the progress bar's well, onto the CONTENTS panel (drawn by the caller in the accent
    ff4ddbcc). Returns the part of the header left free for the elapsed time. */
juce::Rectangle<int> drawMakeProgressStill (juce::Graphics& g, const MakeProgress& progress);

/** The parts that move with the phase and the clock, over the still ones: the elapsed time in
    timeArea, the current stage's pulse, the stem meters and the filled progress bar. */
void drawMakeProgressMoving (juce::Graphics& g, const MakeProgress& progress, juce::Rectangle<int> timeArea);
