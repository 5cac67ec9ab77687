#include "platform/SharedMemory.h"

#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <optional>

namespace Platform
{
namespace bip = boost::interprocess;

namespace
{
constexpr unsigned ownerOnly = 0600;

// Refuses objects that someone else made or that others may open: a planted,
// world-writable object would let another user read or overwrite our audio.
bool isOwnedByUsAlone(const bip::shared_memory_object& object)
{
    struct stat info {};
    if (::fstat(object.get_mapping_handle().handle, &info) != 0)
        return false;
    return info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

bool isUsableName(const std::string& name)
{
    return ! name.empty() && name.size() < 200 && name.find('/') == std::string::npos;
}
} // namespace

struct SharedMemorySegment::Impl
{
    bip::shared_memory_object object;
    bip::mapped_region region;
};

SharedMemorySegment::SharedMemorySegment(const std::string& name, std::uint64_t requestedBytes)
{
    if (! isUsableName(name) || requestedBytes == 0
        || requestedBytes > static_cast<std::uint64_t>(std::numeric_limits<bip::offset_t>::max()))
    {
        error = "invalid segment name or size";
        return;
    }

    try
    {
        auto opened = std::make_unique<Impl>();
        opened->object = bip::shared_memory_object(bip::open_or_create, name.c_str(), bip::read_write,
                                                   bip::permissions(ownerOnly));
        if (! isOwnedByUsAlone(opened->object))
        {
            error = "segment " + name + " belongs to another user or is open to others";
            return;
        }

        bip::offset_t currentBytes = 0;
        opened->object.get_size(currentBytes);
        if (static_cast<std::uint64_t>(currentBytes) < requestedBytes)
            opened->object.truncate(static_cast<bip::offset_t>(requestedBytes));

        opened->region = bip::mapped_region(opened->object, bip::read_write, 0,
                                            static_cast<std::size_t>(requestedBytes));
        base = opened->region.get_address();
        sizeBytes = static_cast<std::size_t>(requestedBytes);
        impl = std::move(opened);
    }
    catch (const bip::interprocess_exception& e)
    {
        error = e.what();
        base = nullptr;
        sizeBytes = 0;
    }
    catch (const std::bad_alloc&)
    {
        error = "out of memory";
        base = nullptr;
        sizeBytes = 0;
    }
}

SharedMemorySegment::~SharedMemorySegment() = default;

bool SharedMemorySegment::remove(const std::string& name) noexcept
{
    if (! isUsableName(name))
        return false;
    try
    {
        return bip::shared_memory_object::remove(name.c_str());
    }
    catch (...)
    {
        return false;
    }
}

std::int64_t SharedMemorySegment::sizeOf(const std::string& name) noexcept
{
    if (! isUsableName(name))
        return -1;
    try
    {
        bip::shared_memory_object object(bip::open_only, name.c_str(), bip::read_only);
        bip::offset_t bytes = 0;
        return object.get_size(bytes) ? static_cast<std::int64_t>(bytes) : -1;
    }
    catch (...)
    {
        return -1;
    }
}

struct PresenceMarker::Impl
{
    bip::shared_memory_object object;
    std::string name;
};

PresenceMarker::PresenceMarker() = default;
PresenceMarker::~PresenceMarker() = default;

bool PresenceMarker::create(const std::string& name) noexcept
{
    release();
    if (! isUsableName(name))
        return false;
    try
    {
        bip::shared_memory_object::remove(name.c_str());
        auto created = std::make_unique<Impl>();
        created->object = bip::shared_memory_object(bip::create_only, name.c_str(), bip::read_write,
                                                    bip::permissions(ownerOnly));
        created->name = name;
        impl = std::move(created);
        return true;
    }
    catch (...)
    {
        try
        {
            bip::shared_memory_object::remove(name.c_str());
        }
        catch (...)
        {
        }
        return false;
    }
}

void PresenceMarker::release() noexcept
{
    impl.reset();
}

bool PresenceMarker::exists(const std::string& name) noexcept
{
    if (! isUsableName(name))
        return false;
    try
    {
        bip::shared_memory_object probe(bip::open_only, name.c_str(), bip::read_write);
        return isOwnedByUsAlone(probe);
    }
    catch (...)
    {
        return false;
    }
}
} // namespace Platform
