// Included once by each kernel translation unit, with TESSARIL_KERNEL_SUFFIX
// naming the instruction set. Each unit renames Eigen's namespace first, so the
// two copies of Eigen's inline templates never merge at link time (the linker
// would otherwise keep one instruction set's copy for both).
#include "platform/MatrixKernels.h"

#define EIGEN_DONT_PARALLELIZE 1
#define EIGEN_MPL2_ONLY 1
#include <Eigen/Core>

#define TESSARIL_KERNEL_JOIN2(a, b) a##b
#define TESSARIL_KERNEL_JOIN(a, b) TESSARIL_KERNEL_JOIN2(a, b)

namespace Platform
{
namespace MatrixKernels
{
namespace
{
using Index = Eigen::Index;

// Eigen's packing buffers, owned by the caller.
class CallerBlocking : public Eigen::internal::level3_blocking<float, float>
{
public:
    CallerBlocking(float* a, float* b, const Blocking& blocking)
    {
        this->m_blockA = a;
        this->m_blockB = b;
        this->m_mc = blocking.rows;
        this->m_nc = blocking.columns;
        this->m_kc = blocking.depth;
    }
};
} // namespace

Blocking TESSARIL_KERNEL_JOIN(blocking, TESSARIL_KERNEL_SUFFIX)(long rows, long columns, long depth)
{
    Index kc = depth, mc = rows, nc = columns;
    Eigen::internal::computeProductBlockingSizes<float, float, 1>(kc, mc, nc, Index(1));
    return { static_cast<long>(mc), static_cast<long>(nc), static_cast<long>(kc) };
}

void TESSARIL_KERNEL_JOIN(product, TESSARIL_KERNEL_SUFFIX)(long m, long n, long k, const float* a, long lda,
                                                            const float* b, long ldb, float* c, long ldc,
                                                            float* packedA, float* packedB,
                                                            const Blocking& blocking)
{
    for (long j = 0; j < n; ++j)
        for (long i = 0; i < m; ++i)
            c[i + j * ldc] = 0.0f;
    if (k < 1)
        return;
    CallerBlocking callerBlocking(packedA, packedB, blocking);
    Eigen::internal::general_matrix_matrix_product<Index, float, Eigen::ColMajor, false, float, Eigen::ColMajor,
                                                   false, Eigen::ColMajor, 1>::run(m, n, k, a, lda, b, ldb, c, 1,
                                                                                   ldc, 1.0f, callerBlocking,
                                                                                   nullptr);
}
} // namespace MatrixKernels
} // namespace Platform
