/*
 * Pins down the names, bytes and rules of the link's messages. Payloads for the decoder are put
 * together by hand, so it is tested against bytes its own encoder did not make, while a real
 * connection writes into a raw pipe to show what goes over the wire. A payload is a 4-byte tag, a
 * 4-byte text length, the XML text and a closing zero, so it is 9 bytes longer than its text.
 */
#include "LinkTestSupport.h"

#include "link/LinkWireFormat.h"
#include "link/ServerConnection.h"

#include <gtest/gtest.h>

using namespace LinkTest;

namespace
{
// Reads byte by byte, so neither the host's byte order nor alignment matters. The casts come
// before the shifts because a byte of 0x80 or more shifted by 24 would run into the sign bit of an
// int.
std::uint32_t le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
           | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The announced length is separate from the text so that a case can lie about it; the overload
// below announces the true size.
juce::MemoryBlock payloadOfText(const std::string& text, int announcedLength)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    // writeInt stores the low byte first, so 0x21324356 lands as 56 43 32 21, the characters
    // "VC2!".
    out.writeInt(0x21324356);
    out.writeInt(announcedLength);
    out.write(text.data(), text.size());
    out.writeByte(0);
    // The stream grows the block ahead of need; flushing trims it to the bytes written, and has to
    // happen before the block is returned.
    out.flush();
    return block;
}

juce::MemoryBlock payloadOfText(const std::string& text)
{
    return payloadOfText(text, static_cast<int>(text.size()));
}

// The result is compared as a string, so the blank after the declaration and the order of the
// attributes count as much as their values.
std::string stamped(const std::string& tagAndAttributes, const juce::String& instance)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + tagAndAttributes + " "
           + Link::replyWantedAttribute().toStdString() + "=\"0\" " + Link::instanceAttribute().toStdString()
           + "=\"" + instance.toStdString() + "\"/>";
}
} // namespace

TEST(LinkWireFormat, NamesUseTheMagicAsAnUnsignedDecimal)
{
    // This magic lies above the largest signed 32-bit value; printed as a signed number it would
    // read -17957139.
    EXPECT_EQ(Link::magicToDecimal(Link::sendChannel.magic), "4277010157");
    EXPECT_EQ(Link::magicToDecimal(Link::mpeghChannel.magic), "1055669996");
    EXPECT_EQ(Link::presenceMarkerName(0xFEEDFEED), "NSDKSERVER4277010157");
    // The index follows the decimal magic with no separator: 4277010157 and 0 give 42770101570.
    EXPECT_EQ(Link::pipeName(0xFEEDFEED, 0), "42770101570");
    EXPECT_EQ(Link::segmentName("42770101570"), "NSDKSHAREDMEM42770101570");
    EXPECT_EQ(juce::String(Link::peerToken).length(), 36);
    EXPECT_TRUE(juce::String(Link::peerToken).containsOnly("abcdefghijklmnopqrstuvwxyz0123456789"));
}

TEST(LinkWireFormat, PipeIdFrameIsMagicLengthAndBinaryXmlOfOneLine)
{
    const auto name = uniqueName("wire");
    RawPipeServer raw(name);
    SNSDK::Connection connection(nullptr, Link::sendChannel.magic);
    ASSERT_TRUE(connection.connectToPipe(name, 1000));
    ASSERT_TRUE(raw.accept());

    connection.sendValue("pipeID", "42770101570", false);

    // Read the raw bytes to see the exact frame.
    std::uint8_t header[8];
    ASSERT_EQ(raw.getSocket().readExactly(header, 8), Platform::IoResult::ok);
    // 0xFEEDFEED with its low byte first is ED FE ED FE.
    EXPECT_EQ(header[0], 0xED);
    EXPECT_EQ(header[1], 0xFE);
    EXPECT_EQ(header[2], 0xED);
    EXPECT_EQ(header[3], 0xFE);
    const auto n = le32(header + 4);
    std::vector<std::uint8_t> payload(n);
    ASSERT_EQ(raw.getSocket().readExactly(payload.data(), n), Platform::IoResult::ok);

    // Guards the lines below: with fewer than 9 bytes, n - 9 would wrap to a huge unsigned number
    // and the text's range would end before it begins.
    ASSERT_GE(n, 9u);
    EXPECT_EQ(std::string(payload.begin(), payload.begin() + 4), "VC2!");
    // The length counts the text alone, without the 8 bytes in front and the zero behind.
    EXPECT_EQ(le32(payload.data() + 4), n - 9);
    EXPECT_EQ(payload.back(), 0);
    const std::string text(payload.begin() + 8, payload.end() - 1);
    EXPECT_EQ(text, stamped("pipeID value=\"42770101570\"", Link::hostPath()));
}

