/*
 * Checks fonts per UI language, the sound category table and the bar heights drawn for a waveform.
 * The first two font tests switch the program-wide language through a scoped guard, then build
 * fonts or fetch typefaces while it is alive, since the results depend on the language set at that
 * moment. The category tests hold a full copy of the expected table, so a changed name, colour or
 * order must be changed here as well. The waveform tests feed small lists of minimum and maximum
 * pairs straight to the height calculation, without drawing anything.
 */
#include <gtest/gtest.h>

#include "Language.h"
#include "look/Categories.h"
#include "look/Drawing.h"
#include "look/Fonts.h"

namespace
{
/** Runs a test in one UI language and returns to English afterwards. */
struct InLanguage
{
    explicit InLanguage (int index) { vd::setLanguageIndex (index); }
    // Goes back to index 0, not to the index set before, so guards must not be nested: the inner
    // one would leave the outer scope in English. Being a destructor, it also runs when a failed
    // ASSERT returns early.
    ~InLanguage() { vd::setLanguageIndex (0); }
};

// These must match the indexes setLanguageIndex takes, and english must stay the 0 that InLanguage
// restores.
constexpr int english = 0, spanish = 1, chinese = 2, japanese = 3;

juce::String sans() { return vd::mixedSansFamily; }
juce::String mono() { return vd::mixedMonoFamily; }
juce::String display() { return vd::mixedDisplayFamily; }

struct FontCase
{
    int language;
    const char* function;
    // A function rather than a finished font, because the table is built before the case's
    // language is set.
    std::function<juce::Font()> make;
    juce::String family, style;
    float kerning;
};

void expectFont (const FontCase& c)
{
    // Must come before make(), which reads the current language, and must live until the checks
    // are done.
    const InLanguage language (c.language);
    const auto font = c.make();
    SCOPED_TRACE (juce::String (c.function) + " in language " + juce::String (c.language));
    EXPECT_EQ (font.getTypefaceName(), c.family);
    EXPECT_EQ (font.getTypefaceStyle(), c.style);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), c.kerning);
}
}

TEST (Fonts, EachLanguageGetsItsFamilyStyleAndKerning)
{
    const auto caps = [] { return vd::capsFont (20.0f); };
    const auto wordmark = [] { return vd::wordmarkFont (20.0f); };
    const auto ui = [] { return vd::uiFont (20.0f); };
    const auto uiBold = [] { return vd::uiFont (20.0f, juce::Font::bold); };
    const auto text = [] { return vd::textFont (20.0f); };
    const auto plain = [] { return vd::font (20.0f); };
    const auto boldDisplay = [] { return vd::boldDisplayFont (20.0f); };

    // The rows that differ by language matter most: capsFont kerning drops from 0.16 to 0.04 in
    // Japanese and Chinese while the Japanese wordmark keeps 0.16, and the plain font moves from
    // mono to sans in Japanese while textFont stays mono.
    const FontCase cases[] = {
        { english, "capsFont", caps, sans(), "Bold", 0.16f },
        { english, "wordmarkFont", wordmark, sans(), "Bold", 0.16f },
        { english, "uiFont", ui, sans(), "Regular", 0.0f },
        { english, "textFont", text, mono(), "Regular", 0.0f },
        { english, "font", plain, mono(), "Regular", 0.0f },
        { english, "boldDisplayFont", boldDisplay, display(), "Bold", 0.0f },
        { spanish, "capsFont", caps, sans(), "Bold", 0.16f },
        { spanish, "uiFont", uiBold, sans(), "Bold", 0.0f },
        { japanese, "capsFont", caps, sans(), "Bold", 0.04f },
        { japanese, "wordmarkFont", wordmark, sans(), "Bold", 0.16f },
        { japanese, "uiFont", ui, sans(), "Regular", 0.0f },
        { japanese, "font", plain, sans(), "Regular", 0.0f },
        { japanese, "textFont", text, mono(), "Regular", 0.0f },
        { chinese, "capsFont", caps, sans(), "Bold", 0.04f },
        { chinese, "boldDisplayFont", boldDisplay, display(), "Bold", 0.0f },
    };

    for (const auto& c : cases)
        expectFont (c);
}

