#include "framework/core/ParameterSet.h"

#include <gtest/gtest.h>

using KZ::ParameterSet;

namespace
{
std::unique_ptr<juce::XmlElement> parse(const char* text)
{
    auto xml = juce::parseXML(juce::String(text));
    EXPECT_NE(xml, nullptr);
    return xml;
}

const juce::Identifier gain { "Gain" }, object { "obj3" }, level { "level" }, other { "other" };
} // namespace

TEST(ParameterSet, NameIsOneItemKeptAtTheEnd)
{
    ParameterSet set;
    EXPECT_EQ(set.getName(), "");
    EXPECT_EQ(set.size(), 1u);

    set.add(gain, {}, "1");
    set.setName("A");
    set.setName("B");
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set.getItems().back().key, ParameterSet::nameKey());
    EXPECT_EQ(set.getName(), "B");
}

TEST(ParameterSet, FindNeedsTheWholePathAndRemoveMatchesContainedElements)
{
    ParameterSet set;
    set.add(gain, { object, level }, "0.5");
    set.add(gain, { object }, "short");
    set.add(gain, {}, "top");
    set.add(other, { level }, "x");

    EXPECT_EQ(set.find(gain, { object, level }), std::make_pair(true, juce::String("0.5")));
    EXPECT_EQ(set.find(gain, { object }).second, "short");
    EXPECT_FALSE(set.find(gain, { level }).first);
    EXPECT_FALSE(set.find(gain, { object, level, level }).first);

    ParameterSet a = set;
    a.remove(gain, { level }); // only the item whose path contains "level"
    EXPECT_FALSE(a.find(gain, { object, level }).first);
    EXPECT_TRUE(a.find(gain, { object }).first);
    EXPECT_TRUE(a.find(gain, {}).first); // an empty path never matches a non-empty one

    ParameterSet b = set;
    b.remove(gain, {});
    EXPECT_FALSE(b.find(gain, {}).first);
    EXPECT_FALSE(b.find(gain, { object }).first);
    EXPECT_TRUE(b.find(other, { level }).first);
}

TEST(ParameterSet, WritesSpcAttributesThenValueAndReadsBackEqual)
{
    ParameterSet set;
    set.setName("Snap");
    set.add(gain, { object, level }, "0.25");
    juce::XmlElement root("Root");
    for (int i = 0; i < 10; ++i)
        ParameterSet().writeToXml(root, i);
    set.writeToXml(root, 10);

    auto* element = root.getChildElement(10);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->getTagName(), "ParameterSet10");
    auto* item = element->getChildElement(1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getTagName(), "Gain");
    ASSERT_EQ(item->getNumAttributes(), 3);
    EXPECT_EQ(item->getAttributeName(0), "Spc0");
    EXPECT_EQ(item->getAttributeName(1), "Spc1");
    EXPECT_EQ(item->getAttributeName(2), "value");
    EXPECT_EQ(root.getChildElement(0)->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()),
              "<ParameterSet0><ParameterSetName value=\"\"/></ParameterSet0>");

    ParameterSet back;
    back.readFromXml(root, 10);
    EXPECT_EQ(back.getName(), "Snap");
    EXPECT_EQ(back.find(gain, { object, level }).second, "0.25");
    EXPECT_EQ(back.size(), set.size());
}

TEST(ParameterSet, ReadingMatchesByPositionAndTakesOddElementsAsTheySay)
{
    const auto root = parse("<R>"
                            "<ParameterSet0><A value='0'/></ParameterSet0>"
                            "<Foo/>"
                            "<ParameterSet1>"
                            "  <Bare/>"
                            "  <Top value='t'/>"
                            "  <Foreign Spc0='p0' colour='red' value='v'/>"
                            "  <Gap Spc1='second' value='g'/>"
                            "  <NoValue Spc0='a' Spc1='b'/>"
                            "</ParameterSet1>"
                            "</R>");
    ParameterSet set;
    set.readFromXml(*root, 2);
    EXPECT_EQ(set.getName(), ""); // no name item was carried
    const auto& items = set.getItems();
    ASSERT_EQ(items.size(), 5u);

    EXPECT_EQ(items[0].key.toString(), "Bare");
    EXPECT_TRUE(items[0].path.empty());
    EXPECT_EQ(items[0].value, "");

    EXPECT_TRUE(items[1].path.empty());
    EXPECT_EQ(items[1].value, "t");

    // A foreign attribute adds a path element that stays empty.
    ASSERT_EQ(items[2].path.size(), 2u);
    EXPECT_EQ(items[2].path[0].toString(), "p0");
    EXPECT_TRUE(items[2].path[1].isNull());
    EXPECT_EQ(items[2].value, "v");

    ASSERT_EQ(items[3].path.size(), 1u);
    EXPECT_TRUE(items[3].path[0].isNull()); // Spc0 missing, Spc1 beyond the path length

    ASSERT_EQ(items[4].path.size(), 1u);
    EXPECT_EQ(items[4].path[0].toString(), "a");
    EXPECT_EQ(items[4].value, "");

    ParameterSet missing;
    missing.add(gain, {}, "stale");
    missing.readFromXml(*root, 7);
    EXPECT_EQ(missing.size(), 0u);
}
