#include "packs/SafeJson.h"

#include "platform/FileSystem.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

namespace vd
{
namespace
{
    using Json = nlohmann::json;

    // The heap cost of each piece of a juce::var tree, allocator overhead and the slack of
    // growing arrays included, as measured with glibc's allocator (a little above it). The
    // budget is checked against these while the tree grows.
    constexpr size_t valueCost = 24;     // a var slot in its array or property list
    constexpr size_t objectCost = 40;    // a DynamicObject
    constexpr size_t arrayCost = 48;     // the shared array behind an array var
    constexpr size_t stringCost = 40;    // a juce::String's own block, before its bytes

    // Builds the juce::var tree from the parser's events. The parser keeps its own nesting
    // state on the heap, so no input can deepen the call stack; this builder refuses
    // nesting beyond the limit and stops as soon as the tree would cost more than its budget.
    class VarBuilder final : public nlohmann::json_sax<Json>
    {
    public:
        explicit VarBuilder (size_t budget) : remaining (budget) {}

        juce::var result() const { return root; }

        bool null() override                                { return addValue (juce::var()); }
        bool boolean (bool value) override                  { return addValue (value); }
        bool number_integer (number_integer_t value) override { return addValue (integerVar (value)); }
        bool number_float (number_float_t value, const string_t&) override { return addValue (value); }
        bool binary (binary_t&) override                    { return false; }

        bool number_unsigned (number_unsigned_t value) override
        {
            if (value <= (number_unsigned_t) std::numeric_limits<juce::int64>::max())
                return addValue (integerVar ((juce::int64) value));

            return addValue ((double) value);
        }

        // JUCE's strings end at a NUL, so text holding one could not be kept whole.
        bool string (string_t& text) override
        {
            return text.find ('\0') == std::string::npos
                && spend (stringCost + text.size()) && addValue (juce::String::fromUTF8 (text.data(), (int) text.size()));
        }

        bool key (string_t& name) override
        {
            // JUCE's property names cannot be empty or hold a NUL.
            if (name.empty() || name.find ('\0') != std::string::npos || ! spend (stringCost + name.size()))
                return false;

            if (names.insert (name).second && (int) names.size() > maxJsonPropertyNames)
                return false;

            pendingKey = juce::Identifier (juce::String::fromUTF8 (name.data(), (int) name.size()));
            return true;
        }

        bool start_object (std::size_t) override { return openContainer (juce::var (new juce::DynamicObject()), objectCost); }
        bool start_array (std::size_t) override  { return openContainer (juce::var (juce::Array<juce::var>()), arrayCost); }
        bool end_object() override               { return close(); }
        bool end_array() override                { return close(); }

        bool parse_error (std::size_t, const std::string&, const nlohmann::detail::exception&) override
        {
            root = juce::var();
            return false;
        }

    private:
        static juce::var integerVar (juce::int64 value)
        {
            if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
                return (int) value;

            return value;
        }

        bool spend (size_t bytes)
        {
            if (bytes > remaining)
                return false;

            remaining -= bytes;
            return true;
        }

        // Only an object or an array may stand outside every other value.
        bool addValue (const juce::var& value)
        {
            if (containers.empty() || ! spend (valueCost))
                return false;

            auto& parent = containers.back();

            if (auto* object = parent.getDynamicObject())
                object->setProperty (pendingKey, value);
            else
                parent.getArray()->add (value);

            return true;
        }

        bool openContainer (const juce::var& container, size_t cost)
        {
            if ((int) containers.size() >= maxJsonDepth || ! spend (cost))
                return false;

            if (containers.empty())
                root = container;
            else if (! addValue (container))
                return false;

            containers.push_back (container);
            return true;
        }

        bool close()
        {
            containers.pop_back();
            return true;
        }

        juce::var root;
        std::vector<juce::var> containers;
        juce::Identifier pendingKey;
        std::unordered_set<std::string> names;
        size_t remaining;
    };
}

size_t jsonMemoryBudget (size_t textBytes)
{
    return std::max ((size_t) 1 << 20, 12 * textBytes);
}

juce::var parseJsonSafely (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr || numBytes > maxJsonBytes)
        return {};

    VarBuilder builder (jsonMemoryBudget (numBytes));

    if (! Json::sax_parse (utf8, utf8 + numBytes, &builder))
        return {};

    return builder.result();
}

juce::var parseJsonSafely (const juce::String& text)
{
    return parseJsonSafely (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

int intFromVar (const juce::var& value, int fallback)
{
    if (! value.isDouble() && ! value.isInt64())
        return (int) value;

    const auto number = (double) value;

    if (std::isnan (number))
        return fallback;

    return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), number);
}

juce::var readJsonFile (const juce::File& file)
{
    const auto text = readTextFile (file, (juce::int64) maxJsonBytes);
    return text.has_value() ? parseJsonSafely (*text) : juce::var();
}
}
