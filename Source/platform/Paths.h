#pragma once

#include <juce_core/juce_core.h>

namespace vd
{
/** Whether two full paths name the same file as the file system sees it: exact on Linux,
    where two names that differ only in case are two files; without regard to case on
    file systems that ignore it. */
bool samePath (const juce::String& a, const juce::String& b);
}
