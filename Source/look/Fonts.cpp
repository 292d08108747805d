/*
 * Supplies the program's fonts by pairing a Latin face, chosen by role, with a CJK face, chosen by
 * the current language, in one mixed typeface. The public font functions pick a role, style flags
 * and spacing, then go through a shared lookup that builds a mixed face the first time its key is
 * met. mixedTypefaceFor enters the same lookup from an existing font, matching it by family name.
 * The language is read on each lookup, so fonts obtained before a language change keep the face
 * they were made with.
 */
#include "look/Fonts.h"

#include "Language.h"
#include "look/MixedTypeface.h"
#include "platform/SystemFontFamilies.h"

#include <BinaryData.h>

#include <map>
#include <tuple>

namespace vd
{
namespace
{
    // Extra spacing as a proportion of the font height: at height 20 this adds 3.2 per character,
    // and the CJK value adds 0.8.
    constexpr float latinCapsKerning = 0.16f;
    constexpr float cjkCapsKerning = 0.04f;
    constexpr int japaneseLanguage = 3;

    enum class Role { sans, mono, display };

    bool isJapanese()
    {
        return currentLanguage() == japaneseLanguage;
    }

    /** The typefaces made on first use and kept until forgetTypefaces (several plug-in
        instances share them). */
    struct KeptTypefaces
    {
        // Held around each access to mixed, but not while a face is being built.
        juce::CriticalSection lock;
        std::map<std::pair<bool, bool>, juce::Typeface::Ptr> cjk; // by Japanese and bold
        juce::Typeface::Ptr display;
        std::map<std::tuple<Role, int, bool>, juce::Typeface::Ptr> mixed;
    };

    KeptTypefaces& keptTypefaces()
    {
        static KeptTypefaces kept;
        return kept;
    }

    /** Each CJK typeface is made when a text first needs it: opening a CJK font is costly. */
    juce::Typeface::Ptr cjkFace (bool japanese, bool bold)
    {
        // For a new key this inserts a null entry, and assigning through the reference below
        // stores the face in the map.
        auto& face = keptTypefaces().cjk[{ japanese, bold }];

        if (face == nullptr)
        {
            // Must come before systemFont, which searches the names JUCE lists and falls back to
            // the default sans-serif family when this one is not among them.
            platform::makeFontFamiliesVisible ({ japaneseFontFamily, chineseFontFamily });
            face = systemFont (japanese ? japaneseFontFamily : chineseFontFamily, bold ? "Bold" : "Regular");
        }

        return face;
    }

    juce::Typeface::Ptr displayTypeface()
    {
        auto& kept = keptTypefaces();

        if (kept.display == nullptr)
            kept.display = juce::Typeface::createSystemTypefaceFor (VendaroBinary::LeagueSpartanBold_otf,
                                                                    (size_t) VendaroBinary::LeagueSpartanBold_otfSize);
        return kept.display;
    }

    /** The Latin face JUCE itself picks for its default families, resolved without the
        program's own default-font hook. */
    MixedTypeface::SourceFace latinFace (Role role, int styleFlags)
    {
        // The display role ignores the style flags and passes its embedded font data along with
        // the typeface.
        if (role == Role::display)
            return { displayTypeface(), VendaroBinary::LeagueSpartanBold_otf, (size_t) VendaroBinary::LeagueSpartanBold_otfSize };

        const auto family = role == Role::mono ? juce::Font::getDefaultMonospacedFontName()
                                               : juce::Font::getDefaultSansSerifFontName();
        return { juce::Font::getDefaultTypefaceForFont (juce::Font (family, 14.0f, styleFlags)) };
    }

    juce::String familyOf (Role role)
    {
        switch (role)
        {
            case Role::mono: return mixedMonoFamily;
            case Role::display: return mixedDisplayFamily;
            case Role::sans: break;
        }

        return mixedSansFamily;
    }

