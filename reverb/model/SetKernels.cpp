/*
 * Turns vectors and matrix rows into sorted distinct sets, and values into counts per centre. The
 * row routines sort an index vector rather than the rows, then walk it once and compare each row
 * with the last one kept, which is enough because equal rows end up adjacent. The public two- and
 * three-column functions are thin wrappers that fix the column count. No state is held between
 * calls.
 */
#include "reverb/model/SetKernels.h"

#include "reverb/model/RoomNumerics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace
{
bool ascendingNaNLast(double a, double b) noexcept
{
    if (isNaN(a))
        return false;
    if (isNaN(b))
        return true;
    return a < b;
}

// Needed beside the tolerance test because subtracting equal infinities gives NaN, which would
// make them look distinct.
bool sameInfinity(double a, double b) noexcept
{
    return isInfinite(a) && isInfinite(b) && ((a > 0.0) == (b > 0.0));
}

// b joins the value a already kept; the tolerance is taken at `reference`.
bool sameValue(double kept, double candidate, double reference) noexcept
{
    // Halving the reference gives half its spacing. At 1.0 the tolerance is 2^-53, so 1.0 and its
    // upper neighbour 1 + 2^-52 stay distinct. With a NaN on either side both tests fail.
    return std::fabs(candidate - kept) < doubleSpacing(std::fabs(reference) / 2.0) || sameInfinity(kept, candidate);
}

bool rowLessOrEqual(const RoomArray<double>& m, std::int32_t i, std::int32_t j, std::int32_t columns) noexcept
{
    const std::int32_t rows = m.rows();
    for (std::int32_t c = 0; c < columns; ++c)
    {
        const double a = m[i + c * rows];
        const double b = m[j + c * rows];
        // A tie, including NaN against NaN, passes the decision to the next column: (1, 5) against
        // (1, 3) ties on 1 and is then settled by 5 < 3, giving false.
        if (a == b || (isNaN(a) && isNaN(b)))
            continue;
        return a < b || isNaN(b);
    }
    return true;
}

// Stable ascending order of the rows of an n x columns matrix.
std::vector<std::int32_t> sortedRowOrder(const RoomArray<double>& rows, std::int32_t columns)
{
    std::vector<std::int32_t> order(static_cast<std::size_t>(rows.rows()));
    std::iota(order.begin(), order.end(), 0);
    // Negating the swapped "less or equal" gives a strict "less", which std::stable_sort requires;
    // equal rows then compare false both ways and keep their input order.
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t i, std::int32_t j) {
        return ! rowLessOrEqual(rows, j, i, columns);
    });
    return order;
}

bool sameRow(const RoomArray<double>& m, std::int32_t kept, std::int32_t candidate, std::int32_t columns) noexcept
{
    const std::int32_t rows = m.rows();
    for (std::int32_t c = 0; c < columns; ++c)
    {
        const double a = m[kept + c * rows];
        const double b = m[candidate + c * rows];
        if (! sameValue(a, b, b))
            return false;
    }
    return true;
}

// For rows (2,1), (1,1), (2,1) the order is 1, 0, 2, so out is (1,1), (2,1), firstIndex is 2, 1
// and groupIndex is 2, 1, 2. Either index output may be null when the caller does not want it.
void uniqueRows(const RoomArray<double>& rows, std::int32_t columns, RoomArray<double>& out,
                RoomArray<double>* firstIndex, RoomArray<double>* groupIndex)
{
    const std::int32_t n = rows.cols() >= columns ? rows.rows() : 0;
    const std::vector<std::int32_t> order = sortedRowOrder(rows, columns);

    std::vector<std::int32_t> keptRows;
    std::vector<std::int32_t> group(static_cast<std::size_t>(n));
    for (std::int32_t k = 0; k < n; ++k)
    {
        const std::int32_t r = order[static_cast<std::size_t>(k)];
        // The stable order puts the lowest input index of a run of equal rows first, so the row
        // pushed here is the first occurrence.
        if (keptRows.empty() || ! sameRow(rows, keptRows.back(), r, columns))
            keptRows.push_back(r);
        // The size after a possible push is already the 1-based number of the current group; it is
        // stored at the input position r, not at the sorted position k.
        group[static_cast<std::size_t>(r)] = static_cast<std::int32_t>(keptRows.size());
    }

    const auto u = static_cast<std::int32_t>(keptRows.size());
    out.setSize2D(u, columns);
    for (std::int32_t k = 0; k < u; ++k)
        for (std::int32_t c = 0; c < columns; ++c)
            out(k, c) = rows(keptRows[static_cast<std::size_t>(k)], c);

    if (firstIndex != nullptr)
    {
        firstIndex->setSize1D(u);
        for (std::int32_t k = 0; k < u; ++k)
            (*firstIndex)[k] = keptRows[static_cast<std::size_t>(k)] + 1.0;
    }
    if (groupIndex != nullptr)
    {
        groupIndex->setSize1D(n);
        for (std::int32_t r = 0; r < n; ++r)
            (*groupIndex)[r] = group[static_cast<std::size_t>(r)];
    }
}
} // namespace

