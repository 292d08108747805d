#include "platform/SystemFontFamilies.h"
#include "platform/UserFolders.h"

#include <juce_graphics/juce_graphics.h>

#include <fontconfig/fontconfig.h>

namespace vd::platform
{
namespace
{
    /** One link name per font file: its name with the extension .otf. */
    juce::File linkFor (const juce::File& fontFile)
    {
        return childOf (fontLinkFolder(), fontFile.getFileNameWithoutExtension() + ".otf");
    }

    bool linkFontFile (const juce::File& fontFile)
    {
        const auto link = linkFor (fontFile);

        if (link.isSymbolicLink() && link.getLinkedTarget() == fontFile)
            return true;

        return fontFile.createSymbolicLink (link, true);
    }
}

juce::StringArray fontFilesOfFamily (const juce::String& family)
{
    juce::StringArray files;

    if (FcInit() == FcFalse)
        return files;

    auto* pattern = FcPatternCreate();
    FcPatternAddString (pattern, FC_FAMILY, reinterpret_cast<const FcChar8*> (family.toRawUTF8()));
    auto* properties = FcObjectSetBuild (FC_FILE, nullptr);

    if (auto* fonts = FcFontList (nullptr, pattern, properties))
    {
        for (int i = 0; i < fonts->nfont; ++i)
        {
            FcChar8* file = nullptr;

            if (FcPatternGetString (fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
                files.addIfNotAlreadyThere (juce::String::fromUTF8 (reinterpret_cast<const char*> (file)));
        }

        FcFontSetDestroy (fonts);
    }

    FcObjectSetDestroy (properties);
    FcPatternDestroy (pattern);
    files.sort (false);
    return files;
}

juce::File fontLinkFolder()
{
    return childOf (cacheFolder(), "fonts");
}

void makeFontFamiliesVisible (const juce::StringArray& families)
{
    static bool done = false;

    if (std::exchange (done, true))
        return;

    const auto known = juce::Font::findAllTypefaceNames();
    bool linked = false;

    for (const auto& family : families)
    {
        if (known.contains (family))
            continue;

        for (const auto& path : fontFilesOfFamily (family))
        {
            const juce::File file (path);

            if (file.existsAsFile() && fontLinkFolder().createDirectory() && linkFontFile (file))
                linked = true;
        }
    }

    if (linked)
        juce::Typeface::scanFolderForFonts (fontLinkFolder());
}
}
