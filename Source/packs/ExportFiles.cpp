/*
 * Names, fills and writes the files of an export. uniqueFile picks a free path but reserves
 * nothing, samplePlaceholders supplies values in the form fillTemplate takes, and writeGzipFile
 * compresses the finished text in memory before writeNewFile puts it on disk. Failures come back
 * as results built by exportFailure, with the message already translated.
 */
#include "packs/ExportFiles.h"

#include "Language.h"
#include "platform/FileSystem.h"

#include <set>

namespace vd
{
namespace
{
    std::set<juce::String> lowerCaseNamesIn (const juce::File& folder)
    {
        std::set<juce::String> names;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            names.insert (entry.getFile().getFileName().toLowerCase());

        return names;
    }

    juce::String wholeNumber (juce::int64 value)
    {
        return juce::String (value);
    }
}

juce::File uniqueFile (const juce::File& folder, const juce::String& name, const juce::String& extension)
{
    // The folder is listed once, before the loop, so that trying many numbers needs no new
    // listing.
    const auto taken = lowerCaseNamesIn (folder);

    // With "Kick.wav" and "kick 2.WAV" in the folder, the name "Kick" with ".wav" fails at 1 and 2
    // and gives "Kick 3.wav".
    for (juce::int64 number = 1;; ++number)
    {
        const auto candidateName = (number == 1 ? name : name + " " + wholeNumber (number)) + extension;
        const auto candidate = childOf (folder, candidateName);

        if (candidate == juce::File())
            return {};

        if (! candidate.exists() && taken.count (candidateName.toLowerCase()) == 0)
            return candidate;
    }
}

juce::String escapeXml (const juce::String& text)
{
    // The ampersand must go first: done later, it would turn the "&lt;" made from "<" into
    // "&amp;lt;".
    return text.replace ("&", "&amp;")
               .replace ("<", "&lt;")
               .replace (">", "&gt;")
               .replace ("\"", "&quot;")
               .replace ("'", "&apos;");
}

juce::String toSlashPath (const juce::String& text)
{
    return text.replaceCharacter ('\\', '/');
}

juce::String resourceText (const char* data, int size)
{
    if (data == nullptr || size == 0)
        return {};

    if (size < 0)
        return juce::String::fromUTF8 (data);

    return juce::String::fromUTF8 (data, size);
}

juce::String fillTemplate (const juce::String& text, const juce::StringPairArray& values)
{
    const auto& keys = values.getAllKeys();
    // Runs parallel to keys: escaped[i] is the value of keys[i].
    juce::StringArray escaped;

    for (const auto& value : values.getAllValues())
        escaped.add (escapeXml (value));

    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8() + 1024);

    // runStart marks the template text not copied yet. For "a{SR}b" with 44100, the match appends
    // "a" and "44100", skips four characters and leaves runStart at "b", which the last append
    // adds.
    auto runStart = text.getCharPointer();

    for (auto p = runStart; ! p.isEmpty();)
    {
        int match = -1;

        if (*p == '{')
            for (int i = 0; i < keys.size() && match < 0; ++i)
                if (p.compareUpTo (keys[i].getCharPointer(), keys[i].length()) == 0)
                    match = i;

        // A brace that starts no known key stays in the text as it is.
        if (match < 0)
        {
            ++p;
            continue;
        }

        result.appendCharPointer (runStart, p);
        result += escaped[match];
        p += keys[match].length();
        runStart = p;
    }

    result.appendCharPointer (runStart);
    return result;
}

juce::StringPairArray samplePlaceholders (const juce::File& copy, const juce::AudioFormatReader& reader)
{
    const auto frames = reader.lengthInSamples;

    juce::StringPairArray values;
    values.set ("{PATH}", toSlashPath (copy.getFullPathName()));
    // The index of the last frame: 44100 frames give 44099, and an empty sound gives 0 instead of
    // -1.
    values.set ("{END}", wholeNumber (juce::jmax ((juce::int64) 0, frames - 1)));
    values.set ("{FRAMES}", wholeNumber (frames));
    values.set ("{SR}", wholeNumber (juce::roundToInt (reader.sampleRate)));
    values.set ("{SIZE}", wholeNumber (copy.getSize()));
    values.set ("{MTIME}", wholeNumber (copy.getLastModificationTime().toMilliseconds() / 1000));
    return values;
}

juce::String exportFileName (const juce::String& name, const juce::File& soundFile)
{
    for (const auto& candidate : { name, soundFile.getFileNameWithoutExtension() })
    {
        const auto legal = juce::File::createLegalFileName (candidate).trim();

        if (legal.isNotEmpty())
            return legal;
    }

    return "Sound";
}

juce::Result writeNewFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    bool complete = false;

    {
        // The stream appends to a file that is already there, so the path must be free; otherwise
        // the size check below fails and the file is deleted. The inner scope closes the stream
        // before that deletion.
        juce::FileOutputStream stream (file, 16384);

        if (! stream.openedOk())
            return exportFailure ("Couldn't write %1", file.getFullPathName());

        const auto written = stream.write (bytes.getData(), bytes.getSize());
        stream.flush();

        // A short write from the stream's buffer is not reported by flush(), but it leaves
        // the new file shorter than what was written.
        complete = written
                && stream.getStatus().wasOk()
                && file.getSize() == (juce::int64) bytes.getSize();
    }

    if (complete)
        return juce::Result::ok();

    file.deleteFile();
    return exportFailure ("Couldn't write %1", file.getFullPathName());
}

juce::Result exportFailure (const juce::String& englishMessage, const juce::String& detail)
{
    return juce::Result::fail (tr (englishMessage, { detail }));
}

juce::Result writeGzipFile (const juce::File& file, const juce::String& text)
{
    juce::MemoryBlock compressed;
    bool compressedWhole = false;

    {
        // gzip is declared after memory so that it is destroyed first and can still write its last
        // bytes there. The block is complete only after this scope. The 31 is zlib's 15-bit window
        // plus 16 for gzip framing.
        juce::MemoryOutputStream memory (compressed, false);
        juce::GZIPCompressorOutputStream gzip (memory, 9, 31);
        compressedWhole = gzip.writeText (text, false, false, nullptr);
    }

    if (! compressedWhole)
        return exportFailure ("Couldn't write %1", file.getFullPathName());

    return writeNewFile (file, compressed);
}
}
