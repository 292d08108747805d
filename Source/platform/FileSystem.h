#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vd
{
/** The whole content of a file that is a regular file (a link to one counts) of at most
    maxBytes bytes. At most maxBytes + 1 bytes are ever read, and the file is opened without
    blocking, so a FIFO or a device behind the name neither hangs nor floods the caller. */
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes);

/** A descriptor open for reading (non-blocking, closed on exec) on a regular file (a link to
    one counts) of at most maxBytes bytes, with size set to its size; -1 for anything else.
    The caller closes it. The type is checked on the opened file, so a name swapped for a
    FIFO or a device between a check and the opening is refused all the same. */
int openRegularFile (const juce::File& file, juce::int64 maxBytes, juce::int64& size);

/** readRegularFile as text: UTF-8 (textFromUtf8), or UTF-16 when the file starts with its
    byte-order mark. */
std::optional<juce::String> readTextFile (const juce::File& file, juce::int64 maxBytes);

/** The bytes as UTF-8 text, without a leading byte-order mark. A byte that is not part of a
    well-formed sequence, and a NUL, become U+FFFD each: a bad byte spoils only the text
    around it, never the reading of the rest (JUCE would read the whole as 8-bit text). */
juce::String textFromUtf8 (const juce::uint8* bytes, size_t size);

/** What identifies one version of a file: device, inode, size and last-write time to the
    nanosecond. A file replaced through a temporary file gets a new inode; one rewritten in
    place within the same second still differs in its nanoseconds or its size. */
struct FileStamp
{
    bool exists = false;
    juce::int64 device = 0, inode = 0, size = 0, modifiedNanoseconds = 0;

    bool operator== (const FileStamp& other) const;
    bool operator!= (const FileStamp& other) const { return ! operator== (other); }
};

/** The stamp of the file a path names (links followed); exists is false when there is none. */
FileStamp fileStamp (const juce::File& file);

/** The file a stored path names (the host project's state, a settings value), or an empty
    File when the path is not a rooted path (a relative path, or a "~" form). */
juce::File storedFile (const juce::var& path);

/** The file name, extension included, at the end of a path as a pack or a project stored it.
    A backslash separates folders as "/" does, so a track a pack made on Windows names
    C:\Music\Night Drive.wav shows as Night Drive.wav. For showing a name only. */
juce::String storedFileName (const juce::String& path);

/** Whether text is a relative path of one or more names joined by "/": not empty, not
    rooted, and no part empty, "." or "..". A name may begin with "~". */
bool isPlainRelativePath (const juce::String& text);

/** The file at relativePath below folder, joined as text: juce::File's getChildFile and
    getSiblingFile read a leading "~" as a home folder, this never does. Empty when the folder
    is not a rooted path (an empty File among them, so that nothing is built under the root
    folder for want of a base) or relativePath is not a plain relative path, so that the
    result always lies below the folder (links are not followed). Every name from outside or
    typed by the user (a pack, a sound, an export) is joined to its folder through this. */
juce::File childOf (const juce::File& folder, const juce::String& relativePath);

/** Whether two paths name the same place. Linux file systems are case-sensitive, so the full
    paths are compared exactly: two names that differ only in case are two files. */
bool samePath (const juce::String& a, const juce::String& b);
bool samePath (const juce::File& a, const juce::File& b);

/** Whether text is a full path as the system reads it: it begins with "/". juce::File takes
    "~" and "~name" for full paths too and expands them to a home folder (a "~name" that
    names no user stays as it is, and juce::File::isAChildOf never returns on it), so text
    from outside is checked with this before it becomes a juce::File. */
bool isRootedPath (const juce::String& text);

/** Whether text is a rooted path without a "." or ".." part, which juce::File would
    otherwise fold away before any containment check sees it. */
bool isPlainFullPath (const juce::String& text);

/** Whether path lies strictly below folder, by text alone: both rooted, and folder's parts
    a leading part of path's. No link is followed. */
bool isPathBelow (const juce::String& path, const juce::String& folder);

/** The path with every link resolved (realpath), or nothing when it does not exist or a
    link on the way cannot be resolved. */
std::optional<juce::String> resolvedPathOf (const juce::String& path);

/** The real path of item, every symbolic link followed, when both paths are rooted, both
    resolve and item's lies inside folder's real path (at any depth, never the folder
    itself); else an empty File. */
juce::File resolveInsideFolder (const juce::File& item, const juce::File& folder);

/** Whether file is, or links to, a regular file (not a folder, device or pipe). */
bool isRegularFile (const juce::File& file);

/** Whether a new file can be made in the folder, found by making and removing one: the
    permission bits alone say yes to root, also where the file system refuses every write. */
bool canCreateFilesIn (const juce::File& folder);

/** Renames in one step, never replacing what exists at the destination. */
bool renameNoReplace (const juce::File& source, const juce::File& destination);

/** Renames in one step, atomically replacing an existing file at the destination, so
    that a failure leaves that file as it was. */
bool renameReplacing (const juce::File& source, const juce::File& destination);

/** The path's UTF-8 bytes with every byte but letters, digits, "-_.~" and "/" written as
    %XX, as a file URI and a Trash info file write it. */
juce::String percentEncodedPath (const juce::String& path);
}
