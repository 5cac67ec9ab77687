/*
 * Turns an InstanceConfig into its numbered-children XML element and back, and builds single-value
 * elements. Writing walks groups and objects in vector order and numbers the tags from 0. Reading
 * runs the other way through numberedChildren, first for the groups and then inside each group,
 * and copies the attributes into a fresh InstanceConfig. Only the reading side applies
 * maxConfigObjects. The functions share no state.
 */
#include "link/LinkMessages.h"

#include <map>

namespace Link::Messages
{
namespace
{
// Children present whose tag is prefix + i for some i below `announced`, in the
// order of i. One pass over the children: a peer's counts bound nothing here.
std::vector<const juce::XmlElement*> numberedChildren(const juce::XmlElement& parent, const juce::String& prefix,
                                                      int announced)
{
    // The map sorts by numeric value, so "object10" comes after "object2" whatever order the
    // children arrive in.
    std::map<int, const juce::XmlElement*> byNumber;
    for (const auto* child : parent.getChildIterator())
    {
        const auto tag = child->getTagName();
        if (! tag.startsWith(prefix))
            continue;
        const auto digits = tag.substring(prefix.length());
        // Nine digits at most keep the value at or below 999999999, which fits an int, so
        // getIntValue cannot overflow. Signs, blanks and a bare prefix are rejected here too.
        if (digits.isEmpty() || digits.length() > 9 || ! digits.containsOnly("0123456789"))
            continue;
        const int number = digits.getIntValue();
        // "group01" is not "group1"; the first child of a tag wins, as a look-up by name would.
        if (number < announced && juce::String(number) == digits)
            byNumber.emplace(number, child);
    }

    // Gaps close up: with "group0" and "group2" present and 3 announced, the result holds two
    // entries, and the second comes from "group2".
    std::vector<const juce::XmlElement*> found;
    found.reserve(byNumber.size());
    for (const auto& entry : byNumber)
        found.push_back(entry.second);
    return found;
}

std::string utf8(const juce::String& text)
{
    return text.toStdString();
}
} // namespace

std::unique_ptr<juce::XmlElement> buildConfigChange(const InstanceConfig& config)
{
    auto element = std::make_unique<juce::XmlElement>(configChange);
    element->setAttribute(numGroups, static_cast<int>(config.groups.size()));

    int groupIndex = 0;
    for (const auto& group : config.groups)
    {
        auto* groupElement = element->createNewChildElement("group" + juce::String(groupIndex++));
        // The strings in the configuration are UTF-8, so they go through fromUTF8; utf8() is the
        // inverse on reading.
        groupElement->setAttribute(name, juce::String::fromUTF8(group.name.c_str()));
        groupElement->setAttribute(flow, group.flow);
        groupElement->setAttribute(formatName, juce::String::fromUTF8(group.formatName.c_str()));
        groupElement->setAttribute(numObjects, static_cast<int>(group.objects.size()));

        int objectIndex = 0;
        for (const auto& object : group.objects)
        {
            auto* objectElement = groupElement->createNewChildElement("object" + juce::String(objectIndex++));
            objectElement->setAttribute(name, juce::String::fromUTF8(object.name.c_str()));
            objectElement->setAttribute(azimuthRate, object.azimuthRate);
            objectElement->setAttribute(elevationRate, object.elevationRate);
            objectElement->setAttribute(distanceRate, object.distanceRate);
        }
    }
    return element;
}

std::optional<InstanceConfig> readConfigChange(const juce::XmlElement& element)
{
    if (! element.hasTagName(configChange))
        return std::nullopt;

    InstanceConfig config;
    std::size_t totalObjects = 0;

    // A missing or non-numeric count reads as 0, and with 0 or a negative count no child passes
    // the number test, so the list is empty. A configuration without groups is returned as an
    // empty one, not as nullopt.
    const auto groups = numberedChildren(element, "group", element.getIntAttribute(numGroups));
    // Groups are bounded separately because groups without objects add nothing to totalObjects.
    if (groups.size() > maxConfigObjects)
        return std::nullopt;

    for (const auto* groupElement : groups)
    {
        InstanceConfig::Group group;
        group.name = utf8(groupElement->getStringAttribute(name));
        group.formatName = utf8(groupElement->getStringAttribute(formatName));
        group.flow = groupElement->getIntAttribute(flow);

        const auto objects = numberedChildren(*groupElement, "object", groupElement->getIntAttribute(numObjects));
        // The sum runs over all groups and is tested before this group's objects are copied: 200
        // objects in one group and 57 in the next make 257, and the whole element is refused, not
        // truncated.
        totalObjects += objects.size();
        if (totalObjects > maxConfigObjects)
            return std::nullopt;

        for (const auto* objectElement : objects)
        {
            InstanceConfig::Object object;
            object.name = utf8(objectElement->getStringAttribute(name));
            object.azimuthRate = objectElement->getIntAttribute(azimuthRate);
            object.elevationRate = objectElement->getIntAttribute(elevationRate);
            object.distanceRate = objectElement->getIntAttribute(distanceRate);
            group.objects.push_back(std::move(object));
        }
        config.groups.push_back(std::move(group));
    }
    return config;
}

std::unique_ptr<juce::XmlElement> makeValueMessage(const juce::String& tag, const juce::String& text)
{
    auto element = std::make_unique<juce::XmlElement>(tag);
    element->setAttribute(value, text);
    return element;
}
} // namespace Link::Messages
