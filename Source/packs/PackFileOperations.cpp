#include "packs/PackFileOperations.h"

#include "Language.h"
#include "packs/ExportFiles.h"
#include "packs/Pack.h"
#include "packs/SafeJson.h"
#include "platform/FileSystem.h"
#include "platform/Trash.h"
#include "processor/AudioFileOpening.h"

#include <unordered_map>
#include <unordered_set>

namespace vd
{
namespace
{
constexpr int streamBufferSize = 16384;

juce::Result failure (const juce::String& english, const juce::String& first = {}, const juce::String& second = {})
{
    return juce::Result::fail (tr (english, { first, second }));
}

juce::Result leavesPack (const juce::String& name)
{
    return failure ("A sound's path leaves the pack: %1", name);
}

juce::String numberedName (const juce::String& name, int number)
{
    const auto dot = name.lastIndexOfChar ('.');
    const auto suffix = " " + juce::String (number);

    return dot > 0 ? name.substring (0, dot) + suffix + name.substring (dot) : name + suffix;
}

/** The regular file a sound resolves to, when it lies inside its pack. */
struct Source
{
    juce::File file;
    bool leavesPack = false;
};

Source resolveSource (const ExportItem& item)
{
    // A sound is exported by the rules of opening one: a regular file, not too large.
    const auto file = storedFile (item.file);

    if (! isOpenableSoundFile (file))
        return {};

    const auto resolved = resolveInsideFolder (file, item.packFolder);
    return { resolved, resolved == juce::File() };
}

/** Writes temporary through write, checks that all of it is on the disk, then moves it
    over target in one rename, so that target is either the old file or the complete new
    one. The temporary file never stays behind. */
template <typename Writer>
bool writeThenReplace (const juce::File& temporary, const juce::File& target, Writer&& write)
{
    temporary.deleteFile();
    auto written = false;

    {
        juce::FileOutputStream stream (temporary, streamBufferSize);

        written = stream.openedOk() && stream.setPosition (0) && stream.truncate().wasOk() && write (stream);

        if (written)
        {
            stream.flush();
            written = stream.getStatus().wasOk() && temporary.getSize() == stream.getPosition();
        }
    }

    const auto replaced = written && renameReplacing (temporary, target);

    if (! replaced)
        temporary.deleteFile();

    return replaced;
}

/** A relative name that unpacks inside the archive's root folder, as one file, also where
    an unpacker takes "\\" for a separator. */
bool isSafeEntryName (const juce::String& name)
{
    return isPlainRelativePath (name.replaceCharacter ('\\', '/'));
}

/** The archive a chosen file stands for: that file when its name ends in ".zip" (the
    chooser asked before it would be replaced), else its name with ".zip" appended, numbered
    when that is taken, so that no file the user was not asked about is replaced. */
juce::File archiveFor (const juce::File& chosen)
{
    if (chosen.getFileName().endsWithIgnoreCase (".zip"))
        return chosen;

    return uniqueFile (chosen.getParentDirectory(), chosen.getFileName(), ".zip");
}

/** The time to hand to JUCE 7's zip writer: it stores the seconds without halving them as
    the format asks, so they are halved here; the format holds 1980 to 2107 only. */
juce::Time zipTime (juce::Time time)
{
    if (time.getYear() < 1980)
        time = juce::Time (1980, 0, 1, 0, 0);
    else if (time.getYear() > 2107)
        time = juce::Time (2107, 11, 31, 23, 59, 59);

    return juce::Time (time.getYear(), time.getMonth(), time.getDayOfMonth(),
                       time.getHours(), time.getMinutes(), time.getSeconds() / 2);
}

/** Opens its file only when the zip writer reads it, so that a long list never holds
    every file open at once. A file that cannot be opened fails the read. */
class DeferredFileInputStream final : public juce::InputStream
{
public:
    explicit DeferredFileInputStream (const juce::File& f) : file (f) {}

