#pragma once

#include "packs/Pack.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vd
{
/** One drag out per press: once the mouse has moved more than 6 px from the press, drags the
    sound's file out to other applications and sets started; nothing without a sound (a later
    drag event tries again). A file that is gone is not dragged. */
void dragSoundOut (const juce::MouseEvent& event, bool& started, const Sound* sound);
}
