#include "reverb/model/RoomModel.h"

#include "reverb/model/ComplexHelpers.h"
#include "reverb/model/ComplexMatrixFunctions.h"
#include "reverb/model/EigenDecomposition.h"
#include "reverb/model/RoomNumerics.h"
#include "reverb/model/SeededRandom.h"
#include "reverb/model/SingularValueDecomposition.h"

#include <cmath>
#include <limits>

namespace
{
// Constant gain with late reverberation off: tiny but not zero, so the lines
// never hold a denormal-prone exact silence loop.
constexpr double constantModeGain = 1.1920928955078125e-7; // 2^-23
constexpr double largestOrder = 64.0;
constexpr double fallbackOrder = 8.0;

std::int32_t orderOf(double numberOfFdnLines, const RoomModelPersistentState& state) noexcept
{
    double n = numberOfFdnLines;
    // Validation lets a NaN order through; keep the order of the last matrix.
    if (! std::isfinite(n))
        n = state.fdnMatrixResultValid ? double(state.fdnMatrixCached.rows()) : fallbackOrder;
    n = std::fmin(std::fmax(n, 0.0), largestOrder);
    return static_cast<std::int32_t>(n);
}

// Q = U V^T, column by column as sums over the columns of U.
void orthogonalFactor(const RoomArray<double>& U, const RoomArray<double>& V, std::int32_t n, RoomArray<double>& Q)
{
    Q.setSize2D(n, n);
    Q.fill(0.0);
    for (std::int32_t j = 0; j < n; ++j)
        for (std::int32_t k = 0; k < n; ++k)
        {
            const double w = V(j, k);
            for (std::int32_t r = 0; r < n; ++r)
                Q(r, j) += w * U(r, k);
        }
}
} // namespace

void RoomModel::buildFeedbackMatrix(RoomModelWorkspace& workspace, double numberOfFdnLines, double matrixSeed,
                                    double density, double enableLateReverberation, RoomArray<double>& result)
{
    RoomModelPersistentState& state = *workspace.persistentState;
    const double inputs[4] = { numberOfFdnLines, matrixSeed, density, enableLateReverberation };

    bool changed = true;
    if (! state.fdnMatrixCacheValid)
    {
        for (int i = 0; i < 4; ++i)
            state.fdnMatrixCacheInputs[i] = inputs[i];
        state.fdnMatrixCacheValid = true;
    }
    else
    {
        changed = false;
        for (int i = 0; i < 4; ++i)
            changed = changed || ! (inputs[i] == state.fdnMatrixCacheInputs[i]);
    }

    if (state.fdnMatrixResultValid && ! changed)
    {
        result = state.fdnMatrixCached;
        return;
    }

    const std::int32_t n = orderOf(numberOfFdnLines, state);
    for (int i = 0; i < 4; ++i)
        state.fdnMatrixCacheInputs[i] = inputs[i];

    result.setSize2D(n, n);
    result.fill(0.0);
    twisterSeed(state.twisterState, twisterSeedFromValue(matrixSeed));

    if (enableLateReverberation == 0.0)
        result.fill(constantModeGain);
    else if (n > 0)
    {
        RoomArray<double> A, U, s, V, Q;
        randomNormalMatrix(state.twisterState, n, A);

        bool finite = true;
        for (double x : A)
            finite = finite && std::isfinite(x);
        if (finite)
            singularValueDecomposition(A, U, s, V);
        else
        {
            U.setSize2D(n, n);
            U.fill(std::numeric_limits<double>::quiet_NaN());
            V = U;
        }
        orthogonalFactor(U, V, n, Q);

        ComplexMatrix W, D, P, X, Y;
        eigenDecomposition(Q, W, D);
        complexMatrixPower(D, density, P);
        complexMatrixMultiply(W, P, X);
        complexRightDivide(X, W, Y);

        // Column j takes column j - 1 of the power (column 1 takes column n):
        // density 0 is then a single ring through all lines.
        for (std::int32_t j = 0; j < n; ++j)
        {
            const std::int32_t source = n > 1 ? (j + n - 1) % n : j;
            for (std::int32_t r = 0; r < n; ++r)
                result(r, j) = Y(r, source).re;
        }
    }

    state.fdnMatrixCached = result;
    ++state.fdnMatrixVersion;
    state.fdnMatrixResultValid = result.rows() != 0 && result.cols() != 0;
}
