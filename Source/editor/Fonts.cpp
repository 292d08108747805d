/*
 * Chooses a font for each role from the current language. Latin text uses the embedded display
 * face or the default system faces; Chinese and Japanese use typefaces that are looked up once and
 * kept. The role functions build the Latin font first and pass it to scaledCjkFont as the size
 * reference. Asking for a CJK typeface also sets JUCE's fallback font, so a language change takes
 * effect as fonts are requested again.
 */
#include "editor/Fonts.h"

#include "Language.h"
#include "platform/SystemFontFamilies.h"

#include <BinaryData.h>

namespace vd
{
namespace
{
    constexpr float cjkPointRatio = 0.88f;
    constexpr float latinCapsKerning = 0.16f;
    constexpr float cjkCapsKerning = 0.04f;
    constexpr int chineseLanguage = 2, japaneseLanguage = 3;

    bool isJapanese()
    {
        return currentLanguage() == japaneseLanguage;
    }

    const char* languageCjkFamily()
    {
        return isJapanese() ? japaneseFontFamily : chineseFontFamily;
    }

    struct CjkTypefaces
    {
        juce::Typeface::Ptr japaneseBold, japaneseRegular, chineseBold, chineseRegular;
    };

    /** Created together by the first request in Chinese or Japanese and kept for the process. */
    const CjkTypefaces& cjkTypefaces()
    {
        static const CjkTypefaces faces = []
        {
            // Must come before the systemFont calls: a family not yet visible would resolve to the
            // default sans-serif, and that result would be kept for the process.
            platform::makeFontFamiliesVisible ({ japaneseFontFamily, chineseFontFamily });
            return CjkTypefaces { systemFont (japaneseFontFamily, "Bold"), systemFont (japaneseFontFamily, "Regular"),
                                  systemFont (chineseFontFamily, "Bold"), systemFont (chineseFontFamily, "Regular") };
        }();
        return faces;
    }

    juce::Typeface::Ptr displayTypeface()
    {
        static const auto typeface = juce::Typeface::createSystemTypefaceFor (VendaroBinary::LeagueSpartanBold_otf,
                                                                             (size_t) VendaroBinary::LeagueSpartanBold_otfSize);
        return typeface;
    }

    juce::Font latinBold (float height)
    {
        return { juce::Font::getDefaultSansSerifFontName(), "Bold", height };
    }

    juce::Font withKerning (juce::Font font, float kerning)
    {
        font.setExtraKerningFactor (kerning);
        return font;
    }
}

juce::Typeface::Ptr systemFont (const juce::String& family, const juce::String& style)
{
    const auto installed = family.isNotEmpty() && juce::Font::findAllTypefaceNames().contains (family);
    // The height of 14 has no effect on the result, since only the typeface is taken from this
    // font.
    return juce::Font (installed ? family : juce::Font::getDefaultSansSerifFontName(), style, 14.0f).getTypefacePtr();
}

juce::Typeface::Ptr cjkTypeface (bool bold)
{
    if (! isCjkLanguage())
        return {};

    useLanguageFallbackFont();
    const auto& faces = cjkTypefaces();

    if (isJapanese())
        return bold ? faces.japaneseBold : faces.japaneseRegular;

    return bold ? faces.chineseBold : faces.chineseRegular;
}

juce::Font scaledCjkFont (juce::Typeface::Ptr typeface, const juce::Font& reference)
{
    if (typeface == nullptr)
        return reference;

    // Point heights are matched rather than full heights, since ascent and descent differ between
    // faces. A reference of 20 points gives 17.6.
    return juce::Font (typeface).withPointHeight (cjkPointRatio * reference.getHeightInPoints());
}

void useLanguageFallbackFont()
{
    if (! isCjkLanguage())
        return;

    // Called for its effect of making the families visible, without which the name check below
    // could miss them.
    cjkTypefaces();
    const juce::String family (languageCjkFamily());

    // Sets the fallback only when it would change and the family is installed; otherwise the
    // present one stays.
    if (juce::Font::getFallbackFontName() != family && juce::Font::findAllTypefaceNames().contains (family))
        juce::Font::setFallbackFontName (family);
}

juce::Font displayFont (float height)
{
    return juce::Font (displayTypeface()).withHeight (height);
}

juce::Font boldDisplayFont (float height)
{
    if (isCjkLanguage())
        return scaledCjkFont (cjkTypeface (true), displayFont (height));

    return displayFont (height);
}

juce::Font capsFont (float height)
{
    // CJK glyphs get much narrower extra spacing than Latin capitals, 0.04 against 0.16 of the
    // height.
    if (isCjkLanguage())
        return withKerning (scaledCjkFont (cjkTypeface (true), latinBold (height)), cjkCapsKerning);

    return withKerning (latinBold (height), latinCapsKerning);
}

juce::Font wordmarkFont (float height)
{
    return withKerning (latinBold (height), latinCapsKerning);
}

juce::Font uiFont (float height, int styleFlags)
{
    const juce::Font latin (juce::Font::getDefaultSansSerifFontName(), height, styleFlags);

    // Any style other than plain, italic included, selects the bold CJK face.
    if (isCjkLanguage())
        return scaledCjkFont (cjkTypeface (styleFlags != juce::Font::plain), latin);

    return latin;
}

juce::Font menuTextFont (const juce::String& text, float height)
{
    // A text that is no language name gives -1 and takes the interface font. The constants 2 and 3
    // must match the order of languageNames.
    const auto language = languageNames().indexOf (text);

    if (language != chineseLanguage && language != japaneseLanguage)
        return uiFont (height);

    const auto& faces = cjkTypefaces();
    const juce::Font latin (juce::Font::getDefaultSansSerifFontName(), height, juce::Font::plain);
    return scaledCjkFont (language == japaneseLanguage ? faces.japaneseRegular : faces.chineseRegular, latin);
}

juce::Font textFont (float height, int styleFlags)
{
    // The monospaced face is kept in every language, so CJK glyphs in it depend on the fallback
    // font set here.
    useLanguageFallbackFont();
    return { juce::Font::getDefaultMonospacedFontName(), height, styleFlags };
}

juce::Font font (float height, bool bold)
{
    const auto style = bold ? juce::Font::bold : juce::Font::plain;
    return isCjkLanguage() ? uiFont (height, style) : textFont (height, style);
}
}
