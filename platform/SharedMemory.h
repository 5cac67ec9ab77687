#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Platform
{
// A named shared-memory object of this user, mapped read-write. Objects are
// created readable and writable by this user only, and an object that belongs
// to someone else or that others may open is refused. An existing object is never
// shrunk: another process may hold a mapping of its whole length.
class SharedMemorySegment
{
public:
    // Opens the object (creating it when missing), grows it to at least sizeBytes
    // and maps the first sizeBytes. Never throws: check isValid().
    SharedMemorySegment(const std::string& name, std::uint64_t sizeBytes);
    ~SharedMemorySegment();

    SharedMemorySegment(const SharedMemorySegment&) = delete;
    SharedMemorySegment& operator=(const SharedMemorySegment&) = delete;

    bool isValid() const noexcept { return base != nullptr; }
    void* data() const noexcept { return base; }
    std::size_t size() const noexcept { return sizeBytes; }
    const std::string& getError() const noexcept { return error; }
    // True once another process shrank the object under the mapping: the
    // mapping then holds private zeros (a touch past the end would otherwise
    // have ended the process with SIGBUS).
    bool wasShrunk() const noexcept;

    // Removes the name; mappings that exist stay valid until they are released.
    static bool remove(const std::string& name) noexcept;
    // The current length of a named object, or -1 when it cannot be opened.
    static std::int64_t sizeOf(const std::string& name) noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    void* base = nullptr;
    std::size_t sizeBytes = 0;
    std::string error;
};

// A named object of size 0 whose existence tells other processes that a service
// runs. Creating replaces a stale marker; the destructor does not remove the name.
class PresenceMarker
{
public:
    PresenceMarker();
    ~PresenceMarker();
    PresenceMarker(const PresenceMarker&) = delete;
    PresenceMarker& operator=(const PresenceMarker&) = delete;

    // Removes any marker of that name, then creates it anew (owner-only). A
    // value (0 to 2^31 - 1) is kept as the marker's length: it takes no memory.
    bool create(const std::string& name, std::int32_t value = 0) noexcept;
    bool isCreated() const noexcept { return impl != nullptr; }
    void release() noexcept;

    // True when a marker of that name exists and this user may open it.
    static bool exists(const std::string& name) noexcept;
    // The value of such a marker, or -1.
    static std::int32_t valueOf(const std::string& name) noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
} // namespace Platform
