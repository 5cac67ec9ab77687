/*
 * Complex arithmetic for the room model, from scalar quotients up to column-major matrix products
 * and conversions. The scalar quotients deal with zero parts first and otherwise scale by the
 * larger part of the divisor, so that no sum of squares is formed that could overflow. The norms
 * view complex values as pairs of doubles and leave the work to the real routines. The matrix
 * functions fill a local array and swap it into the result last, so no input is overwritten while
 * it is still being read.
 */
#include "reverb/model/ComplexHelpers.h"

#include "reverb/model/RoomNumerics.h"
#include "reverb/model/SingularValueDecomposition.h"

void setComplexSize2D(ComplexMatrix& array, std::int32_t rows, std::int32_t cols)
{
    array.setSize2D(rows, cols);
}

RoomComplex complexDivide(RoomComplex a, RoomComplex b) noexcept
{
    const double ar = a.re, ai = a.im, br = b.re, bi = b.im;
    if (bi == 0.0)
    {
        if (ai == 0.0)
            return { ar / br, 0.0 };
        if (ar == 0.0)
            return { 0.0, ai / br };
        return { ar / br, ai / br };
    }
    if (br == 0.0)
    {
        if (ar == 0.0)
            return { ai / bi, 0.0 };
        if (ai == 0.0)
            return { 0.0, -ar / bi };
        return { ai / bi, -ar / bi };
    }
    const double abr = std::fabs(br), abi = std::fabs(bi);
    if (abr > abi)
    {
        // The ratio s stays below 1 in magnitude, so br * br + bi * bi is never formed. For 10 /
        // (4 + 2i), s = 0.5 and d = 5, giving 2 - i.
        const double s = bi / br;
        const double d = br + s * bi;
        return { (ar + s * ai) / d, (ai - s * ar) / d };
    }
    if (abr < abi)
    {
        const double s = br / bi;
        const double d = bi + s * br;
        return { (s * ar + ai) / d, (s * ai - ar) / d };
    }
    // With parts of equal magnitude the halves carry just the signs of br and bi. (3 + i) / (2 +
    // 2i) gives (1.5 + 0.5) / 2 = 1 and (0.5 - 1.5) / 2 = -0.5.
    const double sr = br > 0.0 ? 0.5 : -0.5;
    const double si = bi > 0.0 ? 0.5 : -0.5;
    return { (ar * sr + ai * si) / abr, (ai * sr - ar * si) / abr };
}

RoomComplex complexDivideByReal(RoomComplex z, double d) noexcept
{
    if (z.im == 0.0)
        return { z.re / d, 0.0 };
    if (z.re == 0.0)
        return { 0.0, z.im / d };
    return { z.re / d, z.im / d };
}

RoomComplex complexReciprocal(RoomComplex z) noexcept
{
    const double re = z.re, im = z.im;
    if (im == 0.0)
        return { 1.0 / re, 0.0 };
    if (re == 0.0)
        return { 0.0, -1.0 / im };
    const double are = std::fabs(re), aim = std::fabs(im);
    if (are > aim)
    {
        const double t = im / re;
        const double d = im * t + re;
        return { 1.0 / d, -t / d };
    }
    if (are < aim)
    {
        const double t = re / im;
        const double d = re * t + im;
        return { t / d, -1.0 / d };
    }
    const double sr = re < 0.0 ? -0.5 : 0.5;
    const double si = im < 0.0 ? -0.5 : 0.5;
    return { sr / are, -si / are };
}

double complexVectorNormAt(std::int32_t n, const RoomComplex* x, std::int32_t i) noexcept
{
    if (n < 1)
        return 0.0;
    if (n == 1)
        return safeHypot(x[i - 1].re, x[i - 1].im);
    // Relies on re and im being adjacent: n complex values are 2n doubles, and value i starts at
    // double 2i - 1, so i = 3 starts at the fifth.
    return vectorNormAt(2 * n, reinterpret_cast<const double*>(x), 2 * i - 1);
}

double complexVectorNormAt(std::int32_t n, const ComplexMatrix& x, std::int32_t i) noexcept
{
    return complexVectorNormAt(n, x.data(), i);
}

double tailNormOf3(std::int32_t n, const double* x) noexcept
{
    return vectorNormAt(n < 2 ? n : 2, x, 2);
}

void complexMatrixMultiply(const ComplexMatrix& A, const ComplexMatrix& B, ComplexMatrix& C)
{
    // A shorter B (a caller's size slip) limits the sum instead of reading past it.
    const std::int32_t m = A.rows(), k = A.cols() < B.rows() ? A.cols() : B.rows(), n = B.cols();
    // Kept apart from C, whose elements may still be needed as those of A or B.
    ComplexMatrix product;
    setComplexSize2D(product, m, n);
    for (std::int32_t j = 0; j < n; ++j)
        for (std::int32_t i = 0; i < m; ++i)
        {
            double re = 0.0, im = 0.0;
            for (std::int32_t l = 0; l < k; ++l)
            {
                const RoomComplex a = A(i, l), b = B(l, j);
                re += a.re * b.re - a.im * b.im;
                im += a.re * b.im + a.im * b.re;
            }
            product(i, j) = { re, im };
        }
    C.swap(product);
}

void toComplexMatrix(const RoomArray<double>& A, ComplexMatrix& result)
{
    ComplexMatrix out;
    setComplexSize2D(out, A.rows(), A.cols());
    for (std::int32_t i = 0; i < A.size(); ++i)
        out[i] = { A[i], 0.0 };
    result.swap(out);
}

void realParts(const ComplexMatrix& A, RoomArray<double>& result)
{
    RoomArray<double> out;
    out.setSize2D(A.rows(), A.cols());
    for (std::int32_t i = 0; i < A.size(); ++i)
        out[i] = A[i].re;
    result.swap(out);
}
