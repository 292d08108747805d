#pragma once

#include "engine/JobStatus.h"

#include <juce_graphics/juce_graphics.h>

namespace vd
{
/** What the header's status banner shows: translated texts, the colour and how bright
    its dot glows. */
struct BannerText
{
    juce::String title, line;
    juce::Colour colour;
    /** A pulsing banner's level follows its animation phase; level holds otherwise. */
    bool pulses = false;
    float level = 0.5f;
};

/** The banner for an engine status code and the job record: an active job replaces the
    engine's status. */
BannerText bannerText (int engineStatus, const JobStatus& job);

/** The dot's level at an animation phase. */
float bannerLevel (const BannerText& banner, float phase);
}
