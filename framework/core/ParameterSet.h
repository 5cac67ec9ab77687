#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace KZ
{
// The property list in which every state owner hands over its state and gets
// it back: an ordered list of (key, path, text value) items that writes itself
// as one child element of the plug-in state XML. Order matters: look-ups
// return the first match and the XML keeps the order.
class ParameterSet
{
public:
    struct Item
    {
        juce::Identifier key;
        std::vector<juce::Identifier> path; // outermost qualifier first; empty for a top-level key
        juce::String value;
    };

    static const juce::Identifier& nameKey(); // "ParameterSetName"

    // Holds the single, empty name item.
    ParameterSet();

    juce::String getName() const;
    void setName(const juce::String& name);

    // First item with this key and exactly this path.
    std::pair<bool, juce::String> find(const juce::Identifier& key, const std::vector<juce::Identifier>& path) const;

    // Every item of the key whose path contains each element of `path` (an empty
    // `path` matches every item of the key).
    void remove(const juce::Identifier& key, const std::vector<juce::Identifier>& path);

    void add(const Item& item) { items.push_back(item); }
    void add(const juce::Identifier& key, std::vector<juce::Identifier> path, const juce::String& value);
    void append(const ParameterSet& other);
    void assign(const ParameterSet& other);
    void clear() { items.clear(); }

    const std::vector<Item>& getItems() const noexcept { return items; }
    size_t size() const noexcept { return items.size(); }

    // Appends "ParameterSet<index>" as the last child of `parent`.
    void writeToXml(juce::XmlElement& parent, int index) const;

    // Replaces the items by those of the index-th child element of `root`
    // (by position, whatever its tag); stays empty when there is no such child.
    void readFromXml(const juce::XmlElement& root, int index);

    // Identifiers may not be built from empty text; an absent path element is the null identifier.
    static juce::Identifier toIdentifier(const juce::String& text);

private:
    std::vector<Item> items;
};
} // namespace KZ
