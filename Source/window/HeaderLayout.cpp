/*
 * Splits the window into header, pages and footer, then places the banner and the strip with its
 * four buttons inside the header. The footer takes its height first, the header next, and the
 * pages get the rest, so the three always add up to the full height.
 */
#include "window/HeaderLayout.h"

namespace vd
{
namespace
{
constexpr int margin = 22;
constexpr int top = 18;
constexpr int stripWidth = 424;
constexpr int stripMinimumX = 318;

std::array<juce::Rectangle<int>, 4> pageButtons (juce::Rectangle<int> strip, int innerHeight)
{
    const int rowWidth = juce::jmax (0, strip.getWidth() - 8);
    const int rowHeight = juce::jmax (0, innerHeight - 8);
    const int quarter = rowWidth / 4;

    std::array<juce::Rectangle<int>, 4> buttons;
    int x = strip.getX() + 4;
    int left = rowWidth;

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        // The last column takes what the division left over: a row of 413 gives 103, 103, 103 and
        // 104.
        const int column = i + 1 < buttons.size() ? juce::jmin (quarter, left) : left;
        buttons[i] = { x + 1, top + 4, juce::jmax (0, column - 2), rowHeight };
        x += column;
        left -= column;
    }

    return buttons;
}
}

HeaderLayout headerLayout (int width, int height)
{
    HeaderLayout layout;

    const int footerHeight = juce::jmin (height, 32);
    layout.footer = { 0, height - footerHeight, width, footerHeight };

    const int headerHeight = juce::jmin (height - footerHeight, 76);
    layout.pages = { 0, headerHeight, width, height - footerHeight - headerHeight };

    const int innerWidth = juce::jmax (0, width - 2 * margin);
    const int innerHeight = juce::jmax (0, headerHeight - 2 * top);

    const int bannerWidth = juce::jmin (innerWidth, width < 1100 ? 222 : 280);
    layout.banner = { margin + innerWidth - bannerWidth, top, bannerWidth, innerHeight };

    // Centred in the space left of the banner, but not left of 318: a width of 1400 gives 348,
    // while 1200 gives 248 and so 318.
    int x = juce::jmax (margin + (innerWidth - bannerWidth - stripWidth) / 2, stripMinimumX);
    const int right = juce::jmin (x + stripWidth, layout.banner.getX() - 10);
    // When the banner leaves no room, the strip shrinks to width 0 instead of a negative one.
    x = juce::jmin (x, right);
    layout.strip = { x, top, right - x, innerHeight };

    layout.buttons = pageButtons (layout.strip, innerHeight);
    return layout;
}
}
