/*
 * Chooses the integer vectors from which the delay lines' directions and the image sources are
 * built. latticeDirections is the way in: it compares line count and grid mode with those of the
 * last call and hands back the stored result when both match, otherwise it runs computeLattice and
 * stores what comes out. The cache lives in the workspace's persistent state; without that state
 * each call computes afresh. Rows come out shortest first, and there can be fewer of them than the
 * line count asks for.
 */
#include "reverb/model/RoomModel.h"

#include "reverb/model/DirectionHelpers.h"
#include "reverb/model/RoomGeometryCounts.h"
#include "reverb/model/SortingHelpers.h"

#include <cstdint>
#include <vector>

namespace
{
// The limits are tested before the cast because converting an out-of-range double to int32 is
// undefined in C++. NaN becomes 0, and 3e9 becomes 2147483647.
std::int32_t toInt32Saturating(double x) noexcept
{
    const double r = roundHalfAway(x);
    if (isNaN(r))
        return 0;
    if (r >= 2147483647.0)
        return 2147483647;
    if (r <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<std::int32_t>(r);
}

struct Vector3i
{
    std::int32_t x, y, z;
};

// The shortest distinct integer directions: candidates sorted by squared
// length (ties by candidate order), skipping zero and whole multiples of a
// direction already taken. With spatialGrid 0 only the floor direction may
// point downwards.
void computeLattice(double lineCount, double spatialGrid, RoomArray<double>& result)
{
    const std::int32_t wanted = RoomGeometry::lineCountOf(lineCount);
    const double bound = RoomGeometry::gridBound(lineCount);

    RoomArray<double> range;
    if (wanted > 0)
        unitStepRange(-bound, bound, range);
    const std::int32_t width = range.size();

    RoomArray<double> X, Y, Z;
    if (spatialGrid != 0.0)
        cubeGrid(range, X, Y, Z);
    else
    {
        // The floor direction first, then the upper half space z = 0 .. g.
        const std::int32_t layers = width > 0 ? (width + 1) / 2 : 0;
        // With a range of -2 .. 2, width is 5 and layers is 3, which makes 5 * 5 * 3 + 1 = 76
        // candidates. The Z index then starts at 5 - 3 = 2, where range holds 0.
        const std::int32_t candidates = width > 0 ? width * width * layers + 1 : 0;
        X.setSize1D(candidates);
        Y.setSize1D(candidates);
        Z.setSize1D(candidates);
        if (candidates > 0)
        {
            // Standing first gives the floor direction the smallest tie term, so it sorts ahead of
            // the other vectors of length 1.
            X[0] = 0.0;
            Y[0] = 0.0;
            Z[0] = -1.0;
            std::int32_t position = 1;
            for (std::int32_t k = 0; k < layers; ++k)
                for (std::int32_t j = 0; j < width; ++j)
                    for (std::int32_t i = 0; i < width; ++i, ++position)
                    {
                        X[position] = range[i];
                        Y[position] = range[j];
                        Z[position] = range[width - layers + k];
                    }
        }
    }

    const std::int32_t candidates = X.size();
    RoomArray<double> keys;
    keys.setSize1D(candidates);
    // The tie term rises linearly to exactly 0.999, below the gap of 1 between
    // squared lengths, so equal lengths keep candidate order.
    const double tieStep = candidates > 1 ? 0.999 / double(candidates - 1) : 0.0;
    for (std::int32_t k = 0; k < candidates; ++k)
        keys[k] = (X[k] * X[k] + Y[k] * Y[k]) + Z[k] * Z[k] + double(k) * tieStep;
    RoomArray<std::int32_t> order;
    sortWithIndex(keys, order);

    // No component is larger than bound, so no larger factor can occur between two candidates.
    const std::int32_t maxFactor = toInt32Saturating(bound);
    std::vector<Vector3i> selected;
    selected.reserve(static_cast<std::size_t>(wanted));
    for (std::int32_t k = 0; k < candidates && static_cast<std::int32_t>(selected.size()) < wanted; ++k)
    {
        // order holds 1-based positions.
        const std::int32_t at = order[k] - 1;
        const Vector3i c { toInt32Saturating(X[at]), toInt32Saturating(Y[at]), toInt32Saturating(Z[at]) };
        if (c.x == 0 && c.y == 0 && c.z == 0)
            continue;

        bool multiple = false;
        // Sorting by length puts a direction before its multiples: (1, 0, 0) is taken first, and
        // (2, 0, 0) then matches it with f = 2. Factors are positive, so (-1, 0, 0) counts as a
        // direction of its own.
        for (const Vector3i& s : selected)
        {
            for (std::int32_t f = 2; f <= maxFactor && ! multiple; ++f)
                multiple = c.x == toInt32Saturating(double(f) * s.x) && c.y == toInt32Saturating(double(f) * s.y)
                           && c.z == toInt32Saturating(double(f) * s.z);
            if (multiple)
                break;
        }
        if (! multiple)
            selected.push_back(c);
    }

    const std::int32_t rows = static_cast<std::int32_t>(selected.size());
    result.setSize2D(rows, 3);
    for (std::int32_t r = 0; r < rows; ++r)
    {
        result(r, 0) = selected[static_cast<std::size_t>(r)].x;
        result(r, 1) = selected[static_cast<std::size_t>(r)].y;
        result(r, 2) = selected[static_cast<std::size_t>(r)].z;
    }
}
} // namespace

void RoomModel::latticeDirections(RoomModelWorkspace& space, double lineCount, double spatialGrid,
                                  RoomArray<double>& result)
{
    RoomModelPersistentState* state = space.persistentState.get();
    if (state == nullptr)
    {
        computeLattice(lineCount, spatialGrid, result);
        return;
    }

    // Stays true on the first call, so that storing the inputs below is not mistaken for a cache
    // hit.
    bool changed = true;
    if (! state->latticeCacheValid)
    {
        state->latticeCacheInputs[0] = lineCount;
        state->latticeCacheInputs[1] = spatialGrid;
        state->latticeCacheValid = true;
    }
    else
        changed = ! (lineCount == state->latticeCacheInputs[0] && spatialGrid == state->latticeCacheInputs[1]);

    if (state->latticeResultValid && ! changed)
    {
        result = state->latticeDirectionsCached;
        return;
    }

    state->latticeCacheInputs[0] = lineCount;
    state->latticeCacheInputs[1] = spatialGrid;
    computeLattice(lineCount, spatialGrid, state->latticeDirectionsCached);
    // An empty result is not marked usable, so the next call computes again even for equal inputs.
    state->latticeResultValid = state->latticeDirectionsCached.rows() >= 1;
    result = state->latticeDirectionsCached;
}
