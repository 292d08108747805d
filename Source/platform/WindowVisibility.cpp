// JUCE's X11 declarations, to ask the server about the window of a component.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/WindowVisibility.h"

namespace vd
{
namespace
{
/** False only when the X server says the window is not viewable (an ancestor is unmapped). */
bool isViewable (juce::ComponentPeer& peer)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto window = (::Window) peer.getNativeHandle();

    if (display == nullptr || window == 0)
        return true;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    XWindowAttributes attributes {};

    if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) == 0)
        return true;

    return attributes.map_state == IsViewable;
}
}

bool isOnScreen (const juce::Component& component)
{
    if (! component.isShowing())
        return false;

    auto* peer = component.getPeer();
    return peer != nullptr && isViewable (*peer);
}
}