TEST(LinkWireFormat, DecodingAcceptsOnlyWellFormedPayloads)
{
    const std::string good = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <a value=\"1\"/>";
    std::string deep;
    // 300000 bytes of opening tags that never close; a parser that recurses per element would go
    // 100000 calls deep.
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";

    struct Case
    {
        const char* what;
        juce::MemoryBlock payload;
        bool accepted;
    };
    // The announced length may exceed the bytes present, in which case what is there is used, but
    // 0 and -5 are refused. The short case has 7 written characters plus the literal's own zero, 8
    // bytes in all, one below the minimum.
    const std::vector<Case> cases {
        { "well formed", payloadOfText(good), true },
        { "length beyond the bytes present is cut", payloadOfText(good, 100000), true },
        { "shorter than 9 bytes", juce::MemoryBlock("VC2!\1\0\0", 8), false },
        { "wrong magic", [&] { auto b = payloadOfText(good); static_cast<char*>(b.getData())[0] = 'X'; return b; }(), false },
        { "text length 0", payloadOfText(good, 0), false },
        { "negative text length", payloadOfText(good, -5), false },
        { "not XML", payloadOfText("this is not xml"), false },
        { "nesting that would exhaust the stack", payloadOfText(deep), false },
        { "a DTD with entities", payloadOfText("<!DOCTYPE a [<!ENTITY x \"y\">]><a v=\"&x;\"/>"), false },
        { "two roots' worth of closing tags", payloadOfText("<a/></a></a>"), false },
        { "invalid UTF-8", payloadOfText("<a v=\"\xC3\x28\xFF\"/>"), false },
        { "an instruction before text (the parser would never return)", payloadOfText("<a><?x?>t</a>"), false },
        { "a comment", payloadOfText("<a><!-- x --></a>"), false },
    };

    for (const auto& c : cases)
    {
        // A refusal shows as a null element, so one comparison covers both outcomes.
        const auto element = Link::decodePayload(c.payload.getData(), c.payload.getSize());
        EXPECT_EQ(element != nullptr, c.accepted) << c.what;
    }

    // Index 0 is the well-formed case, so it has to stay first in the list.
    const auto element = Link::decodePayload(cases[0].payload.getData(), cases[0].payload.getSize());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->getStringAttribute("value"), "1");
    // Our own encoding reads back.
    const auto again = Link::encodePayload(*element);
    const auto decoded = Link::decodePayload(again.getData(), again.getSize());
    ASSERT_NE(decoded, nullptr);
    // With false the order of the attributes counts too, so the round trip must keep it.
    EXPECT_TRUE(decoded->isEquivalentTo(element.get(), false));
}

TEST(LinkWireFormat, ClassificationPutsReplyWantedFirst)
{
    juce::XmlElement both("x");
    both.setAttribute(Link::replyWantedAttribute(), "1");
    both.setAttribute(Link::replyAttribute(), "_");
    EXPECT_EQ(Link::classify(both), Link::MessageKind::request);

    juce::XmlElement yes("x");
    // The leading blank is deliberate: the value still counts as a yes.
    yes.setAttribute(Link::replyWantedAttribute(), " yes");
    EXPECT_EQ(Link::classify(yes), Link::MessageKind::request);

    juce::XmlElement reply("x");
    reply.setAttribute(Link::replyWantedAttribute(), "0");
    // The reply attribute counts by being there, whatever its text, as long as no reply is wanted.
    reply.setAttribute(Link::replyAttribute(), "anything");
    EXPECT_EQ(Link::classify(reply), Link::MessageKind::reply);

    EXPECT_EQ(Link::classify(juce::XmlElement("x")), Link::MessageKind::plain);

    juce::XmlElement foreign("x");
    // The added x keeps this different from the host's path even if that path has no letters to
    // change case. An element without the attribute is not from this host either.
    foreign.setAttribute(Link::instanceAttribute(), Link::hostPath().toUpperCase() + "x");
    EXPECT_FALSE(Link::isFromThisHost(foreign));
    EXPECT_FALSE(Link::isFromThisHost(juce::XmlElement("x")));
    foreign.setAttribute(Link::instanceAttribute(), Link::hostPath());
    EXPECT_TRUE(Link::isFromThisHost(foreign));
}

TEST(LinkWireFormat, PayloadTextIsTheToolkitsSingleLineFormAndSurvivesAChildAfterText)
{
    // Ordinary messages: the same bytes the toolkit's single-line writer gives.
    juce::XmlElement config("ConfigChange");
    config.setAttribute("numGroups", 1);
    // Packs in what a writer must escape or encode: quotes, angle brackets, an ampersand, a letter
    // outside ASCII, a line feed and a tab.
    config.setAttribute("name", "a \"quoted\" <name> & 'more' \xc3\xa9\n\ttab");
    auto* group = config.createNewChildElement("group0");
    group->setAttribute("name", "g");
    group->createNewChildElement("object0")->setAttribute("azimuth-rate", 1);
    config.createNewChildElement("empty");
    EXPECT_EQ(Link::toSingleLineDocument(config), config.toString(juce::XmlElement::TextFormat().singleLine()));

    // The toolkit's writer dereferences a null line break here: a child after a
    // text node, with attributes longer than its wrap length.
    juce::XmlElement hostile("message");
    hostile.addTextElement("some text\nwith a line break");
    auto* child = hostile.createNewChildElement("child");
    // Eight values of 40 characters make well over 320 characters of attributes on the child that
    // follows the text.
    for (int i = 0; i < 8; ++i)
        child->setAttribute("attribute" + juce::String(i), juce::String::repeatedString("x", 40));
    child->createNewChildElement("grandchild")->setAttribute("long", juce::String::repeatedString("y", 200));
    const auto payload = Link::encodePayload(hostile);
    const auto decoded = Link::decodePayload(payload.getData(), payload.getSize());
    ASSERT_NE(decoded, nullptr);
    EXPECT_TRUE(decoded->isEquivalentTo(&hostile, false));
    // Only the carriage return is looked for: the line feed belongs to the text itself, while the
    // toolkit's default line break would bring a "\r" with it.
    EXPECT_FALSE(Link::toSingleLineDocument(hostile).containsAnyOf("\r"));
}
