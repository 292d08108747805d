#include "Language.h"

namespace vd
{
namespace
{
    std::atomic<int> language { 0 };
}

juce::String tr (const juce::String& english)
{
    const auto& table = languageTable (currentLanguage());
    const auto found = table.find (english);
    return found != table.end() ? found->second : english;
}

juce::String upperText (const juce::String& text)
{
    return text.toUpperCase();
}

int currentLanguage()
{
    return language.load();
}

void setLanguageIndex (int index)
{
    language = juce::jlimit (0, 3, index);
}

void reloadLanguage() {}

juce::String languageCode (int index)
{
    static const char* codes[] = { "en", "es", "zh", "ja" };
    return codes[juce::jlimit (0, 3, index)];
}

int languageIndexFromCode (const juce::String& code, int fallback)
{
    for (int i = 0; i < 4; ++i)
        if (code == languageCode (i))
            return i;

    return fallback;
}

int systemLanguage()
{
    return 0;
}

bool isCjkLanguage()
{
    const auto index = currentLanguage();
    return index == 2 || index == 3;
}

const juce::StringArray& languageNames()
{
    static const juce::StringArray names { "English", juce::CharPointer_UTF8 ("Espa\xc3\xb1ol"),
                                           juce::CharPointer_UTF8 ("\xe7\xae\x80\xe4\xbd\x93\xe4\xb8\xad\xe6\x96\x87"),
                                           juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e") };
    return names;
}

const TranslationTable& languageTable (int)
{
    static const TranslationTable empty;
    return empty;
}

TranslationTable loadLanguageTable (const char*, int)
{
    return {};
}
}
