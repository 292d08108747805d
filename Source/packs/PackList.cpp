/*
 * Lists the packs found directly inside a set of folders, reading a manifest again only when its
 * file stamp has changed. Summaries live in one static cache keyed by manifest path. Each listing
 * fills a new cache from the old one and swaps it in at the end, so folders not met this time are
 * forgotten. No lock guards the cache, so listings must not overlap.
 */
#include "packs/PackList.h"

#include "packs/Folders.h"
#include "packs/Pack.h"
#include "platform/FileSystem.h"

#include <map>
#include <set>

namespace vd
{
namespace
{
    /** What a manifest gave the list, kept while the manifest's stamp stays the same. */
    struct ManifestSummary
    {
        FileStamp stamp;
        // Invalid summaries are cached too, so a rejected manifest is not parsed again until its
        // stamp changes.
        bool valid = false;
        juce::String id, created;
        int sampleCount = 0;
    };

    using SummaryCache = std::map<juce::String, ManifestSummary>;

    SummaryCache& summaryCache()
    {
        static SummaryCache cache;
        return cache;
    }

    ManifestSummary summaryOf (const juce::File& folder, const FileStamp& stamp)
    {
        ManifestSummary summary;
        summary.stamp = stamp;
        const auto manifest = readPackManifest (folder);

        if (manifest.isVoid())
            return summary;

        summary.valid = true;
        summary.id = manifest["id"].toString();
        summary.created = manifest["created"].toString();

        summary.sampleCount = shownSampleCount (manifest, folder);

        return summary;
    }

    /** The summary from the last listing when the manifest is unchanged, else a fresh one. */
    const ManifestSummary& currentSummary (const juce::File& folder, const SummaryCache& previous, SummaryCache& next)
    {
        const auto manifestPath = folder.getChildFile ("manifest.json").getFullPathName();
        // Taken before the manifest is read: if the file changes in between, the older stamp is
        // kept and the next listing reads it again.
        const auto stamp = fileStamp (juce::File (manifestPath));
        const auto known = previous.find (manifestPath);

        // The returned reference points into next and stays valid while other entries are added,
        // as std::map does not move its elements.
        if (known != previous.end() && known->second.stamp == stamp)
            return next[manifestPath] = known->second;

        return next[manifestPath] = summaryOf (folder, stamp);
    }

    bool isNewerFirst (const PackInfo& a, const PackInfo& b)
    {
        // Compared as text, the greater first, so an empty "created" sorts last. The path then
        // settles ties, which std::sort alone would leave in no fixed order.
        const auto order = a.created.compare (b.created);

        if (order != 0)
            return order > 0;

        return a.folder.getFullPathName().compare (b.folder.getFullPathName()) < 0;
    }
}

juce::Array<PackInfo> listPacks()
{
    return listPacksIn (allPackFolders());
}

juce::Array<PackInfo> listPacksIn (const juce::StringArray& folders)
{
    juce::Array<PackInfo> packs;
    std::set<juce::String> seen;
    auto& previous = summaryCache();
    SummaryCache next;

    for (const auto& path : folders)
    {
        if (! juce::File::isAbsolutePath (path))
            continue;

        for (const auto& entry : juce::RangedDirectoryIterator (juce::File (path), false, "*", juce::File::findDirectories))
        {
            const auto folder = entry.getFile();
            const auto resolved = resolvedPathOf (folder.getFullPathName());

            // The insert comes last so that a hidden folder does not claim the resolved path and
            // keep a visible link to the same pack out of the list.
            if (folder.getFileName().startsWithChar ('.') || ! resolved || ! seen.insert (*resolved).second)
                continue;

            const auto& summary = currentSummary (folder, previous, next);

            if (summary.valid)
                packs.add ({ folder.getFileName(), summary.id, summary.created, folder, summary.sampleCount });
        }
    }

    // previous refers to the static cache, so this stores the new summaries; the old ones go when
    // next is destroyed.
    previous.swap (next);
    std::sort (packs.begin(), packs.end(), isNewerFirst);
    return packs;
}
}
