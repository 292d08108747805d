/*
 * Turns the engine's status code and the job record into the texts, colour and dot level that the
 * editor's paintBanner draws.
 */
#include "window/StatusBanner.h"

#include "Language.h"
#include "engine/EngineClient.h"

#include <cmath>

namespace vd
{
namespace
{
constexpr juce::uint32 busyColour = 0xffff9e33;
constexpr juce::uint32 faultColour = 0xffff5a5a;

BannerText engineBanner (int engineStatus)
{
    switch (engineStatus)
    {
        case EngineClient::starting:
            return { tr ("STARTING ENGINE"), tr ("loading the models"), juce::Colour (busyColour), true, 1.0f };
        case EngineClient::ready:
            return { tr ("ENGINE READY"), tr ("local, on this computer"), juce::Colour (0xff8ce673), false, 1.0f };
        case EngineClient::missing:
            return { tr ("ENGINE MISSING"), tr ("reinstall Vendaro"), juce::Colour (faultColour), false, 1.0f };
        case EngineClient::failed:
            return { tr ("ENGINE DIDN'T START"), tr ("see engine.log"), juce::Colour (faultColour), false, 1.0f };
        // Takes the codes without a case of their own, so an unknown status still gives a banner.
        default:
            return { tr ("ENGINE STANDBY"), tr ("starts when you add tracks"), juce::Colour (0x47f2ede6), false, 0.5f };
    }
}
}

BannerText bannerText (int engineStatus, const JobStatus& job)
{
    // An active job is checked first, so its progress hides the engine's state until the job is
    // over.
    if (! isJobActive (job))
        return engineBanner (engineStatus);

    return { tr ("MAKING A PACK  %1%", { juce::String (juce::roundToInt (job.percent)) }),
             jobStatusText (job).toLowerCase(), juce::Colour (busyColour), true, 1.0f };
}

float bannerLevel (const BannerText& banner, float phase)
{
    // The sine swings the level between 0.1 and 1.0, starting at 0.55 for phase 0. One pulse lasts
    // a phase of 2 pi / 4, about 1.57.
    return banner.pulses ? std::sin (phase * 4.0f) * 0.45f + 0.55f : banner.level;
}
}
