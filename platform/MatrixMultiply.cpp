/*
 * Multiplies float matrices through one of two kernels, chosen by what the processor supports.
 * Preparing picks the kernel, asks it for block sizes and allocates the packing buffers; multiply
 * then runs without allocating as long as the product fits the prepared sizes. Kernel, block sizes
 * and buffers belong together and must change together.
 */
#include "platform/MatrixMultiply.h"

#include "platform/MatrixKernels.h"

#include <algorithm>

namespace Platform
{
namespace
{
bool processorHasAvx2Fma() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

MatrixKernels::BlockingFunction blockingOf(MatrixKernel kernel) noexcept
{
    return kernel == MatrixKernel::avx2Fma ? &MatrixKernels::blockingAvx2Fma : &MatrixKernels::blockingBaseline;
}

MatrixKernels::ProductFunction productOf(MatrixKernel kernel) noexcept
{
    return kernel == MatrixKernel::avx2Fma ? &MatrixKernels::productAvx2Fma : &MatrixKernels::productBaseline;
}
} // namespace

bool isMatrixKernelSupported(MatrixKernel kernel) noexcept
{
    // The processor is asked once, on the first call, and the answer is kept. Baseline needs no
    // test.
    static const bool avx2Fma = processorHasAvx2Fma();
    return kernel == MatrixKernel::baseline || avx2Fma;
}

MatrixKernel bestMatrixKernel() noexcept
{
    return isMatrixKernelSupported(MatrixKernel::avx2Fma) ? MatrixKernel::avx2Fma : MatrixKernel::baseline;
}

const char* getMatrixKernelName(MatrixKernel kernel) noexcept
{
    return kernel == MatrixKernel::avx2Fma ? "avx2+fma" : "baseline";
}

MatrixMultiplier::MatrixMultiplier() noexcept : kernel(bestMatrixKernel())
{
}

void MatrixMultiplier::prepare(int maxRows, int maxColumns, int maxDepth)
{
    prepare(maxRows, maxColumns, maxDepth, bestMatrixKernel());
}

void MatrixMultiplier::prepare(int maxRows, int maxColumns, int maxDepth, MatrixKernel newKernel)
{
    // Running an unsupported kernel would end in an illegal instruction, so such a request falls
    // back to baseline.
    if (! isMatrixKernelSupported(newKernel))
        newKernel = MatrixKernel::baseline;
    // Block sizes come from the kernel, so a change voids the prepared sizes and forces allocate
    // to compute them anew.
    if (newKernel != kernel)
    {
        kernel = newKernel;
        preparedRows = preparedColumns = preparedDepth = 0;
    }
    allocate(maxRows, maxColumns, maxDepth);
}

void MatrixMultiplier::allocate(int rows, int columns, int depth)
{
    // Sizes only grow, each on its own: after 64 x 8 x 32, a request for 16 x 32 x 8 prepares 64 x
    // 32 x 32.
    rows = std::max({ 1, rows, preparedRows });
    columns = std::max({ 1, columns, preparedColumns });
    depth = std::max({ 1, depth, preparedDepth });
    if (rows == preparedRows && columns == preparedColumns && depth == preparedDepth)
        return;
    const auto blocking = blockingOf(kernel)(rows, columns, depth);
    // A little slack: the packing routines round panels up to whole registers.
    packedA.assign(static_cast<std::size_t>(blocking.rows * blocking.depth) + 64, 0.0f);
    packedB.assign(static_cast<std::size_t>(blocking.columns * blocking.depth) + 64, 0.0f);
    // Recorded only after both buffers exist. If an allocation throws, the prepared sizes stay as
    // they were and a later large product tries again.
    blockRows = blocking.rows;
    blockColumns = blocking.columns;
    blockDepth = blocking.depth;
    preparedRows = rows;
    preparedColumns = columns;
    preparedDepth = depth;
}

void MatrixMultiplier::multiply(int m, int n, int k, const float* a, int lda, const float* b, int ldb, float* c,
                                int ldc) noexcept
{
    // A k of 0 is not caught here, because the result still has to be written: the kernel fills C
    // with zeros.
    if (m < 1 || n < 1)
        return;
    if (m > preparedRows || n > preparedColumns || k > preparedDepth)
    {
        try
        {
            allocate(m, n, k);
        }
        catch (...)
        {
            // No packing space: the product cannot be formed; silence is the
            // safe result on the audio path.
            for (int j = 0; j < n; ++j)
                std::fill(c + static_cast<long>(j) * ldc, c + static_cast<long>(j) * ldc + m, 0.0f);
            return;
        }
    }
    // The kernel must get the sizes that the buffers were allocated for, not those of this
    // product, which may be smaller.
    const MatrixKernels::Blocking blocking { blockRows, blockColumns, blockDepth };
    productOf(kernel)(m, n, k, a, lda, b, ldb, c, ldc, packedA.data(), packedB.data(), blocking);
}
} // namespace Platform
