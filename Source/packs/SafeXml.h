#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vd
{
/** The deepest nesting of elements that is ever read; JUCE's XmlElement and ValueTree
    walk trees recursively, so deeper ones are refused rather than built. */
constexpr int maxXmlDepth = 256;

/** The most distinct element and attribute names one document may use (JUCE keeps each in
    one sorted global pool, where every new name costs a shift of all the others), and the
    most attributes one element may have (each new one is compared with all before it). */
constexpr int maxXmlNames = 4096;
constexpr int maxXmlAttributes = 1024;

/** The largest plug-in state a host may hand over, in bytes. */
constexpr size_t maxPluginStateBytes = (size_t) 16 << 20;

/** The only parser of XML from outside: a well-formed document of at most maxBytes UTF-8
    bytes, at most maxXmlDepth levels, maxXmlNames names and maxXmlAttributes attributes of
    an element, as the tree juce::parseXML builds from it
    (whitespace-only text dropped, text around comments joined, each CDATA section one
    text element, processing instructions skipped). Null for anything else, and for a
    document that declares entities. */
std::unique_ptr<juce::XmlElement> parseXmlSafely (const char* utf8, size_t numBytes, size_t maxBytes);
std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text, size_t maxBytes);

/** The XML of a plug-in state in the binary form juce::AudioProcessor::copyXmlToBinary
    writes, read with parseXmlSafely and at most maxPluginStateBytes; null when the block
    is not such a state. */
std::unique_ptr<juce::XmlElement> xmlFromPluginState (const void* data, int sizeInBytes);
}
