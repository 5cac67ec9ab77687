/*
 * Checks the screening that XML text passes before the toolkit's parser may see it, and the two
 * parse functions built on that screening. Tables pair a text with the expected verdict and a
 * reason that is printed on failure. The texts sit on both sides of the limits for nesting, size
 * and number of different names, so changing a default limit can change the expected results.
 */
#include "framework/core/UntrustedXml.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Passes the length along with the pointer, so a text with an embedded NUL is examined to its end.
bool safe(const std::string& text, bool allowComments = true)
{
    KZ::XmlLimits limits;
    limits.allowComments = allowComments;
    return KZ::isSafeXmlText(text.data(), text.size(), limits);
}
} // namespace

// Each refused text is one the toolkit's parser mishandles: it loops for ever,
// reads past the end, recurses without bound or expands declared entities.
TEST(UntrustedXml, RefusesWhatTheParserCannotTakeAndKeepsOrdinaryDocuments)
{
    struct Case
    {
        // A std::string and not a plain pointer, because one case contains a NUL and needs its
        // real length.
        std::string text;
        bool ok;
        const char* why;
    };
    // One level more than nested64 below, so the pair fixes the limit at exactly 64.
    std::string deep;
    for (int i = 0; i < 65; ++i)
        deep += "<a>";
    for (int i = 0; i < 65; ++i)
        deep += "</a>";
    std::string nested64;
    for (int i = 0; i < 64; ++i)
        nested64 += "<a>";
    for (int i = 0; i < 64; ++i)
        nested64 += "</a>";
    // Accepted and refused texts are mixed so that a check which is too strict fails as well. The
    // overlong pair C0 BC carries the bits of 3C, which is '<'; a search for the plain byte alone
    // would miss it. F4 90 80 80 would be U+110000, one past the last code point. The NUL case
    // gives its length of 8, since the string would otherwise end after "<a>".
    const Case cases[] = {
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root a=\"1\"><c/></root>", true, "declaration" },
        { "\xEF\xBB\xBF<root/>", true, "byte-order mark" },
        { "<root><!-- a note --><c v=\"x>y\"/></root>", true, "comment and > in a value" },
        { nested64, true, "64 levels" },
        { "<a><?x?>t</a>", false, "instruction then text (parser never returns)" },
        { "<?xml version=\"1.0\"?><a/><?pi?>", false, "second instruction" },
        { "<a><b valu%=<?xme c=\"1\"/>t</a>", false, "instruction inside a broken tag" },
        { "<a v=\"<\"/>", false, "unescaped < in a value" },
        { "<a v=\"&lt;&amp;&#65;&#x4A;&quot;\">&gt;&apos;</a>", true, "references" },
        { "<a>222&#X", false, "reference cut short at the end (parser steps past it)" },
        { "<a>&#xZZ;</a>", false, "reference without digits" },
        { "<a>&unknown;</a>", false, "unknown reference" },
        { "<a>&#123456789;</a>", false, "reference too long" },
        { "<yyy\xFD", false, "truncated UTF-8 (parser reads past the end)" },
        { "<a>\xC0\xBC?x\xC0\xBC/a></a>", false, "overlong '<' (the parser decodes it and loops)" },
        { "<a>\xE0\x80\xBC!x</a>", false, "overlong '<' in three bytes" },
        { "<a>\xED\xA0\x80</a>", false, "surrogate" },
        { "<a>\xF4\x90\x80\x80</a>", false, "past U+10FFFF" },
        { "<a>\xC3\xA9</a>", true, "two bytes" },
        { "<a n=\"\xE2\x82\xAC \xF0\x9D\x84\x9E\"/>", true, "three and four bytes" },
        { std::string("<a>\0</a>", 8), false, "embedded NUL" },
        { "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", false, "DTD" },
        { "<a><![CDATA[x]]></a>", false, "CDATA" },
        { deep, false, "65 levels" },
        { "<a></b></c>", false, "more closings than openings" },
        { "<a", false, "unterminated tag" },
        { "", false, "empty" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(safe(c.text), c.ok) << c.why;
    // The table accepts a comment under the default setting, so only the switched-off flag causes
    // this refusal.
    EXPECT_FALSE(safe("<a><!-- peers never send comments --></a>", false));
}

TEST(UntrustedXml, ParsesOnlySafeTextAndFilesWithinTheSizeLimit)
{
    const std::string good = "<root><c value=\"1\"/></root>";
    auto element = KZ::parseUntrustedXml(good.data(), good.size());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->getChildElement(0)->getIntAttribute("value"), 1);
    // Null here means the text was turned away before parsing, since the parser would not return
    // from it.
    const std::string hang = "<a><?x?>t</a>";
    EXPECT_EQ(KZ::parseUntrustedXml(hang.data(), hang.size()), nullptr);

    // Removes the file again when the test ends.
    const juce::TemporaryFile file(".xml");
    file.getFile().replaceWithText(good);
    EXPECT_NE(KZ::parseUntrustedXmlFile(file.getFile()), nullptr);
    KZ::XmlLimits small;
    // The text is 27 bytes long, so the same file that just parsed is now over the limit.
    small.maxBytes = 10;
    EXPECT_EQ(KZ::parseUntrustedXmlFile(file.getFile(), small), nullptr);
    EXPECT_EQ(KZ::parseUntrustedXmlFile(juce::File("/nonexistent/x.xml")), nullptr);
}

