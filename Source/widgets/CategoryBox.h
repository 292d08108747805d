#pragma once

#include "packs/Pack.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vd
{
/** Fills a page's category box: "Every sound" (item 1), then each category the sounds in
    [first, last) hold, with its count (item: the category's index + 2). The wanted category
    is selected when the sounds hold it, "Every sound" otherwise. Sends no notification. */
void fillCategoryBox (juce::ComboBox& box, std::vector<Sound>::const_iterator first, std::vector<Sound>::const_iterator last,
                      const juce::String& wanted);

/** The id of the category the box selects; empty for "Every sound" or no selection. */
juce::String selectedCategory (const juce::ComboBox& box);
}
