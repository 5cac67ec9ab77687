/*
 * Keeps an ordered list of text values, each addressed by a key and a path of identifiers, with a
 * hash index for lookups. The list holds order and duplicates, while firstOf maps a hash to the
 * position of the first item with a given key and path. Appending goes through push, which keeps
 * both in step; erasing shifts positions, so it is followed by rebuildIndex. The XML reader uses
 * push as well, and a budget limits how many distinct identifiers one read may create.
 */
#include "framework/core/ParameterSet.h"

#include <algorithm>
#include <cstdint>
#include <functional>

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
    // The toolkit's Identifier constructor asserts on empty text, so an empty one maps to the null
    // identifier.
    return text.isEmpty() ? juce::Identifier() : juce::Identifier(text);
}

bool ParameterSet::IdentifierBudget::get(const juce::String& text, juce::Identifier& result)
{
    if (text.isEmpty())
    {
        result = juce::Identifier();
        return true;
    }
    // Looked up before the limit is tested, so texts already seen keep working once the budget is
    // used up. Only new ones are refused, and result is then left untouched.
    if (const auto it = known.find(text); it != known.end())
    {
        result = it->second;
        return true;
    }
    if (known.size() >= limit)
        return false;
    result = juce::Identifier(text);
    known.emplace(text, result);
    return true;
}

