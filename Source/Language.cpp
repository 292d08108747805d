/*
 * Translates UI texts, using the English text itself as the lookup key. The current language is
 * one atomic index, decided on first use from the setting and the locale and replaced later by
 * setLanguageIndex or reloadLanguage. tr reads that index, searches a table parsed once from
 * embedded JSON, and falls back to English. Codes, names and tables are all reached by the same
 * index, so their order must stay the same.
 */
#include "Language.h"

#include "BinaryData.h"
#include "packs/Settings.h"
#include "platform/UserFolders.h"

#include <atomic>
#include <cstring>

namespace vd
{
namespace
{
    constexpr int numLanguages = 4;

    // -1 until the first call of currentLanguage decides it.
    std::atomic<int> language { -1 };

    int clampedIndex (int index)
    {
        return juce::jlimit (0, numLanguages - 1, index);
    }

    juce::String localeName()
    {
        // A variable that is empty counts as unset, so the search goes on to the next one.
        for (const auto* variable : { "LC_ALL", "LC_MESSAGES", "LANG" })
            if (const auto value = environmentValue (variable); value.isNotEmpty())
                return value;

        return {};
    }

    juce::String tableText (const char* data, int size)
    {
        if (data == nullptr || size == 0)
            return {};

        const auto length = size < 0 ? std::strlen (data) : (size_t) size;
        return juce::String::fromUTF8 (data, (int) length);
    }
}

juce::String tr (const juce::String& english)
{
    const auto index = currentLanguage();

    if (index == 0)
        return english;

    const auto& table = languageTable (index);
    // A missing key and an empty translation both give the English text, so a half-filled table
    // never blanks a label.
    const auto found = table.find (english);
    return found != table.end() && found->second.isNotEmpty() ? found->second : english;
}

juce::String fillPlaceholders (const juce::String& text, std::initializer_list<juce::String> values)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8() + 64);
    // runStart marks the first character not yet copied; plain text is appended in whole runs, not
    // character by character.
    auto runStart = text.getCharPointer();

    for (auto p = runStart; ! p.isEmpty();)
    {
        // At the last character p[1] is the terminating zero, so number is negative and a trailing
        // "%" stays as text.
        const auto number = p[1] - '1';

        if (*p != '%' || number < 0 || number >= (int) values.size())
        {
            ++p;
            continue;
        }

        result.appendCharPointer (runStart, p);
        result += *(values.begin() + number);
        // Skips the "%" and its digit. The inserted value is never scanned: "%1 of %2" with "%2"
        // and "5" gives "%2 of 5".
        p += 2;
        runStart = p;
    }

    result.appendCharPointer (runStart);
    return result;
}

juce::String tr (const juce::String& english, std::initializer_list<juce::String> values)
{
    return fillPlaceholders (tr (english), values);
}

juce::String upperText (const juce::String& text)
{
    // The two lists pair up by position, lower case with its capital, so a letter added to one
    // needs its partner at the same place in the other.
    return text.toUpperCase().replaceCharacters (juce::CharPointer_UTF8 ("\xc3\xa1\xc3\xa9\xc3\xad\xc3\xb3\xc3\xba\xc3\xbc\xc3\xb1"),
                                                 juce::CharPointer_UTF8 ("\xc3\x81\xc3\x89\xc3\x8d\xc3\x93\xc3\x9a\xc3\x9c\xc3\x91"));
}

int currentLanguage()
{
    if (const auto index = language.load(); index >= 0)
        return index;

    auto expected = -1;
    // An unknown or absent code in the setting yields the locale's language.
    const auto decided = languageIndexFromCode (readSetting ("language", {}), systemLanguage());

    // A language chosen meanwhile on another thread wins over the first-use decision.
    return language.compare_exchange_strong (expected, decided) ? decided : expected;
}

void setLanguageIndex (int index)
{
    language.exchange (clampedIndex (index));
}

void reloadLanguage()
{
    const auto index = language.load();

    // While the index is still -1 nothing is done, because the first currentLanguage call reads
    // the setting anyway. An unknown code keeps the present language.
    if (index >= 0)
        language.exchange (languageIndexFromCode (readSetting ("language", {}), index));
}

juce::String languageCode (int index)
{
    static const char* const codes[] = { "en", "es", "zh", "ja" };
    return codes[clampedIndex (index)];
}

int languageIndexFromCode (const juce::String& code, int fallback)
{
    for (int i = 0; i < numLanguages; ++i)
        if (code == languageCode (i))
            return i;

    return fallback;
}

int systemLanguage()
{
    // "C", "POSIX" and every other language fall through to English.
    const auto prefix = localeName().substring (0, 2).toLowerCase();
    // "es_MX.UTF-8" is cut to "es" and gives 1.
    return prefix == "es" ? 1 : prefix == "zh" ? 2 : prefix == "ja" ? 3 : 0;
}

bool isCjkLanguage()
{
    const auto index = currentLanguage();
    return index == 2 || index == 3;
}

const juce::StringArray& languageNames()
{
    static const juce::StringArray names = []
    {
        juce::StringArray result;

        for (const auto* name : { "English", "Espa\xc3\xb1ol",
                                  "\xe4\xb8\xad\xe6\x96\x87\xef\xbc\x88\xe7\xae\x80\xe4\xbd\x93\xef\xbc\x89",
                                  "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e" })
            result.add (juce::String::fromUTF8 (name));

        return result;
    }();

    return names;
}

const TranslationTable& languageTable (int index)
{
    // All tables are parsed together at the first call and kept, so the returned references stay
    // valid.
    static const TranslationTable tables[] = {
        {},
        loadLanguageTable (VendaroBinary::strings_es_json, VendaroBinary::strings_es_jsonSize),
        loadLanguageTable (VendaroBinary::strings_zh_json, VendaroBinary::strings_zh_jsonSize),
        loadLanguageTable (VendaroBinary::strings_ja_json, VendaroBinary::strings_ja_jsonSize),
    };

    return juce::isPositiveAndBelow (index, numLanguages) ? tables[index] : tables[0];
}

TranslationTable loadLanguageTable (const char* data, int size)
{
    TranslationTable table;
    const auto parsed = juce::JSON::parse (tableText (data, size));

    // Text that does not parse to a JSON object leaves the table empty, and tr then shows English.
    if (auto* object = parsed.getDynamicObject())
        for (const auto& property : object->getProperties())
            if (! property.name.toString().startsWithChar ('_'))
                table[property.name.toString()] = property.value.toString();

    return table;
}
}
