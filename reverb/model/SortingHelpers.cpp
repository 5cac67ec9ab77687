/*
 * Sorts vectors with a fixed place for NaN, finds the smallest element and builds per-row sums and
 * offsets. The array overloads forward to the pointer versions, and the sorts share two strict
 * orderings that treat NaN as equal to NaN.
 */
#include "reverb/model/SortingHelpers.h"

#include "reverb/model/ExtremeWithIndex.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

namespace
{

// NaN is one class above every number, so a stable sort keeps NaNs in order.
bool ascendingNaNLast(double a, double b) noexcept
{
    return ! isNaN(a) && (isNaN(b) || a < b);
}

bool descendingNaNFirst(double a, double b) noexcept
{
    // Two NaNs must compare false both ways to keep the ordering strict.
    if (isNaN(a))
        return ! isNaN(b);
    return ! isNaN(b) && a > b;
}
} // namespace

void sortWithIndex(RoomArray<double>& x, RoomArray<std::int32_t>& indices)
{
    const std::int32_t n = x.size();
    std::vector<std::int32_t> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Positions are sorted instead of values, so x stays unchanged while the comparator reads it.
    // For (3, NaN, 1) the order is 2, 0, 1, giving x = (1, 3, NaN) and indices = (3, 1, 2).
    std::stable_sort(order.begin(), order.end(),
                     [&x](std::int32_t a, std::int32_t b) { return ascendingNaNLast(x[a], x[b]); });

    std::vector<double> sorted(static_cast<std::size_t>(n));
    for (std::int32_t k = 0; k < n; ++k)
        sorted[static_cast<std::size_t>(k)] = x[order[static_cast<std::size_t>(k)]];

    indices.setSize1D(n);
    for (std::int32_t k = 0; k < n; ++k)
    {
        x[k] = sorted[static_cast<std::size_t>(k)];
        indices[k] = order[static_cast<std::size_t>(k)] + 1;
    }
}

void sortAscending(double* x, std::int32_t n)
{
    if (n > 1)
        std::stable_sort(x, x + n, ascendingNaNLast);
}

void sortDescending(double* x, std::int32_t n)
{
    if (n > 1)
        std::stable_sort(x, x + n, descendingNaNFirst);
}

void sortAscending(RoomArray<double>& x)
{
    sortAscending(x.data(), x.size());
}

void sortDescending(RoomArray<double>& x)
{
    sortDescending(x.data(), x.size());
}

ValueWithIndex minWithIndex(const double* v, std::int32_t n) noexcept
{
    return extremeWithIndex(v, n, [](double a, double b) { return a < b; });
}

ValueWithIndex minWithIndex(const RoomArray<double>& v) noexcept
{
    return minWithIndex(v.data(), v.size());
}

void rowSums3(const RoomArray<double>& A, RoomArray<double>& sums)
{
    // Fewer than three columns give an empty result rather than a read past the matrix.
    const std::int32_t n = A.cols() >= 3 ? A.rows() : 0;
    RoomArray<double> result;
    result.setSize1D(n);
    for (std::int32_t i = 0; i < n; ++i)
        result[i] = (A(i, 0) + A(i, 1)) + A(i, 2);
    sums = std::move(result);
}

void offsetRows(const RoomArray<double>& A, const RoomArray<double>& b, RoomArray<double>& C)
{
    const std::int32_t r = A.rows();
    const std::int32_t c = A.cols();
    const std::int32_t m = b.size();
    std::int32_t rows = 0;
    // A single row or element stretches to the other's length; otherwise the shorter length wins.
    // One row with four offsets gives 4 rows, three rows with five offsets give 3, and three with
    // two give 2.
    if (r > 0)
        rows = (m == 1 || (r != 1 && m >= r)) ? r : m;

    // Building the result aside keeps A and b readable to the end, even when C is one of them.
    RoomArray<double> result;
    result.setSize2D(rows, c);
    for (std::int32_t j = 0; j < c; ++j)
        for (std::int32_t i = 0; i < rows; ++i)
            result(i, j) = A(r == 1 ? 0 : i, j) + b[m == 1 ? 0 : i];
    C = std::move(result);
}
