/*
 * Replaces compressed audio inputs in a job request with float WAV files kept in a cache on disk.
 * rewriteJobInputs walks the request and passes the compressed paths it finds to decodeToCache,
 * which derives an entry folder from the path, size and modification time. A file there that
 * passes the header check is reused; otherwise the input is decoded, renamed into place, and the
 * cache trimmed. A folder's modification time doubles as its last use, which sets the order of
 * deletion. floatWavHeader builds the same 58-byte layout that isUsableEntryFile checks.
 */
#include "engine/DecodeCache.h"
#include "platform/AudioDecoder.h"
#include "platform/FileSystem.h"
#include "platform/UserFolders.h"

#include <sys/stat.h>

namespace vd
{
namespace
{
    // 2,147,483,648 bytes, one more than a signed 32-bit integer holds, so sizes are summed in 64
    // bits.
    constexpr juce::int64 trimLimit = 0x80000000ll;
    // 12 bytes of RIFF and WAVE, 26 of the format chunk, 12 of the fact chunk and 8 that open the
    // data chunk.
    constexpr int headerBytes = 58;

    // The defaults stand for a path that can't be examined: neither folder nor regular file, so
    // the callers' type checks reject it without a separate error.
    struct FileFacts
    {
        juce::int64 size = 0;
        juce::int64 modifiedMs = 0;
        bool isDirectory = false, isRegular = false;
    };

