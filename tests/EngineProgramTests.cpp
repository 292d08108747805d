/*
 * Checks the port read from engine.json in the support folder, and the engine's path with and
 * without its environment override. The file and the variable are shared by the whole process, so
 * one test ends by deleting the file and the other by putting the variable back.
 */
#include "engine/EngineProgram.h"
#include "packs/Folders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
TEST (EngineProgram, PortFromEngineJson)
{
    const auto file = vd::supportFolder().getChildFile ("engine.json");
    // 0 stands for "no usable port". 4294975376 is 2^32 + 8080: cut to 32 bits before the range
    // check, it would pass as 8080.
    const std::pair<const char*, int> cases[] = {
        { R"({"port": 8080})", 8080 },     { R"({"port": 1})", 1 },          { R"({"port": 65535})", 65535 },
        { R"({"port": 0})", 0 },           { R"({"port": -1})", 0 },         { R"({"port": 65536})", 0 },
        { R"({"port": 4294975376})", 0 },  { R"({"port": "8081"})", 8081 },  { R"({"port": 8082.9})", 8082 },
        { R"({"other": 8080})", 0 },       { "not json", 0 },                { "[8080]", 0 },
    };

    for (const auto& [text, port] : cases)
    {
        ASSERT_TRUE (file.replaceWithText (text));
        EXPECT_EQ (vd::readEnginePort(), port) << text;
    }

    file.deleteFile();
    EXPECT_EQ (vd::readEnginePort(), 0);
}

TEST (EngineProgram, ExecutableAndItsOverride)
{
    const auto saved = juce::SystemStats::getEnvironmentVariable ("VENDARO_ENGINE_EXE", {});

    unsetenv ("VENDARO_ENGINE_EXE");
    EXPECT_EQ (vd::engineExecutable().getFullPathName(), "/opt/Marrowick/Vendaro/Engine/vendaro-engine/vendaro-engine");

    // A variable set to empty text counts as unset.
    setenv ("VENDARO_ENGINE_EXE", "", 1);
    EXPECT_EQ (vd::engineExecutable().getFullPathName(), "/opt/Marrowick/Vendaro/Engine/vendaro-engine/vendaro-engine");

    setenv ("VENDARO_ENGINE_EXE", "/tmp/some engine/run", 1);
    EXPECT_EQ (vd::engineExecutable().getFullPathName(), "/tmp/some engine/run");

    if (saved.isNotEmpty())
        setenv ("VENDARO_ENGINE_EXE", saved.toRawUTF8(), 1);
    else
        unsetenv ("VENDARO_ENGINE_EXE");
}
}
