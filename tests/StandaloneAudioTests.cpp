#include <gtest/gtest.h>

#include "PackFixtures.h"
#include "TestHelpers.h"

#include <juce_audio_devices/juce_audio_devices.h>

// The standalone's device manager is JUCE's own, initialised as its wrapper does: no input
// channels (the program has no input bus), two outputs, the saved device state, and the
// default devices when that state cannot be opened.
namespace
{
juce::String initialiseAsTheStandalone (juce::AudioDeviceManager& devices, const juce::XmlElement* savedState)
{
    return devices.initialise (0, 2, savedState, true);
}

juce::StringArray deviceTypeNames (juce::AudioDeviceManager& devices)
{
    juce::StringArray names;

    for (auto* type : devices.getAvailableDeviceTypes())
        names.add (type->getTypeName());

    return names;
}

/** An ALSA set-up with one output that discards what it gets (the machine may have no sound
    card), and a JACK server name that no server answers to, so that no test reaches the
    machine's own JACK server. */
class StandaloneAudio : public ::testing::Test
{
protected:
    juce::File alsaConfig = vdtest::freshFolder ("alsa").getChildFile ("asound.conf");
    juce::String configPath = "/usr/share/alsa/alsa.conf:" + alsaConfig.getFullPathName();
    vdtest::ScopedEnvironment jackServer { "JACK_DEFAULT_SERVER", "vendaro-test-no-server" };
    vdtest::ScopedEnvironment noJackStart { "JACK_NO_START_SERVER", "1" };
    vdtest::ScopedEnvironment alsaFiles { "ALSA_CONFIG_PATH", configPath.toRawUTF8() };

    StandaloneAudio()
    {
        alsaConfig.replaceWithText ("pcm.vendaro_test {\n"
                                    "    type null\n"
                                    "    hint { show on description \"Vendaro test output\" }\n"
                                    "}\n");
    }
};
}

TEST_F (StandaloneAudio, OffersJackBesideAlsaWithAlsaFirst)
{
    juce::AudioDeviceManager devices;
    const auto names = deviceTypeNames (devices);

    ASSERT_TRUE (names.contains ("ALSA")) << names.joinIntoString (", ");
    ASSERT_TRUE (names.contains ("JACK")) << names.joinIntoString (", ");
    EXPECT_LT (names.indexOf ("ALSA"), names.indexOf ("JACK")); // the default when nothing was chosen
}

TEST_F (StandaloneAudio, WithoutAJackServerOpensItsAlsaOutput)
{
    const auto savedOnJack = juce::parseXML ("<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" "
                                             "audioDeviceRate=\"48000\"/>");
    const struct
    {
        const char* label;
        const juce::XmlElement* savedState;
    } cases[] = { { "first start", nullptr }, { "JACK chosen last time", savedOnJack.get() } };

    for (const auto& c : cases)
    {
        juce::AudioDeviceManager devices;
        const auto error = initialiseAsTheStandalone (devices, c.savedState);

        auto* jack = devices.getAvailableDeviceTypes()[deviceTypeNames (devices).indexOf ("JACK")];
        ASSERT_NE (jack, nullptr) << c.label;
        EXPECT_TRUE (jack->getDeviceNames (false).isEmpty()) << c.label;

        EXPECT_TRUE (error.isEmpty()) << c.label << ": " << error;
        EXPECT_EQ (devices.getCurrentAudioDeviceType(), "ALSA") << c.label;
        ASSERT_NE (devices.getCurrentAudioDevice(), nullptr) << c.label;
        EXPECT_EQ (devices.getCurrentAudioDevice()->getName(), "Vendaro test output") << c.label;
        EXPECT_EQ (devices.getCurrentAudioDevice()->getActiveOutputChannels().countNumberOfSetBits(), 2) << c.label;
        devices.closeAudioDevice();
    }
}
