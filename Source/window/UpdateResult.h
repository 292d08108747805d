#pragma once

#include "window/UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vd::updates
{
/** Writes the answer and the time of the check (milliseconds since 1970) to the settings
    in one write. */
void storeAnswer (const Release& release, juce::int64 nowMs);

/** The last stored answer, sanitised. */
Release storedRelease();

/** Whether an editor that opens now should check by itself: the automatic check is not
    turned off and the last answered check is due. */
bool isAutoCheckDue (juce::int64 nowMs);

/** Whether a check's result is offered in the footer: a manual check offers a version the
    user dismissed before, an automatic one does not. */
bool shouldOffer (bool ok, const Release& release, bool manual);

/** The text of a manual check's message box when nothing newer is offered, translated. */
juce::String manualCheckMessage (bool ok);

/** A checker callback for a component: an answer is always stored in the settings; show,
    called as show (ComponentType&, bool ok, const Release&), runs only while the component
    still exists. */
template <typename ComponentType, typename Show>
Checker::Callback resultCallback (ComponentType& component, Show show)
{
    return [safe = juce::Component::SafePointer<ComponentType> (&component), show = std::move (show)] (
               bool ok, const Release& release) {
        if (ok)
            storeAnswer (release, juce::Time::currentTimeMillis());

        if (auto* target = safe.getComponent())
            show (*target, ok, release);
    };
}
}