std::size_t ParameterSet::hashOf(const juce::Identifier& key, const std::vector<juce::Identifier>& path) noexcept
{
    // Identifiers are pooled: equal ones share their text, so its address is the identity.
    auto mix = [](std::size_t h, const juce::Identifier& id) {
        const auto address = static_cast<const void*>(id.getCharPointer().getAddress());
        return h ^ (std::hash<const void*>()(address) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
    };
    // The path length seeds the hash and each step depends on the one before, so element order
    // counts. Built from addresses, the hash has no meaning outside this process.
    std::size_t h = mix(path.size(), key);
    for (const auto& element : path)
        h = mix(h, element);
    return h;
}

void ParameterSet::push(Item&& item)
{
    const auto h = hashOf(item.key, item.path);
    bool known = false;
    for (auto [it, end] = firstOf.equal_range(h); it != end && ! known; ++it)
    {
        // Equal hashes may belong to different items, so key and path are compared as well.
        const auto& other = items[it->second];
        known = other.key == item.key && other.path == item.path;
    }
    // items.size() is the position the item is about to take, so this must come before push_back.
    // A duplicate joins the list but not the index: after adding "1" and then "2" under the same
    // key and path, find returns "1".
    if (! known)
        firstOf.emplace(h, items.size());
    items.push_back(std::move(item));
}

void ParameterSet::rebuildIndex()
{
    auto all = std::move(items);
    clear();
    items.reserve(all.size());
    for (auto& item : all)
        push(std::move(item));
}

// Copies first, so item may refer to an element of this very set even if the list reallocates.
void ParameterSet::add(const Item& item) { push(Item(item)); }

void ParameterSet::clear()
{
    items.clear();
    firstOf.clear();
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
    // Matches on the key alone, so items with this key and a path go too. The new name is appended
    // at the end of the list.
    const auto named = [](const Item& i) { return i.key == nameKey(); };
    if (std::any_of(items.begin(), items.end(), named))
    {
        items.erase(std::remove_if(items.begin(), items.end(), named), items.end());
        rebuildIndex();
    }
    push(Item { nameKey(), {}, name });
}

std::pair<bool, juce::String> ParameterSet::find(const juce::Identifier& key,
                                                 const std::vector<juce::Identifier>& path) const
{
    for (auto [it, end] = firstOf.equal_range(hashOf(key, path)); it != end; ++it)
    {
        const auto& item = items[it->second];
        if (item.key == key && item.path == path)
            return { true, item.value };
    }
    // The flag tells a missing item from one stored with an empty value.
    return { false, {} };
}

void ParameterSet::remove(const juce::Identifier& key, const std::vector<juce::Identifier>& path)
{
    // Looser than find: an empty path matches every item with the key, otherwise the item's path
    // must contain all given elements, in any order. For example, the path "3" matches both ("3",
    // "name") and ("3", "value").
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
    const auto end = std::remove_if(items.begin(), items.end(), matches);
    if (end == items.end())
        return;
    items.erase(end, items.end());
    rebuildIndex();
}

void ParameterSet::add(const juce::Identifier& key, std::vector<juce::Identifier> path, const juce::String& value)
{
    push(Item { key, std::move(path), value });
}

void ParameterSet::append(const ParameterSet& other)
{
    if (this == &other)
    {
        // Adding to the list while iterating over it would invalidate the loop's iterators, so a
        // set is appended to itself through a copy.
        const auto copy = other;
        append(copy);
        return;
    }
    items.reserve(items.size() + other.items.size());
    for (const auto& item : other.items)
        add(item);
}

void ParameterSet::assign(const ParameterSet& other)
{
    if (this == &other)
        return;
    items = other.items;
    // The index can be copied as it stands because it stores positions, not pointers.
    firstOf = other.firstOf;
}

void ParameterSet::writeToXml(juce::XmlElement& parent, int index) const
{
    auto* element = parent.createNewChildElement("ParameterSet" + juce::String(index));
    for (const auto& item : items)
    {
        // The key becomes the tag and the path elements become numbered attributes. The path ("3",
        // "value") holding "0.5" is written as Spc0 "3", Spc1 "value" and value "0.5".
        auto* child = element->createNewChildElement(item.key.toString());
        for (size_t i = 0; i < item.path.size(); ++i)
            child->setAttribute(juce::String(pathAttributePrefix) + juce::String(static_cast<int>(i)), item.path[i].toString());
        child->setAttribute(valueAttribute, item.value);
    }
}

void ParameterSet::readFromXml(const juce::XmlElement& root, int index)
{
    clear();
    // Picks the child by position, not by its tag. If there is none, the set stays empty, without
    // even a name item.
    if (const auto* element = root.getChildElement(index))
    {
        IdentifierBudget budget;
        readElement(*element, budget);
    }
}

void ParameterSet::readElement(const juce::XmlElement& element, IdentifierBudget& budget)
{
    clear();
    for (const auto* child : element.getChildIterator())
    {
        const int numAttributes = child->getNumAttributes();
        // The toolkit finds an attribute by walking its list from the start:
        // only elements of a size an owner writes are read.
        if (numAttributes > maxPathLength + 1)
            continue;
        Item item;
        if (! budget.get(child->getTagName(), item.key))
            continue;
        // Foreign attributes still count towards the path length; their places stay empty.
        const int pathLength = numAttributes >= 2 ? numAttributes - 1 : 0;
        // One attribute is taken to be the value: three attributes give two path places.
        item.path.assign(static_cast<size_t>(pathLength), juce::Identifier());

        bool withinBudget = true;
        for (int a = 0; a < numAttributes && withinBudget; ++a)
        {
            const auto& name = child->getAttributeName(a);
            if (name == valueAttribute)
                item.value = child->getAttributeValue(a);
            else if (name.startsWith(pathAttributePrefix))
            {
                const auto digits = name.substring(pathAttributePrefixLength);
                // Nine digits always fit an int, and refusing leading zeros leaves each place a
                // single spelling, so "Spc01" cannot overwrite "Spc1".
                if (digits.isNotEmpty() && digits.containsOnly("0123456789") && digits.length() <= 9
                    && (digits.length() == 1 || digits[0] != '0'))
                {
                    const int position = digits.getIntValue();
                    if (position < pathLength)
                        withinBudget =
                            budget.get(child->getAttributeValue(a), item.path[static_cast<size_t>(position)]);
                }
            }
        }
        // Dropped whole when the budget ran out, since an item with a gap in its path would answer
        // to a different address.
        if (withinBudget)
            push(std::move(item));
    }
}
} // namespace KZ