    /** One mixed face per role, style and CJK language. */
    juce::Typeface::Ptr mixedTypeface (Role role, int styleFlags)
    {
        auto& lock = keptTypefaces().lock;
        auto& faces = keptTypefaces().mixed;

        const auto japanese = isJapanese();
        // With the language in the key, Japanese and non-Japanese faces of one role and style are
        // kept side by side, so switching back finds the earlier one.
        const auto key = std::make_tuple (role, styleFlags, japanese);

        {
            const juce::ScopedLock held (lock);

            if (auto found = faces.find (key); found != faces.end())
                return found->second;
        }

        // Made outside the lock: resolving the faces goes through JUCE's typeface cache, whose
        // lookups may in turn ask for a mixed face.
        const auto style = juce::Font (familyOf (role), 14.0f, styleFlags).getTypefaceStyle();
        // Any style flag selects the bold CJK face, italic alone included.
        const auto boldCjk = role == Role::display || styleFlags != juce::Font::plain;
        juce::Typeface::Ptr face = new MixedTypeface (familyOf (role), style, latinFace (role, styleFlags),
                                                      { cjkFace (japanese, boldCjk) }, cjkToCapHeight);
        const juce::ScopedLock held (lock);
        // If another thread stored this key in the meantime, emplace leaves that entry alone and
        // returns it, so all callers share one face and the extra one is released.
        return faces.emplace (key, face).first->second;
    }

    int styleFlagsOf (const juce::Font& font)
    {
        // Underlining is dropped, so fonts that differ only in it share a mixed face.
        return (font.isBold() ? juce::Font::bold : 0) | (font.isItalic() ? juce::Font::italic : 0);
    }

    juce::Font mixedFont (Role role, float height, int styleFlags)
    {
        return juce::Font (mixedTypeface (role, styleFlags)).withHeight (height);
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
    return juce::Font (installed ? family : juce::Font::getDefaultSansSerifFontName(), style, 14.0f).getTypefacePtr();
}

// Drops the mixed faces, then the faces they were built from, then JUCE's own cache. Typefaces are
// reference counted, so fonts still in use keep theirs alive.
void forgetTypefaces()
{
    auto& kept = keptTypefaces();

    {
        const juce::ScopedLock held (kept.lock);
        kept.mixed.clear();
    }

    kept.cjk.clear();
    kept.display = nullptr;
    juce::Typeface::clearTypefaceCache();
}

juce::Typeface::Ptr cjkTypeface (bool bold)
{
    return cjkFace (isJapanese(), bold);
}

// Returns null for any other family. The display family is always looked up as bold, whatever the
// font's style.
juce::Typeface::Ptr mixedTypefaceFor (const juce::Font& font)
{
    const auto& family = font.getTypefaceName();

    if (family == juce::Font::getDefaultSansSerifFontName() || family == mixedSansFamily)
        return mixedTypeface (Role::sans, styleFlagsOf (font));

    if (family == juce::Font::getDefaultMonospacedFontName() || family == mixedMonoFamily)
        return mixedTypeface (Role::mono, styleFlagsOf (font));

    if (family == mixedDisplayFamily)
        return mixedTypeface (Role::display, juce::Font::bold);

    return {};
}

juce::Font displayFont (float height)
{
    return mixedFont (Role::display, height, juce::Font::bold);
}

juce::Font boldDisplayFont (float height)
{
    return displayFont (height);
}

juce::Font capsFont (float height)
{
    return withKerning (mixedFont (Role::sans, height, juce::Font::bold), isCjkLanguage() ? cjkCapsKerning : latinCapsKerning);
}

juce::Font wordmarkFont (float height)
{
    // Keeps the Latin spacing in every language, unlike capsFont.
    return withKerning (mixedFont (Role::sans, height, juce::Font::bold), latinCapsKerning);
}

juce::Font uiFont (float height, int styleFlags)
{
    return mixedFont (Role::sans, height, styleFlags);
}

juce::Font textFont (float height, int styleFlags)
{
    return mixedFont (Role::mono, height, styleFlags);
}

juce::Font font (float height, bool bold)
{
    const auto style = bold ? juce::Font::bold : juce::Font::plain;
    // CJK languages take the sans role here, the others the monospaced one.
    return isCjkLanguage() ? uiFont (height, style) : textFont (height, style);
}
}
