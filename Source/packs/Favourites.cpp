/*
 * Keeps the favourites in one process-wide cache that mirrors Favourites.json. favourites()
 * re-reads the file when its stamp differs from the last one seen, so the functions that ask or
 * change something call it before they use the cache. A change is made in the cache first;
 * saveFavourites then writes the whole list and takes over the new stamp, so that its own save
 * causes no re-read. The cache has no lock, so calls must not overlap on different threads.
 */
#include "packs/Favourites.h"

#include "Language.h"
#include "packs/Folders.h"
#include "packs/PackPaths.h"
#include "packs/SafeJson.h"
#include "platform/FileSystem.h"
#include "platform/UserFolders.h"

#include <map>
#include <unordered_set>

namespace vd
{
namespace
{
    constexpr juce::int64 maxFavouritesBytes = 67108864;

    // The set of files must match the first half of each pair in entries, so code that edits
    // entries directly has to call refillFiles afterwards.
    struct FavouritesCache
    {
        juce::Array<FavouriteEntry> entries;
        /** What the file holds beyond the entries read (another copy of the program may have
            written more than maxFavourites), as it stands there: saved again after the
            entries, so that no save drops what it did not read. */
        juce::Array<FavouriteEntry> unread;
        /** The entries' files, so that a row's question needs no scan. */
        std::unordered_set<juce::String> files;
        FileStamp stamp;
        bool loaded = false;
        /** The file there could not be read; it is kept aside before it is overwritten. */
        bool fileIsBroken = false;

        void add (const FavouriteEntry& entry)
        {
            entries.add (entry);
            files.insert (entry.first);
        }

        void remove (const std::unordered_set<juce::String>& filePaths)
        {
            const auto listed = [&] (const FavouriteEntry& entry) { return filePaths.count (entry.first) > 0; };
            entries.removeIf (listed);
            // Without this, a sound removed here could come back from the unread part at the next
            // read.
            unread.removeIf (listed);

            for (const auto& path : filePaths)
                files.erase (path);
        }

        void refillFiles()
        {
            files.clear();

            for (const auto& entry : entries)
                files.insert (entry.first);
        }
    };

    FavouritesCache& cache()
    {
        static FavouritesCache instance;
        return instance;
    }

    // The two paths are first checked as text, then against the disk if the pack folder is there.
    // The result holds the paths as juce::File writes them, so that they match the full paths
    // isFavourite looks up.
    std::optional<FavouriteEntry> validEntry (const juce::var& element)
    {
        const auto filePath = element["file"].toString();
        const auto packPath = element["pack"].toString();

        const auto name = nameBelowPack (filePath, packPath);

        if (! name)
            return {};

        const juce::File file (filePath), pack (packPath);

        // A pack folder that is not there (in the Trash, on a drive not mounted) keeps its
        // favourites by the text rules alone; its links are checked while it is there.
        if (pack.isDirectory() && ! fileInsidePack (pack, *name))
            return {};

        return FavouriteEntry { file.getFullPathName(), pack.getFullPathName() };
    }

    // Replaces the lists and the broken flag only; the caller records the stamp and sets loaded.
    void readInto (FavouritesCache& target, const juce::File& file, const FileStamp& stamp)
    {
        target.entries.clear();
        target.unread.clear();
        target.files.clear();
        target.fileIsBroken = false;

        if (! stamp.exists)
            return;

        const auto text = readTextFile (file, maxFavouritesBytes);
        const auto json = text ? parseJsonSafely (*text) : juce::var();
        // An object without a "sounds" array counts as an empty list, not as a broken file.
        target.fileIsBroken = ! json.isObject();

        if (const auto* sounds = json["sounds"].getArray())
        {
            for (const auto& element : *sounds)
            {
                // Only valid entries count towards the cap: of 10,002 valid ones, 10,000 become
                // entries and the last two go to unread, unchecked. An invalid entry met before
                // the cap is dropped and will be absent from the next save.
                if (target.entries.size() >= maxFavourites)
                    target.unread.add ({ element["file"].toString(), element["pack"].toString() });
                else if (const auto entry = validEntry (element))
                    target.add (*entry);
            }
        }
    }

    juce::String favouritesJson (const FavouritesCache& favourites)
    {
        juce::Array<juce::var> sounds;

        // The entries go first, so that the next read takes the same ones below the cap.
        for (const auto* list : { &favourites.entries, &favourites.unread })
        {
            for (const auto& [file, pack] : *list)
            {
                auto* sound = new juce::DynamicObject();
                sound->setProperty ("file", file);
                sound->setProperty ("pack", pack);
                sounds.add (juce::var (sound));
            }
        }

        auto* root = new juce::DynamicObject();
        root->setProperty ("format", "vendaro-favourites");
        root->setProperty ("version", 1);
        root->setProperty ("sounds", sounds);
        return juce::JSON::toString (juce::var (root), false, 15);
    }

    /** "Favourites.json.broken", or the first of "Favourites.json 2.broken", ... that is free. */
    juce::File freeBrokenName (const juce::File& file)
    {
        auto candidate = file.getSiblingFile (file.getFileName() + ".broken");

        // A link whose target is gone does not "exist" but still occupies its name, hence the
        // second test.
        for (int number = 2; candidate.exists() || candidate.isSymbolicLink(); ++number)
            candidate = file.getSiblingFile (file.getFileName() + " " + juce::String (number) + ".broken");

        return candidate;
    }

