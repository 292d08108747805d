#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vd
{
/** The CJK families of Simplified Chinese and Japanese. */
inline constexpr const char* chineseFontFamily = "Noto Sans CJK SC";
inline constexpr const char* japaneseFontFamily = "Noto Sans CJK JP";

/** The families of the program's mixed faces: a Latin face for Latin text and the interface
    language's CJK face (Japanese in Japanese, else Simplified Chinese) for the rest. */
inline constexpr const char* mixedSansFamily = "Vendaro Sans";
inline constexpr const char* mixedMonoFamily = "Vendaro Mono";
inline constexpr const char* mixedDisplayFamily = "Vendaro Display";

/** An ideograph of the mixed faces stands this many times as tall as a Latin capital: CJK
    glyphs need more height than Latin letters to be read at the same size. */
inline constexpr float cjkToCapHeight = 1.22f;

/** The typeface JUCE resolves for a family and style; a family that is not installed resolves
    to the default sans-serif family in that style. */
juce::Typeface::Ptr systemFont (const juce::String& family, const juce::String& style);

/** Drops the typefaces the fonts keep (JUCE's cache of typefaces too), so that the next fonts
    make them and load their glyphs anew, as at the start of the program. Fonts made before keep
    their faces. Message thread. */
void forgetTypefaces();

/** The CJK typeface the mixed faces draw CJK text with in the current language. */
juce::Typeface::Ptr cjkTypeface (bool bold);

/** The mixed face for a font of JUCE's default sans-serif or monospaced family or of one of the
    mixed families, in the font's style; null for any other family. JUCE's own widgets (the file
    chooser, text editors with the default font) reach the mixed faces through this. */
juce::Typeface::Ptr mixedTypefaceFor (const juce::Font& font);

/** The embedded display typeface, with CJK glyphs from the mixed face. */
juce::Font displayFont (float height);

/** The display font; kept apart for texts that are translated. */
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
