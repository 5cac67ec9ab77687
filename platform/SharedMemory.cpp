#include "platform/SharedMemory.h"

#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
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

namespace
{
// Another process of this user (or one that crashed half-way) may shrink an
// object we have mapped; the next touch of a page past its new end raises
// SIGBUS, on whichever thread, audio threads included. The handler lays fresh
// private pages over the whole of such a mapping: the access goes on, and from
// then on the mapping reads zeros and writes nowhere shared. Faults anywhere
// else go to the handler that was there before.
namespace BusErrorGuard
{
struct Range
{
    std::atomic<std::uintptr_t> start { 0 };
    std::atomic<std::size_t> length { 0 };
    std::atomic<bool> replaced { false };
};

constexpr int maxRanges = 1024;
Range ranges[maxRanges];
struct sigaction previous {};
std::once_flag installed;

void handle(int signal, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info != nullptr ? info->si_addr : nullptr);
    for (auto& range : ranges)
    {
        const auto start = range.start.load(std::memory_order_acquire);
        const auto length = range.length.load(std::memory_order_acquire);
        if (start == 0 || address < start || address - start >= length)
            continue;
        // The raw call: async-signal-safe, and no tool's wrapper in between.
        const auto result = ::syscall(SYS_mmap, start, length, PROT_READ | PROT_WRITE,
                                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (result != -1)
        {
            range.replaced.store(true, std::memory_order_release);
            return;
        }
        break;
    }
    if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr)
        return previous.sa_sigaction(signal, info, context);
    if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN)
        return previous.sa_handler(signal);
    // The default action: the access faults again and ends the process, as it would have.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGBUS, &fallback, nullptr);
}

void install()
{
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_sigaction = handle;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previous);
    });
}

// Message thread (or wherever segments are made). -1 when every slot is taken:
// that mapping then goes unguarded.
int add(void* start, std::size_t length)
{
    install();
    for (int i = 0; i < maxRanges; ++i)
    {
        std::uintptr_t expected = 0;
        auto& range = ranges[i];
        // The start claims the slot; until the length follows, no fault matches it.
        if (! range.start.compare_exchange_strong(expected, reinterpret_cast<std::uintptr_t>(start)))
            continue;
        range.replaced.store(false, std::memory_order_release);
        range.length.store(length, std::memory_order_release);
        return i;
    }
    return -1;
}

void remove(int slot)
{
    if (slot < 0)
        return;
    ranges[slot].length.store(0, std::memory_order_release);
    ranges[slot].start.store(0, std::memory_order_release);
}

bool wasReplaced(int slot)
{
    return slot >= 0 && ranges[slot].replaced.load(std::memory_order_acquire);
}
} // namespace BusErrorGuard
} // namespace

struct SharedMemorySegment::Impl
{
    bip::shared_memory_object object;
    bip::mapped_region region;
    int guardSlot = -1;

    ~Impl() { BusErrorGuard::remove(guardSlot); }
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
        opened->guardSlot = BusErrorGuard::add(opened->region.get_address(), opened->region.get_size());
        // Grown above, but another process may have shrunk it again meanwhile.
        opened->object.get_size(currentBytes);
        if (static_cast<std::uint64_t>(currentBytes) < requestedBytes)
        {
            error = "segment " + name + " was shrunk while it was mapped";
            return;
        }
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

bool SharedMemorySegment::wasShrunk() const noexcept
{
    return impl != nullptr && BusErrorGuard::wasReplaced(impl->guardSlot);
}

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

bool PresenceMarker::create(const std::string& name, std::int32_t value) noexcept
{
    release();
    if (! isUsableName(name) || value < 0)
        return false;
    try
    {
        bip::shared_memory_object::remove(name.c_str());
        auto created = std::make_unique<Impl>();
        created->object = bip::shared_memory_object(bip::create_only, name.c_str(), bip::read_write,
                                                    bip::permissions(ownerOnly));
        if (value > 0)
            created->object.truncate(value);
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

std::int32_t PresenceMarker::valueOf(const std::string& name) noexcept
{
    if (! isUsableName(name))
        return -1;
    try
    {
        bip::shared_memory_object probe(bip::open_only, name.c_str(), bip::read_only);
        bip::offset_t bytes = 0;
        if (! isOwnedByUsAlone(probe) || ! probe.get_size(bytes) || bytes < 0
            || bytes > std::numeric_limits<std::int32_t>::max())
            return -1;
        return static_cast<std::int32_t>(bytes);
    }
    catch (...)
    {
        return -1;
    }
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
