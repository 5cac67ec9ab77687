#include "platform/AlignedMemory.h"

#include <cstdlib>

namespace Platform
{
void* alignedAlloc(std::size_t bytes) noexcept
{
    if (bytes == 0)
        return nullptr;
    // aligned_alloc wants a size that is a multiple of the alignment.
    const auto rounded = (bytes + simdAlignmentBytes - 1) & ~(simdAlignmentBytes - 1);
    return std::aligned_alloc(simdAlignmentBytes, rounded);
}

void alignedFree(void* pointer) noexcept
{
    std::free(pointer);
}
} // namespace Platform
