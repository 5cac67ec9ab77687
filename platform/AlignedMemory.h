#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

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
} // namespace Platform
