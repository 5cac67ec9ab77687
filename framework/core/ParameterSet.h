#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <unordered_map>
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

    // No owner writes a path this long; an element with more attributes is
    // not one of ours and is not read.
    static constexpr int maxPathLength = 16;

    // Makes the identifiers of one restore. The toolkit pools every
    // identifier in one sorted list, inserted into one by one, so a state
    // must not bring more new texts than a real one holds: past `limit`
    // different texts an item with yet another one is not read.
    class IdentifierBudget
    {
    public:
        static constexpr std::size_t defaultLimit = 1u << 14;
        explicit IdentifierBudget(std::size_t maxTexts = defaultLimit) : limit(maxTexts) {}
        // False when the text is new and the budget is spent.
        bool get(const juce::String& text, juce::Identifier& result);

    private:
        std::size_t limit;
        std::unordered_map<juce::String, juce::Identifier> known;
    };

    // Holds the single, empty name item.
    ParameterSet();

    juce::String getName() const;
    void setName(const juce::String& name);

    // First item with this key and exactly this path.
    std::pair<bool, juce::String> find(const juce::Identifier& key, const std::vector<juce::Identifier>& path) const;

    // Every item of the key whose path contains each element of `path` (an empty
    // `path` matches every item of the key).
    void remove(const juce::Identifier& key, const std::vector<juce::Identifier>& path);

    void add(const Item& item);
    void add(const juce::Identifier& key, std::vector<juce::Identifier> path, const juce::String& value);
    void append(const ParameterSet& other);
    void assign(const ParameterSet& other);
    void clear();

    const std::vector<Item>& getItems() const noexcept { return items; }
    size_t size() const noexcept { return items.size(); }

    // Appends "ParameterSet<index>" as the last child of `parent`.
    void writeToXml(juce::XmlElement& parent, int index) const;

    // Replaces the items by those of the index-th child element of `root`
    // (by position, whatever its tag); stays empty when there is no such child.
    void readFromXml(const juce::XmlElement& root, int index);
    // Replaces the items by those of `element`, the set's own element.
    void readElement(const juce::XmlElement& element, IdentifierBudget& budget);

    // Identifiers may not be built from empty text; an absent path element is the null identifier.
    static juce::Identifier toIdentifier(const juce::String& text);

private:
    void push(Item&& item);
    void rebuildIndex();
    static std::size_t hashOf(const juce::Identifier& key, const std::vector<juce::Identifier>& path) noexcept;

    std::vector<Item> items;
    // Where the first item of each key and path stands, so a restore's
    // look-ups do not walk the list.
    std::unordered_multimap<std::size_t, std::size_t> firstOf;
};
} // namespace KZ
