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

/** Draws the view over the CONTENTS panel: the percentage with the stage and the track, the
    row of stages, the stem meters and the progress bar. */
void drawMakeProgress (juce::Graphics& g, const MakeProgress& progress);
