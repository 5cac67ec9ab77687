#pragma once

#include "platform/AlignedMemory.h"

namespace Platform
{
// The single-precision kernels the matrix product can run on. The AVX2+FMA
// one is about three times faster; the baseline one runs on every x86-64.
enum class MatrixKernel
{
    baseline,
    avx2Fma
};

bool isMatrixKernelSupported(MatrixKernel kernel) noexcept;

// The fastest kernel this processor runs, chosen once from its features.
MatrixKernel bestMatrixKernel() noexcept;

const char* getMatrixKernelName(MatrixKernel kernel) noexcept;

// Column-major products C = A * B (A: m x k, B: k x n, C: m x n) with leading
// dimensions lda >= m, ldb >= k, ldc >= m. The multiplier owns the packing
// space of the product, sized in prepare, so multiply allocates nothing for
// products within the prepared sizes. No threads, no global state.
class MatrixMultiplier
{
public:
    MatrixMultiplier() noexcept;

    // Chooses the kernel (an unsupported one falls back to the baseline) and
    // sizes the packing space for products up to these sizes. Allocates.
    void prepare(int maxRows, int maxColumns, int maxDepth);
    void prepare(int maxRows, int maxColumns, int maxDepth, MatrixKernel kernel);

    MatrixKernel getKernel() const noexcept { return kernel; }

    // C = A * B. A product larger than prepared grows the packing space first
    // (allocating); sizes below 1 make C's m x n block zero (or leave nothing
    // to do). C must not overlap A or B.
    void multiply(int m, int n, int k, const float* a, int lda, const float* b, int ldb, float* c,
                  int ldc) noexcept;

private:
    void allocate(int rows, int columns, int depth);

    MatrixKernel kernel;
    int preparedRows = 0, preparedColumns = 0, preparedDepth = 0;
    long blockRows = 0, blockColumns = 0, blockDepth = 0;
    AlignedVector<float> packedA, packedB;
};
} // namespace Platform
