#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace vd
{
/** The text in the current UI language; the English text itself when no translation exists. */
juce::String tr (const juce::String& english);

/** The text in capitals for headings and buttons, accented letters included. */
juce::String upperText (const juce::String& text);

/** The current language: 0 English, 1 Spanish, 2 Simplified Chinese, 3 Japanese. */
int currentLanguage();
void setLanguageIndex (int index);
void reloadLanguage();
juce::String languageCode (int index);
int languageIndexFromCode (const juce::String& code, int fallback);
int systemLanguage();
bool isCjkLanguage();
const juce::StringArray& languageNames();

using TranslationTable = std::map<juce::String, juce::String>;
const TranslationTable& languageTable (int index);
TranslationTable loadLanguageTable (const char* data, int size);
}
