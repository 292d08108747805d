#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "TestHelpers.h"

// Every test runs with JUCE initialised, the calling thread as the message thread, and
// all of the program's folders (and the home folder) inside one temporary folder.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const auto root = vdtest::testRoot();
    const std::pair<const char*, const char*> folders[] = {
        { "HOME", "home" },
        { "XDG_CONFIG_HOME", "home/.config" },
        { "XDG_CACHE_HOME", "home/.cache" },
        { "XDG_DATA_HOME", "home/.local/share" },
        { "VENDARO_DATA_DIR", "data" },
        { "VENDARO_SUPPORT_DIR", "support" },
        { "VENDARO_PACKS_DIR", "packs" },
        { "VENDARO_CACHE_DIR", "cache" },
    };

    for (const auto& [variable, folder] : folders)
    {
        const auto path = root.getChildFile (folder);
        path.createDirectory();
        setenv (variable, path.getFullPathName().toRawUTF8(), 1);
    }

    vdtest::prepareBareDisplay();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    root.deleteRecursively();
    return result;
}
