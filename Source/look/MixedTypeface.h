#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace vd
{
/** A typeface that draws each character from the first of two faces that really holds it: the
    Latin face for the characters it covers, the CJK face for the rest, so that a name such as
    "夜 Drive 01" reads whole while its Latin letters keep the Latin look. JUCE on Linux falls
    back per font, not per glyph: a FreeType face draws its "missing glyph" box for any
    character it lacks. The CJK glyphs are scaled so that an ideograph stands cjkToCapHeight
    times as tall as the Latin capitals. A character neither face holds gets the Latin face's
    box. Glyphs are copied on first use; message thread, like JUCE's own typefaces.

    Each face's glyphs are read straight from its font through FreeType, as JUCE reads them
    (same outlines, same units), without the kerning pairs JUCE gathers for every glyph it loads
    by walking the whole face: the mixed face draws without kerning. A face whose font cannot be
    opened again is read through its JUCE typeface. */
class MixedTypeface : public juce::CustomTypeface
{
public:
    /** A face as JUCE resolved it, with the font data it was made from when that lies in memory
        (a face of an installed font is found again by its family and style). */
    struct SourceFace
    {
        juce::Typeface::Ptr typeface;
        const void* data = nullptr;
        size_t dataSize = 0;
    };

    MixedTypeface (const juce::String& name, const juce::String& style,
                   const SourceFace& latin, const SourceFace& cjk, float cjkToCapHeight);
    ~MixedTypeface() override;

    /** True when each given face is read straight from its font, not through its JUCE typeface. */
    bool readsFontsDirectly() const;

protected:
    bool loadGlyphIfPossible (juce::juce_wchar character) override;

private:
    class Source;
    std::unique_ptr<Source> latin, cjk;
    float scale = 1.0f;
};
}
