#pragma once

// The product kernel, compiled once per instruction set. Private to platform/.
namespace Platform
{
namespace MatrixKernels
{
struct Blocking
{
    long rows = 0, columns = 0, depth = 0;
};

// Packing block sizes for products up to these sizes; the packing space is
// rows * depth floats for A and depth * columns floats for B.
using BlockingFunction = Blocking (*)(long rows, long columns, long depth);

// C = A * B with preallocated packing space of the given blocking.
using ProductFunction = void (*)(long m, long n, long k, const float* a, long lda, const float* b, long ldb,
                                 float* c, long ldc, float* packedA, float* packedB, const Blocking& blocking);

Blocking blockingBaseline(long rows, long columns, long depth);
void productBaseline(long m, long n, long k, const float* a, long lda, const float* b, long ldb, float* c,
                     long ldc, float* packedA, float* packedB, const Blocking& blocking);

Blocking blockingAvx2Fma(long rows, long columns, long depth);
void productAvx2Fma(long m, long n, long k, const float* a, long lda, const float* b, long ldb, float* c,
                    long ldc, float* packedA, float* packedB, const Blocking& blocking);
} // namespace MatrixKernels
} // namespace Platform
