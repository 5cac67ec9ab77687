#include "platform/VectorMath.h"

// Plain loops: with -O3 the compiler vectorises them, which is all the vendor
// kernels did for these operations.
namespace Platform
{
void multiply(const float* a, const float* b, float* destination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        destination[i] = a[i] * b[i];
}

void multiplyInPlace(const float* source, float* sourceDestination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        sourceDestination[i] *= source[i];
}

void add(const float* a, const float* b, float* destination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        destination[i] = a[i] + b[i];
}

void addInPlace(const float* source, float* sourceDestination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        sourceDestination[i] += source[i];
}
} // namespace Platform
