#include "platform/FlushToZero.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define TESSARIL_HAS_MXCSR 1
#endif

namespace Platform
{
namespace
{
#if TESSARIL_HAS_MXCSR
constexpr unsigned int flushToZeroBit = 0x8000;
constexpr unsigned int denormalsAreZeroBit = 0x0040;
constexpr unsigned int bothBits = flushToZeroBit | denormalsAreZeroBit;
#endif
} // namespace

ScopedFlushToZero::ScopedFlushToZero() noexcept
{
#if TESSARIL_HAS_MXCSR
    previousMode = _mm_getcsr();
    // Writing the control register stalls the pipeline; nested guards (a
    // block inside an engine call) find the modes set and leave it alone.
    changed = (previousMode & bothBits) != bothBits;
    if (changed)
        _mm_setcsr(previousMode | bothBits);
#endif
}

ScopedFlushToZero::~ScopedFlushToZero() noexcept
{
#if TESSARIL_HAS_MXCSR
    if (changed)
        _mm_setcsr(previousMode);
#endif
}

void enableFlushToZero() noexcept
{
#if TESSARIL_HAS_MXCSR
    _mm_setcsr(_mm_getcsr() | bothBits);
#endif
}

bool isFlushToZeroEnabled() noexcept
{
#if TESSARIL_HAS_MXCSR
    return (_mm_getcsr() & bothBits) == bothBits;
#else
    return false;
#endif
}
} // namespace Platform
