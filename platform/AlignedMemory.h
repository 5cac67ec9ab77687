#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace Platform
{
// Vector kernels and the ring buffers keep their data on cache-line boundaries.
constexpr std::size_t simdAlignmentBytes = 64;

// Allocates at least `bytes` bytes on a 64-byte boundary; nullptr when bytes is 0
// or memory is exhausted. Release with alignedFree.
void* alignedAlloc(std::size_t bytes) noexcept;
void alignedFree(void* pointer) noexcept;

// Rounds a pointer up to the next 64-byte boundary.
template <typename T>
T* alignUp(T* pointer) noexcept
{
    const auto address = reinterpret_cast<std::uintptr_t>(pointer);
    const auto aligned = (address + (simdAlignmentBytes - 1)) & ~(std::uintptr_t(simdAlignmentBytes - 1));
    return reinterpret_cast<T*>(aligned);
}

template <typename T>
bool isAligned(const T* pointer) noexcept
{
    return (reinterpret_cast<std::uintptr_t>(pointer) % simdAlignmentBytes) == 0;
}

struct AlignedDeleter
{
    void operator()(void* pointer) const noexcept { alignedFree(pointer); }
};

// An owning, 64-byte aligned array of trivially constructible values (zeroed).
template <typename T>
using AlignedArray = std::unique_ptr<T[], AlignedDeleter>;

template <typename T>
AlignedArray<T> makeAlignedArray(std::size_t count)
{
    auto* data = static_cast<T*>(alignedAlloc(count * sizeof(T)));
    if (data == nullptr && count > 0)
        throw std::bad_alloc();
    for (std::size_t i = 0; i < count; ++i)
        data[i] = T{};
    return AlignedArray<T>(data);
}

// A standard allocator on 64-byte boundaries, for growable work buffers that
// the FFT and matrix kernels read with aligned loads.
template <typename T>
struct AlignedAllocator
{
    using value_type = T;

    AlignedAllocator() noexcept = default;
    template <typename U>
    AlignedAllocator(const AlignedAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        if (count == 0)
            return nullptr;
        if (count > std::size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        auto* data = static_cast<T*>(alignedAlloc(count * sizeof(T)));
        if (data == nullptr)
            throw std::bad_alloc();
        return data;
    }

    void deallocate(T* pointer, std::size_t) noexcept { alignedFree(pointer); }

    template <typename U>
    bool operator==(const AlignedAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const AlignedAllocator<U>&) const noexcept
    {
        return false;
    }
};

template <typename T>
using AlignedVector = std::vector<T, AlignedAllocator<T>>;
} // namespace Platform
