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

// A state is read element by element however it is built: what no owner
// writes is not read. An element with more attributes than the longest path
// has is skipped (the toolkit finds each attribute by walking from the
// first), and once a restore has made as many identifiers as a real state
// holds, an item bringing yet another text is skipped (the toolkit pools
// them in one sorted list, inserted into one by one).
TEST(ParameterSet, ElementsBeyondWhatOwnersWriteAreNotRead)
{
    juce::XmlElement root("R");
    auto* set = root.createNewChildElement("ParameterSet0");
    auto addItem = [set](const char* tag, int pathLength, const juce::String& pathText, const char* value = "v") {
        auto* item = set->createNewChildElement(tag);
        for (int i = 0; i < pathLength; ++i)
            item->setAttribute("Spc" + juce::String(i), pathText);
        item->setAttribute("value", value);
    };
    addItem("Longest", 16, "deep", "longest");
    addItem("Wide", 17, "deep");
    addItem("Wider", 2000, "deep");
    const int distinct = 20000;
    for (int i = 0; i < distinct; ++i)
        addItem("Many", 1, "text" + juce::String(i));
    addItem("Longest", 1, "text1", "known"); // texts already made cost nothing

    ParameterSet read;
    read.readFromXml(root, 0);
    EXPECT_EQ(read.find("Longest", std::vector<juce::Identifier>(16, "deep")).second, "longest");
    EXPECT_FALSE(read.find("Wide", std::vector<juce::Identifier>(17, "deep")).first);
    EXPECT_FALSE(read.find("Wider", std::vector<juce::Identifier>(2000, "deep")).first);
    // "Longest", "deep", "Many" and the first texts fill the budget.
    const int kept = static_cast<int>(ParameterSet::IdentifierBudget::defaultLimit) - 3;
    EXPECT_TRUE(read.find("Many", { juce::Identifier("text" + juce::String(kept - 1)) }).first);
    EXPECT_FALSE(read.find("Many", { juce::Identifier("text" + juce::String(kept)) }).first);
    EXPECT_FALSE(read.find("Many", { juce::Identifier("text" + juce::String(distinct - 1)) }).first);
    EXPECT_EQ(read.find("Longest", { "text1" }).second, "known");
    EXPECT_EQ(read.size(), static_cast<size_t>(kept + 2));
}

// Look-ups go through an index of the first item of each key and path; every
// edit keeps it pointing at the first one.
TEST(ParameterSet, FindGivesTheFirstMatchAfterEveryKindOfEdit)
{
    ParameterSet set;
    set.add(gain, { object }, "first");
    set.add(gain, { object }, "second");
    set.add(gain, { level }, "l1");
    set.add(other, {}, "o");
    EXPECT_EQ(set.find(gain, { object }).second, "first");

    set.remove(gain, { level });
    EXPECT_EQ(set.find(gain, { object }).second, "first");
    EXPECT_FALSE(set.find(gain, { level }).first);
    set.setName("N");
    EXPECT_EQ(set.find(gain, { object }).second, "first");
    EXPECT_EQ(set.getName(), "N");

    ParameterSet copy;
    copy.assign(set);
    copy.append(set);
    EXPECT_EQ(copy.find(gain, { object }).second, "first");
    EXPECT_EQ(copy.size(), 2 * set.size());
    set.clear();
    EXPECT_FALSE(set.find(gain, { object }).first);
    set.add(gain, { object }, "again");
    EXPECT_EQ(set.find(gain, { object }).second, "again");
    EXPECT_EQ(copy.find(other, {}).second, "o");
}
