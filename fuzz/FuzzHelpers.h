#pragma once

// What the harnesses share: the program's folders inside one temporary folder per process,
// JUCE initialised once, and the fuzzer's bytes written to a file that a reader then opens.

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <utility>

namespace vdfuzz
{
/** The process's own folder; the program's data, support, packs and cache folders lie in it. */
inline juce::File root()
{
    static const juce::File folder = []
    {
        const auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("vendaro-fuzz-" + juce::String ((int) ::getpid()));
        f.createDirectory();

        for (const auto& [variable, name] : { std::pair { "HOME", "home" }, { "XDG_CONFIG_HOME", "config" }, { "XDG_CACHE_HOME", "cache" },
                                              { "VENDARO_DATA_DIR", "data" }, { "VENDARO_SUPPORT_DIR", "support" },
                                              { "VENDARO_PACKS_DIR", "packs" }, { "VENDARO_CACHE_DIR", "decoded" } })
        {
            f.getChildFile (name).createDirectory();
            ::setenv (variable, f.getChildFile (name).getFullPathName().toRawUTF8(), 1);
        }

        return f;
    }();

    return folder;
}

/** Initialises JUCE for the process's life. It is never shut down: libFuzzer ends the
    process from inside a run, before which nothing JUCE made may be destroyed. */
inline void initialiseJuce()
{
    root();
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);
}

/** Replaces the file with the bytes, as a new file, so that a reader that caches by the
    file's stamp sees a change even within one clock tick. */
inline juce::File writeInput (const juce::File& file, const uint8_t* data, size_t size)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    file.replaceWithData (data, size);
    return file;
}

/** Stops the run with a message when a reader broke one of its own rules. */
inline void require (bool condition, const char* rule)
{
    if (! condition)
    {
        std::fprintf (stderr, "rule broken: %s\n", rule);
        std::abort();
    }
}

/** The deepest nesting of arrays and objects in the value, found without recursion. */
inline int depthOf (const juce::var& value)
{
    juce::Array<std::pair<const juce::var*, int>> pending { { &value, 0 } };
    int deepest = 0;

    while (! pending.isEmpty())
    {
        const auto [v, depth] = pending.removeAndReturn (pending.size() - 1);

        if (auto* array = v->getArray())
        {
            deepest = juce::jmax (deepest, depth + 1);

            for (const auto& item : *array)
                pending.add ({ &item, depth + 1 });
        }
        else if (auto* object = v->getDynamicObject())
        {
            deepest = juce::jmax (deepest, depth + 1);

            for (const auto& property : object->getProperties())
                pending.add ({ &property.value, depth + 1 });
        }
    }

    return deepest;
}
}