    // Facts of the path itself: links are not followed.
    FileFacts factsOf (const juce::File& file)
    {
        struct stat info {};

        if (lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return {};

        // Seconds are widened before the multiplication. A time of 5 s and 250,000,000 ns becomes
        // 5250 ms.
        return { (juce::int64) info.st_size,
                 (juce::int64) info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1000000,
                 S_ISDIR (info.st_mode), S_ISREG (info.st_mode) };
    }

    // Size and time are part of the key, so an input that was edited under the same path gets a
    // new entry instead of its old decode.
    juce::String cacheKey (const juce::String& path)
    {
        const auto facts = factsOf (storedFile (path));
        return path + "|" + juce::String (facts.size) + "|" + juce::String (facts.modifiedMs);
    }

    // The input's name without its extension; a name that begins with its only dot keeps it.
    juce::String entryFileName (const juce::String& path)
    {
        // "/a/take.1.m4a" becomes "take.1.wav", while ".m4a" becomes ".m4a.wav".
        const auto name = path.fromLastOccurrenceOf ("/", false, false);
        const auto dot = name.lastIndexOfChar ('.');
        return (dot > 0 ? name.substring (0, dot) : name) + ".wav";
    }

    // Counts regular files directly inside the folder; links and subfolders add nothing.
    juce::int64 sizeOfFilesIn (const juce::File& folder)
    {
        juce::int64 total = 0;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
            if (const auto facts = factsOf (entry.getFile()); facts.isRegular)
                total += facts.size;

        return total;
    }

    // The directory search can also return links to folders. The factsOf check drops them, so the
    // trim neither measures nor deletes through a link.
    juce::Array<juce::File> entryFolders (const juce::File& cacheFolder)
    {
        juce::Array<juce::File> folders;

        for (const auto& entry : juce::RangedDirectoryIterator (cacheFolder, false, "*", juce::File::findDirectories))
            if (factsOf (entry.getFile()).isDirectory)
                folders.add (entry.getFile());

        return folders;
    }

    // Each byte is widened to unsigned before its shift, so a high bit in the last byte can't
    // overflow a signed int.
    juce::uint32 readLE32 (const juce::uint8* bytes)
    {
        return (juce::uint32) bytes[0] | ((juce::uint32) bytes[1] << 8) | ((juce::uint32) bytes[2] << 16)
             | ((juce::uint32) bytes[3] << 24);
    }

    // A shallow copy: nested objects stay shared with the original, so callers replace whole
    // properties and don't change nested ones in place. A value that isn't an object gives an
    // empty object.
    juce::var copyOf (const juce::var& object)
    {
        auto* copy = new juce::DynamicObject();

        if (auto* source = object.getDynamicObject())
            for (const auto& property : source->getProperties())
                copy->setProperty (property.name, property.value);

        return juce::var (copy);
    }

    // Expects an object, which rewriteSource checks first. It iterates the original and writes to
    // the copy, so the set being walked doesn't change; a stem that fails to decode keeps its
    // path.
    juce::var rewriteStems (const juce::var& stems)
    {
        auto rewritten = copyOf (stems);

        for (const auto& stem : stems.getDynamicObject()->getProperties())
            if (const auto file = stem.value.toString(); stem.value.isString() && isCompressedInput (file))
                if (const auto decoded = decodeToCache (file); decoded.isNotEmpty())
                    rewritten.getDynamicObject()->setProperty (stem.name, decoded);

        return rewritten;
    }

    // A compressed path takes precedence, and stems are only looked at without one. After a
    // successful decode "original" keeps the input's own path; after a failure the copy equals the
    // source.
    juce::var rewriteSource (const juce::var& source)
    {
        auto copy = copyOf (source);
        const auto path = source.getProperty ("path", {}).toString();

        if (source.hasProperty ("path") && isCompressedInput (path))
        {
            if (const auto decoded = decodeToCache (path); decoded.isNotEmpty())
            {
                copy.getDynamicObject()->setProperty ("path", decoded);
                copy.getDynamicObject()->setProperty ("original", path);
            }
        }
        else if (const auto stems = source.getProperty ("stems", {}); stems.isObject())
        {
            copy.getDynamicObject()->setProperty ("stems", rewriteStems (stems));
        }

        return copy;
    }

    juce::var decodedInput (const juce::String& decoded, const juce::String& original)
    {
        auto* source = new juce::DynamicObject();
        source->setProperty ("path", decoded);
        source->setProperty ("original", original);
        return juce::var (source);
    }

    // Decodes under a temporary name inside the entry folder, so that an unfinished
    // decode never looks like a usable entry.
    bool decodeInto (const juce::String& path, const juce::File& entryFolder, const juce::File& entryFile)
    {
        // For "take.wav" this is ".take.wav.part". Lying in the same folder, it can be renamed to
        // its final name without copying data.
        const auto partial = childOf (entryFolder, "." + entryFile.getFileName() + ".part");
        const auto source = storedFile (path);

        if (partial == juce::File() || source == juce::File())
            return false;

        juce::String error;

        if (! decodeToFloatWav (source, partial, error))
            return false;

        if (renameReplacing (partial, entryFile))
            return true;

        partial.deleteFile();
        return false;
    }
}

bool isCompressedInput (const juce::String& path)
{
    // Goes by the extension alone, in either case, without touching the disk. The unchecked
    // constructor accepts text that isn't an absolute path without a debug assertion.
    return juce::File::createFileWithoutCheckingPath (path).hasFileExtension ("m4a;aac;mp4;alac;caf");
}

juce::File decodeCacheFolder()
{
    return childOf (cacheFolder(), "decoded");
}

juce::String cacheEntryName (const juce::String& key)
{
    // The hash is signed, but a negative one prints as its bit pattern: -1 gives sixteen f's,
    // never a minus sign.
    return juce::String::toHexString ((juce::int64) key.hashCode64());
}

bool isUsableEntryFile (const juce::File& file)
{
    const auto facts = factsOf (file);

    // A file with a header and no audio is refused too, so an empty decode is not reused.
    if (! facts.isRegular || facts.size <= headerBytes)
        return false;

    juce::uint8 header[headerBytes];
    juce::FileInputStream stream (file);

    if (! stream.openedOk() || stream.read (header, headerBytes) != headerBytes)
        return false;

    // The data tag sits at byte 50 and its size at 54. A file of 458 bytes must state 400 there; a
    // cut-off file falls short of its stated size. The sum is done in 64 bits so that it can't
    // wrap.
    return std::memcmp (header, "RIFF", 4) == 0 && std::memcmp (header + 50, "data", 4) == 0
        && (juce::int64) readLE32 (header + 54) + headerBytes == facts.size;
}

juce::String decodeToCache (const juce::String& path)
{
    const auto cacheFolder = decodeCacheFolder();

    if (cacheFolder == juce::File())
        return {};

    const auto entryFolder = cacheFolder.getChildFile (cacheEntryName (cacheKey (path)));
    const auto entryFile = childOf (entryFolder, entryFileName (path));

    // The name comes from outside: the entry file must lie directly inside its folder.
    if (entryFile.getParentDirectory() != entryFolder || ! entryFolder.isAChildOf (cacheFolder))
        return {};

    if (isUsableEntryFile (entryFile))
    {
        // Marks the entry as just used, since olderThan sorts by this time; without it the trim
        // would go by age of decoding.
        entryFolder.setLastModificationTime (juce::Time::getCurrentTime());
        return entryFile.getFullPathName();
    }

    entryFolder.createDirectory();

    // A failed decode leaves nothing behind: the entry folder holds no usable entry.
    if (! decodeInto (path, entryFolder, entryFile))
    {
        // The argument keeps the deletion from following links.
        entryFolder.deleteRecursively (false);
        return {};
    }

    // Only a new decode makes the cache grow, so a reused entry returns above without a trim.
    trimDecodeCache (cacheFolder, entryFolder);
    return entryFile.getFullPathName();
}

bool olderThan (const juce::File& a, const juce::File& b)
{
    // Equal times count as neither older, as a sort's ordering requires.
    return factsOf (a).modifiedMs < factsOf (b).modifiedMs;
}

void trimDecodeCache (const juce::File& cacheFolder, const juce::File& current)
{
    auto folders = entryFolders (cacheFolder);
    juce::int64 total = 0;

    for (const auto& folder : folders)
        total += sizeOfFilesIn (folder);

    std::stable_sort (folders.begin(), folders.end(), olderThan);

    for (const auto& folder : folders)
    {
        // The limit itself still triggers a deletion; one byte less stops it. Folders sorted after
        // current are at least as recent, so stopping there spares them too.
        if (total < trimLimit || folder == current)
            return;

        // Measured before the deletion, as the files are gone afterwards.
        const auto size = sizeOfFilesIn (folder);

        // A folder that can't be deleted stays in the total, and the loop goes on to the next one.
        if (folder.deleteRecursively (false))
            total -= size;
    }
}

// Anything but an object comes back unchanged. For an object, the given sources come first and
// decoded inputs are appended after them; the request itself isn't modified.
juce::var rewriteJobInputs (const juce::var& request)
{
    if (! request.isObject())
        return request;

    juce::Array<juce::var> sources, inputs;

    if (const auto* given = request.getProperty ("sources", {}).getArray())
        for (const auto& source : *given)
            sources.add (rewriteSource (source));

    if (const auto* given = request.getProperty ("inputs", {}).getArray())
    {
        for (const auto& input : *given)
        {
            const auto path = input.toString();
            // An empty result covers both an uncompressed input and a failed decode; either way
            // the input stays in the plain list.
            const auto decoded = isCompressedInput (path) ? decodeToCache (path) : juce::String();

            if (decoded.isNotEmpty())
                sources.add (decodedInput (decoded, path));
            else
                inputs.add (input);
        }
    }

    auto result = copyOf (request);
    // Both arrays are set even when the request had neither.
    result.getDynamicObject()->setProperty ("sources", sources);
    result.getDynamicObject()->setProperty ("inputs", inputs);
    return result;
}

void appendLE16 (std::vector<juce::uint8>& bytes, juce::uint16 value)
{
    // Low byte first: 0x0102 is stored as 02 01.
    bytes.push_back ((juce::uint8) (value & 0xff));
    bytes.push_back ((juce::uint8) (value >> 8));
}

void appendLE32 (std::vector<juce::uint8>& bytes, juce::uint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back ((juce::uint8) ((value >> shift) & 0xff));
}

std::vector<juce::uint8> floatWavHeader (juce::uint32 channels, juce::uint32 sampleRate, juce::uint64 dataBytes)
{
    const auto data = (juce::uint32) dataBytes;
    std::vector<juce::uint8> header;
    const auto tag = [&header] (const char* text) { header.insert (header.end(), text, text + 4); };

    tag ("RIFF");
    // The RIFF size leaves out its own 8 leading bytes: 58 - 8 = 50, plus the audio.
    appendLE32 (header, data + 50);
    tag ("WAVE");
    tag ("fmt ");
    // 18 bytes rather than 16, because the chunk ends with a two-byte extension length, written as
    // 0 below.
    appendLE32 (header, 18);
    // Format 3 is IEEE floating point.
    appendLE16 (header, 3);
    appendLE16 (header, (juce::uint16) channels);
    appendLE32 (header, sampleRate);
    // Bytes per second: 2 channels at 48000 Hz give 384000.
    appendLE32 (header, channels * sampleRate * 4);
    appendLE16 (header, (juce::uint16) (channels * 4));
    appendLE16 (header, 32);
    appendLE16 (header, 0);
    tag ("fact");
    appendLE32 (header, 4);
    // Frames per channel: 800 bytes in 2 channels are 100 frames. Zero channels give 0 instead of
    // a division by zero.
    appendLE32 (header, channels > 0 ? data / (channels * 4) : 0);
    tag ("data");
    appendLE32 (header, data);
    return header;
}
}
