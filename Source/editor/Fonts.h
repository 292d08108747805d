#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vd
{
/** The CJK families of Simplified Chinese and Japanese. */
inline constexpr const char* chineseFontFamily = "Noto Sans CJK SC";
inline constexpr const char* japaneseFontFamily = "Noto Sans CJK JP";

/** The typeface JUCE resolves for a family and style; a family that is not installed resolves
    to the default sans-serif family in that style. */
juce::Typeface::Ptr systemFont (const juce::String& family, const juce::String& style);

/** The current language's CJK typeface (Chinese or Japanese), null in the other languages. */
juce::Typeface::Ptr cjkTypeface (bool bold);

/** A font of the typeface at 0.88 of the reference font's point height. */
juce::Font scaledCjkFont (juce::Typeface::Ptr typeface, const juce::Font& reference);

/** In Chinese and Japanese, makes the CJK families visible to JUCE and makes the language's
    family JUCE's fallback font, so that the texts JUCE's own widgets draw show CJK glyphs too.
    Does nothing in the other languages. Message thread. */
void useLanguageFallbackFont();

/** The font of a popup menu text at the height: the interface font, except that a language's
    own name, as the language menu lists it (languageNames), is set in a face that holds its
    glyphs in every interface language; JUCE on Linux falls back per font, not per glyph. */
juce::Font menuTextFont (const juce::String& text, float height);

/** The embedded display typeface (Latin only). */
juce::Font displayFont (float height);

/** The display typeface, or the bold CJK face in Chinese and Japanese. */
juce::Font boldDisplayFont (float height);

/** Bold capitals for buttons and headings. */
juce::Font capsFont (float height);

/** The maker's wordmark: bold sans-serif with wide spacing in every language. */
juce::Font wordmarkFont (float height);

/** The interface font. */
juce::Font uiFont (float height, int styleFlags = juce::Font::plain);

/** The monospaced text font. */
juce::Font textFont (float height, int styleFlags = juce::Font::plain);

/** The text font, or the interface font in Chinese and Japanese. */
juce::Font font (float height, bool bold = false);
}
