#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vd
{
/** A typeface that draws each character from the first of two faces that really holds it: the
    Latin face for the characters it covers, the CJK face for the rest, so that a name such as
    "夜 Drive 01" reads whole while its Latin letters keep the Latin look. JUCE on Linux falls
    back per font, not per glyph: a FreeType face draws its "missing glyph" box for any
    character it lacks. The CJK glyphs are scaled so that an ideograph stands cjkToCapHeight
    times as tall as the Latin capitals. A character neither face holds gets the Latin face's
    box. Glyphs are copied on first use; message thread, like JUCE's own typefaces. */
class MixedTypeface : public juce::CustomTypeface
{
public:
    MixedTypeface (const juce::String& name, const juce::String& style,
                   juce::Typeface::Ptr latin, juce::Typeface::Ptr cjk, float cjkToCapHeight);

    /** True when the face draws the character with a glyph of its own, not its missing-glyph box. */
    static bool holdsGlyph (juce::Typeface& face, juce::juce_wchar character);

    /** The scale that makes the CJK face's ideographs cjkToCapHeight times the Latin capitals' height. */
    static float cjkScale (juce::Typeface& latin, juce::Typeface& cjk, float cjkToCapHeight);

protected:
    bool loadGlyphIfPossible (juce::juce_wchar character) override;

private:
    juce::Typeface::Ptr latin, cjk;
    float scale = 1.0f;

    void copyGlyph (juce::Typeface& face, juce::juce_wchar character, float glyphScale);
};
}
