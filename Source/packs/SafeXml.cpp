/*
 * Drives expat over XML text and builds a juce::XmlElement tree from its events. parseXmlSafely
 * checks the size, creates the expat parser and attaches an XmlTreeBuilder, whose static callbacks
 * find it again through expat's user data. The builder keeps a stack of open elements, a buffer of
 * pending text and a set of names seen. A broken limit marks the builder as failed and stops
 * expat, so the caller gets null and not a partial tree. xmlFromPluginState strips a binary header
 * and then takes the same path.
 */
#include "packs/SafeXml.h"

#include <expat.h>

#include <limits>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace vd
{
namespace
{
    // The tree being built from expat's events. Children are kept in order beside their
    // parent and linked in when it closes, so that adding one never walks the list before it.
    class XmlTreeBuilder
    {
    public:
        // Expat keeps this object's address and hands it to each callback, so the builder must not
        // move and must stay alive until XML_Parse returns.
        explicit XmlTreeBuilder (XML_Parser p) : parser (p)
        {
            XML_SetUserData (parser, this);
            XML_SetElementHandler (parser, startElement, endElement);
            XML_SetCharacterDataHandler (parser, characterData);
            XML_SetCdataSectionHandler (parser, startCdata, endCdata);
            XML_SetEntityDeclHandler (parser, entityDeclaration);
        }

        std::unique_ptr<juce::XmlElement> takeRoot() { return failed ? nullptr : std::move (root); }

    private:
        struct Open
        {
            // Not owned here: the element belongs to root, or to the parent's children list until
            // the parent closes.
            juce::XmlElement* element;
            std::vector<std::unique_ptr<juce::XmlElement>> children;
        };

        static XmlTreeBuilder& self (void* data) { return *static_cast<XmlTreeBuilder*> (data); }

        static void XMLCALL startElement (void* data, const XML_Char* name, const XML_Char** attributes)
        {
            auto& b = self (data);

            if (b.failed)
                return;

            // Text gathered so far precedes this element, so it has to enter the parent's list
            // first to keep document order.
            b.flushText();

            // Tested before the push: with 256 elements open, the 257th level is refused.
            if ((int) b.open.size() >= maxXmlDepth || ! b.noteName (name))
                return b.fail();

            auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));
            int count = 0;

            // Expat passes names and values alternately in one array that ends with a null name.
            for (auto** a = attributes; *a != nullptr; a += 2)
            {
                if (++count > maxXmlAttributes || ! b.noteName (a[0]))
                    return b.fail();

                element->setAttribute (juce::Identifier (juce::String::fromUTF8 (a[0])), juce::String::fromUTF8 (a[1]));
            }

            // Taken before the move below, which empties the unique_ptr.
            auto* raw = element.get();

            if (b.open.empty())
                b.root = std::move (element);
            else
                b.open.back().children.push_back (std::move (element));

            b.open.push_back ({ raw, {} });
        }

        static void XMLCALL endElement (void* data, const XML_Char*)
        {
            auto& b = self (data);

            // Expat may still report the end of an element whose start was refused.
            if (b.failed)
                return;

            b.flushText();

            auto& closing = b.open.back();

            // Prepending reverses order, so the list is walked backwards: children a, b, c are
            // prepended as c, b, a and end up a, b, c. Each release hands ownership to the closing
            // element.
            for (auto child = closing.children.rbegin(); child != closing.children.rend(); ++child)
                closing.element->prependChildElement (child->release());

            b.open.pop_back();
        }

        // Expat may split one run of text over several calls, so the pieces are only collected
        // here and become an element at the next tag or CDATA boundary.
        static void XMLCALL characterData (void* data, const XML_Char* text, int length)
        {
            self (data).text.append (text, (size_t) length);
        }

        // Ends the ordinary text before the section, leaving the buffer empty for the section's
        // own content.
        static void XMLCALL startCdata (void* data)
        {
            self (data).flushText();
        }

        // A CDATA section is a text element of its own, even when it holds only white space.
        static void XMLCALL endCdata (void* data)
        {
            self (data).addText();
        }

        // Refusing at the declaration means that no reference in the document's content gets to
        // expand.
        static void XMLCALL entityDeclaration (void* data, const XML_Char*, int, const XML_Char*, int,
                                               const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
        {
            self (data).fail();
        }

        void flushText()
        {
            if (juce::String::fromUTF8 (text.data(), (int) text.size()).containsNonWhitespaceChars())
                addText();

            text.clear();
        }

        void addText()
        {
            if (! open.empty())
                open.back().children.emplace_back (juce::XmlElement::createTextElement (juce::String::fromUTF8 (text.data(), (int) text.size())));

            text.clear();
        }

        // Elements and attributes share one set, and a repeated name costs nothing. Callers test a
        // name before making a JUCE name from it, so a refused one stays out of the global pool.
        bool noteName (const XML_Char* name)
        {
            names.insert (name);
            return (int) names.size() <= maxXmlNames;
        }

        void fail()
        {
            failed = true;
            // XML_FALSE makes the stop final, so XML_Parse returns an error; the flag covers
            // callbacks that still arrive.
            XML_StopParser (parser, XML_FALSE);
        }

        XML_Parser parser;
        std::unique_ptr<juce::XmlElement> root;
        std::vector<Open> open;
        std::string text;
        std::unordered_set<std::string> names;
        bool failed = false;
    };

    struct ParserDeleter
    {
        void operator() (XML_Parser parser) const { XML_ParserFree (parser); }
    };
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const char* utf8, size_t numBytes, size_t maxBytes)
{
    // XML_Parse takes its length as an int, hence the second limit whatever maxBytes allows.
    if (utf8 == nullptr || numBytes > maxBytes || numBytes > (size_t) std::numeric_limits<int>::max())
        return {};

    // The text is UTF-8 whatever its declaration says: it reached here as a juce::String.
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));

    if (parser == nullptr)
        return {};

    XmlTreeBuilder builder (parser.get());

    // XML_TRUE marks this as the last piece, so an element left open or an empty text is an error.
    if (XML_Parse (parser.get(), utf8, (int) numBytes, XML_TRUE) != XML_STATUS_OK)
        return {};

    return builder.takeRoot();
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const juce::String& text, size_t maxBytes)
{
    return parseXmlSafely (text.toRawUTF8(), text.getNumBytesAsUTF8(), maxBytes);
}

std::unique_ptr<juce::XmlElement> xmlFromPluginState (const void* data, int sizeInBytes)
{
    // The layout of juce::AudioProcessor::copyXmlToBinary: a magic number, the text's
    // length, then the text.
    constexpr juce::uint32 magic = 0x21324356;

    // The size is tested before the magic number is read, and at least one byte must follow the
    // eight of the header.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return {};

    // A stored length with its top bit set turns negative here and is refused below.
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return {};

    // The stored length is not relied on beyond the block: a block of 100 bytes claiming 500 gives
    // 92 bytes of text, one claiming 50 gives 50.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, length));
    return parseXmlSafely (text, maxPluginStateBytes);
}
}
