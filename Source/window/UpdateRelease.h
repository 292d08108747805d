#pragma once

#include <juce_core/juce_core.h>

namespace vd::updates
{
/** The maker's web site: the update endpoint's host, also named when it cannot be reached. */
inline constexpr const char* siteHost = "marrowick.com";

/** "https://" + siteHost + the path of the latest-release answer. */
juce::String endpointUrl();

/** The program's own version; "newer" always means newer than this. */
juce::String programVersion();

/** The update check's answer; every field is empty when there is no answer. */
struct Release
{
    juce::String version;
    juce::String page;
    juce::String mac;
    juce::String windows;

    /** A version newer than the program's own that differs from skipped. */
    bool isNewerThanSkipped (const juce::String& skipped) const;

    /** The Windows link, else the release page. */
    juce::String downloadLink() const;

    bool operator== (const Release&) const;
};

/** Trims every field and empties a version that is not dotted digits (at most 20
    characters) and a link that is not an https address of plain URL characters (at most
    500 characters). */
Release sanitiseRelease (Release release);

/** The object member named key of a JSON answer, sanitised; empty for anything else. */
Release parseRelease (const juce::String& body, const juce::String& key);

/** -1, 0 or 1. Dotted parts are compared as digit strings, so no number can overflow;
    a part without leading digits and a missing part count as 0. */
int compareVersions (const juce::String& a, const juce::String& b);

/** Whether the last answered check, stored as milliseconds since 1970, is a day old,
    unreadable or in the future. */
bool isCheckDue (const juce::String& storedTime, juce::int64 nowMs);
}