TEST (Fonts, EachLanguageDrawsCjkFromItsOwnFaceAndLatinFromTheLatinFace)
{
    // English is paired with the Chinese family: with no CJK face of its own, it is expected to
    // fall back to that one.
    for (auto [language, family] : { std::pair { japanese, vd::japaneseFontFamily }, { chinese, vd::chineseFontFamily },
                                      { english, vd::chineseFontFamily } })
    {
        const InLanguage in (language);
        // ASSERT rather than EXPECT, as the lines below dereference the pointer.
        ASSERT_NE (vd::cjkTypeface (false), nullptr);
        EXPECT_EQ (vd::cjkTypeface (false)->getName(), family);

        const auto mixed = vd::uiFont (20.0f).getTypefacePtr();
        const auto latin = juce::Font::getDefaultTypefaceForFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 20.0f, 0));
        juce::Path mixedA, latinA, mixedNight, cjkNight;
        mixed->getOutlineForGlyph ('A', mixedA);
        latin->getOutlineForGlyph ('A', latinA);
        // Equal bounds show that the Latin letter is neither scaled nor shifted, unlike the CJK
        // glyph below.
        EXPECT_EQ (mixedA.getBounds(), latinA.getBounds()) << "Latin letters keep the Latin look";

        mixed->getOutlineForGlyph (0x591c, mixedNight); // 夜
        vd::cjkTypeface (false)->getOutlineForGlyph (0x591c, cjkNight);
        // Both outlines come from typefaces, free of any font size, so a taller one can only come
        // from scaling inside the mixed typeface. The exact factor is left open.
        EXPECT_GT (mixedNight.getBounds().getHeight(), cjkNight.getBounds().getHeight()) << "CJK glyphs are scaled up";
    }
}

TEST (Fonts, MissingFamilyResolvesToAnInstalledFace)
{
    const auto face = vd::systemFont ("Vendaro Missing Family", "Bold");
    ASSERT_NE (face, nullptr);
    // The substitute must report the name of a real installed family, not echo the missing one.
    EXPECT_TRUE (juce::Font::findAllTypefaceNames().contains (face->getName())) << face->getName();

    juce::Path glyph;
    EXPECT_TRUE (face->getOutlineForGlyph ('A', glyph));
    EXPECT_FALSE (glyph.isEmpty());
}

TEST (Fonts, DisplayTypefaceHasItsOwnOutlinesForAccentedCapitals)
{
    const auto face = vd::displayFont (30.0f).getTypefacePtr();
    juce::Path plainA;
    ASSERT_TRUE (face->getOutlineForGlyph ('A', plainA));

    // Each pair of bytes is one UTF-8 character, so the loop runs three times.
    for (auto c : juce::String (juce::CharPointer_UTF8 ("\xc3\x81\xc3\x89\xc3\x91")))
    {
        juce::Path glyph;
        EXPECT_TRUE (face->getOutlineForGlyph ((int) c, glyph)) << (int) c;
        // Y grows downwards, so a smaller top edge means a higher glyph. The plain A serves as the
        // height reference for all three capitals.
        EXPECT_LT (glyph.getBounds().getY(), plainA.getBounds().getY()) << "the accent rises above the capital";
    }
}

//==============================================================================
TEST (Categories, EveryIdHasItsNameShortNameGroupAndColour)
{
    struct Row { const char* id; const char* name; const char* shortName; int group; juce::uint32 colour; };
    const Row rows[] = {
        { "kick", "Kicks", "kick", 0, 0xffff5c75 },
        { "snare_clap", "Snares & claps", "snare clap", 0, 0xffff9e33 },
        { "hat_closed", "Closed hats", "closed hat", 0, 0xff8ce673 },
        { "hat_open", "Open hats", "open hat", 0, 0xffd4e86a },
        { "perc", "Percussion", "perc", 0, 0xffa885ff },
        { "bass", "Bass one-shots", "bass", 0, 0xff4ddbcc },
        { "chord", "Chords", "chord", 0, 0xff6cb8ff },
        { "vocal", "Vocal chops", "vocal", 0, 0xffff7ad9 },
        { "drum_loop", "Drum loops", "drum loop", 1, 0xffff5c75 },
        { "top_loop", "Top loops", "top loop", 1, 0xff8ce673 },
        { "perc_loop", "Percussion loops", "perc loop", 1, 0xffa885ff },
        { "bass_loop", "Bass loops", "bass loop", 1, 0xff4ddbcc },
        { "chord_loop", "Chord loops", "chord loop", 1, 0xff6cb8ff },
        { "pad_loop", "Pad loops", "pad loop", 1, 0xffa9d4ff },
        { "vocal_loop", "Vocal loops", "vocal loop", 1, 0xffff7ad9 },
        { "fx", "FX one-shots", "fx", 2, 0xffffd166 },
        { "fx_loop", "FX loops", "fx loop", 2, 0xffffd166 },
        { "texture_loop", "Texture loops", "texture loop", 2, 0xff8fe3ff },
    };

    // Stops here on a size mismatch, since the loop indexes both tables with the same i.
    ASSERT_EQ (vd::soundCategories.size(), std::size (rows));

    for (size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (row.id);
        // Id and group are compared by position, which fixes the table's order; the names and
        // colour below are looked up by id.
        EXPECT_STREQ (vd::soundCategories[i].id, row.id);
        EXPECT_EQ (vd::soundCategories[i].group, row.group);
        EXPECT_EQ (vd::categoryDisplayName (row.id), row.name);
        EXPECT_EQ (vd::categoryShortName (row.id), row.shortName);
        EXPECT_EQ (vd::categoryColour (row.id).getARGB(), row.colour);
    }
}

