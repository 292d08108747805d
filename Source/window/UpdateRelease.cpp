/*
 * Holds the rules for a release: how an answer is parsed and cleaned, how versions are compared
 * and when the next check is due. parseRelease picks the product's object out of the JSON and
 * passes its fields through sanitiseRelease, which empties what doesn't fit. Nothing here touches
 * the network or the settings; callers bring the text and the time.
 */
#include "window/UpdateRelease.h"

#include "packs/SafeJson.h"

namespace vd::updates
{
namespace
{
constexpr int maxVersionLength = 20;
constexpr int maxLinkLength = 500;
// One millisecond less than a day; as isCheckDue compares with "greater than", an age of exactly
// 24 hours is due.
constexpr juce::int64 maxCheckAgeMs = 86'399'999;

// RFC 3986 characters without '$' and the single quote, which a shell would act on.
constexpr const char* linkCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                       "-._~:/?#[]@!&()*+,;=%";

// A dot is required, so "2" is emptied while "2.0" is kept.
juce::String sanitisedVersion (const juce::String& version)
{
    const bool valid = version.isEmpty()
                       || (version.containsOnly ("0123456789.") && version.containsChar ('.')
                           && version.length() <= maxVersionLength);
    return valid ? version : juce::String();
}

juce::String sanitisedLink (const juce::String& link)
{
    const bool valid = link.startsWithIgnoreCase ("https://") && link.containsOnly (linkCharacters)
                       && link.length() <= maxLinkLength;
    return valid ? link : juce::String();
}

/** The leading decimal digits of a version part without leading zeros; empty for 0. */
juce::String partDigits (const juce::String& part)
{
    // "05" gives "5", "3b" gives "3", and both "0" and "beta" give an empty string.
    return part.initialSectionContainingOnly ("0123456789").trimCharactersAtStart ("0");
}

int compareDigitStrings (const juce::String& a, const juce::String& b)
{
    // Without leading zeros the longer string is the larger number, so "10" beats "9". For equal
    // lengths the text order is the numeric order.
    if (a.length() != b.length())
        return a.length() < b.length() ? -1 : 1;

    const auto order = a.compare (b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

juce::StringArray versionParts (const juce::String& version)
{
    const auto trimmed = version.trim();
    return trimmed.isEmpty() ? juce::StringArray() : juce::StringArray::fromTokens (trimmed, ".", "");
}
}

juce::String endpointUrl()
{
    return juce::String ("https://") + siteHost + "/wp-json/mrw/v1/latest";
}

juce::String programVersion()
{
    return JucePlugin_VersionString;
}

bool Release::isNewerThanSkipped (const juce::String& skipped) const
{
    // The skipped version is compared as text, so skipping "1.2" doesn't cover "1.2.0", though
    // compareVersions calls them equal.
    return version.isNotEmpty() && compareVersions (version, programVersion()) >= 1 && version != skipped;
}

juce::String Release::downloadLink() const
{
    return windows.isNotEmpty() ? windows : page;
}

bool Release::operator== (const Release& other) const
{
    return version == other.version && page == other.page && mac == other.mac && windows == other.windows;
}

Release sanitiseRelease (Release release)
{
    release.version = sanitisedVersion (release.version.trim());

    for (auto* link : { &release.page, &release.mac, &release.windows })
        *link = sanitisedLink (link->trim());

    return release;
}

Release parseRelease (const juce::String& body, const juce::String& key)
{
    // A missing key gives a void value, which the isObject check below turns into an empty
    // release.
    const auto answer = parseJsonSafely (body)[juce::Identifier (key)];

    if (! answer.isObject())
        return {};

    return sanitiseRelease ({ answer["version"].toString(), answer["page"].toString(), answer["mac"].toString(),
                              answer["windows"].toString() });
}

int compareVersions (const juce::String& a, const juce::String& b)
{
    const auto partsA = versionParts (a);
    const auto partsB = versionParts (b);

    // Reading past the end of a StringArray gives an empty string, which counts as 0: "1.2" equals
    // "1.2.0", and "1.10" is newer than "1.9".
    for (int i = 0; i < juce::jmax (partsA.size(), partsB.size()); ++i)
        if (const auto order = compareDigitStrings (partDigits (partsA[i]), partDigits (partsB[i])); order != 0)
            return order;

    return 0;
}

bool isCheckDue (const juce::String& storedTime, juce::int64 nowMs)
{
    const auto text = storedTime.trim();

    // Fifteen digits fit well within 64 bits, so the conversion below can't overflow.
    if (text.isEmpty() || text.length() > 15 || ! text.containsOnly ("0123456789"))
        return true;

    const auto lastCheck = text.getLargeIntValue();
    // A time in the future counts as due; otherwise a clock that was set back would hold up checks
    // until it caught up.
    return lastCheck <= 0 || lastCheck > nowMs || nowMs - lastCheck > maxCheckAgeMs;
}
}
