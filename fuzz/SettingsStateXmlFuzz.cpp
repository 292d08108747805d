// Settings.xml, Live's Library.cfg and the plug-in state: the XML reader keeps its limits and
// reads back what it wrote; the first byte picks which file the rest goes to.
#include "FuzzHelpers.h"
#include "packs/LiveUserLibrary.h"
#include "packs/SafeXml.h"
#include "packs/Settings.h"
#include "processor/VendaroProcessor.h"

namespace
{
int depthOf (const juce::XmlElement& root)
{
    juce::Array<std::pair<const juce::XmlElement*, int>> pending { { &root, 1 } };
    int deepest = 0;

    while (! pending.isEmpty())
    {
        const auto [element, depth] = pending.removeAndReturn (pending.size() - 1);
        deepest = juce::jmax (deepest, depth);

        for (const auto* child : element->getChildIterator())
            pending.add ({ child, depth + 1 });
    }

    return deepest;
}

void checkTree (const uint8_t* data, size_t size)
{
    constexpr size_t limit = 1 << 20;
    const auto tree = vd::parseXmlSafely (reinterpret_cast<const char*> (data), size, limit);

    if (tree == nullptr)
        return;

    vdfuzz::require (size <= limit, "within the size limit");
    vdfuzz::require (depthOf (*tree) <= vd::maxXmlDepth, "within the depth limit");

    // Writing joins neighbouring text elements and reading drops white-space text, so the
    // first read of the written tree may differ from the tree; from then on it must not.
    const auto reread = [] (const juce::String& text) { return vd::parseXmlSafely (text, (size_t) text.getNumBytesAsUTF8()); };
    const auto once = reread (tree->toString());
    vdfuzz::require (once != nullptr, "reads what it wrote");
    const auto written = once->toString();
    const auto twice = reread (written);
    vdfuzz::require (twice != nullptr && twice->toString() == written, "reads back the same");
}
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vdfuzz::initialiseJuce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const auto choice = data[0] % 3;
    ++data;
    --size;
    checkTree (data, size);

    if (choice == 0)
    {
        vd::settingsFile().deleteFile();
        vd::readSetting ("language", {});
        vdfuzz::writeInput (vd::settingsFile(), data, size);
        vd::readSetting ("language", {});
    }
    else if (choice == 1)
    {
        const auto appData = vdfuzz::root().getChildFile ("appdata");
        vdfuzz::writeInput (appData.getChildFile ("Ableton/Live 12.0/Preferences/Library.cfg"), data, size);
        const auto library = vd::findLiveUserLibrary (appData, vdfuzz::root().getChildFile ("home"), vdfuzz::root().getChildFile ("home"));
        vdfuzz::require (library == juce::File() || library.isDirectory(), "an existing library folder");
    }
    else
    {
        static auto& processor = *new VendaroProcessor();
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) size + 1);
        out.write (data, size);
        out.writeByte (0);
        processor.setStateInformation (block.getData(), (int) block.getSize());

        const auto volume = processor.volume.load();
        vdfuzz::require (volume >= 0.0f && volume <= 1.0f, "a volume within 0..1");
    }

    return 0;
}
