/*
 * Wraps the POSIX file calls and the path rules that other code builds on. Reading goes through
 * one checked open: the descriptor is tested, then read up to a limit, then turned into text if
 * wanted. The path functions come in two kinds: some judge the text alone, others ask the file
 * system and follow links. Text is checked before it becomes a juce::File, since that class
 * expands or folds some forms. Failures come back as an empty value, -1 or false, not as
 * exceptions.
 */
#include "platform/FileSystem.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vd
{
namespace
{
    // Closes its descriptor on every return path and can't be copied, so no descriptor is closed
    // twice. A negative value means there is nothing to close.
    class ScopedDescriptor
    {
    public:
        explicit ScopedDescriptor (int d) : descriptor (d) {}
        ~ScopedDescriptor() { if (descriptor >= 0) ::close (descriptor); }

        ScopedDescriptor (const ScopedDescriptor&) = delete;
        ScopedDescriptor& operator= (const ScopedDescriptor&) = delete;

        const int descriptor;
    };

    // Reads to the end of the file, but never more than maxBytes + 1 bytes; false when
    // the file holds more than maxBytes or cannot be read.
    bool readUpTo (int descriptor, juce::int64 maxBytes, juce::int64 sizeHint, juce::MemoryBlock& data)
    {
        size_t total = 0;
        data.setSize ((size_t) juce::jmin (sizeHint, maxBytes) + 1);

        for (;;)
        {
            // What may still be read, counting one byte past the limit. With maxBytes 10 and a
            // file of 11 bytes, the eleventh byte brings this to 0 and the file is refused, even
            // if it grew after its size was checked.
            const auto wanted = (size_t) maxBytes + 1 - total;

            if (wanted == 0)
                return false;

            // Keeps at least one free byte for the read, since a read of length zero would look
            // like the end of the file. A resize reaches at most 1 MiB past the bytes read so far.
            if (data.getSize() < total + wanted)
                data.setSize (total + juce::jmin (wanted, (size_t) 1 << 20));

            const auto got = ::read (descriptor, static_cast<char*> (data.getData()) + total, data.getSize() - total);

            if (got < 0 && errno == EINTR)
                continue;

            if (got < 0)
                return false;

            if (got == 0)
                break;

            total += (size_t) got;
        }

        data.setSize (total);
        return total <= (size_t) maxBytes;
    }

    // Gives an empty string when the path can't be resolved; isPathBelow then says no, because an
    // empty string is not rooted.
    juce::String realPath (const juce::File& file)
    {
        return resolvedPathOf (file.getFullPathName()).value_or (juce::String());
    }
}

int openRegularFile (const juce::File& file, juce::int64 maxBytes, juce::int64& size)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty() || maxBytes < 0)
        return -1;

    // O_NONBLOCK keeps the opening of a FIFO from waiting for a writer, and O_NOCTTY keeps a
    // terminal from becoming the process's controlling one.
    const auto descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};

    // size is set only on success. The size test here is a first filter, as the file can still
    // grow afterwards.
    if (descriptor >= 0 && ::fstat (descriptor, &info) == 0 && S_ISREG (info.st_mode) && info.st_size <= maxBytes)
    {
        size = (juce::int64) info.st_size;
        return descriptor;
    }

    if (descriptor >= 0)
        ::close (descriptor);

    return -1;
}

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes)
{
    juce::int64 size = 0;
    // Takes over the descriptor at once, so both returns below close it.
    const ScopedDescriptor opened (openRegularFile (file, maxBytes, size));

    if (opened.descriptor < 0)
        return {};

    juce::MemoryBlock data;

    if (! readUpTo (opened.descriptor, maxBytes, size, data))
        return {};

    return data;
}

std::optional<juce::String> readTextFile (const juce::File& file, juce::int64 maxBytes)
{
    auto data = readRegularFile (file, maxBytes);

    if (! data.has_value())
        return {};

    const auto* bytes = static_cast<const juce::uint8*> (data->getData());
    // Taken before the block grows, so the added NUL is not counted as text.
    const auto size = data->getSize();

    if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
    {
        // JUCE reads one byte past a text that is only a byte-order mark: give it a NUL to read.
        data->ensureSize (size + 1, true);
        return juce::String::createStringFromData (data->getData(), (int) size);
    }

    return textFromUtf8 (bytes, size);
}

