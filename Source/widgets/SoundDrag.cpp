/*
 * Starts at most one external file drag per press, using a flag that the caller keeps and clears.
 */
#include "widgets/SoundDrag.h"

namespace vd
{
void dragSoundOut (const juce::MouseEvent& event, bool& started, const Sound* sound)
{
    if (started || sound == nullptr || event.getDistanceFromDragStart() <= 6)
        return;

    // Set before the file is checked, so a missing file also uses up this press.
    started = true;
    const auto path = sound->file.getFullPathName();

    if (path.isNotEmpty() && sound->file.existsAsFile())
        juce::DragAndDropContainer::performExternalDragDropOfFiles ({ path }, false, nullptr, nullptr);
}
}
