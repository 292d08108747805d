/*
 * Exports the sampler's sound as a gzipped Simpler preset beside a copy of its sound file.
 * exportSimpler copies the file, opens the copy, fills its details into a document joined from two
 * embedded templates and parses the result. applySettings then overwrites values in that tree,
 * finding elements by tag name. The finders return null for an absent tag and setValueAttribute
 * accepts null, so a tag the template lacks is passed over.
 */
#include "packs/SimplerExport.h"

#include "BinaryData.h"
#include "packs/ExportFiles.h"
#include "processor/AudioFileOpening.h"

namespace vd
{
namespace
{
    /** The Ableton root of the head and the OriginalSimpler of the branch, as one document. */
    juce::String simplerDocumentTemplate()
    {
        const auto head = resourceText (VendaroBinary::drumrack_head_xml, VendaroBinary::drumrack_head_xmlSize);
        const auto branch = resourceText (VendaroBinary::drumrack_branch_xml, VendaroBinary::drumrack_branch_xmlSize);

        // Keeps the head up to, but without, the group preset; its root element is still open and
        // is closed by the text appended at the end.
        const auto headPart = head.upToFirstOccurrenceOf ("<GroupDevicePreset>", false, false).trimEnd();
        // The tag is searched without its closing bracket so that it matches with attributes. The
        // cut below keeps the end tag, making the device a complete element.
        const auto deviceStart = branch.indexOf ("<OriginalSimpler");
        const auto devicePart = deviceStart < 0 ? juce::String()
                                                : branch.substring (deviceStart)
                                                        .upToFirstOccurrenceOf ("</OriginalSimpler>", true, false);

        return headPart + "\n" + devicePart + "\n</Ableton>\n";
    }

    void setManual (juce::XmlElement& root, const juce::String& tagName, const juce::var& value)
    {
        setValueAttribute (findManualElement (root, tagName), value);
    }

    void setChildValue (juce::XmlElement* parent, const juce::String& childName, const juce::var& value)
    {
        if (parent != nullptr)
            setValueAttribute (parent->getChildByName (childName), value);
    }

    juce::var number (float value)
    {
        return juce::var ((double) value);
    }

