/*
 * Checks RoomModel::buildFeedbackMatrix, which takes the orthogonal factor of a seeded Gaussian
 * matrix, raises it to the power given by the density and moves the columns one place on. build()
 * runs it on the fixture's model, whose persistent state carries the random generator, the cached
 * result and the last usable order from call to call. The order of builds within a test therefore
 * matters, while each test starts with a new model. Expected values come from Eigen's SVD on the
 * same random draws, after unshifted() has removed the column move.
 */
#include "AlgebraTestSupport.h"

#include "reverb/model/RoomModel.h"
#include "reverb/model/SeededRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

class FeedbackMatrix : public ::testing::Test
{
protected:
    // Must be declared before the two references below: members are initialised in declaration
    // order, and both reach into this object.
    std::unique_ptr<RoomModel> model = std::make_unique<RoomModel>();
    RoomModelWorkspace& workspace = model->workspace;
    RoomModelPersistentState& state = *workspace.persistentState;

    RoomArray<double> build(double n, double seed, double density, double late = 1.0)
    {
        RoomArray<double> result;
        RoomModel::buildFeedbackMatrix(workspace, n, seed, density, late, result);
        return result;
    }

    // Undoes the one-place column shift: column j of the power went to column j + 1.
    static Eigen::MatrixXd unshifted(const RoomArray<double>& result)
    {
        const Eigen::MatrixXd m = toEigen(result);
        const Eigen::Index n = m.cols();
        Eigen::MatrixXd power(n, n);
        // The modulus brings the last column of the power back from column 0.
        for (Eigen::Index j = 0; j < n; ++j)
            power.col(j) = m.col((j + 1) % n);
        return power;
    }

    // Polar factor U V^T of the seeded Gaussian, by the independent reference.
    static Eigen::MatrixXd seededPolarFactor(int n, double seed)
    {
        TwisterState twister {};
        twisterSeed(twister, twisterSeedFromValue(seed));
        RoomArray<double> gaussian;
        // Seeding and drawing must match the model's own sequence exactly, or the reference
        // belongs to a different Gaussian.
        randomNormalMatrix(twister, n, gaussian);
        Eigen::JacobiSVD<Eigen::MatrixXd> svd(toEigen(gaussian), Eigen::ComputeFullU | Eigen::ComputeFullV);
        // With A = U S V^T, leaving out the singular values S gives the orthogonal matrix nearest
        // to A.
        return svd.matrixU() * svd.matrixV().transpose();
    }

    // A seed whose orthogonal factor is a rotation (determinant +1): without a
    // lone eigenvalue -1 every fractional power stays real, so the power laws
    // hold exactly for the real result.
    static double rotationSeed(int n)
    {
        double seed = 1.0;
        while (seededPolarFactor(n, seed).determinant() < 0.0)
            seed += 1.0;
        return seed;
    }

    // Compares bytes, so 0.0 and -0.0 count as different. The shapes are tested first so that
    // memcmp reads no further than either array.
    static bool bitIdentical(const RoomArray<double>& a, const RoomArray<double>& b)
    {
        return a.rows() == b.rows() && a.cols() == b.cols()
               && std::memcmp(a.data(), b.data(), sizeof(double) * static_cast<std::size_t>(a.size())) == 0;
    }
};
} // namespace

TEST_F(FeedbackMatrix, LateReverberationOffGivesTheConstantEverywhere)
{
    for (const double seed : { 0.0, 5.0 })
        for (const double density : { 0.0, 0.4, 1.0 })
        {
            // With late reverberation at 0 the order still sets the size, but neither seed nor
            // density may influence the contents.
            const RoomArray<double> result = build(16.0, seed, density, 0.0);
            ASSERT_EQ(result.rows(), 16);
            ASSERT_EQ(result.cols(), 16);
            for (double x : result)
                ASSERT_EQ(x, 1.1920928955078125e-7);
        }
}

TEST_F(FeedbackMatrix, DensityZeroIsTheRingPermutation)
{
    for (const double n : { 8.0, 13.0, 64.0 })
    {
        const RoomArray<double> result = build(n, 3.0, 0.0);
        const Eigen::MatrixXd m = toEigen(result);
        const int size = static_cast<int>(n);
        Eigen::MatrixXd ring = Eigen::MatrixXd::Zero(size, size);
        // Any matrix to the power 0 is the identity. Moving its columns one place on puts the last
        // unit column first, so for order 8 the ones are at (7,0), (0,1), (1,2) and so on. Order
        // 13 shows that sizes other than powers of two are kept.
        ring(size - 1, 0) = 1.0;
        for (int j = 1; j < size; ++j)
            ring(j - 1, j) = 1.0;
        EXPECT_LT((m - ring).cwiseAbs().maxCoeff(), 1e-12) << n;
    }
}

