/*
 * Asks fontconfig for the files of a font family and links them into a cache folder that JUCE then
 * scans. The fontconfig query returns a sorted list of faces, which is reduced to distinct file
 * paths. Families JUCE already knows are left alone, and the scan comes last, after the links
 * exist.
 */
#include "platform/SystemFontFamilies.h"
#include "platform/UserFolders.h"

#include <juce_graphics/juce_graphics.h>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <tuple>

namespace vd::platform
{
namespace
{
    /** One link name per font file: its name with the extension .otf. */
    juce::File linkFor (const juce::File& fontFile)
    {
        // The folder part of the font's path is dropped: /usr/share/fonts/Sans.ttc becomes
        // Sans.otf in the link folder.
        return childOf (fontLinkFolder(), fontFile.getFileNameWithoutExtension() + ".otf");
    }

    bool linkFontFile (const juce::File& fontFile)
    {
        const auto link = linkFor (fontFile);

        // Links outlast the process, so one from an earlier run that still points at this file
        // counts as success. A link to another file is replaced below.
        if (link.isSymbolicLink() && link.getLinkedTarget() == fontFile)
            return true;

        return fontFile.createSymbolicLink (link, true);
    }
}

std::vector<InstalledFace> facesOfFamily (const juce::String& family)
{
    std::vector<InstalledFace> faces;

    if (FcInit() == FcFalse)
        return faces;

    // The pattern, the object set and the font set belong to this function, and each is destroyed
    // before it returns.
    auto* pattern = FcPatternCreate();
    FcPatternAddString (pattern, FC_FAMILY, reinterpret_cast<const FcChar8*> (family.toRawUTF8()));
    auto* properties = FcObjectSetBuild (FC_FILE, FC_INDEX, FC_STYLE, nullptr);

    if (auto* fonts = FcFontList (nullptr, pattern, properties))
    {
        for (int i = 0; i < fonts->nfont; ++i)
        {
            FcChar8* file = nullptr;
            InstalledFace face;

            if (FcPatternGetString (fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                continue;

            // The string fontconfig hands out belongs to the font set, so it is copied before the
            // set is destroyed.
            face.file = juce::String::fromUTF8 (reinterpret_cast<const char*> (file));
            FcPatternGetInteger (fonts->fonts[i], FC_INDEX, 0, &face.index);
            FcChar8* style = nullptr;

            // A face can carry several style names; n walks through them until fontconfig has no
            // more.
            for (int n = 0; FcPatternGetString (fonts->fonts[i], FC_STYLE, n, &style) == FcResultMatch; ++n)
                face.styles.add (juce::String::fromUTF8 (reinterpret_cast<const char*> (style)));

            faces.push_back (std::move (face));
        }

        FcFontSetDestroy (fonts);
    }

    FcObjectSetDestroy (properties);
    FcPatternDestroy (pattern);
    std::sort (faces.begin(), faces.end(), [] (const auto& a, const auto& b) { return std::tie (a.file, a.index) < std::tie (b.file, b.index); });
    return faces;
}

juce::StringArray fontFilesOfFamily (const juce::String& family)
{
    juce::StringArray files;

    // A collection with faces 0 to 3 gives four entries with one path, which is kept once.
    for (const auto& face : facesOfFamily (family))
        files.addIfNotAlreadyThere (face.file);

    return files;
}

juce::File fontLinkFolder()
{
    return childOf (cacheFolder(), "fonts");
}

void makeFontFamiliesVisible (const juce::StringArray& families)
{
    static bool done = false;

    // The flag is set before any work, so a first call that links nothing still uses up the one
    // run.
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

    // Links kept from an earlier run count too, because each process has to scan the folder anew.
    if (linked)
        juce::Typeface::scanFolderForFonts (fontLinkFolder());
}
}
