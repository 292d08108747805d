#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vd
{
/** A 64-bit FNV-1a hash of the values mixed in. */
class ShapeKey
{
public:
    template <typename Value>
    ShapeKey& mix (Value value)
    {
        unsigned char bytes[sizeof (value)];
        std::memcpy (bytes, &value, sizeof (value));

        for (auto b : bytes)
            hash = (hash ^ b) * 1099511628211ull;

        return *this;
    }

    /** The path's elements and winding rule, as seen from origin. */
    ShapeKey& mix (const juce::Path& path, juce::Point<float> origin)
    {
        mix (path.isUsingNonZeroWinding());

        for (juce::Path::Iterator it (path); it.next();)
            mix ((int) it.elementType).mix (it.x1 - origin.x).mix (it.y1 - origin.y).mix (it.x2 - origin.x)
                .mix (it.y2 - origin.y).mix (it.x3 - origin.x).mix (it.y3 - origin.y);

        return *this;
    }

    std::uint64_t hash = 14695981039346656037ull;
};

/** Images of the shapes drawn lately: blurred shadow masks and whole panels and screens.
    Blurring and large gradient fills are by far the dearest steps of a page's paint, while
    the same shapes come back at every repaint: each is rendered once and then only blended.
    Painting happens on the message thread only. */
class RecentImages
{
public:
    template <typename Render>
    const juce::Image& get (std::uint64_t key, Render&& render)
    {
        ++clock;

        for (auto& entry : entries)
            if (entry.key == key)
            {
                entry.lastUse = clock;
                return entry.image;
            }

        return store (key, render());
    }

    /** Whether the key is kept or was asked about before (of the last few hundred keys asked
        about); notes that it was asked about. */
    bool keptOrSeen (std::uint64_t key)
    {
        if (std::any_of (entries.begin(), entries.end(), [key] (const Entry& e) { return e.key == key; }))
            return true;

        if (std::find (seen.begin(), seen.end(), key) != seen.end())
            return true;

        seen[nextSeen] = key;
        nextSeen = (nextSeen + 1) % seen.size();
        return false;
    }

    void clear()
    {
        entries.clear();
        seen.fill (0);
    }

private:
    struct Entry
    {
        std::uint64_t key;
        juce::Image image;
        std::uint64_t lastUse;
    };

    static size_t bytesOf (const juce::Image& image)
    {
        return (size_t) image.getWidth() * (size_t) image.getHeight() * (image.isARGB() ? 4u : 1u);
    }

    const juce::Image& store (std::uint64_t key, juce::Image image)
    {
        // Within the budget, the least recently used images make room for the new one.
        auto total = bytesOf (image);

        for (const auto& entry : entries)
            total += bytesOf (entry.image);

        while (! entries.empty() && (total > maxBytes || entries.size() >= maxEntries))
        {
            const auto oldest = std::min_element (entries.begin(), entries.end(),
                                                  [] (const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
            total -= bytesOf (oldest->image);
            entries.erase (oldest);
        }

        entries.push_back ({ key, std::move (image), clock });
        return entries.back().image;
    }

    static constexpr size_t maxEntries = 256;
    static constexpr size_t maxBytes = 48 * 1024 * 1024;

    std::vector<Entry> entries;
    std::uint64_t clock = 0;
    std::array<std::uint64_t, 256> seen {};
    size_t nextSeen = 0;
};

/** The images kept for the whole program's drawing functions. */
RecentImages& recentImages();

/** Drops the shadow masks kept by shape (forgetKeptImages does this too). */
void forgetShadowMasks();
}