// The parser pools every tag and attribute name in one sorted list, inserting
// each new one: a text of many different names takes time quadratic in their
// number. Texts of more names than the limit are refused; repeated names,
// values and a layout's one tag per speaker are not.
TEST(UntrustedXml, RefusesTextsOfMoreDifferentNamesThanTheLimit)
{
    // Taken from the defaults, so the cases follow the limit if it changes.
    const auto limit = static_cast<int>(KZ::XmlLimits().maxNames);
    // With distinct tags, n elements use n + 2 names, counting root and the name attribute. With
    // one repeated tag there are three names however large n is.
    auto elements = [](int n, bool distinctTags) {
        std::string text = "<root>";
        for (int i = 0; i < n; ++i)
            text +=
                distinctTags ? "<C" + std::to_string(i) + " name=\"x\"/>" : "<C name=\"" + std::to_string(i) + "\"/>";
        return text + "</root>";
    };
    // Puts the attributes on one element, so names are seen to be counted across attributes as
    // well as tags. Distinct ones use n + 3 names with root, item and value; the repeated form
    // uses four.
    auto attributes = [](int n, bool distinctNames) {
        std::string text = "<root><item";
        for (int i = 0; i < n; ++i)
            text += distinctNames ? " Spc" + std::to_string(i) + "=\"a\"" : " Spc0=\"" + std::to_string(i) + "\"";
        return text + " value=\"x\"/></root>";
    };
    struct Case
    {
        std::string text;
        bool ok;
        const char* why;
    };
    // The first case lands exactly on the limit: limit - 2 tags plus root and name. The 100000
    // repetitions show that it is different names that count, not how often they occur.
    const Case cases[] = {
        { elements(limit - 2, true), true, "a tag per speaker up to the limit, with the root's and the attribute's" },
        { elements(limit, true), false, "more different tags than the limit" },
        { elements(100000, false), true, "one tag repeated" },
        { attributes(limit, true), false, "one element of more different attribute names than the limit" },
        { attributes(100000, false), true, "one attribute name repeated" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(safe(c.text), c.ok) << c.why;

    // Closing tags repeat names already counted.
    std::string closed = "<root>";
    // Uses limit - 1 names including root. Counting closing tags as new names would nearly double
    // that and refuse the text.
    for (int i = 0; i < limit - 2; ++i)
        closed += "<C" + std::to_string(i) + "></C" + std::to_string(i) + ">";
    EXPECT_TRUE(safe(closed + "</root>"));
}
