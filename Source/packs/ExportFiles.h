#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace vd
{
/** The first of <folder>/<name><extension>, <folder>/<name> 2<extension>, <name> 3 ... that is
    free: nothing is at its path and no entry of the folder has its name in other letter case,
    so that exported names stay unique on file systems that ignore case. The extension includes
    its dot and may be empty (for folders). An empty File when the name cannot be joined to the
    folder (see childOf). */
juce::File uniqueFile (const juce::File& folder, const juce::String& name, const juce::String& extension);

/** The text with &, <, >, double and single quotes written as XML entities. */
juce::String escapeXml (const juce::String& text);

/** The text with every backslash turned into a forward slash. */
juce::String toSlashPath (const juce::String& text);

/** An embedded text resource: empty for null data or size 0, zero-terminated for a negative
    size, else exactly size bytes of UTF-8. */
juce::String resourceText (const char* data, int size);

/** The template with every "{KEY}" of the map replaced by its XML-escaped value, in one pass
    over the template: text that a value brings in is never searched again. */
juce::String fillTemplate (const juce::String& text, const juce::StringPairArray& values);

/** The placeholders of a copied sample as the preset templates name them: "{PATH}", "{END}",
    "{FRAMES}", "{SR}", "{SIZE}" and "{MTIME}". */
juce::StringPairArray samplePlaceholders (const juce::File& copy, const juce::AudioFormatReader& reader);

/** The legal, trimmed file name of a sound's name; when nothing is left, the same of the
    sound file's name, so that no export is named only by its extension. */
juce::String exportFileName (const juce::String& name, const juce::File& soundFile);

/** Writes the bytes as a new file. Fails with "Couldn't write %1" when the file cannot be
    opened or when not every byte reached it; a file left incomplete is deleted. */
juce::Result writeNewFile (const juce::File& file, const juce::MemoryBlock& bytes);

/** A failed result with the message translated and then "%1" replaced by the detail. */
juce::Result exportFailure (const juce::String& englishMessage, const juce::String& detail = {});

/** Writes the text's UTF-8 bytes (no byte-order mark, line ends unchanged) as a new gzip file
    (compression level 9, gzip framing), with the failures of writeNewFile. */
juce::Result writeGzipFile (const juce::File& file, const juce::String& text);
}