double doubleSpacing(double y) noexcept
{
    y = std::fabs(y);
    if (isNaN(y) || isInfinite(y))
        return std::numeric_limits<double>::quiet_NaN();
    if (y <= std::ldexp(1.0, -1022))
        return std::ldexp(1.0, -1074);
    // frexp returns a fraction in [0.5, 1), so 1.0 is 0.5 * 2^1 and its spacing is 2^(1 - 53) =
    // 2^-52.
    int e = 0;
    std::frexp(y, &e);
    return std::ldexp(1.0, e - 53);
}

void uniqueSorted(const RoomArray<double>& values, RoomArray<double>& out)
{
    // Working on a copy leaves values untouched until out is resized, which lets both be the same
    // array.
    std::vector<double> sorted(values.begin(), values.end());
    std::stable_sort(sorted.begin(), sorted.end(), ascendingNaNLast);

    std::vector<double> kept;
    for (double v : sorted)
        if (kept.empty() || ! sameValue(kept.back(), v, kept.back()))
            kept.push_back(v);

    out.setSizeRow(static_cast<std::int32_t>(kept.size()));
    for (std::int32_t k = 0; k < out.size(); ++k)
        out[k] = kept[static_cast<std::size_t>(k)];
}

bool rowLessOrEqual3(const RoomArray<double>& matrix, std::int32_t i, std::int32_t j) noexcept
{
    return rowLessOrEqual(matrix, i, j, 3);
}

bool rowLessOrEqual2(const RoomArray<double>& matrix, std::int32_t i, std::int32_t j) noexcept
{
    return rowLessOrEqual(matrix, i, j, 2);
}

void uniqueRows3(const RoomArray<double>& rows, RoomArray<double>& out)
{
    uniqueRows(rows, 3, out, nullptr, nullptr);
}

void uniqueRows2(const RoomArray<double>& rows, RoomArray<double>& out, RoomArray<double>& firstIndex,
                 RoomArray<double>& groupIndex)
{
    uniqueRows(rows, 2, out, &firstIndex, &groupIndex);
}

void countAtCentres(const RoomArray<double>& values, const RoomArray<double>& centres, RoomArray<double>& counts)
{
    const std::int32_t m = centres.size();
    // Upper edge of bin k (0-based); the last bin is open to +infinity.
    std::vector<double> upper(static_cast<std::size_t>(m > 0 ? m - 1 : 0));
    for (std::int32_t k = 0; k + 1 < m; ++k)
    {
        // Centres 1, 2, 4 give edges 1.5 and 3. The extra spacing puts a value exactly on an edge
        // into the lower bin: 1.5 counts for centre 1, and 3 for centre 2.
        const double edge = centres[k] + (centres[k + 1] - centres[k]) * 0.5;
        upper[static_cast<std::size_t>(k)] = edge + doubleSpacing(edge);
    }

    std::vector<double> tally(static_cast<std::size_t>(m), 0.0);
    // Without centres tally is empty, and the bin index 0 found below would lie outside it.
    if (m > 0)
        for (double v : values)
        {
            // NaN compares false with each edge, so the search would otherwise run to the end and
            // count it in the last bin.
            if (isNaN(v))
                continue;
            // First bin whose upper edge lies above v.
            const auto bin = std::upper_bound(upper.begin(), upper.end(), v) - upper.begin();
            tally[static_cast<std::size_t>(bin)] += 1.0;
        }

    counts.setSizeRow(m);
    for (std::int32_t k = 0; k < m; ++k)
        counts[k] = tally[static_cast<std::size_t>(k)];
}

void findFirstInMatrix(const RoomArray<bool>& mask, RoomArray<double>& out)
{
    for (std::int32_t i = 0; i < mask.size(); ++i)
        if (mask[i])
        {
            out.setSize1D(1);
            out[0] = i + 1.0;
            return;
        }
    out.setSize1D(0);
}
