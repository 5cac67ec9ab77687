#include "link/LinkMessages.h"

#include <gtest/gtest.h>

namespace
{
Link::InstanceConfig sendConfig(int channels)
{
    Link::InstanceConfig config;
    Link::InstanceConfig::Group group;
    group.flow = 1;
    for (int i = 1; i <= channels; ++i)
    {
        Link::InstanceConfig::Object object;
        object.name = std::to_string(i);
        group.objects.push_back(object);
    }
    config.groups.push_back(group);
    return config;
}

std::optional<Link::InstanceConfig> readText(const char* text)
{
    const auto element = juce::parseXML(text);
    return element ? Link::Messages::readConfigChange(*element) : std::nullopt;
}
} // namespace

TEST(LinkMessages, ConfigChangeRoundTripsWithAttributesInWireOrder)
{
    auto config = sendConfig(2);
    config.groups[0].name = "Bus \"A\" & <B>";
    config.groups[0].objects[1].elevationRate = 3;
    const auto element = Link::Messages::buildConfigChange(config);

    EXPECT_EQ(element->getTagName(), "ConfigChange");
    EXPECT_EQ(element->getAttributeName(0), "numGroups");
    const auto* group = element->getChildByName("group0");
    ASSERT_NE(group, nullptr);
    const juce::StringArray groupOrder { "name", "flow", "formatName", "numObjects" };
    for (int i = 0; i < groupOrder.size(); ++i)
        EXPECT_EQ(group->getAttributeName(i), groupOrder[i]);
    const auto* object = group->getChildByName("object1");
    ASSERT_NE(object, nullptr);
    const juce::StringArray objectOrder { "name", "azimuth-rate", "elevation-rate", "distance-rate" };
    for (int i = 0; i < objectOrder.size(); ++i)
        EXPECT_EQ(object->getAttributeName(i), objectOrder[i]);

    const auto read = Link::Messages::readConfigChange(*element);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->groups.size(), 1u);
    EXPECT_EQ(read->groups[0].name, config.groups[0].name);
    EXPECT_EQ(read->groups[0].flow, 1);
    ASSERT_EQ(read->groups[0].objects.size(), 2u);
    EXPECT_EQ(read->groups[0].objects[1].name, "2");
    EXPECT_EQ(read->groups[0].objects[1].elevationRate, 3);
    EXPECT_EQ(read->groups[0].objects[1].audio, nullptr);
}

TEST(LinkMessages, ConfigChangeCountsOnlyChildrenPresentAndRefusesOversizedOnes)
{
    struct Case
    {
        const char* what;
        const char* text;
        std::vector<std::size_t> objectsPerGroup; // empty with valid false: refused
        bool valid;
    };
    const std::vector<Case> cases {
        { "no groups", "<ConfigChange numGroups=\"0\"/>", {}, true },
        { "found by tag, not position",
          "<ConfigChange numGroups=\"2\"><group1 name=\"b\" numObjects=\"1\"><object0/></group1>"
          "<group0 name=\"a\" numObjects=\"2\"><object0/><object1/></group0></ConfigChange>",
          { 2, 1 }, true },
        { "announced counts above the children present",
          "<ConfigChange numGroups=\"1000000\"><group0 numObjects=\"2147483647\"><object0/></group0></ConfigChange>",
          { 1 }, true },
        { "children beyond the announced count are ignored",
          "<ConfigChange numGroups=\"1\"><group0 numObjects=\"1\"><object0/><object1/></group0>"
          "<group1 numObjects=\"1\"><object0/></group1></ConfigChange>",
          { 1 }, true },
        { "gaps skip the missing number", "<ConfigChange numGroups=\"3\"><group2 numObjects=\"0\"/></ConfigChange>",
          { 0 }, true },
        { "negative and non-numeric counts read as 0",
          "<ConfigChange numGroups=\"-4\"><group0 numObjects=\"x\"/></ConfigChange>", {}, true },
        { "leading zeros are other tags", "<ConfigChange numGroups=\"2\"><group01 numObjects=\"0\"/></ConfigChange>",
          {}, true },
        { "another tag", "<ConfigChanges numGroups=\"0\"/>", {}, false },
    };

    for (const auto& c : cases)
    {
        const auto config = readText(c.text);
        ASSERT_EQ(config.has_value(), c.valid) << c.what;
        if (! config)
            continue;
        ASSERT_EQ(config->groups.size(), c.objectsPerGroup.size()) << c.what;
        for (std::size_t g = 0; g < c.objectsPerGroup.size(); ++g)
            EXPECT_EQ(config->groups[g].objects.size(), c.objectsPerGroup[g]) << c.what;
    }

    // Rates and names of a missing or bare child read as 0 and empty.
    const auto bare = readText("<ConfigChange numGroups=\"1\"><group0 numObjects=\"1\"><object0/></group0></ConfigChange>");
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->groups[0].objects[0].azimuthRate, 0);
    EXPECT_TRUE(bare->groups[0].objects[0].name.empty());

    EXPECT_TRUE(Link::Messages::readConfigChange(*Link::Messages::buildConfigChange(sendConfig(256))).has_value());
    EXPECT_FALSE(Link::Messages::readConfigChange(*Link::Messages::buildConfigChange(sendConfig(257))).has_value());

    // Many groups of one object each exceed the cap as well.
    Link::InstanceConfig spread;
    for (int g = 0; g < 300; ++g)
        spread.groups.push_back(sendConfig(1).groups[0]);
    EXPECT_FALSE(Link::Messages::readConfigChange(*Link::Messages::buildConfigChange(spread)).has_value());
}
