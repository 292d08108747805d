#include "processor/KitModel.h"

namespace vd
{
juce::ValueTree getPad (juce::ValueTree kit, int pad)
{
    for (auto child : kit)
        if ((int) child.getProperty ("index", -1) == pad)
            return child;

    juce::ValueTree created ("Pad");
    created.setProperty ("index", pad, nullptr);
    kit.appendChild (created, nullptr);
    return created;
}

bool isHatCategory (const juce::String& category)
{
    return category.startsWith ("hat_");
}
}
