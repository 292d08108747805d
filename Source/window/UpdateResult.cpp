/*
 * Links the update check to the settings: an answer is stored with its time, read back when an
 * editor opens, and weighed against the automatic-check switch and the skipped version.
 */
#include "window/UpdateResult.h"

#include "Language.h"
#include "packs/Settings.h"

namespace vd::updates
{
void storeAnswer (const Release& release, juce::int64 nowMs)
{
    // Empty fields are written too, so an answer without a release replaces an older stored one.
    writeSettings ({ { "lastUpdateCheck", juce::String (nowMs) },
                     { "latestVersion", release.version },
                     { "latestPage", release.page },
                     { "latestMac", release.mac },
                     { "latestWindows", release.windows } });
}

Release storedRelease()
{
    // Cleaned again on reading, since the settings may hold text that never passed through
    // parseRelease.
    return sanitiseRelease ({ readSetting ("latestVersion", {}), readSetting ("latestPage", {}),
                              readSetting ("latestMac", {}), readSetting ("latestWindows", {}) });
}

bool isAutoCheckDue (juce::int64 nowMs)
{
    return readSetting ("autoUpdateCheck", "1") != "0" && isCheckDue (readSetting ("lastUpdateCheck", {}), nowMs);
}

bool shouldOffer (bool ok, const Release& release, bool manual)
{
    // A manual check passes an empty skipped version, which no offered version equals.
    return ok && release.isNewerThanSkipped (manual ? juce::String() : readSetting ("skippedVersion", {}));
}

juce::String manualCheckMessage (bool ok)
{
    if (ok)
        return tr ("Vendaro %1 is the latest version.", { programVersion() });

    // One sentence with the host inside, so that each language places it and punctuates around it.
    return tr ("Couldn't reach %1. Check your internet connection and try again.", { siteHost });
}
}