TEST (Categories, UnknownIdsAndOtherLetterCasesAreNotCategories)
{
    // Ids must match whole and in exact case: "snare" is only the start of "snare_clap".
    for (auto id : { "snare", "Kick", "HAT_OPEN", "" })
    {
        SCOPED_TRACE (id);
        // An unknown id comes back unchanged as its own display name, and its colour is one
        // shared, partly transparent fallback.
        EXPECT_EQ (vd::categoryDisplayName (id), id);
        EXPECT_EQ (vd::categoryColour (id).getARGB(), 0x8cf2ede6u);
    }
}

//==============================================================================
namespace
{
// Packs minimum, maximum, minimum, maximum and so on into signed bytes; values must lie within
// -128 to 127 to survive the cast.
std::vector<std::int8_t> overview (std::initializer_list<int> values)
{
    std::vector<std::int8_t> bytes;

    for (auto v : values)
        bytes.push_back ((std::int8_t) v);

    return bytes;
}
}

TEST (WaveformBars, NothingForAnEmptyOverviewOrANarrowArea)
{
    EXPECT_TRUE (vd::waveformBarHeights ({}, 100.0f, 40.0f).empty());
    // At two pixels a bar, 3.9 pixels would still hold one bar, yet nothing is expected; 4.0
    // pixels in the next test gives two.
    EXPECT_TRUE (vd::waveformBarHeights (overview ({ -50, 50 }), 3.9f, 40.0f).empty());
    EXPECT_TRUE (vd::waveformBarHeights (overview ({ 7 }), 100.0f, 40.0f).empty()) << "half a pair is no pair";
}

TEST (WaveformBars, OneBarEveryTwoPixelsFromThePeakOfItsPairs)
{
    // Four pairs over two bars: each bar takes the larger of -minimum and maximum of its two pairs.
    const auto heights = vd::waveformBarHeights (overview ({ -10, 20, -127, 5, 0, 0, -3, 63 }), 4.0f, 127.0f);
    // An area 127 high makes one level one pixel. The first bar covers (-10, 20) and (-127, 5), so
    // its peak is 127; the second covers (0, 0) and (-3, 63), giving 63.
    ASSERT_EQ (heights.size(), 2u);
    EXPECT_FLOAT_EQ (heights[0], 127.0f);
    EXPECT_FLOAT_EQ (heights[1], 63.0f);
}

TEST (WaveformBars, SilenceIsOnePixelAndFewPairsRepeatOverTheBars)
{
    const auto silent = vd::waveformBarHeights (overview ({ 0, 0 }), 10.0f, 40.0f);
    ASSERT_EQ (silent.size(), 5u);

    for (auto h : silent)
        EXPECT_FLOAT_EQ (h, 1.0f);

    // Two pairs spread over four bars, so each serves two. One peaks at -127 and the other at 127,
    // and both must fill the full height of 40.
    const auto repeated = vd::waveformBarHeights (overview ({ -127, 0, 0, 127 }), 8.0f, 40.0f);
    ASSERT_EQ (repeated.size(), 4u);

    for (auto h : repeated)
        EXPECT_FLOAT_EQ (h, 40.0f);
}
