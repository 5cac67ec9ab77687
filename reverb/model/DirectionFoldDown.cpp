#include "reverb/model/DirectionFoldDown.h"

#include "reverb/model/SetKernels.h"

#include <cmath>
#include <vector>

namespace
{
// Weight still held by imaginary directions below which propagation stops.
constexpr double settledImaginaryWeight = 1e-4;

// In a closed triangulation the imaginary weight at least halves per pass;
// the bound only ends the loop for hulls that are not closed.
constexpr int maxPropagationPasses = 200;

bool triangleUses(const RoomArray<double>& triangles, double index) noexcept
{
    for (double entry : triangles)
        if (entry == index)
            return true;
    return false;
}
} // namespace

void foldImaginaryDirections(DirectionList& list, RoomArray<double>& triangles, std::int32_t realCount,
                             RoomArray<double>& fold)
{
    const std::int32_t x = realCount < 0 ? 0 : (realCount > list.size() ? list.size() : realCount);
    const std::int32_t t = triangles.cols() == 3 ? triangles.rows() : 0;

    // 1. Drop unused imaginary directions, from the last one backwards.
    for (std::int32_t v = list.size(); v > x; --v)
    {
        if (triangleUses(triangles, v))
            continue;
        list.remove(v - 1);
        for (double& entry : triangles)
            if (entry > v)
                entry -= 1.0;
    }
    const std::int32_t n = list.size();

    // 2. Spreading matrix: an imaginary direction shares its power evenly
    // over the entries of the distinct triangles around it.
    std::vector<double> S(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
    auto at = [&S, n](std::int32_t r, std::int32_t c) -> double& {
        return S[static_cast<std::size_t>(r) + static_cast<std::size_t>(c) * static_cast<std::size_t>(n)];
    };
    for (std::int32_t k = 0; k < n; ++k)
        at(k, k) = 1.0;

    RoomArray<double> around, distinct, first;
    RoomArray<bool> isSelf;
    for (std::int32_t j = x; j < n; ++j)
    {
        const double self = j + 1.0;
        std::int32_t count = 0;
        for (std::int32_t r = 0; r < t; ++r)
            if (triangles(r, 0) == self || triangles(r, 1) == self || triangles(r, 2) == self)
                ++count;
        around.setSize2D(count, 3);
        for (std::int32_t r = 0, row = 0; r < t; ++r)
            if (triangles(r, 0) == self || triangles(r, 1) == self || triangles(r, 2) == self)
            {
                for (std::int32_t c = 0; c < 3; ++c)
                    around(row, c) = triangles(r, c);
                ++row;
            }
        uniqueRows3(around, distinct);

        // Flattened column by column; only the first entry naming the
        // direction itself is dropped.
        isSelf.setSize2D(distinct.rows(), 3);
        for (std::int32_t i = 0; i < distinct.size(); ++i)
            isSelf[i] = distinct[i] == self;
        findFirstInMatrix(isSelf, first);

        const std::int32_t entries = distinct.size() - (first.empty() ? 0 : 1);
        for (std::int32_t r = 0; r < n; ++r)
            at(r, j) = 0.0;
        if (entries <= 0)
            continue;
        const double share = 1.0 / entries;
        for (std::int32_t i = 0; i < distinct.size(); ++i)
        {
            if (! first.empty() && i + 1 == static_cast<std::int32_t>(first[0]))
                continue;
            const double w = distinct[i];
            if (w >= 1.0 && w <= n)
                at(static_cast<std::int32_t>(w) - 1, j) = share;
        }
    }

    // 3. Propagation: what lands on imaginary directions is spread again
    // until the real directions hold practically all of it.
    std::vector<double> settled = S;
    std::vector<double> f(static_cast<std::size_t>(n)), next(static_cast<std::size_t>(n));
    for (std::int32_t j = x; j < n; ++j)
    {
        for (std::int32_t r = 0; r < n; ++r)
            f[static_cast<std::size_t>(r)] = at(r, j);
        for (int pass = 0; pass < maxPropagationPasses; ++pass)
        {
            double imaginary = 0.0;
            for (std::int32_t r = x; r < n; ++r)
                imaginary += f[static_cast<std::size_t>(r)];
            if (! (imaginary > settledImaginaryWeight))
                break;
            for (std::int32_t r = 0; r < n; ++r)
            {
                double sum = 0.0;
                for (std::int32_t c = 0; c < n; ++c)
                    sum += at(r, c) * f[static_cast<std::size_t>(c)];
                next[static_cast<std::size_t>(r)] = sum;
            }
            f.swap(next);
        }
        for (std::int32_t r = 0; r < n; ++r)
            settled[static_cast<std::size_t>(r) + static_cast<std::size_t>(j) * static_cast<std::size_t>(n)]
                = f[static_cast<std::size_t>(r)];
    }

    // 4. Power shares of the real directions to amplitude gains.
    fold.setSize2D(x, n);
    for (std::int32_t c = 0; c < n; ++c)
        for (std::int32_t r = 0; r < x; ++r)
            fold(r, c) = std::sqrt(
                settled[static_cast<std::size_t>(r) + static_cast<std::size_t>(c) * static_cast<std::size_t>(n)]);
}
