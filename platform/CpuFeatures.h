#pragma once

namespace Platform
{
// Whether this processor runs the AVX2 builds of the kernels; asked once per process.
inline bool hasAvx2() noexcept
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
#else
    return false;
#endif
}
} // namespace Platform