    juce::int64 getTotalLength() override { return open() ? stream->getTotalLength() : -1; }
    bool isExhausted() override { return open() && stream->isExhausted(); }
    int read (void* destination, int size) override { return open() ? stream->read (destination, size) : -1; }
    juce::int64 getPosition() override { return stream != nullptr ? stream->getPosition() : 0; }
    bool setPosition (juce::int64 position) override { return open() && stream->setPosition (position); }

private:
    bool open()
    {
        if (stream == nullptr)
            stream = std::make_unique<juce::FileInputStream> (file);

        return stream->openedOk();
    }

    juce::File file;
    std::unique_ptr<juce::FileInputStream> stream;
};

/** The bytes JUCE's zip writer puts around an entry: its local header, its central
    directory record, the name twice. */
juce::int64 zipEntryOverhead (const juce::String& storedPath)
{
    return 30 + 46 + 2 * (juce::int64) storedPath.getNumBytesAsUTF8();
}

constexpr juce::int64 zipEndRecordSize = 22;

/** Without ZIP64, every size and offset must fit 32 bits and the count 16, the largest
    values being reserved. */
bool fitsZipWithoutZip64 (juce::int64 archiveSize, size_t entries)
{
    return archiveSize < 0xffffffffLL && entries < 0xffff;
}

void rewriteManifestName (const juce::File& packFolder, const juce::String& name)
{
    const auto manifest = packFolder.getChildFile ("manifest.json");

    if (resolveInsideFolder (manifest, packFolder) == juce::File())
        return;

    auto json = readJsonFile (manifest);

    if (auto* object = json.getDynamicObject())
    {
        object->setProperty ("name", name);
        const auto text = juce::JSON::toString (json, false, 15);
        const juce::TemporaryFile temporary (manifest, juce::TemporaryFile::useHiddenFile);

        writeThenReplace (temporary.getFile(), manifest, [&] (juce::FileOutputStream& stream)
                          { return stream.writeText (text, false, false, "\r\n"); });
    }
}
}

ExportList exportList (const Pack& pack)
{
    ExportList list;
    list.reserve (pack.sounds.size());

    for (const auto& sound : pack.sounds)
    {
        const auto inPack = isPathBelow (sound.file.getFullPathName(), pack.folder.getFullPathName());
        const auto folder = inPack ? pack.folder : sound.packFolder;
        list.push_back ({ sound.file.getFullPathName(),
                          sound.file.getRelativePathFrom (folder).replaceCharacter ('\\', '/'),
                          folder });
    }

    makeNamesUnique (list);
    return list;
}

void makeNamesUnique (ExportList& list)
{
    std::unordered_set<juce::String> accepted;
    // For each name, in lower case: every number below this one is known to be taken.
    std::unordered_map<juce::String, int> nextNumber;

    for (auto& item : list)
    {
        const auto own = item.name;
        auto candidate = own;
        auto key = own.toLowerCase();
        auto& number = nextNumber.try_emplace (key, 2).first->second;

        while (accepted.count (key) != 0)
        {
            candidate = numberedName (own, number++);
            key = candidate.toLowerCase();
        }

        accepted.insert (std::move (key));
        item.name = candidate;
    }
}

juce::Result copySoundsToFolder (const ExportList& list, const juce::String& name,
                                 const juce::File& parent, juce::String& folder)
{
    const auto folderName = exportFolderName (name);
    auto target = childOf (parent, folderName);

    for (int number = 2; target.exists(); ++number)
        target = childOf (parent, folderName + " " + juce::String (number));

    const auto couldNotCopy = [&] (const juce::String& file)
    { return failure ("Couldn't copy %1 to %2", file, target.getFullPathName()); };

    if (! target.createDirectory())
        return couldNotCopy (name);

    for (const auto& item : list)
    {
        const auto destination = childOf (target, item.name);

        if (destination == juce::File())
            return leavesPack (item.name);

        const auto source = resolveSource (item);

        if (source.leavesPack)
            return leavesPack (item.name);

        if (source.file == juce::File() || ! destination.getParentDirectory().createDirectory()
            || ! copySoundFile (source.file, destination))
            return couldNotCopy (item.file.fromLastOccurrenceOf ("/", false, false));
    }

    folder = target.getFullPathName();
    return juce::Result::ok();
}

juce::Result zipSounds (const ExportList& list, const juce::String& name,
                        const juce::File& target, juce::String& archivePath)
{
    const auto archive = archiveFor (target);
    const auto partial = childOf (archive.getParentDirectory(), "." + archive.getFileName() + ".part");
    const auto root = exportFolderName (name);
    const auto couldNotWrite = failure ("Couldn't write %1", archive.getFullPathName());

    juce::ZipFile::Builder builder;
    auto archiveSize = zipEndRecordSize;

    for (const auto& item : list)
    {
        if (! isSafeEntryName (item.name))
            return leavesPack (item.name);

        const auto source = resolveSource (item);

        if (source.leavesPack)
            return leavesPack (item.name);

        if (source.file == juce::File())
            return couldNotWrite;

        const auto storedPath = root + "/" + item.name;
        builder.addEntry (new DeferredFileInputStream (source.file), 0, storedPath,
                          zipTime (source.file.getLastModificationTime()));
        archiveSize += zipEntryOverhead (storedPath) + source.file.getSize();
    }

    if (! fitsZipWithoutZip64 (archiveSize, list.size()))
        return failure ("These sounds are too large for one .zip file (4 GB or 65,535 sounds at most). "
                        "Please export them to a folder.");

    // A sound that changed size since it was measured would break the archive's limits or
    // its records: the written size must be the measured one.
    if (! writeThenReplace (partial, archive, [&] (juce::FileOutputStream& stream)
                            { return builder.writeToStream (stream, nullptr) && stream.getPosition() == archiveSize; }))
        return couldNotWrite;

    archivePath = archive.getFullPathName();
    return juce::Result::ok();
}

juce::Result moveToTrash (const juce::File& packFolder)
{
    if (! packFolder.exists() || moveToFreedesktopTrash (packFolder))
        return juce::Result::ok();

    return failure ("Couldn't move the pack to the Trash.");
}

juce::String exportFolderName (const juce::String& packName)
{
    const auto legal = juce::File::createLegalFileName (packName);
    return legal.trim().isEmpty() || legal.containsOnly (".") ? juce::String ("Pack") : legal;
}

juce::String packFolderName (const juce::String& name)
{
    juce::String cleaned;

    for (const auto c : name)
        cleaned << (c == '/' || c == '\\' ? juce::juce_wchar ('-') : c < 0x20 || c == 0x7f ? juce::juce_wchar (' ') : c);

    cleaned = cleaned.trim();

    // A leading dot would hide the folder; "." and ".." name no new folder at all.
    while (cleaned.startsWithChar ('.'))
        cleaned = cleaned.substring (1).trimStart();

    // As long as a legal file name may be, and within the 255 bytes a folder name can hold.
    cleaned = cleaned.substring (0, 128);

    while (cleaned.getNumBytesAsUTF8() > 255)
        cleaned = cleaned.dropLastCharacters (1);

    return cleaned.trimEnd();
}

juce::Result renamePack (const juce::File& packFolder, const juce::String& newName, juce::File& newFolder)
{
    const auto cleaned = packFolderName (newName);

    if (cleaned.isEmpty())
        return failure ("Please type a name.");

    if (cleaned == packFolder.getFileName())
    {
        newFolder = packFolder;
        return juce::Result::ok();
    }

    const auto destination = childOf (packFolder.getParentDirectory(), cleaned);

    if (destination.exists())
        return failure ("There is already a pack called %1.", cleaned);

    if (! renameNoReplace (packFolder, destination))
        return failure ("Couldn't rename the folder.");

    rewriteManifestName (destination, cleaned);
    newFolder = destination;
    return juce::Result::ok();
}
}
