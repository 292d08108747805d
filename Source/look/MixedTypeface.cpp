#include "look/MixedTypeface.h"

namespace vd
{
namespace
{
    // U+0378 is unassigned: every face answers it with its missing-glyph box.
    constexpr juce::juce_wchar unassignedCharacter = 0x378;
    constexpr juce::juce_wchar latinCapital = 'H', cjkIdeograph = 0x56fd; // 国

    juce::Path outlineOf (juce::Typeface& face, juce::juce_wchar character)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        face.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);

        juce::Path outline;

        if (! glyphs.isEmpty())
            face.getOutlineForGlyph (glyphs.getFirst(), outline);

        return outline;
    }

    float inkHeight (juce::Typeface& face, juce::juce_wchar character)
    {
        return outlineOf (face, character).getBounds().getHeight();
    }
}

MixedTypeface::MixedTypeface (const juce::String& name, const juce::String& style,
                              juce::Typeface::Ptr latinFace, juce::Typeface::Ptr cjkFace, float cjkToCapHeight)
    : latin (std::move (latinFace)), cjk (std::move (cjkFace))
{
    jassert (latin != nullptr);
    setCharacteristics (name, style, latin->getAscent(), L' ');

    if (cjk != nullptr)
        scale = cjkScale (*latin, *cjk, cjkToCapHeight);
}

bool MixedTypeface::holdsGlyph (juce::Typeface& face, juce::juce_wchar character)
{
    const auto glyph = outlineOf (face, character);
    const auto missing = outlineOf (face, unassignedCharacter);

    // A face whose missing glyph is blank can only be trusted with blank glyphs for white space.
    if (glyph.isEmpty())
        return ! missing.isEmpty() || juce::CharacterFunctions::isWhitespace (character);

    return glyph.toString() != missing.toString();
}

float MixedTypeface::cjkScale (juce::Typeface& latinFace, juce::Typeface& cjkFace, float cjkToCapHeight)
{
    const auto ideograph = inkHeight (cjkFace, cjkIdeograph);
    return ideograph > 0.0f ? cjkToCapHeight * inkHeight (latinFace, latinCapital) / ideograph : 1.0f;
}

bool MixedTypeface::loadGlyphIfPossible (juce::juce_wchar character)
{
    if (cjk != nullptr && ! holdsGlyph (*latin, character) && holdsGlyph (*cjk, character))
        copyGlyph (*cjk, character, scale);
    else
        copyGlyph (*latin, character, 1.0f);

    return true;
}

void MixedTypeface::copyGlyph (juce::Typeface& face, juce::juce_wchar character, float glyphScale)
{
    auto glyph = outlineOf (face, character);
    glyph.applyTransform (juce::AffineTransform::scale (glyphScale));
    addGlyph (character, glyph, glyphScale * face.getStringWidth (juce::String::charToString (character)));
}
}
