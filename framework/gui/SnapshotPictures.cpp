/*
 * Keeps finished pictures in one process-wide store that drops the least recently used when room
 * is needed. A list holds the entries in order of use, and a hash map leads from each key to its
 * list node, so lookup, reordering and eviction need no search through the list. The free
 * functions at the end forward to the singleton, whose mutex guards list, map and byte count
 * together.
 */
#include "framework/gui/SnapshotPictures.h"

#include <list>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace KZ::SnapshotPictures
{
namespace
{
size_t bytesOf(const juce::Image& picture)
{
    // Counts one byte per pixel for single-channel pictures and four for other formats: 200 by 50
    // pixels make 10,000 or 40,000. An invalid picture counts 0, which store() turns away.
    return picture.isValid() ? static_cast<size_t>(picture.getWidth()) * static_cast<size_t>(picture.getHeight())
            * (picture.getFormat() == juce::Image::SingleChannel ? 1u : 4u)
                             : 0u;
}

struct KeyHash
{
    size_t operator()(const juce::String& key) const noexcept { return static_cast<size_t>(key.hashCode64()); }
};

// Gone with JUCE (DeletedAtShutdown), made again if a host starts JUCE anew.
class Store : private juce::DeletedAtShutdown
{
public:
    // Resets the singleton pointer, so that a later getInstance() makes a new store instead of
    // returning this one.
    ~Store() override { clearSingletonInstance(); }

    juce::Image find(const juce::String& key)
    {
        const std::lock_guard<std::mutex> guard(lock);
        const auto found = index.find(key);
        if (found == index.end())
            return {};
        // Splicing relinks the node without copying it, so the iterator held in the index stays
        // valid.
        order.splice(order.begin(), order, found->second);
        return found->second->second;
    }

    void store(const juce::String& key, const juce::Image& picture)
    {
        const size_t size = bytesOf(picture);
        // A picture larger than the whole budget would empty the store and still not fit.
        if (size == 0 || size > byteBudget)
            return;
        const std::lock_guard<std::mutex> guard(lock);
        if (const auto found = index.find(key); found != index.end())
        {
            // The bytes are taken off while the old entry still exists; erasing the node first
            // would leave nothing to measure.
            used -= bytesOf(found->second->second);
            order.erase(found->second);
            index.erase(found);
        }
        // The budget is 25,165,824 bytes: with 25,000,000 used, a picture of 200,000 pushes out
        // entries from the back until the sum fits.
        while (! order.empty() && used + size > byteBudget)
        {
            used -= bytesOf(order.back().second);
            // The key is read from the last entry, so the index has to be cleaned before that
            // entry is popped.
            index.erase(order.back().first);
            order.pop_back();
        }
        order.emplace_front(key, picture);
        index.emplace(key, order.begin());
        used += size;
    }

    int count()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return static_cast<int>(order.size());
    }

    size_t bytes()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return used;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> guard(lock);
        index.clear();
        order.clear();
        used = 0;
    }

    JUCE_DECLARE_SINGLETON(Store, false)

private:
    using Entry = std::pair<juce::String, juce::Image>;
    std::mutex lock;
    std::list<Entry> order; // most recently used first
    std::unordered_map<juce::String, std::list<Entry>::iterator, KeyHash> index;
    // Equals the sum of bytesOf() over the list whenever the lock is free.
    size_t used = 0;
};

JUCE_IMPLEMENT_SINGLETON(Store)
} // namespace

juce::Image find(const juce::String& key) { return Store::getInstance()->find(key); }

void store(const juce::String& key, const juce::Image& picture) { Store::getInstance()->store(key, picture); }

int size() { return Store::getInstance()->count(); }

size_t bytes() { return Store::getInstance()->bytes(); }

void clear() { Store::getInstance()->clear(); }
} // namespace KZ::SnapshotPictures