    // Returns false only when a broken file could not be moved away; the caller must then not
    // write, or it would overwrite that file.
    bool keepBrokenFileAside (FavouritesCache& target, const juce::File& file)
    {
        if (! target.fileIsBroken)
            return true;

        const auto aside = freeBrokenName (file);

        if (! renameReplacing (file, aside))
            return false;

        target.fileIsBroken = false;
        return true;
    }
}

juce::File favouritesFile()
{
    return childOf (dataFolder(), "Favourites.json");
}

juce::File favouritesFolder()
{
    return childOf (dataFolder(), "Favourites");
}

bool isFavouritesFolder (const juce::File& folder)
{
    // Without the first test, an empty File would count as the Favourites folder whenever that
    // folder is itself empty.
    return folder != juce::File() && folder == favouritesFolder();
}

const juce::Array<FavouriteEntry>& favourites()
{
    auto& current = cache();
    const auto file = favouritesFile();
    // The stamp is taken before the read. If the file changes during the read, the older stamp no
    // longer matches and the next call reads again.
    const auto stamp = fileStamp (file);

    if (! current.loaded || stamp != current.stamp)
    {
        readInto (current, file, stamp);
        current.stamp = stamp;
        current.loaded = true;
    }

    return current.entries;
}

void saveFavourites()
{
    auto& current = cache();
    const auto file = favouritesFile();

    // The order matters: the broken file is moved only once there is a valid path and its folder
    // exists. On failure nothing is reported and the change stays in the cache alone.
    if (file == juce::File() || ! file.getParentDirectory().createDirectory() || ! keepBrokenFileAside (current, file))
        return;

    // The old file is replaced only after the new text is completely written, so a failed write
    // leaves it as it was.
    juce::TemporaryFile temporary (file);

    if (temporary.getFile().replaceWithText (favouritesJson (current), false, false, "\r\n")
        && temporary.overwriteTargetFileWithTemporary())
        current.stamp = fileStamp (file);
}

juce::Result setFavourites (const std::vector<SoundInPack>& sounds, bool on)
{
    // Brings the cache up to date first, so that the change is made to what the file holds now and
    // not to an older list.
    favourites();
    auto& current = cache();
    auto added = false, full = false;
    std::unordered_set<juce::String> removed;

    for (const auto& [file, pack] : sounds)
    {
        const auto path = file.getFullPathName();

        // Skips sounds already in the wanted state. Because add updates the set at once, a sound
        // listed twice is added once, and a sound already marked never runs into the cap.
        if (on == (current.files.count (path) > 0))
            continue;

        if (! on)
        {
            // Removals are collected here and made in one pass after the loop, instead of
            // searching the whole array for each sound.
            removed.insert (path);
        }
        else if (current.entries.size() >= maxFavourites)
        {
            // What was added before the cap is kept and saved. With 9,999 favourites and three new
            // sounds, the first is added, the second stops the loop and the result fails.
            full = true;
            break;
        }
        else if (isInsidePack (file, pack))
        {
            current.add ({ path, pack.getFullPathName() });
            added = true;
        }
    }

    if (! removed.empty())
        current.remove (removed);

    if (added || ! removed.empty())
        saveFavourites();

    static_assert (maxFavourites == 10000, "the message names the cap");

    if (full)
        return juce::Result::fail (tr ("You have 10,000 favourites, the most Vendaro keeps. Unmark some to add others."));

    return juce::Result::ok();
}

juce::Result setFavourite (const juce::File& file, const juce::File& pack, bool on)
{
    return setFavourites ({ { file, pack } }, on);
}

bool isFavourite (const juce::File& file)
{
    favourites();
    return cache().files.count (file.getFullPathName()) > 0;
}

int favouriteCount()
{
    return favourites().size();
}

juce::Array<FavouriteEntry> favouritesCopy()
{
    return favourites();
}

void moveFavourites (const juce::File& oldFolder, const juce::File& newFolder)
{
    favourites();
    auto& current = cache();
    auto changed = false;

    // The unread part moves too, or its entries would go on naming the old folder.
    for (auto* list : { &current.entries, &current.unread })
    {
        for (auto& [filePath, packPath] : *list)
        {
            // The part of the path below the pack is kept: "/P/Old/Kicks/a.wav" in pack "/P/Old"
            // becomes "/P/New/Kicks/a.wav".
            const auto name = nameBelowPack (filePath, packPath);
            const auto moved = name ? childOf (newFolder, *name) : juce::File();

            if (moved == juce::File() || juce::File (packPath) != oldFolder)
                continue;

            filePath = moved.getFullPathName();
            packPath = newFolder.getFullPathName();
            changed = true;
        }
    }

    if (! changed)
        return;

    // The paths were changed in place, so the set still holds the old ones.
    current.refillFiles();
    saveFavourites();
}

std::unique_ptr<Pack> favouritesPack()
{
    auto pseudoPack = std::make_unique<Pack>();
    pseudoPack->name = "Favourites";
    pseudoPack->id = "favourites";
    pseudoPack->folder = favouritesFolder();
    pseudoPack->isFavourites = true;

    std::map<juce::String, std::unique_ptr<Pack>> packs;

    for (const auto& [filePath, packPath] : favouritesCopy())
    {
        // Packs already read are kept by path, so favourites from the same pack share one reading.
        // The slot starts as null and stays so when the folder is missing or cannot be read as a
        // pack.
        auto& pack = packs[packPath];
        const juce::File packFolder (packPath);

        if (pack == nullptr && packFolder.isDirectory() && ! isFavouritesFolder (packFolder))
            pack = readPack (packFolder);

        if (pack == nullptr)
            continue;

        const juce::File file (filePath);

        // A favourite whose file is no longer among its pack's sounds is left out of the result
        // but stays in the saved list. The sounds keep the order of the favourites.
        for (const auto& sound : pack->sounds)
        {
            if (sound.file == file)
            {
                pseudoPack->sounds.push_back (sound);
                pseudoPack->tracks.addIfNotAlreadyThere (sound.source);
                break;
            }
        }
    }

    return pseudoPack;
}
}
