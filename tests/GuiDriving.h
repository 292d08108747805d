#pragma once

#include "PageFixtures.h"
#include "TestHelpers.h"
#include "widgets/TrayOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Reaching the program's windows the way a user's clicks do (dialogs, trays and JUCE's own
    file chooser, found on screen and answered through their buttons), and reading back what
    an export wrote. */
namespace vdtest
{
/** The first text button at any depth inside parent that shows the text, or null. */
inline juce::TextButton* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;

        if (auto* button = findButton (*child, text))
            return button;
    }

    return nullptr;
}

/** JUCE's own file chooser dialog when one is on screen, else null. */
inline juce::FileChooserDialogBox* fileChooserDialog()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
            return box;

    return nullptr;
}

/** Waits up to two seconds for an alert window with the title. */
inline juce::AlertWindow* waitForAlert (const juce::String& title)
{
    juce::AlertWindow* found = nullptr;
    runMessageLoopUntil ([&] {
        for (auto* window : alertWindows())
            if (window->getName() == title)
                found = window;

        return found != nullptr;
    }, 2000);
    return found;
}

/** Clicks the window's button with the text; false when it has none. */
inline bool clickButton (juce::Component& window, const juce::String& text)
{
    auto* button = findButton (window, text);

    if (button == nullptr)
        return false;

    button->triggerClick();
    return true;
}

/** Clicks the window's button with the text and waits up to two seconds for the window to
    be deleted; false when it has no such button or stays. */
inline bool answer (juce::Component& window, const juce::String& buttonText)
{
    juce::Component::SafePointer<juce::Component> shown (&window);
    return clickButton (window, buttonText) && runMessageLoopUntil ([&] { return shown == nullptr; }, 2000);
}

/** Waits for JUCE's own file chooser dialog and clicks its action button ("Open" for a folder,
    "Save" for a file): the folder or file it was launched with is the answer. */
inline bool acceptFileChooser (const juce::String& actionVerb)
{
    juce::FileChooserDialogBox* box = nullptr;

    if (! runMessageLoopUntil ([&] { return (box = fileChooserDialog()) != nullptr; }, 3000))
        return false;

    return clickButton (*box, actionVerb);
}

/** Waits for the tray opened over the window and clicks the card with the index. */
inline bool chooseTrayCard (juce::Component& window, int index)
{
    TrayOverlay* tray = nullptr;

    if (! runMessageLoopUntil ([&] { return (tray = dynamic_cast<TrayOverlay*> (window.findChildWithID ("vd-tray"))) != nullptr; }, 2000))
        return false;

    static_cast<juce::Component*> (tray)->mouseUp (mouseEvent (*tray, tray->cardBounds (index).getCentre()));
    return true;
}

/** The names of the archive's entries, in their order. */
inline juce::StringArray zipEntries (const juce::File& zip)
{
    juce::ZipFile archive (zip);
    juce::StringArray entries;

    for (int i = 0; i < archive.getNumEntries(); ++i)
        entries.add (archive.getEntry (i)->filename);

    return entries;
}
}
