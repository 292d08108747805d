#pragma once

#include "packs/SamplerSoundInfo.h"
#include "processor/SamplerParameters.h"

namespace vd
{
/** Copies the sampler's sound into samplesFolder and writes a Simpler preset (".adv") into
    presetsFolder that plays the copy with the sampler's settings. presetFile receives the
    preset's name as soon as it is chosen. */
juce::Result exportSimpler (const SamplerSoundInfo& sound,
                            const SamplerSettings& settings,
                            const juce::File& samplesFolder,
                            const juce::File& presetsFolder,
                            juce::File& presetFile);

/** The frame of a position (a fraction of the length) as decimal text, within 0..length - 1. */
juce::String numberText (juce::int64 length, float fraction);

juce::String boolText (bool value);

/** Sets the element's "Value" attribute; nothing for a null element. */
void setValueAttribute (juce::XmlElement* element, const juce::var& value);

/** The element itself or its first descendant, depth first, with this tag name (ignoring case). */
juce::XmlElement* findElement (juce::XmlElement& element, const juce::String& tagName);

/** The "Manual" child of the first element, depth first, with this tag name (ignoring case)
    that has one. */
juce::XmlElement* findManualElement (juce::XmlElement& element, const juce::String& tagName);
}
