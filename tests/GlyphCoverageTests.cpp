#include <gtest/gtest.h>

#include "Language.h"
#include "look/Categories.h"
#include "look/Fonts.h"
#include "look/MixedTypeface.h"
#include "WorldNames.h"

#include <BinaryData.h>

#include <functional>

namespace
{
constexpr int english = 0, chinese = 2, japanese = 3;

struct InLanguage
{
    explicit InLanguage (int index) { vd::setLanguageIndex (index); }
    ~InLanguage() { vd::setLanguageIndex (0); }
};

struct NamedFont
{
    const char* name;
    std::function<juce::Font()> make;
};

const NamedFont fonts[] = {
    { "uiFont", [] { return vd::uiFont (13.0f); } },
    { "uiFont bold", [] { return vd::uiFont (13.0f, juce::Font::bold); } },
    { "capsFont", [] { return vd::capsFont (12.0f); } },
    { "textFont", [] { return vd::textFont (12.5f); } },
    { "textFont bold", [] { return vd::textFont (12.5f, juce::Font::bold); } },
    { "displayFont", [] { return vd::displayFont (24.0f); } },
};

/** Every text a page may draw in a language: the user's names, the languages' own names and
    every translated text, also in capitals as headings and buttons show them. */
juce::StringArray textsOf (int language)
{
    auto texts = vdtest::worldNames();
    texts.add (vdtest::worldPackName());
    texts.addArray (vd::languageNames()); // the language menu lists each in its own script

    // English shows the keys of the translation tables.
    for (const auto& [english, translated] : vd::languageTable (language == 0 ? 1 : language))
        texts.add (language == 0 ? english : translated);

    for (const auto& text : juce::StringArray (texts))
        texts.add (vd::upperText (text));

    // Line breaks start new lines; they are not drawn.
    juce::StringArray lines;

    for (const auto& text : texts)
        lines.addLines (text);

    return lines;
}

juce::String codeOf (juce::juce_wchar c)
{
    return "U+" + juce::String::toHexString ((int) c).toUpperCase() + " ";
}

/** The characters (as code points) of a font that have no glyph of their own (drawn as the missing-glyph box,
    the outline of the unassigned U+0378, or blank while not white space). */
juce::String missingCharacters (const juce::Font& font, const juce::StringArray& texts)
{
    auto face = font.getTypefacePtr();
    juce::Path box;
    face->getOutlineForGlyph (0x378, box);
    juce::String missing;

    for (const auto& text : texts)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        face->getGlyphPositions (text, glyphs, offsets);
        auto character = text.getCharPointer();

        for (auto glyph : glyphs)
        {
            const auto c = character.getAndAdvance();
            juce::Path outline;
            face->getOutlineForGlyph (glyph, outline);
            const auto blank = outline.isEmpty() && ! juce::CharacterFunctions::isWhitespace (c);

            const auto boxed = ! box.isEmpty() && outline.getBounds() == box.getBounds();

            if ((blank || boxed) && ! missing.contains (codeOf (c)))
                missing << codeOf (c);
        }
    }

    return missing;
}

/** The height in pixels of the rows a text's ink covers (antialiasing fringe below half
    coverage left out), drawn in a font; with aboveBaseline, only down to the baseline (the
    height of Latin capitals and ascenders, descenders left out). */
int inkHeight (const juce::Font& font, const juce::String& text, bool aboveBaseline = false)
{
    const auto width = (int) std::ceil (font.getStringWidthFloat (text)) + 8;
    const auto height = (int) std::ceil (font.getHeight()) + 8;
    const auto baseline = 4 + (int) std::round (font.getAscent());
    juce::Image image (juce::Image::ARGB, width, height, true);

    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawSingleLineText (text, 4, baseline);
    }

    int top = height, bottom = -1;

    for (int y = 0; y < (aboveBaseline ? baseline : height); ++y)
        for (int x = 0; x < width; ++x)
            if (image.getPixelAt (x, y).getAlpha() >= 128)
            {
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }

    return bottom < top ? 0 : bottom - top + 1;
}

juce::Path outlineOf (juce::Typeface& face, juce::juce_wchar c)
{
    juce::Path outline;
    face.getOutlineForGlyph ((int) c, outline);
    return outline;
}

/** The outline JUCE's own face draws for a character, as the mixed face must draw it: the
    Latin face's glyph, or the CJK face's scaled to the mixed faces' proportion when the Latin
    face has none (its missing-glyph box, or a blank glyph for a character that is not white
    space when the box is blank). */
struct JuceGlyph
{
    juce::Path outline;
    float advance;
};