juce::String textFromUtf8 (const juce::uint8* bytes, size_t size)
{
    // Each byte that does not begin a well-formed sequence (a stray continuation, an
    // overlong form, a surrogate, past U+10FFFF, cut short) and each NUL, which would end
    // the text, becomes U+FFFD; everything else is kept as it is.
    static constexpr juce::uint8 replacement[] = { 0xef, 0xbf, 0xbd };
    juce::MemoryOutputStream out (size + 1);
    size_t i = size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf ? 3 : 0;

    while (i < size)
    {
        const auto lead = bytes[i];
        // The length the lead byte announces. 0 marks bytes that can't begin a sequence: NUL, the
        // continuations 80 to BF, C0 and C1 (only overlong forms) and F5 upwards.
        const size_t length = lead >= 0x01 && lead < 0x80 ? 1 : lead >= 0xc2 && lead < 0xe0 ? 2 : lead >= 0xe0 && lead < 0xf0 ? 3
                            : lead >= 0xf0 && lead < 0xf5 ? 4 : 0;
        // The length is tested first, so the loop below never reads past the end.
        auto valid = length > 0 && i + length <= size;

        for (size_t k = 1; valid && k < length; ++k)
            valid = (bytes[i + k] & 0xc0) == 0x80;

        // E0 followed by less than A0 would be an overlong form, and ED followed by A0 or more a
        // surrogate: ED A0 80 would be U+D800.
        if (valid && length == 3)
            valid = ! (lead == 0xe0 && bytes[i + 1] < 0xa0) && ! (lead == 0xed && bytes[i + 1] >= 0xa0);

        // F0 needs at least 90, which starts at U+10000; F4 followed by 90 or more would pass
        // U+10FFFF.
        if (valid && length == 4)
            valid = ! (lead == 0xf0 && bytes[i + 1] < 0x90) && ! (lead == 0xf4 && bytes[i + 1] >= 0x90);

        if (valid)
            out.write (bytes + i, length);
        else
            out.write (replacement, sizeof (replacement));

        // After a bad byte only that byte is skipped, so valid text behind it survives: E2 82 41
        // gives two replacements and then "A".
        i += valid ? length : 1;
    }

    return juce::String::fromUTF8 (static_cast<const char*> (out.getData()), (int) out.getDataSize());
}

bool FileStamp::operator== (const FileStamp& other) const
{
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size
           && modifiedNanoseconds == other.modifiedNanoseconds;
}

FileStamp fileStamp (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info {};

    // A path that can't be examined gets the default stamp, so two missing files compare equal.
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0)
        return {};

    FileStamp stamp;
    stamp.exists = true;
    stamp.device = (juce::int64) info.st_dev;
    stamp.inode = (juce::int64) info.st_ino;
    stamp.size = (juce::int64) info.st_size;
    // Seconds and nanoseconds in one 64-bit count, which has room until the year 2262.
    stamp.modifiedNanoseconds = (juce::int64) info.st_mtim.tv_sec * 1000000000 + (juce::int64) info.st_mtim.tv_nsec;
    return stamp;
}

juce::File storedFile (const juce::var& path)
{
    const auto text = path.toString();
    return isRootedPath (text) ? juce::File (text) : juce::File();
}

bool isPlainRelativePath (const juce::String& text)
{
    if (text.isEmpty() || isRootedPath (text))
        return false;

    // Doubled and trailing slashes leave an empty part, so "a//b" and "a/" are refused as well as
    // "a/../b".
    for (const auto& part : juce::StringArray::fromTokens (text, "/", {}))
        if (part.isEmpty() || part == "." || part == "..")
            return false;

    return true;
}

juce::File childOf (const juce::File& folder, const juce::String& relativePath)
{
    const auto base = folder.getFullPathName();

    if (! isRootedPath (base) || ! isPlainRelativePath (relativePath))
        return {};

    // Trimming first leaves exactly one slash at the joint, also when the folder is "/" itself.
    return juce::File (base.trimCharactersAtEnd ("/") + "/" + relativePath);
}

