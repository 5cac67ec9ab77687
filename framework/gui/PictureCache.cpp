#include "framework/gui/PictureCache.h"

#include <map>
#include <mutex>
#include <string_view>
#include <utility>

namespace KZ::PictureCache
{
namespace
{
// Gone with JUCE (DeletedAtShutdown), made again if a host starts JUCE anew.
class Store : private juce::DeletedAtShutdown
{
public:
    ~Store() override { clearSingletonInstance(); }

    juce::Image decode(const void* data, size_t size)
    {
        const Key key { size, std::hash<std::string_view> {}(std::string_view(static_cast<const char*>(data), size)) };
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
    using Key = std::pair<size_t, size_t>;
    std::mutex lock;
    std::map<Key, juce::Image> pictures;
};

JUCE_IMPLEMENT_SINGLETON(Store)
} // namespace

juce::Image decode(const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};
    return Store::getInstance()->decode(data, size);
}

int size()
{
    auto* store = Store::getInstanceWithoutCreating();
    return store != nullptr ? store->count() : 0;
}
} // namespace KZ::PictureCache