JuceGlyph juceGlyph (juce::Typeface& latin, juce::Typeface& cjk, juce::juce_wchar c)
{
    const auto holds = [c] (juce::Typeface& face)
    {
        const auto outline = outlineOf (face, c);
        return outline.toString() != outlineOf (face, 0x378).toString()
               || (outline.isEmpty() && juce::CharacterFunctions::isWhitespace (c));
    };

    const auto fromCjk = ! holds (latin) && holds (cjk);
    auto& face = fromCjk ? cjk : latin;
    const auto scale = fromCjk ? vd::cjkToCapHeight * outlineOf (latin, 'H').getBounds().getHeight()
                                     / outlineOf (cjk, 0x56fd).getBounds().getHeight()
                               : 1.0f;
    auto outline = outlineOf (face, c);
    outline.applyTransform (juce::AffineTransform::scale (scale));
    return { outline, scale * face.getStringWidth (juce::String::charToString (c)) };
}

/** The outline filled at 48 px, as an 8-bit image. */
juce::Image rendered (const juce::Path& outline)
{
    juce::Image image (juce::Image::SingleChannel, 80, 80, true);
    juce::Graphics g (image);
    g.fillPath (outline, juce::AffineTransform::scale (48.0f).translated (16.0f, 60.0f));
    return image;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}
}

TEST (GlyphCoverage, EveryNameAndTranslatedTextIsDrawnWithRealGlyphsInEveryLanguageAndFont)
{
    for (int language = 0; language < 4; ++language)
    {
        const InLanguage in (language);
        const auto texts = textsOf (language);
        ASSERT_GT (texts.size(), 300);

        for (const auto& font : fonts)
            EXPECT_EQ (missingCharacters (font.make(), texts), juce::String())
                << font.name << " in language " << vd::languageCode (language);
    }
}

TEST (GlyphCoverage, MissingGlyphsAreFoundWhereNoFaceHasThem)
{
    // A character of a script no installed face covers (Linear B) must be reported.
    const juce::String linearB = juce::String::charToString ((juce::juce_wchar) 0x10000);
    EXPECT_EQ (missingCharacters (vd::uiFont (13.0f), { "A" + linearB }), "U+10000 ");
}

TEST (GlyphCoverage, CjkTextIsAtLeastAsTallAsTheEnglishItReplaces)
{
    // The page buttons, the category list and the tag chips, in the fonts they are drawn in
    // (capitals as headings and chips show them).
    juce::StringArray englishTexts { "Everything", "EVERYTHING", "MAKE", "BROWSE", "KIT", "SAMPLER", "Favourites" };

    for (const auto& category : vd::soundCategories)
        englishTexts.add (category.pluralName);

    const NamedFont sized[] = {
        { "uiFont 11 bold", [] { return vd::uiFont (11.0f, juce::Font::bold); } },
        { "uiFont 13", [] { return vd::uiFont (13.0f); } },
        { "capsFont 12", [] { return vd::capsFont (12.0f); } },
        { "capsFont 10 (tag chips)", [] { return vd::capsFont (10.0f); } },
        { "textFont 11 bold", [] { return vd::textFont (11.0f, juce::Font::bold); } },
    };

    for (const auto& font : sized)
    {
        for (const auto& english : englishTexts)
            for (auto capitals : { false, true })
            {
                const auto shown = [capitals] (const juce::String& text) { return capitals ? vd::upperText (text) : text; };
                const auto englishHeight = inkHeight (font.make(), shown (english), true);

                for (auto language : { chinese, japanese })
                {
                    const InLanguage in (language);
                    const auto translated = shown (vd::tr (english));
                    SCOPED_TRACE (juce::String (font.name) + ": " + shown (english) + " / " + translated);
                    ASSERT_NE (vd::tr (english), english);
                    EXPECT_GE (inkHeight (font.make(), translated), englishHeight);
                }
            }
    }
}

