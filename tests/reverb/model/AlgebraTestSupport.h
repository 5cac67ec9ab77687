/*
 * Carries matrices between the reverb arrays and Eigen and builds seeded random ones, so a test
 * can run a kernel on one side and judge the result on the other. The conversions copy element by
 * element through (row, column) access, so neither side's storage order matters. The random
 * builders all draw from gaussianMatrix, and eigenvalueDistance compares two spectra whatever
 * order they come in.
 */
#pragma once

#include "reverb/model/ComplexHelpers.h"
#include "reverb/model/RoomArray.h"

#include <Eigen/Dense>

#include <complex>
#include <cstdint>
#include <random>

// Conversions to Eigen, which serves the algebra tests as an independent
// reference, and seeded test matrices that do not depend on the code under test.
inline Eigen::MatrixXd toEigen(const RoomArray<double>& a)
{
    Eigen::MatrixXd m(a.rows(), a.cols());
    for (std::int32_t c = 0; c < a.cols(); ++c)
        for (std::int32_t r = 0; r < a.rows(); ++r)
            m(r, c) = a(r, c);
    return m;
}

inline Eigen::MatrixXcd toEigen(const ComplexMatrix& a)
{
    Eigen::MatrixXcd m(a.rows(), a.cols());
    for (std::int32_t c = 0; c < a.cols(); ++c)
        for (std::int32_t r = 0; r < a.rows(); ++r)
            m(r, c) = { a(r, c).re, a(r, c).im };
    return m;
}

inline RoomArray<double> fromEigen(const Eigen::MatrixXd& m)
{
    RoomArray<double> a;
    a.setSize2D(static_cast<std::int32_t>(m.rows()), static_cast<std::int32_t>(m.cols()));
    for (std::int32_t c = 0; c < a.cols(); ++c)
        for (std::int32_t r = 0; r < a.rows(); ++r)
            a(r, c) = m(r, c);
    return a;
}

inline ComplexMatrix fromEigen(const Eigen::MatrixXcd& m)
{
    ComplexMatrix a;
    a.setSize2D(static_cast<std::int32_t>(m.rows()), static_cast<std::int32_t>(m.cols()));
    for (std::int32_t c = 0; c < a.cols(); ++c)
        for (std::int32_t r = 0; r < a.rows(); ++r)
            a(r, c) = { m(r, c).real(), m(r, c).imag() };
    return a;
}

inline Eigen::MatrixXd gaussianMatrix(int rows, int cols, unsigned seed)
{
    // The engine restarts on each call, so equal arguments give equal matrices. Changing the fill
    // order below would change the data of every test that uses them.
    std::mt19937_64 engine(seed);
    std::normal_distribution<double> normal;
    Eigen::MatrixXd m(rows, cols);
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r)
            m(r, c) = normal(engine);
    return m;
}

inline Eigen::MatrixXcd gaussianComplexMatrix(int rows, int cols, unsigned seed)
{
    // The imaginary part has its own stream; with one seed for both, each entry would be a real
    // number times 1 + i.
    return gaussianMatrix(rows, cols, seed).cast<std::complex<double>>()
           + std::complex<double>(0.0, 1.0) * gaussianMatrix(rows, cols, seed + 1000u).cast<std::complex<double>>();
}

inline Eigen::MatrixXd randomOrthogonal(int n, unsigned seed)
{
    Eigen::HouseholderQR<Eigen::MatrixXd> qr(gaussianMatrix(n, n, seed));
    // Multiplying by the identity expands the stored reflector sequence into a dense matrix.
    return qr.householderQ() * Eigen::MatrixXd::Identity(n, n);
}

// Largest distance from each reference eigenvalue to the nearest computed one.
inline double eigenvalueDistance(const Eigen::VectorXcd& computed, const Eigen::VectorXcd& reference)
{
    double worst = 0.0;
    for (Eigen::Index i = 0; i < reference.size(); ++i)
    {
        double best = 1e300;
        for (Eigen::Index j = 0; j < computed.size(); ++j)
            best = std::min(best, std::abs(computed(j) - reference(i)));
        worst = std::max(worst, best);
    }
    // The reverse pass catches computed values that have no reference nearby: {1, 2, 5} against
    // {1, 2} gives 0 above and 3 here. A computed NaN loses every comparison, so its best stays
    // 1e300 and the caller's tolerance fails.
    for (Eigen::Index j = 0; j < computed.size(); ++j)
    {
        double best = 1e300;
        for (Eigen::Index i = 0; i < reference.size(); ++i)
            best = std::min(best, std::abs(computed(j) - reference(i)));
        worst = std::max(worst, best);
    }
    return worst;
}
