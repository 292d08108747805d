#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "TestHelpers.h"

// Every test runs with JUCE initialised, the calling thread as the message thread, and
// all of the program's folders (and the home folder) inside one temporary folder.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const auto root = vdtest::testRoot();
    vdtest::isolateFolders (root);
    vdtest::prepareBareDisplay();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    root.deleteRecursively();
    return result;
}
