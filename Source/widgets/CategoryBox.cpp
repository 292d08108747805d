/*
 * Lists the categories present in a range of sounds as combo box items and turns the selected item
 * back into a category id. Both directions depend on the same offset of 2 between index and item
 * id.
 */
#include "widgets/CategoryBox.h"

#include "Language.h"
#include "look/Categories.h"

#include <algorithm>

namespace vd
{
void fillCategoryBox (juce::ComboBox& box, std::vector<Sound>::const_iterator first, std::vector<Sound>::const_iterator last,
                      const juce::String& wanted)
{
    box.clear (juce::dontSendNotification);
    box.addItem (tr ("Every sound"), 1);
    int selected = 1;

    for (size_t i = 0; i < soundCategories.size(); ++i)
    {
        const juce::String id (soundCategories[i].id);
        const auto count = std::count_if (first, last, [&] (const Sound& s) { return s.category == id; });

        if (count == 0)
            continue;

        // The id follows the category's index, not its row: if only categories 0 and 3 have
        // sounds, the items are 1, 2 and 5.
        box.addItem (tr (soundCategories[i].pluralName) + "   (" + juce::String ((int) count) + ")", (int) i + 2);

        if (id == wanted)
            selected = (int) i + 2;
    }

    box.setSelectedId (selected, juce::dontSendNotification);
}

juce::String selectedCategory (const juce::ComboBox& box)
{
    // Item 1 gives -1 and no selection gives -2; both fail the range test.
    const auto row = box.getSelectedId() - 2;
    return juce::isPositiveAndBelow (row, (int) soundCategories.size()) ? juce::String (soundCategories[(size_t) row].id) : juce::String();
}
}
