/*
 * Compares the two paths as plain strings, without touching the disk.
 */
#include "platform/Paths.h"

namespace vd
{
bool samePath (const juce::String& a, const juce::String& b)
{
   #if JUCE_LINUX
    return a == b;
   #else
    return a.equalsIgnoreCase (b);
   #endif
}
}
