#pragma once

#include <juce_core/juce_core.h>

namespace vd
{
/** The engine program: VENDARO_ENGINE_EXE when set, else its installed place under /opt. */
juce::File engineExecutable();

/** The licence texts that come with the engine: "Licenses" beside the engine program. */
juce::File thirdPartyNoticesFolder();

/** The engine's port from engine.json in the support folder, or 0 when no usable port is there. */
int readEnginePort();

/** A port read from JSON: 1 to 65535, else 0. */
int portFromJson (const juce::var& value);
}