TEST_F(FeedbackMatrix, DensityOneIsTheShiftedPolarFactorOfTheSeededGaussian)
{
    for (const double n : { 8.0, 32.0, 64.0 })
    {
        const RoomArray<double> result = build(n, 7.0, 1.0);
        const Eigen::MatrixXd m = toEigen(result);
        const int size = static_cast<int>(n);
        SCOPED_TRACE(size);
        // The column move is a permutation and cannot spoil orthogonality, so this holds without
        // undoing it.
        EXPECT_LT((m.transpose() * m - Eigen::MatrixXd::Identity(size, size)).cwiseAbs().maxCoeff(), 1e-12);
        EXPECT_LT((unshifted(result) - seededPolarFactor(size, 7.0)).cwiseAbs().maxCoeff(), 1e-10);
    }
}

TEST_F(FeedbackMatrix, IntermediateDensityIsTheOrthogonalPrincipalPower)
{
    const double seed = rotationSeed(16);
    const RoomArray<double> half = build(16.0, seed, 0.5);
    const Eigen::MatrixXd root = unshifted(half);
    const Eigen::MatrixXd q = seededPolarFactor(16, seed);
    // Density is an exponent: the matrix for 0.5 is a square root of the full one. This is true of
    // the power alone, so the column move has to be undone first.
    EXPECT_LT((root * root - q).cwiseAbs().maxCoeff(), 1e-10);
    EXPECT_LT((root.transpose() * root - Eigen::MatrixXd::Identity(16, 16)).cwiseAbs().maxCoeff(), 1e-10);
}

TEST_F(FeedbackMatrix, SameInputsGiveBitIdenticalMatricesAndTheCacheDrawsNothing)
{
    const RoomArray<double> first = build(24.0, 4.0, 0.7);
    const TwisterState afterFirst = state.twisterState;
    const RoomArray<double> cached = build(24.0, 4.0, 0.7);
    EXPECT_TRUE(bitIdentical(first, cached));
    EXPECT_EQ(0, std::memcmp(&afterFirst, &state.twisterState, sizeof(TwisterState)));

    // A build with another seed and one of another size come in between, so nothing they leave in
    // the shared state may show in the repeated result.
    build(24.0, 9.0, 0.7);
    build(12.0, 1.0, 0.2);
    const RoomArray<double> again = build(24.0, 4.0, 0.7);
    EXPECT_TRUE(bitIdentical(first, again));
}

TEST_F(FeedbackMatrix, DifferentSeedsGiveDifferentMatricesAndSeedZeroIsTheDefault)
{
    const RoomArray<double> one = build(8.0, 1.0, 1.0);
    const RoomArray<double> two = build(8.0, 2.0, 1.0);
    EXPECT_GT((toEigen(one) - toEigen(two)).cwiseAbs().maxCoeff(), 0.1);

    const RoomArray<double> zero = build(8.0, 0.0, 1.0);
    // Seed 0 is mapped to 5489, the usual default seed of the Mersenne Twister, so both must give
    // the same bits.
    const RoomArray<double> standard = build(8.0, 5489.0, 1.0);
    EXPECT_TRUE(bitIdentical(zero, standard));
}

TEST_F(FeedbackMatrix, ADensityChangeKeepsTheRandomMixing)
{
    const double seed = rotationSeed(10);
    const Eigen::MatrixXd full = unshifted(build(10.0, seed, 1.0));
    const Eigen::MatrixXd quarter = unshifted(build(10.0, seed, 0.25));
    // Four factors of density 0.25 add up to exponent 1. That works only if both builds start from
    // the same random factor, so a change of density must not draw a new one.
    const Eigen::MatrixXd fourth = quarter * quarter * quarter * quarter;
    EXPECT_LT((fourth - full).cwiseAbs().maxCoeff(), 1e-10);
}

TEST_F(FeedbackMatrix, ANaNInputRecomputesOnEveryCall)
{
    // NaN does not compare equal even to itself, so a stored NaN density can never match the next
    // request.
    const RoomArray<double> first = build(8.0, 3.0, notANumber);
    const TwisterState afterCompute = state.twisterState;
    // Advance the twister: a cached copy would leave it advanced, a
    // recomputation reseeds and draws the same numbers again.
    randomNormal(state.twisterState);
    build(8.0, 3.0, notANumber);
    EXPECT_EQ(0, std::memcmp(&afterCompute, &state.twisterState, sizeof(TwisterState)));
    EXPECT_EQ(first.rows(), 8);
}

TEST_F(FeedbackMatrix, ANaNOrderKeepsTheLastUsableOrder)
{
    // A new model has no earlier order to fall back on and uses 8.
    const RoomArray<double> fresh = build(notANumber, 1.0, 1.0);
    EXPECT_EQ(fresh.rows(), 8);
    EXPECT_EQ(fresh.cols(), 8);

    build(32.0, 1.0, 1.0);
    const RoomArray<double> kept = build(notANumber, 1.0, 1.0);
    EXPECT_EQ(kept.rows(), 32);
    for (double x : kept)
        ASSERT_TRUE(std::isfinite(x));
    // The kept order also applies when seed and density change, and in the constant matrix for
    // late reverberation off.
    EXPECT_EQ(build(notANumber, 2.0, 0.5).rows(), 32);
    EXPECT_EQ(build(notANumber, 2.0, 0.5, 0.0).rows(), 32);

    // An order far too large is limited to 64, before it can set the size of any array.
    const RoomArray<double> huge = build(1e12, 1.0, 0.0);
    EXPECT_EQ(huge.rows(), 64);
}
