/*
 * Routes JUCE's default font lookups through the program's mixed faces, emptying the typeface
 * cache whenever the resolver or language changes so that no stale face stays in use.
 */
#include "look/DefaultFonts.h"

#include "look/Fonts.h"

namespace vd
{
DefaultFontScope::Resolver::Resolver()
{
    juce::LookAndFeel::setDefaultLookAndFeel (this);
    juce::Typeface::clearTypefaceCache();
}

DefaultFontScope::Resolver::~Resolver()
{
    // Another look-and-feel may have become the default meanwhile, and it must stay.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    juce::Typeface::clearTypefaceCache();
}

juce::Typeface::Ptr DefaultFontScope::Resolver::getTypefaceForFont (const juce::Font& font)
{
    if (auto mixed = mixedTypefaceFor (font))
        return mixed;

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

void DefaultFontScope::languageChanged()
{
    juce::Typeface::clearTypefaceCache();
}
}
