#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vd
{
/** True while the component shows and its window can be seen. A host that hides its own
    window around an embedded editor tells JUCE nothing, so the editor still counts as
    showing there: the X server is asked whether the editor's window is viewable. */
bool isOnScreen (const juce::Component& component);
}
