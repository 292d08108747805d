/*
 * Checks the XML reader against JUCE's parser on well-formed text and against fixed bounds on
 * depth, attributes, names and bytes. Trees are compared by their single-line text, and a refusal
 * is a null pointer. The last test wraps XML in JUCE's binary plugin state, reads it back, and
 * then damages the block in several ways. Generated texts put an accepted case next to a refused
 * one that is a single step larger.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "packs/SafeXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// Passed as the size limit in the parsing tests; far larger than the table cases need, apart from
// the one built to reach it.
constexpr size_t limit = 1 << 20;

// Null gets a text of its own, so that a failed parse by either side shows up in the comparison
// instead of crashing it.
juce::String written (const juce::XmlElement* xml)
{
    return xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine()) : juce::String ("(null)");
}

juce::String nestedElements (int depth)
{
    return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
}

// Names run a0, a1 and so on, since XML forbids the same attribute twice in one element and a
// repeat could be refused for that reason.
juce::String attributes (int count)
{
    juce::String text;

    for (int i = 0; i < count; ++i)
        text << " a" << i << "=\"" << i << "\"";

    return text;
}

// Each element has a name of its own. The enclosing "a" counts too, so 4095 of these make 4096
// names.
juce::String elementsNamed (int count)
{
    juce::String text;

    for (int i = 0; i < count; ++i)
        text << "<e" << i << "/>";

    return text;
}

// The size is in UTF-8 bytes and leaves out the terminating zero.
juce::MemoryBlock stateBlock (const juce::String& text)
{
    return vdtest::pluginStateBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
}

TEST (SafeXml, BuildsTheTreeJucesParserBuildsFromWellFormedText)
{
    const char* cases[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VENDARO_SETTINGS packsFolder=\"/home/me/Music/Vendaro\" language=\"ja\"/>",
        "<Ableton><UserLibrary>\n  <LibraryProject>\n    <ProjectPath Value=\"/home/me/Music/Ableton/User Library\"/>\n"
        "    <ProjectName Value=\"User Library\"/>\n  </LibraryProject>\n</UserLibrary></Ableton>",
        "<VendaroUI volume=\"0.8\" kitPack=\"/p &amp; q/&lt;x&gt;\"><Kit><Pad index=\"3\" file=\"a&#233;&#x4e2d;.wav\"/></Kit>"
        "<PARAMS><PARAM id=\"attack\" value=\"0.01\"/></PARAMS></VendaroUI>",
        "<a>one <!-- a comment --> two<b/>  <c>three</c>\r\n</a>",
        "<a><![CDATA[ <not markup> ]]><![CDATA[   ]]>after</a>",
        "<!DOCTYPE a><a x='single' y=\"&quot;\"><?pi data?></a>",
        "<a>\xc3\xa9\xe4\xb8\xad</a>",
    };

    for (const auto* text : cases)
    {
        const auto ours = vd::parseXmlSafely (juce::String::fromUTF8 (text), limit);
        const auto juces = juce::parseXML (juce::String::fromUTF8 (text));
        // This has to stop the test, because the comparison alone would pass if both parsers
        // returned null.
        ASSERT_NE (ours, nullptr) << text;
        EXPECT_EQ (written (ours.get()), written (juces.get())) << text;
    }
}

TEST (SafeXml, RefusesWhatIsNotAWellFormedDocumentWithinTheLimits)
{
    struct Case
    {
        const char* name;
        juce::String text;
        bool parses;
    };

    // Entities declared in the document are refused just like unknown ones, whether their value is
    // inline or names an outside file. The deepest case checks that nesting far past the bound
    // ends in a refusal and not in an exhausted stack.
    const Case cases[] = {
        { "256 levels", nestedElements (256), true },
        { "257 levels", nestedElements (257), false },
        { "far too deep", nestedElements (200000), false },
        { "a processing instruction then text", "<a><?pi x?>text</a>", true },
        { "a character reference cut off at the end", "<a>&#x", false },
        { "an unknown entity", "<a>&nope;</a>", false },
        { "a declared entity", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", false },
        { "an external entity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"/etc/passwd\">]><a>&e;</a>", false },
        { "unclosed", "<a><b></a>", false },
        { "text after the root", "<a/>junk", false },
        { "empty", "", false },
        { "text only", "hello", false },
        { "1024 attributes", "<a" + attributes (1024) + "/>", true },
        { "1025 attributes", "<a" + attributes (1025) + "/>", false },
        { "4096 names", "<a>" + elementsNamed (4095) + "</a>", true },
        { "4097 names", "<a>" + elementsNamed (4096) + "</a>", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vd::parseXmlSafely (c.text, limit) != nullptr, c.parses) << c.name;

    // The tags take 7 bytes, so the text is exactly as long as the limit. A space after the root
    // is legal XML, which leaves the size as the reason for the second refusal.
    const auto atLimit = "<a>" + juce::String::repeatedString ("x", (int) limit - 7) + "</a>";
    EXPECT_NE (vd::parseXmlSafely (atLimit, limit), nullptr);
    EXPECT_EQ (vd::parseXmlSafely (atLimit + " ", limit), nullptr);
}

TEST (SafeXml, ReadsThePluginStateLayout)
{
    const juce::String text ("<VendaroUI volume=\"0.5\"><Sampler file=\"/x.wav\"/></VendaroUI>");

    // Hides the helper function of the same name for the rest of this test.
    juce::MemoryBlock written;
    // JUCE itself writes this block, so the reader is held to the real layout and not to the test
    // helper's idea of it.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), written);
    const auto read = vd::xmlFromPluginState (written.getData(), (int) written.getSize());
    ASSERT_NE (read, nullptr);
    EXPECT_EQ (read->getStringAttribute ("volume"), "0.5");
    EXPECT_EQ (read->getChildByName ("Sampler")->getStringAttribute ("file"), "/x.wav");

    auto wrongMagic = stateBlock (text);
    // The first byte belongs to the magic number, and flipping one bit of it is enough to make the
    // block foreign.
    static_cast<char*> (wrongMagic.getData())[0] ^= 1;
    // The header is valid here but the text stops inside a character reference, so the refusal has
    // to come from the XML parser.
    const auto hostile = stateBlock ("<VendaroUI>&#x");

    EXPECT_EQ (vd::xmlFromPluginState (wrongMagic.getData(), (int) wrongMagic.getSize()), nullptr);
    EXPECT_EQ (vd::xmlFromPluginState (hostile.getData(), (int) hostile.getSize()), nullptr);
    // Eight bytes hold the magic number and the length field, but none of the text that the length
    // promises.
    EXPECT_EQ (vd::xmlFromPluginState (written.getData(), 8), nullptr);
    EXPECT_EQ (vd::xmlFromPluginState (nullptr, 100), nullptr);
}