TEST (GlyphCoverage, EachCharacterComesFromTheFirstFaceThatHoldsItAsThatFaceDrawsIt)
{
    // The mixed faces read the fonts themselves; JUCE's faces of the same fonts are the reference.
    const auto latin = juce::Font::getDefaultTypefaceForFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 14.0f, 0));
    const auto cjk = vd::cjkTypeface (false);
    const auto cjkScale = vd::cjkToCapHeight * outlineOf (*latin, 'H').getBounds().getHeight()
                          / outlineOf (*cjk, 0x56fd).getBounds().getHeight();

    // The program's face, and one given the data of another font than its Latin typeface's,
    // which must therefore read that face through the typeface.
    const juce::Typeface::Ptr program = vd::uiFont (14.0f).getTypefacePtr();
    const juce::Typeface::Ptr throughTypeface = new vd::MixedTypeface (
        "Test", "Regular", { latin, VendaroBinary::LeagueSpartanBold_otf, (size_t) VendaroBinary::LeagueSpartanBold_otfSize },
        { cjk }, vd::cjkToCapHeight);
    ASSERT_NE (dynamic_cast<vd::MixedTypeface*> (program.get()), nullptr);
    EXPECT_TRUE (dynamic_cast<vd::MixedTypeface&> (*program).readsFontsDirectly());
    EXPECT_FALSE (dynamic_cast<vd::MixedTypeface&> (*throughTypeface).readsFontsDirectly());

    struct Case
    {
        juce::juce_wchar character;
        const char* what;
        juce::Typeface* face;
        juce::juce_wchar asDrawnBy; // the source face's character
        float scale;
    };

    const Case cases[] = {
        { 'H', "a Latin capital", latin.get(), 'H', 1.0f },
        { 0xe9, "an accented letter (both faces hold it)", latin.get(), 0xe9, 1.0f },
        { 0x56fd, "an ideograph only the CJK face holds", cjk.get(), 0x56fd, cjkScale },
        { 0x30ad, "katakana", cjk.get(), 0x30ad, cjkScale },
        { ' ', "a space", latin.get(), ' ', 1.0f },
        { 0x3000, "the ideographic space, white space only the CJK face holds", cjk.get(), 0x3000, cjkScale },
        { 0x10000, "a character neither face holds: the Latin face's box", latin.get(), 0x378, 1.0f },
    };

    for (const auto& mixed : { program, throughTypeface })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (mixed == program ? "" : ", read through the typeface"));
            auto expected = outlineOf (*c.face, c.asDrawnBy);
            expected.applyTransform (juce::AffineTransform::scale (c.scale));
            const auto drawn = outlineOf (*mixed, c.character);
            EXPECT_EQ (drawn.isEmpty(), expected.isEmpty());
            EXPECT_TRUE (samePixels (rendered (drawn), rendered (expected)));
            EXPECT_NEAR (mixed->getStringWidth (juce::String::charToString (c.character)),
                         c.scale * c.face->getStringWidth (juce::String::charToString (c.asDrawnBy)), 1.0e-6f);
        }
}

TEST (GlyphCoverage, EveryCharacterOfEveryLanguageIsDrawnAsJucesOwnFacesDrawIt)
{
    for (int language = 0; language < 4; ++language)
    {
        const InLanguage in (language);
        juce::Array<juce::juce_wchar> characters;

        for (const auto& text : textsOf (language))
            for (auto c : text)
                characters.addIfNotAlreadyThere (c);

        const auto defaultFace = [] (const juce::String& family, int styleFlags)
        {
            return juce::Font::getDefaultTypefaceForFont (juce::Font (family, 14.0f, styleFlags));
        };

        const struct
        {
            const char* name;
            juce::Typeface::Ptr latin, cjk, mixed;
        } faces[] = {
            { "sans", defaultFace (juce::Font::getDefaultSansSerifFontName(), 0), vd::cjkTypeface (false), vd::uiFont (14.0f).getTypefacePtr() },
            { "sans bold", defaultFace (juce::Font::getDefaultSansSerifFontName(), juce::Font::bold), vd::cjkTypeface (true),
              vd::uiFont (14.0f, juce::Font::bold).getTypefacePtr() },
            { "mono", defaultFace (juce::Font::getDefaultMonospacedFontName(), 0), vd::cjkTypeface (false), vd::textFont (14.0f).getTypefacePtr() },
            { "display", juce::Typeface::createSystemTypefaceFor (VendaroBinary::LeagueSpartanBold_otf, (size_t) VendaroBinary::LeagueSpartanBold_otfSize),
              vd::cjkTypeface (true), vd::displayFont (14.0f).getTypefacePtr() },
        };

        for (const auto& [name, latin, cjk, mixed] : faces)
        {
            SCOPED_TRACE (juce::String (name) + " in language " + vd::languageCode (language));
            EXPECT_TRUE (dynamic_cast<vd::MixedTypeface&> (*mixed).readsFontsDirectly());
            juce::String differing;

            for (auto c : characters)
            {
                const auto expected = juceGlyph (*latin, *cjk, c);
                const auto drawn = outlineOf (*mixed, c);

                if (! samePixels (rendered (drawn), rendered (expected.outline))
                    || std::abs (mixed->getStringWidth (juce::String::charToString (c)) - expected.advance) > 1.0e-6f)
                    differing << codeOf (c);
            }

            EXPECT_EQ (differing, juce::String());
        }
    }
}
