#include "framework/gui/PictureCache.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

namespace KZ::PictureCache
{
namespace
{
// Gone with JUCE (DeletedAtShutdown), made again if a host starts JUCE anew.
class Store : private juce::DeletedAtShutdown
{
public:
    using Key = std::pair<size_t, size_t>;

    ~Store() override { clearSingletonInstance(); }

    static Key keyOf(const void* data, size_t size)
    {
        return { size, std::hash<std::string_view> {}(std::string_view(static_cast<const char*>(data), size)) };
    }

    bool contains(const Key& key)
    {
        const std::lock_guard<std::mutex> guard(lock);
        return pictures.count(key) != 0;
    }

    juce::Image decode(const void* data, size_t size)
    {
        const auto key = keyOf(data, size);
        {
            const std::lock_guard<std::mutex> guard(lock);
            if (const auto found = pictures.find(key); found != pictures.end())
                return found->second;
        }
        // Decoded outside the lock: another picture need not wait for this one.
        auto picture = juce::ImageFileFormat::loadFrom(data, size);
        const std::lock_guard<std::mutex> guard(lock);
        return pictures.emplace(key, std::move(picture)).first->second;
    }

    int count()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return static_cast<int>(pictures.size());
    }

    JUCE_DECLARE_SINGLETON(Store, false)

private:
    std::mutex lock;
    std::map<Key, juce::Image> pictures;
};

JUCE_IMPLEMENT_SINGLETON(Store)

// Pixels from a PNG's header, else the size in bytes.
std::uint64_t decodeWeight(const std::pair<const void*, size_t>& picture)
{
    static constexpr unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    const auto* bytes = static_cast<const unsigned char*>(picture.first);
    if (picture.second < 24 || std::memcmp(bytes, signature, sizeof(signature)) != 0
        || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return picture.second;
    const auto read32 = [bytes](size_t at) {
        return (std::uint32_t(bytes[at]) << 24) | (std::uint32_t(bytes[at + 1]) << 16)
            | (std::uint32_t(bytes[at + 2]) << 8) | std::uint32_t(bytes[at + 3]);
    };
    return std::uint64_t(read32(16)) * read32(20);
}
} // namespace

juce::Image decode(const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};
    return Store::getInstance()->decode(data, size);
}

void decodeAll(const std::vector<std::pair<const void*, size_t>>& pictures)
{
    auto* store = Store::getInstance();
    std::vector<std::pair<const void*, size_t>> missing;
    for (const auto& [data, bytes] : pictures)
        if (data != nullptr && bytes > 0 && ! store->contains(Store::keyOf(data, bytes)))
            missing.emplace_back(data, bytes);
    if (missing.size() < 2)
    {
        for (const auto& [data, bytes] : missing)
            store->decode(data, bytes);
        return;
    }
    // Largest first: the longest decode starts at once. What a PNG costs goes
    // with its pixels, not its bytes (a flat picture of many pixels packs small).
    std::stable_sort(missing.begin(), missing.end(),
                     [](const auto& a, const auto& b) { return decodeWeight(a) > decodeWeight(b); });
    std::atomic<size_t> next { 0 };
    const auto work = [&] {
        for (size_t i = next++; i < missing.size(); i = next++)
            store->decode(missing[i].first, missing[i].second);
    };
    // A few threads: a plug-in shares the machine with its host.
    const size_t threads = std::min<size_t>({ missing.size(), 4, std::max(1u, std::thread::hardware_concurrency()) });
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    for (auto& helper : helpers)
        helper.join();
}

int size()
{
    auto* store = Store::getInstanceWithoutCreating();
    return store != nullptr ? store->count() : 0;
}
} // namespace KZ::PictureCache
