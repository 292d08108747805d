/*
 * Moves a file or folder into a Trash folder on its own file system, where a rename is enough.
 * Device numbers from lstat decide between the home Trash and one at the top of the item's mount.
 * Either way the same routine claims a free name by creating the info file, then moves the item
 * under that name. If the move fails, the info file is removed again, so no entry is left without
 * its item.
 */
#include "platform/Trash.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vd
{
namespace
{
// The pointer refers to text held by file's own path string, so it must not outlive file.
const char* path (const juce::File& file)
{
    return file.getFullPathName().toRawUTF8();
}

bool deviceOf (const juce::File& file, dev_t& device)
{
    struct stat info;

    // lstat looks at a symbolic link itself, not its target, since it is the link that would be
    // moved.
    if (::lstat (path (file), &info) != 0)
        return false;

    device = info.st_dev;
    return true;
}

/** The nearest folder at or above file that exists. */
juce::File existingAncestor (juce::File file)
{
    while (! file.exists() && file.getParentDirectory() != file)
        file = file.getParentDirectory();

    return file;
}

/** The highest folder above item that lies on item's file system. */
juce::File mountTopOf (const juce::File& item, dev_t device)
{
    auto top = item.getParentDirectory();

    // The climb stops at the first parent on another device, or at the root, which is its own
    // parent. For /media/usb/a/b.wav with the mount at /media/usb, the result is /media/usb.
    for (auto parent = top.getParentDirectory(); parent != top; parent = top.getParentDirectory())
    {
        dev_t parentDevice;

        if (! deviceOf (parent, parentDevice) || parentDevice != device)
            break;

        top = parent;
    }

    return top;
}

bool makePrivateFolder (const juce::File& folder)
{
    if (::mkdir (path (folder), 0700) == 0)
        return true;

    // A folder that already exists is accepted with the permissions it has; 0700 applies just to a
    // new one.
    return errno == EEXIST && folder.isDirectory();
}

/** A trash folder at the top of a mount must be our own real folder, not a link that
    someone else placed there. */
bool makeOwnTrashFolder (const juce::File& folder)
{
    if (::mkdir (path (folder), 0700) != 0 && errno != EEXIST)
        return false;

    struct stat info;
    return ::lstat (path (folder), &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::getuid();
}

juce::String trashInfo (const juce::String& originalPath)
{
    // The date is local time without a zone, as the Trash format expects.
    return "[Trash Info]\nPath=" + percentEncodedPath (originalPath)
         + "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";
}

/** Creates info/NAME.trashinfo exclusively, so that two programs never claim one name. */
bool writeInfoFile (const juce::File& infoFile, const juce::String& contents)
{
    const auto fd = ::open (path (infoFile), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

    if (fd < 0)
        return false;

    const auto* data = contents.toRawUTF8();
    const auto size = (ssize_t) contents.getNumBytesAsUTF8();
    // The contents are flushed to disk before the caller moves the item, so the record of its old
    // place comes first.
    const auto ok = ::write (fd, data, (size_t) size) == size && ::fsync (fd) == 0;

    // close runs first in this test, so the descriptor is released even when the write failed.
    if (::close (fd) != 0 || ! ok)
    {
        infoFile.deleteFile();
        return false;
    }

    return true;
}

/** The info file is written first; then the item moves in under the same name. */
bool moveIntoTrash (const juce::File& item, const juce::File& trash, const juce::String& recordedPath)
{
    const auto files = trash.getChildFile ("files");
    const auto info = trash.getChildFile ("info");

    if (! makePrivateFolder (files) || ! makePrivateFolder (info))
        return false;

    const auto contents = trashInfo (recordedPath);
    const auto baseName = item.getFileName();

    for (int number = 1; number < 10000; ++number)
    {
        // A second kick.wav becomes "kick.wav 2", then "kick.wav 3", up to 9999.
        const auto name = number == 1 ? baseName : baseName + " " + juce::String (number);
        const auto infoFile = childOf (info, name + ".trashinfo");
        const auto destination = childOf (files, name);

        // exists() follows links, so a dangling link would look like a free name without the
        // second test.
        if (destination.exists() || destination.isSymbolicLink())
            continue;

        if (! writeInfoFile (infoFile, contents))
        {
            if (errno == EEXIST)
                continue;

            return false;
        }

        if (renameNoReplace (item, destination))
            return true;

        // Deleting the info file can change errno, so the rename's error is saved first. A name
        // taken in the meantime leads to the next number; other errors end the attempt.
        const auto error = errno;
        infoFile.deleteFile();

        if (error != EEXIST)
            return false;
    }

    return false;
}
}

juce::File homeTrashFolder()
{
    const auto* dataHome = std::getenv ("XDG_DATA_HOME");

    if (dataHome != nullptr && isRootedPath (dataHome))
        return juce::File (dataHome).getChildFile ("Trash");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
}

bool moveToTrashOnMount (const juce::File& item, const juce::File& mountTop)
{
    // The mount's top folder is not a child of itself, so it is refused.
    if (! item.isAChildOf (mountTop))
        return false;

    const auto trash = mountTop.getChildFile (".Trash-" + juce::String ((int) ::getuid()));

    return makeOwnTrashFolder (trash)
        && moveIntoTrash (item, trash, item.getRelativePathFrom (mountTop));
}

bool moveToFreedesktopTrash (const juce::File& item)
{
    dev_t itemDevice, trashDevice;

    if (! deviceOf (item, itemDevice))
        return false;

    const auto homeTrash = homeTrashFolder();

    // The home Trash may not exist yet, so its nearest existing ancestor tells which device it
    // would be on. A failure inside this branch is final: the mount's Trash is not tried instead.
    if (deviceOf (existingAncestor (homeTrash), trashDevice) && trashDevice == itemDevice)
        return homeTrash.getParentDirectory().createDirectory() && makePrivateFolder (homeTrash)
            && moveIntoTrash (item, homeTrash, item.getFullPathName());

    return moveToTrashOnMount (item, mountTopOf (item, itemDevice));
}
}
