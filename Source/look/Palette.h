#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vd::palette
{
/** Texts: cream, dimmed for secondary texts and faint for hints. */
inline const juce::Colour text { 0xfff2ede6 };
inline const juce::Colour dimText { 0x8cf2ede6 };
inline const juce::Colour faintText { 0x47f2ede6 };

/** Glyphs drawn on a bright accent. */
inline const juce::Colour ink { 0xff0e0d11 };

inline const juce::Colour orange { 0xffff9e33 };
inline const juce::Colour pink { 0xffff5c75 };
inline const juce::Colour violet { 0xffa885ff };
inline const juce::Colour teal { 0xff4ddbcc };
inline const juce::Colour gold { 0xffffd166 };

/** Status lines: a failure and a success. */
inline const juce::Colour failure { 0xffff5a5a };
inline const juce::Colour success { 0xff8ce673 };
}
