#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vd
{
/** While one exists, fonts of JUCE's default sans-serif and monospaced families resolve to the
    program's mixed faces, so that the texts JUCE's own widgets draw (the file chooser, dialogs
    without the editor's look) show every name whole. All holders share one resolver, JUCE's
    default look-and-feel for as long as the last holder lives. Message thread. */
class DefaultFontScope
{
public:
    /** Drops the resolved default faces so that the next texts take the new language's CJK face. */
    static void languageChanged();

private:
    struct Resolver : juce::LookAndFeel_V4
    {
        Resolver();
        ~Resolver() override;
        juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    };

    juce::SharedResourcePointer<Resolver> resolver;
};
}
