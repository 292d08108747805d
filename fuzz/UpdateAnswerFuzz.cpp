// The update endpoint's answer: a release is dotted digits and https links, or empty.
#include "FuzzHelpers.h"
#include "window/UpdateRelease.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto release = vd::updates::parseRelease (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size), "vendaro");
    vdfuzz::require (release == vd::updates::sanitiseRelease (release), "sanitised");
    vdfuzz::require (release.version.length() <= 20 && release.version.containsOnly ("0123456789."), "a dotted version");

    for (const auto& link : { release.page, release.mac, release.windows })
        vdfuzz::require (link.isEmpty() || (link.startsWithIgnoreCase ("https://") && link.length() <= 500), "an https link");

    return 0;
}
