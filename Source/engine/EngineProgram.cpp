/*
 * Finds the engine program, the licence folder beside it and the port it has written down, using 0
 * as the sign for no port.
 */
#include "engine/EngineProgram.h"

#include "packs/Folders.h"
#include "packs/SafeJson.h"
#include "platform/UserFolders.h"

namespace vd
{
juce::File engineExecutable()
{
    const auto overridden = environmentValue ("VENDARO_ENGINE_EXE");

    if (overridden.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (overridden);

    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)
        .getChildFile ("Marrowick/Vendaro/Engine/vendaro-engine/vendaro-engine");
}

juce::File thirdPartyNoticesFolder()
{
    return engineExecutable().getParentDirectory().getChildFile ("Licenses");
}

int portFromJson (const juce::var& value)
{
    const auto port = (double) value;
    // The range is tested on the double, before the cast, so huge values and NaN give 0; 8080.7
    // becomes 8080.
    return port >= 1.0 && port < 65536.0 ? (int) port : 0;
}

int readEnginePort()
{
    return portFromJson (readJsonFile (supportFolder().getChildFile ("engine.json")).getProperty ("port", 0));
}
}