    // Markers are written as frames of the whole file, whose length is passed in, since the copied
    // sound is not trimmed.
    void applySettings (juce::XmlElement& root, const SamplerSoundInfo& sound, const SamplerSettings& settings, juce::int64 length)
    {
        setValueAttribute (findElement (root, "RootKey"), sound.rootNote);
        setValueAttribute (findElement (root, "SampleStart"), numberText (length, settings.start));
        setValueAttribute (findElement (root, "SampleEnd"), numberText (length, settings.end));

        // Start, End and Mode are common names, so they are looked up as direct children of this
        // element; a search from the root could stop at another element's.
        auto* sustainLoop = findElement (root, "SustainLoop");
        setChildValue (sustainLoop, "Start", numberText (length, settings.loopStart));
        setChildValue (sustainLoop, "End", numberText (length, settings.loopEnd));
        setChildValue (sustainLoop, "Mode", settings.loop ? 1 : 0);

        // Stricter than the Mode above, which follows the loop switch alone: this one also needs
        // playback mode 0.
        setManual (root, "LoopOn", boolText (settings.loop && settings.mode == 0));
        setChildValue (findElement (root, "Globals"), "PlaybackMode", settings.mode);

        // In the other modes the slicing elements keep the template's values.
        if (settings.mode == 2)
        {
            setValueAttribute (findElement (root, "SlicingStyle"), 2);
            setValueAttribute (findElement (root, "SlicingRegions"), settings.slices);
        }

        // The coarse transpose is rounded to a whole number, while the fine part keeps its
        // fraction.
        setManual (root, "TransposeKey", juce::roundToInt (settings.transpose));
        setManual (root, "TransposeFine", number (settings.fine));
        setManual (root, "Volume", number (settings.volume));
        setManual (root, "VolumeVelScale", number (settings.velocity));
        setManual (root, "AttackTime", number (settings.attack));
        setManual (root, "DecayTime", number (settings.decay));
        setManual (root, "SustainLevel", number (settings.sustain));
        setManual (root, "ReleaseTime", number (settings.release));
        // Glide is switched by the mode, and the time never goes below 1: a glide of 0 gives mode
        // 0 and time 1, a glide of 50 gives mode 1 and time 50.
        setManual (root, "PortamentoMode", settings.glide > 0.0f ? 1 : 0);
        setManual (root, "PortamentoTime", number (juce::jmax (1.0f, settings.glide)));
    }
}

// Truncates to a frame and clamps to the last one: with 1000 frames, 0.25 gives 250 and 1.0 gives
// 999, not 1000. A length of 0 gives 0.
juce::String numberText (juce::int64 length, float fraction)
{
    const auto frames = (juce::int64) (fraction * (float) length);
    return juce::String (juce::jlimit ((juce::int64) 0, juce::jmax ((juce::int64) 0, length - 1), frames));
}

// Spelled out because a bool in a juce::var turns into "1" or "0" as text.
juce::String boolText (bool value)
{
    return value ? "true" : "false";
}

void setValueAttribute (juce::XmlElement* element, const juce::var& value)
{
    if (element != nullptr)
        element->setAttribute ("Value", value.toString());
}

// Searches depth first, starting with the element itself and ignoring case, so the first match in
// document order wins. The pointer belongs to the tree and is valid only as long as it.
juce::XmlElement* findElement (juce::XmlElement& element, const juce::String& tagName)
{
    if (element.getTagName().equalsIgnoreCase (tagName))
        return &element;

    for (auto* child : element.getChildIterator())
        if (auto* found = findElement (*child, tagName))
            return found;

    return nullptr;
}

// A matching tag without a direct Manual child does not end the search: its children and the
// elements after it are still tried, so an unrelated element of the same name is skipped.
juce::XmlElement* findManualElement (juce::XmlElement& element, const juce::String& tagName)
{
    if (element.getTagName().equalsIgnoreCase (tagName))
        if (auto* manual = element.getChildByName ("Manual"))
            return manual;

    for (auto* child : element.getChildIterator())
        if (auto* found = findManualElement (*child, tagName))
            return found;

    return nullptr;
}

juce::Result exportSimpler (const SamplerSoundInfo& sound,
                            const SamplerSettings& settings,
                            const juce::File& samplesFolder,
                            const juce::File& presetsFolder,
                            juce::File& presetFile)
{
    // Tested first, so that an empty sampler creates no folders.
    if (! sound.file.existsAsFile())
        return exportFailure ("No sound in the sampler");

    const auto fileName = exportFileName (sound.name, sound.file);

    if (! samplesFolder.createDirectory() || ! presetsFolder.createDirectory())
        return exportFailure ("Couldn't make the folders in Live's User Library");

    const auto copy = uniqueFile (samplesFolder, fileName, ".wav");

    if (! copySoundFile (sound.file, copy))
        return exportFailure ("Couldn't copy %1", sound.file.getFileName());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Opens the copy and not the original, so the placeholders and the length describe the file in
    // the samples folder.
    const std::unique_ptr<juce::AudioFormatReader> reader (openAudioFile (copy, formats));

    if (reader == nullptr)
        return exportFailure ("Couldn't read %1", copy.getFileName());

    auto values = samplePlaceholders (copy, *reader);
    // The sound's own name, whereas fileName is the form used for files.
    values.set ("{NAME}", sound.name);

    const auto root = juce::parseXML (fillTemplate (simplerDocumentTemplate(), values));

    if (root == nullptr)
        return exportFailure ("The Simpler template didn't parse");

    // Must follow the parse, because it edits elements and not the template's text.
    applySettings (*root, sound, settings, reader->lengthInSamples);

    // The name is made unique in its own folder, separately from the sample's, so the two may
    // differ.
    presetFile = uniqueFile (presetsFolder, fileName, ".adv");
    return writeGzipFile (presetFile, root->toString());
}
}
