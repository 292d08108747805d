#pragma once

#include <juce_core/juce_core.h>

namespace vdtest
{
/** Sound and pack names from users around the world: Japanese, Chinese, accented, mixed and
    long ones, as the pages must show them whole. */
inline juce::StringArray worldNames()
{
    return {
        juce::String (juce::CharPointer_UTF8 ("\xe5\xa4\x9c Drive 01")),                                                   // 夜 Drive 01
        juce::String (juce::CharPointer_UTF8 ("\xe3\x82\xad\xe3\x83\x83\xe3\x82\xaf\xe3\x81\xae\xe9\x9f\xb3 02")),          // キックの音 02
        juce::String (juce::CharPointer_UTF8 ("\xe9\xbc\x93\xe7\x82\xb9\xe5\xbe\xaa\xe7\x8e\xaf \xe7\xac\xac\xe4\xb8\x80\xe9\x83\xa8\xe5\x88\x86")), // 鼓点循环 第一部分
        juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 Se\xc3\xb1or \xc3\x81ngel \xc3\x9c\xc3\x9f")),                    // Café Señor Ángel Üß
        "Closed hat 02",
        "An extremely long sound name that keeps going well past any column width 01",
        juce::String (juce::CharPointer_UTF8 ("\xe6\xb7\xb1\xe5\xa4\x9c\xe3\x81\xae\xe3\x83\x99\xe3\x83\xbc\xe3\x82\xb9 \xe3\x83\xab\xe3\x83\xbc\xe3\x83\x97 \xe3\x81\xa8\xe3\x81\xa6\xe3\x82\x82\xe9\x95\xb7\xe3\x81\x84\xe5\x90\x8d\xe5\x89\x8d 03")), // 深夜のベース ループ とても長い名前 03
    };
}

/** A pack name with Japanese, Chinese and accented letters. */
inline juce::String worldPackName()
{
    return juce::String (juce::CharPointer_UTF8 ("Midnight Caf\xc3\xa9 \xe6\x9d\xb1\xe4\xba\xac \xe5\x8c\x97\xe4\xba\xac Sessions")); // Midnight Café 東京 北京 Sessions
}
}
