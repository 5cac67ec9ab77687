/*
 * Sizes column-major float matrices, multiplies them and scales their rows, checking sizes before
 * the multiplier runs so that operands that do not fit give zeros instead of reads past a buffer's
 * end.
 */
#include "reverb/engine/QRTFloatMatrix.h"

#include "platform/MatrixMultiply.h"
#include "platform/VectorMath.h"

#include <algorithm>

void QRTFloatMatrix::resize(int kind, const std::vector<int>& sizes)
{
    if (kind == vector && ! sizes.empty())
        resize(sizes[0], 1);
    else if (kind == matrix && sizes.size() >= 2)
        resize(sizes[0], sizes[1]);
}

void QRTFloatMatrix::resize(int newRows, int newCols)
{
    rows = std::max(0, newRows);
    cols = std::max(0, newCols);
    // Old values keep their storage index, not their (row, column). Growing 2 x 2 to 3 x 2 leaves
    // the value of (0, 1) at index 2, which is now (2, 0), so callers should refill after changing
    // the row count.
    data.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), 0.0f);
}

void QRTFloatMatrix::multiply(QRTFloatMatrix& y, const QRTFloatMatrix& x, const Platform::AlignedVector<float>& b,
                              Platform::MatrixMultiplier& multiplier) noexcept
{
    if (y.rows < 1 || y.cols < 1)
        return;
    if (y.data.size() < static_cast<std::size_t>(y.rows) * static_cast<std::size_t>(y.cols))
    {
        std::fill(y.data.begin(), y.data.end(), 0.0f);
        return;
    }
    multiply(y.data.data(), y.rows, y.cols, y.rows, x, b, multiplier);
}

void QRTFloatMatrix::multiply(float* y, int rows, int cols, int stride, const QRTFloatMatrix& x,
                              const Platform::AlignedVector<float>& b, Platform::MatrixMultiplier& multiplier) noexcept
{
    const int m = rows, n = cols, k = x.cols;
    if (m < 1 || n < 1)
        return;
    const bool fits = x.rows >= m && b.size() >= static_cast<std::size_t>(k) * static_cast<std::size_t>(n);
    if (! fits || k < 1)
    {
        // Cleared column by column because stride may exceed m; the floats between two columns
        // belong to the caller and stay untouched.
        for (int c = 0; c < n; ++c)
            std::fill_n(y + static_cast<long>(c) * stride, m, 0.0f);
        return;
    }
    multiplier.multiply(m, n, k, x.data.data(), std::max(1, x.rows), b.data(), k, y, stride);
}

void QRTFloatMatrix::scaleRows(const std::vector<float>& ramp) noexcept
{
    const int n = std::min(rows, static_cast<int>(ramp.size()));
    for (int c = 0; c < cols; ++c)
        Platform::multiplyInPlace(ramp.data(), column(c), n);
}
