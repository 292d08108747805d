/*
 * Checks the choice of language, the lookup and filling of translated texts, and the translation
 * tables themselves. Languages are numbered 0 to 3 for English, Spanish, Chinese and Japanese, and
 * the current one is shared by the whole process, which is why tests that change it use the
 * fixture. The language of first use can be observed only once per process, so those cases start
 * this same program again as a child and read its output. A small scanner collects the literals
 * that the sources pass to tr, and the last test holds them against the tables.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "Language.h"
#include "TestHelpers.h"
#include "packs/Settings.h"

#include <clocale>
#include <iostream>
#include <set>

namespace
{
// Puts the language back to English and removes the settings file around a test.
class Language : public ::testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
        vd::settingsFile().deleteFile();
        vd::setLanguageIndex (0);
    }
};

// English has no table because its texts are the keys, so the table for language index n is
// tables[n - 1].
struct Table
{
    const char* name;
    const char* data;
    int size;
};

const Table tables[] = {
    { "strings_es.json", VendaroBinary::strings_es_json, VendaroBinary::strings_es_jsonSize },
    { "strings_zh.json", VendaroBinary::strings_zh_json, VendaroBinary::strings_zh_jsonSize },
    { "strings_ja.json", VendaroBinary::strings_ja_json, VendaroBinary::strings_ja_jsonSize },
};

// The cast to unsigned char keeps the bytes of UTF-8 text in the range 128 to 255; a negative char
// would turn into a meaningless wide character.
bool isIdentifierChar (char c)
{
    return juce::CharacterFunctions::isLetterOrDigit ((juce::juce_wchar) (unsigned char) c) || c == '_';
}

// Returns code.size() when only spaces are left, so callers check the index before they read.
size_t skipSpaces (const std::string& code, size_t i)
{
    while (i < code.size() && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) code[i]))
        ++i;

    return i;
}

// Reads one C++ string literal starting at its opening quote; i ends after the closing one.
std::string readLiteral (const std::string& code, size_t& i)
{
    std::string text;

    for (++i; i < code.size() && code[i] != '"'; ++i)
    {
        if (code[i] != '\\')
        {
            text += code[i];
            continue;
        }

        const auto c = code[++i];

        if (c == 'x')
        {
            // Takes as many hex digits as follow, as C++ does. For \xc3 the value goes 12, then 12
            // * 16 + 3 = 195, and is added as one byte.
            int value = 0;

            while (i + 1 < code.size() && juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) code[i + 1]) >= 0)
                value = value * 16 + juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) code[++i]);

            text += (char) value;
        }
        else
        {
            // Any other escaped character stands for itself, which covers \" and \\. Because the
            // escape is consumed here, an escaped quote doesn't end the literal.
            text += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
        }
    }

    ++i;
    return text;
}

// Every text that the code passes to tr as a string literal (adjacent literals joined).
std::vector<juce::String> literalsPassedToTr (const std::string& code)
{
    std::vector<juce::String> found;

    for (auto i = code.find ("tr"); i != std::string::npos; i = code.find ("tr", i + 2))
    {
        // Accepts tr only as a whole word: str and attr fail on the character before it, and a
        // longer name such as trim on the one after. A qualified vd::tr passes, as a colon is no
        // part of an identifier.
        if ((i > 0 && isIdentifierChar (code[i - 1])) || (i + 2 < code.size() && isIdentifierChar (code[i + 2])))
            continue;

        auto j = skipSpaces (code, i + 2);

        if (j >= code.size() || code[j] != '(')
            continue;

        j = skipSpaces (code, j + 1);

        // A declaration of tr or a call with a variable has no quote here and is passed over.
        if (j >= code.size() || code[j] != '"')
            continue;

        std::string text;

        while (j < code.size() && code[j] == '"')
        {
            text += readLiteral (code, j);
            j = skipSpaces (code, j);
        }

        // Converted only once all the bytes are together, since a character written as \xc3\xb1
        // spans two of them. The size is in bytes.
        found.push_back (juce::String::fromUTF8 (text.data(), (int) text.size()));
    }

    return found;
}

std::vector<juce::String> literalsPassedToTrInSources()
{
    std::vector<juce::String> found;

    // Searches subfolders as well. A text used in several places appears several times in the
    // result, which does no harm to a lookup.
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File (VENDARO_SOURCE_DIR).getChildFile ("Source"),
                                                            true, "*.cpp;*.h", juce::File::findFiles))
    {
        const auto code = entry.getFile().loadFileAsString().toStdString();

        for (const auto& text : literalsPassedToTr (code))
            found.push_back (text);
    }

    return found;
}

// Every "%" followed by digits: "%1", "%2", "%3" and on, however many digits.
std::set<juce::String> placeholdersOf (const juce::String& text)
{
    std::set<juce::String> found;

    for (auto i = text.indexOfChar ('%'); i >= 0; i = text.indexOfChar (i + 1, '%'))
    {
        auto end = i + 1;

        // Reading stops at the end of the text too, where the character is 0. A % without digits,
        // as in "100%", leaves end at i + 1 and isn't counted.
        while (juce::CharacterFunctions::isDigit (text[end]))
            ++end;

        if (end > i + 1)
            found.insert (text.substring (i, end));
    }

    return found;
}

// A set lets tables be compared whatever the order of their entries.
std::set<juce::String> keysOf (const vd::TranslationTable& table)
{
    std::set<juce::String> keys;

    for (const auto& entry : table)
        keys.insert (entry.first);

    return keys;
}

// The first-use language of a fresh test process with the given setting and locale.
int firstUseLanguageInChild (const char* setting, const char* lcAll, const char* lang)
{
    // The child inherits the environment as it is at its start, so these have to be in place
    // before start and stay alive until the child is done.
    const vdtest::ScopedEnvironment run ("VENDARO_TEST_FIRST_USE", "1");
    const vdtest::ScopedEnvironment settingVariable ("VENDARO_TEST_LANGUAGE_SETTING", setting);
    const vdtest::ScopedEnvironment all ("LC_ALL", lcAll);
    const vdtest::ScopedEnvironment messages ("LC_MESSAGES", nullptr);
    const vdtest::ScopedEnvironment language ("LANG", lang);

    juce::ChildProcess child;

    // On Linux /proc/self/exe is the running program itself. The filter must match the name of the
    // child test below; if that is renamed, nothing prints the marker and the result is -2.
    if (! child.start (juce::StringArray { "/proc/self/exe", "--gtest_filter=LanguageChild.ReportsTheLanguageOfFirstUse" }))
        return -2;

    // Reading comes before waiting: a child whose output pipe is full would block, and so would
    // never finish.
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (30000);
    const auto marker = output.fromFirstOccurrenceOf ("first-use-language=", false, false);
    return marker.isNotEmpty() ? marker.getIntValue() : -2;
}
}

// Indices out of range are clamped to 0 or 3. A code must match exactly, so "ES" and "" give the
// fallback passed as the second argument.
TEST_F (Language, IndicesAndCodes)
{
    vd::setLanguageIndex (7);
    EXPECT_EQ (vd::currentLanguage(), 3);
    EXPECT_TRUE (vd::isCjkLanguage());
    vd::setLanguageIndex (-2);
    EXPECT_EQ (vd::currentLanguage(), 0);
    EXPECT_FALSE (vd::isCjkLanguage());

    EXPECT_EQ (vd::languageCode (9), "ja");
    EXPECT_EQ (vd::languageCode (-1), "en");
    EXPECT_EQ (vd::languageIndexFromCode ("zh", 0), 2);
    EXPECT_EQ (vd::languageIndexFromCode ("ES", 3), 3);
    EXPECT_EQ (vd::languageIndexFromCode ("", 1), 1);
    EXPECT_EQ (vd::languageNames()[2], juce::String (juce::CharPointer_UTF8 ("\xe4\xb8\xad\xe6\x96\x87\xef\xbc\x88\xe7\xae\x80\xe4\xbd\x93\xef\xbc\x89")));
}

// The first variable that isn't empty decides, even when it names no supported language: with
// LC_ALL set to "C", the Chinese and Japanese values behind it don't count and the result is
// English. Unlike codes in the settings, locale names match in either case, so "ES_es" gives 1.
TEST_F (Language, SystemLanguageFollowsTheLocaleVariablesInOrder)
{
    struct Case
    {
        const char *all, *messages, *lang;
        int expected;
    };

    const Case cases[] = {
        { "es_MX.UTF-8", nullptr, nullptr, 1 },
        { nullptr, nullptr, "ja_JP.UTF-8", 3 },
        { nullptr, "zh_CN.UTF-8", "ja_JP.UTF-8", 2 },
        { "", "", "ES_es", 1 },
        { "C", "zh_CN", "ja_JP", 0 },
        { nullptr, "POSIX", "es_ES", 0 },
        { nullptr, nullptr, "de_DE.UTF-8", 0 },
        { nullptr, nullptr, nullptr, 0 },
    };

    for (const auto& c : cases)
    {
        const vdtest::ScopedEnvironment all ("LC_ALL", c.all), messages ("LC_MESSAGES", c.messages), lang ("LANG", c.lang);
        EXPECT_EQ (vd::systemLanguage(), c.expected) << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " "
                                                     << (c.lang ? c.lang : "-");
    }
}

// Uses no fixture, because its reset would choose a language and this would no longer be the first
// use.
TEST (LanguageChild, ReportsTheLanguageOfFirstUse)
{
    if (std::getenv ("VENDARO_TEST_FIRST_USE") == nullptr)
        GTEST_SKIP() << "runs only in the child process of LanguageResolution";

    // The setting has to be on disk before currentLanguage is called for the first time.
    if (const auto* setting = std::getenv ("VENDARO_TEST_LANGUAGE_SETTING"))
        vd::writeSettings ({ { "language", setting } });

    // The parent looks for exactly this marker and reads the number after it.
    std::cout << "first-use-language=" << vd::currentLanguage() << std::endl;
}

// A known code in the settings wins over the locale, even over LC_ALL. "ES" is not a known code,
// so that case falls through to the locale and gives Japanese.
TEST (LanguageResolution, SettingThenLocaleAtFirstUse)
{
    struct Case
    {
        const char *setting, *lcAll, *lang;
        int expected;
    };

    const Case cases[] = {
        { nullptr, nullptr, "ja_JP.UTF-8", 3 },
        { nullptr, nullptr, "es_AR.UTF-8", 1 },
        { nullptr, "zh_TW", "es_ES", 2 },
        { "ES", nullptr, "ja_JP.UTF-8", 3 },
        { "en", nullptr, "zh_CN.UTF-8", 0 },
        { "es", "ja_JP.UTF-8", "ja_JP.UTF-8", 1 },
        { "zh", "C", nullptr, 2 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (firstUseLanguageInChild (c.setting, c.lcAll, c.lang), c.expected)
            << (c.setting ? c.setting : "-") << " " << (c.lcAll ? c.lcAll : "-") << " " << (c.lang ? c.lang : "-");
}

TEST_F (Language, ReloadTakesOverOnlyAKnownCode)
{
    vd::setLanguageIndex (1);

    vd::writeSettings ({ { "language", "zh" } });
    vd::reloadLanguage();
    EXPECT_EQ (vd::currentLanguage(), 2);

    // An unknown code keeps the language in use, here 2, and doesn't fall back to English or the
    // locale.
    for (const auto* other : { "ES", "", "fr" })
    {
        vd::writeSettings ({ { "language", other } });
        vd::reloadLanguage();
        EXPECT_EQ (vd::currentLanguage(), 2) << other;
    }
}

TEST_F (Language, TextsWithoutATranslationStayEnglish)
{
    for (int index = 0; index < 4; ++index)
    {
        vd::setLanguageIndex (index);
        EXPECT_EQ (vd::tr ("No such text %1"), "No such text %1") << index;
    }
}

// Inserted values aren't searched again. Replacing %1 and then %2 in turn would make the first
// case "Made Beats 12: 12 sounds.", as the value itself contains %2. A placeholder without a
// value, like %3 in the case with two values, stays as it is.
TEST (LanguageTables, PlaceholdersAreFilledInOnePass)
{
    struct Case
    {
        const char* text;
        std::initializer_list<juce::String> values;
        const char* filled;
    };

    const Case cases[] = {
        { "Made %1: %2 sounds.", { "Beats %2", "12" }, "Made Beats %2: 12 sounds." },
        { "Made %1: %2 sounds.", { "%1%2", "%1" }, "Made %1%2: %1 sounds." },
        { "%2 before %1", { "a", "b" }, "b before a" },
        { "MAKING A PACK  %1%", { "50" }, "MAKING A PACK  50%" },
        { "%1 and %1", { "x" }, "x and x" },
        { "%1 of %3, 100%", { "1", "2" }, "1 of %3, 100%" },
        { "no placeholder", {}, "no placeholder" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vd::fillPlaceholders (c.text, c.values), c.filled) << c.text;
}

// The "_comment" entry is left out, the later of two equal keys wins, an empty translation is kept
// and the number 3 becomes the text "3".
TEST (LanguageTables, LoadSkipsNotesAndReadsTheGivenBytes)
{
    const char json[] = "{\"_comment\": \"note\", \"Play\": \"Tocar\", \"Stop\": \"\", \"Play\": \"Reproducir\", \"n\": 3}";
    const vd::TranslationTable expected { { "Play", "Reproducir" }, { "Stop", "" }, { "n", "3" } };

    // A size of -1 means that the text runs to its terminating zero.
    EXPECT_EQ (vd::loadLanguageTable (json, -1), expected);
    EXPECT_EQ (vd::loadLanguageTable (json, (int) sizeof (json) - 1), expected);
    // 20 bytes end just after the comma behind the note, so the JSON is incomplete and the whole
    // table comes out empty.
    EXPECT_TRUE (vd::loadLanguageTable (json, 20).empty());
    EXPECT_TRUE (vd::loadLanguageTable (json, 0).empty());
    EXPECT_TRUE (vd::loadLanguageTable (nullptr, 10).empty());
    EXPECT_TRUE (vd::loadLanguageTable ("[\"Play\"]", -1).empty());
}

TEST (LanguageTables, UpperTextCapitalisesSpanishUnderTheCLocale)
{
    // Copied into a string because the pointer belongs to setlocale, and the next call may
    // overwrite what it points to.
    const std::string previous = std::setlocale (LC_ALL, nullptr);
    std::setlocale (LC_ALL, "C");

    // The literals are split after \xb1 and \x91 because the letter that follows, a or A, is a hex
    // digit and would be read as part of the escape.
    EXPECT_EQ (vd::upperText (juce::CharPointer_UTF8 ("a\xc3\xb1" "adir canci\xc3\xb3n \xc3\xa1\xc3\xa9\xc3\xad\xc3\xb3\xc3\xba\xc3\xbc\xc3\xb1")),
               juce::String (juce::CharPointer_UTF8 ("A\xc3\x91" "ADIR CANCI\xc3\x93N \xc3\x81\xc3\x89\xc3\x8d\xc3\x93\xc3\x9a\xc3\x9c\xc3\x91")));

    const juce::String japanese (juce::CharPointer_UTF8 ("\xe6\x9c\x80\xe8\xbf\x91\xe4\xbd\xbf\xe3\x81\xa3\xe3\x81\x9f"));
    EXPECT_EQ (vd::upperText (japanese), japanese);

    std::setlocale (LC_ALL, previous.c_str());
}

TEST (LanguageTables, TheLiteralScannerFindsWhatTrIsGiven)
{
    // The backslashes are doubled so that the scanner meets the escapes as they'd stand in a
    // source file and has to decode them itself.
    const std::string code = "label.setText (vd::tr (\"Pack %1\\nready\"));\n"
                             "x = tr(\"Joined \" \"text\") + str (\"not this\") + attr (\"nor this\");\n"
                             "juce::String tr (const juce::String& english); tr (variable); vd::tr (\"Espa\\xc3\\xb1ol\");";

    const std::vector<juce::String> expected { "Pack %1\nready", "Joined text", juce::CharPointer_UTF8 ("Espa\xc3\xb1ol") };
    EXPECT_EQ (literalsPassedToTr (code), expected);
}

TEST (LanguageTables, PlaceholdersAreFoundWithAllTheirDigits)
{
    // %12 must come out whole and not as %1 followed by a 2. The second %1 merges into the first.
    EXPECT_EQ (placeholdersOf ("%1 of %2 at %3, %12 and %1 again"), (std::set<juce::String> { "%1", "%2", "%3", "%12" }));
    EXPECT_EQ (placeholdersOf ("MAKING A PACK  %1%  50 % done %"), (std::set<juce::String> { "%1" }));
    EXPECT_TRUE (placeholdersOf ("no placeholder").empty());
}

TEST_F (Language, MessagesNameTheControlsByTheirTranslatedLabels)
{
    // A message that points to a button, a page or a menu item uses the words that control shows.
    const struct
    {
        // This and the labels are the English keys of the tables, so they must match the entries
        // character for character, including the three dots of a menu item.
        const char* message;
        std::vector<const char*> labels;
    } cases[] = {
        { "%1\n\nIs its drive connected? Connect it, or choose another folder for new packs: MENU (bottom right) > Choose a folder for new packs.",
          { "MENU", "Choose a folder for new packs..." } },
        { "%1\n\nThis folder can't be written to. Choose another folder for new packs: MENU (bottom right) > Choose a folder for new packs.",
          { "MENU", "Choose a folder for new packs..." } },
        { "Not now: this version won't be offered again (MENU > \"Check for updates now\" still finds it)", { "MENU", "Check for updates now" } },
        { "A pack is being made right now. MAKE AGAIN when it's done.", { "MAKE AGAIN" } },
        { "Back to MAKE with this pack's tracks and numbers: change them and make it again (it takes seconds: the stems are kept)", { "MAKE" } },
        { "Drop some tracks on the MAKE page and make your first one.", { "MAKE" } },
        { "The tracks %1 was made from aren't where they were any more:\n\n%2\n\nPut them back, or add them in MAKE again.", { "MAKE" } },
        { "The packs you already made stay where they are, and BROWSE still shows them.", { "BROWSE" } },
        { "Cut into 16 slices on C1 - D#2, like the KIT's pads", { "KIT" } },
        { "The pack's sounds on sixteen pads (C1 to D#2). Opening it sends your MIDI to the KIT", { "KIT" } },
        { "One sound across the keyboard, like Live's Simpler. Opening it sends your MIDI to the SAMPLER", { "SAMPLER" } },
        { "SHUFFLE KIT and RESET leave a locked pad alone", { "SHUFFLE KIT", "RESET" } },
        { "Where the sounds come from: this pack, your FAVOURITES or any other pack", { "FAVOURITES" } },
        { "Vendaro %1 by Marrowick, %3\n\nStem separation: Demucs (htdemucs and, for BEST, htdemucs_ft) by %2, Meta AI Research, code "
          "under the MIT licence. Its model data isn't part of Vendaro: it's downloaded once from Hugging Face (%2's repositories "
          "HTDemucs and HTDemucs-ft) the first time you make a pack (and the first time you use BEST).\n\nIN TIME uses the Rubber "
          "Band Library (Particular Programs), GPL licence. The engine also uses PyTorch, NumPy, SciPy, scikit-learn, librosa, numba, "
          "soundfile (libsndfile, LGPL 2.1), python-soxr (libsoxr, LGPL 2.1) and more; the plug-in is made with JUCE and decodes with "
          "FFmpeg. Their licence texts come with the engine.",
          { "BEST", "IN TIME" } },
    };

    for (int index = 1; index < 4; ++index)
    {
        vd::setLanguageIndex (index);

        for (const auto& c : cases)
        {
            // tr gives back the English text when there is no translation, so a missing entry is
            // reported here first, before the search for labels can mislead.
            ASSERT_EQ (vd::languageTable (index).count (c.message), 1u) << c.message;

            for (const auto* label : c.labels)
            {
                // A menu item's trailing dots are left out where a sentence names it.
                const auto shown = vd::tr (label).trimCharactersAtEnd (juce::CharPointer_UTF8 (".\xe2\x80\xa6"));
                EXPECT_TRUE (vd::tr (c.message).contains (shown)) << tables[index - 1].name << ": \"" << label << "\" in " << c.message;
            }
        }
    }
}

TEST_F (Language, TablesAgreeWithEachOtherAndWithTheCode)
{
    // loadLanguageTable turns JSON that it can't read into an empty table, so the raw data is
    // parsed here to name the broken file directly.
    for (const auto& table : tables)
        EXPECT_TRUE (juce::JSON::parse (juce::String::fromUTF8 (table.data, table.size)).isObject()) << table.name;

    // The Spanish table serves as the reference. A key missing from one table, or extra in it,
    // makes the sets differ.
    const auto keys = keysOf (vd::languageTable (1));

    for (int index = 1; index < 4; ++index)
    {
        const auto& table = vd::languageTable (index);
        EXPECT_EQ (keysOf (table), keys) << tables[index - 1].name;

        for (const auto& [english, translation] : table)
        {
            // The loader accepts an empty translation, so the rule that none may be empty is kept
            // here.
            EXPECT_TRUE (translation.isNotEmpty()) << tables[index - 1].name << ": " << english;

            // Only the set has to match, not the order: a translation may put %2 before %1, as
            // fillPlaceholders goes by number.
            EXPECT_EQ (placeholdersOf (translation), placeholdersOf (english)) << tables[index - 1].name << ": " << english;
        }
    }

    // This goes one way only: each literal in the sources needs an entry in all three tables,
    // while an entry that no literal uses is accepted.
    for (const auto& text : literalsPassedToTrInSources())
        for (int index = 1; index < 4; ++index)
            EXPECT_EQ (vd::languageTable (index).count (text), 1u) << tables[index - 1].name << " lacks: " << text;

    for (int index = 1; index < 4; ++index)
    {
        vd::setLanguageIndex (index);

        // Checks the way through the current language as well: tr must return the very text that
        // the table of the chosen index holds.
        for (const auto& [english, translation] : vd::languageTable (index))
            EXPECT_EQ (vd::tr (english), translation);
    }
}