juce::String storedFileName (const juce::String& path)
{
    // A text without any separator comes back whole.
    return path.replaceCharacter ('\\', '/').fromLastOccurrenceOf ("/", false, false);
}

bool samePath (const juce::String& a, const juce::String& b)
{
    return a == b;
}

bool samePath (const juce::File& a, const juce::File& b)
{
    return samePath (a.getFullPathName(), b.getFullPathName());
}

bool isRootedPath (const juce::String& text)
{
    return text.startsWithChar ('/');
}

bool isPlainFullPath (const juce::String& text)
{
    const auto parts = juce::StringArray::fromTokens (text, "/", {});
    return isRootedPath (text) && ! parts.contains (".") && ! parts.contains ("..");
}

bool isPathBelow (const juce::String& path, const juce::String& folder)
{
    // The closing slash makes the match end at a whole name: "/a/pack2/x" is not below "/a/pack".
    // The length test excludes the folder itself, written with or without its slash.
    const auto prefix = folder.trimCharactersAtEnd ("/") + "/";
    return isRootedPath (path) && isRootedPath (folder) && path.length() > prefix.length() && path.startsWith (prefix);
}

std::optional<juce::String> resolvedPathOf (const juce::String& path)
{
    char resolved[PATH_MAX];

    if (path.isEmpty() || ::realpath (path.toRawUTF8(), resolved) == nullptr)
        return {};

    return juce::String::fromUTF8 (resolved);
}

juce::File resolveInsideFolder (const juce::File& item, const juce::File& folder)
{
    if (! isRootedPath (item.getFullPathName()) || ! isRootedPath (folder.getFullPathName()))
        return {};

    // The item is resolved once, and the path that was tested is the one returned. A link inside
    // the folder that points elsewhere resolves to its target and gives an empty File.
    const auto resolvedItem = realPath (item);
    return isPathBelow (resolvedItem, realPath (folder)) ? juce::File (resolvedItem) : juce::File();
}

bool isRegularFile (const juce::File& file)
{
    struct stat info;
    return file != juce::File() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool canCreateFilesIn (const juce::File& folder)
{
    // The random name with O_EXCL means the probe never opens or removes a file that was already
    // there.
    const auto probe = folder.getChildFile (".vendaro-write-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    const auto descriptor = ::open (probe.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

    if (descriptor < 0)
        return false;

    ::close (descriptor);
    ::unlink (probe.getFullPathName().toRawUTF8());
    return true;
}

bool renameNoReplace (const juce::File& source, const juce::File& destination)
{
    const auto* from = source.getFullPathName().toRawUTF8();
    const auto* to = destination.getFullPathName().toRawUTF8();

    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;

    // These two errors say the kernel or file system doesn't support the flag. Any other, such as
    // an existing destination, is final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;

    // The file system cannot refuse to replace by itself: check first.
    struct stat info;
    // lstat looks at the name itself, so a dangling link counts as existing. Only ENOENT lets the
    // rename go ahead; a folder that can't be searched is a refusal.
    return ::lstat (to, &info) != 0 && errno == ENOENT && std::rename (from, to) == 0;
}

bool renameReplacing (const juce::File& source, const juce::File& destination)
{
    return std::rename (source.getFullPathName().toRawUTF8(),
                        destination.getFullPathName().toRawUTF8()) == 0;
}

juce::String percentEncodedPath (const juce::String& path)
{
    static const juce::String unreserved ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~/");
    juce::String result;

    for (auto* byte = path.toRawUTF8(); *byte != 0; ++byte)
    {
        // Works on bytes, not characters: "é" is C3 A9 and becomes %C3%A9. The unsigned cast keeps
        // bytes from 80 upwards from turning negative, and the padding writes a tab as %09.
        if (unreserved.containsChar ((juce::juce_wchar) (unsigned char) *byte))
            result << *byte;
        else
            result << '%' << juce::String::toHexString ((int) (unsigned char) *byte).paddedLeft ('0', 2).toUpperCase();
    }

    return result;
}
}
