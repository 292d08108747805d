#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <map>

namespace vd
{
/** The text in the current UI language; the English text itself when no translation exists.
    Texts with placeholders go through the overload below. */
juce::String tr (const juce::String& english);

/** The text with "%1" to "%9" filled from values in one pass: a value that itself holds
    "%2" stays as it is. A placeholder without a value, and any other "%", stay. */
juce::String fillPlaceholders (const juce::String& text, std::initializer_list<juce::String> values);

/** The translated text with its placeholders filled (fillPlaceholders). */
juce::String tr (const juce::String& english, std::initializer_list<juce::String> values);

/** The text in capitals for headings and buttons, Spanish accented letters included
    whatever the locale's character tables do. */
juce::String upperText (const juce::String& text);

/** The current language: 0 English, 1 Spanish, 2 Simplified Chinese, 3 Japanese. Decided at
    the first call from the setting "language", else from the system locale. */
int currentLanguage();

/** Makes index (clamped to 0..3) the current language. */
void setLanguageIndex (int index);

/** Takes over a language that another instance or process wrote into the settings. */
void reloadLanguage();

/** "en", "es", "zh" or "ja" for an index (clamped to 0..3). */
juce::String languageCode (int index);

/** The index of a code (compared exactly), or fallback. */
int languageIndexFromCode (const juce::String& code, int fallback);

/** The index the locale suggests: the first set one of LC_ALL, LC_MESSAGES and LANG. */
int systemLanguage();

bool isCjkLanguage();

/** The four languages' own names, for the language menu. */
const juce::StringArray& languageNames();

using TranslationTable = std::map<juce::String, juce::String>;

/** The translations of an index; the empty table for English and any unknown index. */
const TranslationTable& languageTable (int index);

/** A table built from one JSON object of English texts and their translations; keys
    beginning with "_" are notes for translators. A negative size reads up to the first
    zero byte. */
TranslationTable loadLanguageTable (const char* data, int size);
}
