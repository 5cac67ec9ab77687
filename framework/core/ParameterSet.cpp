#include "framework/core/ParameterSet.h"

#include <algorithm>
#include <map>

namespace KZ
{
const juce::Identifier& ParameterSet::nameKey()
{
    static const juce::Identifier id { "ParameterSetName" };
    return id;
}

namespace
{
const char* const pathAttributePrefix = "Spc";
constexpr int pathAttributePrefixLength = 3;
const char* const valueAttribute = "value";
} // namespace

juce::Identifier ParameterSet::toIdentifier(const juce::String& text)
{
    return text.isEmpty() ? juce::Identifier() : juce::Identifier(text);
}

ParameterSet::ParameterSet()
{
    setName({});
}

juce::String ParameterSet::getName() const
{
    for (const auto& item : items)
        if (item.key == nameKey() && item.path.empty())
            return item.value;
    return {};
}

void ParameterSet::setName(const juce::String& name)
{
    items.erase(std::remove_if(items.begin(), items.end(), [](const Item& i) { return i.key == nameKey(); }),
                items.end());
    items.push_back(Item { nameKey(), {}, name });
}

std::pair<bool, juce::String> ParameterSet::find(const juce::Identifier& key,
                                                 const std::vector<juce::Identifier>& path) const
{
    for (const auto& item : items)
        if (item.key == key && item.path == path)
            return { true, item.value };
    return { false, {} };
}

void ParameterSet::remove(const juce::Identifier& key, const std::vector<juce::Identifier>& path)
{
    auto matches = [&](const Item& item) {
        if (item.key != key)
            return false;
        if (path.empty())
            return true;
        if (item.path.empty())
            return false;
        return std::all_of(path.begin(), path.end(), [&](const juce::Identifier& element) {
            return std::find(item.path.begin(), item.path.end(), element) != item.path.end();
        });
    };
    items.erase(std::remove_if(items.begin(), items.end(), matches), items.end());
}

void ParameterSet::add(const juce::Identifier& key, std::vector<juce::Identifier> path, const juce::String& value)
{
    items.push_back(Item { key, std::move(path), value });
}

void ParameterSet::append(const ParameterSet& other)
{
    items.insert(items.end(), other.items.begin(), other.items.end());
}

void ParameterSet::assign(const ParameterSet& other)
{
    if (this != &other)
        items = other.items;
}

void ParameterSet::writeToXml(juce::XmlElement& parent, int index) const
{
    auto* element = parent.createNewChildElement("ParameterSet" + juce::String(index));
    for (const auto& item : items)
    {
        auto* child = element->createNewChildElement(item.key.toString());
        for (size_t i = 0; i < item.path.size(); ++i)
            child->setAttribute(juce::String(pathAttributePrefix) + juce::String(static_cast<int>(i)), item.path[i].toString());
        child->setAttribute(valueAttribute, item.value);
    }
}

void ParameterSet::readFromXml(const juce::XmlElement& root, int index)
{
    items.clear();
    const auto* element = root.getChildElement(index);
    if (element == nullptr)
        return;

    for (const auto* child : element->getChildIterator())
    {
        Item item;
        item.key = toIdentifier(child->getTagName());
        const int numAttributes = child->getNumAttributes();
        // Foreign attributes still count towards the path length; their places stay empty.
        const int pathLength = numAttributes >= 2 ? numAttributes - 1 : 0;
        item.path.assign(static_cast<size_t>(pathLength), juce::Identifier());

        // One pass over the attributes, so a hostile element with many of them stays linear.
        for (int a = 0; a < numAttributes; ++a)
        {
            const auto name = child->getAttributeName(a);
            if (name == valueAttribute)
                item.value = child->getAttributeValue(a);
            else if (name.startsWith(pathAttributePrefix))
            {
                const auto digits = name.substring(pathAttributePrefixLength);
                if (digits.isNotEmpty() && digits.containsOnly("0123456789") && digits.length() <= 9
                    && (digits.length() == 1 || digits[0] != '0'))
                {
                    const int position = digits.getIntValue();
                    if (position < pathLength)
                        item.path[static_cast<size_t>(position)] = toIdentifier(child->getAttributeValue(a));
                }
            }
        }
        items.push_back(std::move(item));
    }
}
} // namespace KZ
