/*
 * Pins the random number chain from the seed up: Twister words, the rule turning a double into a
 * seed, the ziggurat tables, then uniform and normal deviates and whole matrices. Each test owns a
 * TwisterState that has to be seeded before drawing, and each draw advances it, so equal seeds and
 * equal call orders must give equal numbers. Word and matrix tests compare exactly, while the
 * distribution tests use fixed seeds with statistical bounds.
 */
#include "reverb/model/RoomModel.h"
#include "reverb/model/SeededRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

TEST(SeededRandom, TwisterFollowsTheReferenceSequenceAcrossBlockRegenerations)
{
    TwisterState state {};
    twisterSeed(state, 5489u);
    std::uint32_t first = 0, second = 0;
    twisterNextWords(state, first, second);
    EXPECT_EQ(first, 3499211612u);
    EXPECT_EQ(second, 581869302u);

    // The standard library's mt19937 is an independent reference implementation.
    for (std::uint32_t seed : { 5489u, 12u, 4294967295u })
    {
        // The state is reused after thousands of draws, so seeding has to reset the read position
        // as well as the words.
        twisterSeed(state, seed);
        std::mt19937 reference(seed);
        // 2000 pairs are 4000 words. A block holds 624, so the run crosses several regenerations,
        // and the order within each pair is checked too.
        for (int i = 0; i < 2000; ++i)
        {
            twisterNextWords(state, first, second);
            ASSERT_EQ(first, reference()) << "seed " << seed << " pair " << i;
            ASSERT_EQ(second, reference()) << "seed " << seed << " pair " << i;
        }
    }
}

TEST(SeededRandom, SeedFromValueFollowsTheSeedRules)
{
    // The value is truncated, and a result of zero is replaced by 5489: 0.7 becomes 0 and then
    // 5489, while 12.9 becomes 12. Negative values and NaN also give 5489, and anything too large
    // for 32 bits saturates at 4294967295.
    const struct
    {
        double value;
        std::uint32_t seed;
    } cases[] = {
        { 0.0, 5489u },
        { 0.7, 5489u },
        { 12.0, 12u },
        { 12.9, 12u },
        { -3.0, 5489u },
        { std::numeric_limits<double>::quiet_NaN(), 5489u },
        { -std::numeric_limits<double>::infinity(), 5489u },
        { std::numeric_limits<double>::infinity(), 4294967295u },
        { 4294967296.0, 4294967295u },
        { 4294967295.5, 4294967295u },
        { 128.0, 128u },
    };
    for (const auto& c : cases)
        EXPECT_EQ(twisterSeedFromValue(c.value), c.seed) << "value " << c.value;
}

TEST(SeededRandom, InitialisedStateEqualsSeed5489)
{
    auto space = std::make_unique<RoomModelWorkspace>();
    // Clearing comes first and initialising second, so the seeded state is what remains. The words
    // and the index must both match, or the first draws would differ from an explicit seeding.
    RoomModel::clearPersistentState(*space);
    RoomModel::initPersistentState(*space);
    TwisterState seeded {};
    twisterSeed(seeded, 5489u);
    const TwisterState& initial = space->persistentState->twisterState;
    EXPECT_EQ(0, std::memcmp(initial.words, seeded.words, sizeof(seeded.words)));
    EXPECT_EQ(initial.index, seeded.index);
}

TEST(SeededRandom, ZigguratTablesHoldTheTellingRows)
{
    const struct
    {
        int i;
        double x, f;
    } rows[] = {
        { 0, 0.0, 1.0 },
        { 1, 0.215241895984875, 0.977101701267673 },
        { 2, 0.286174591792068, 0.959879091800108 },
        { 128, 1.53534257144151, 0.307697412504292 },
        { 254, 3.44927829856143, 0.00260907274610216 },
        { 255, 3.65415288536101, 0.0012602859304986 },
        { 256, 3.91075795952492, 0.000477467764609386 },
    };
    // Row 256 is read below, so both tables need at least 257 entries. The tolerance is relative,
    // which makes it zero for X[0]: that entry must be exactly 0.
    const double* X = zigguratEdges();
    const double* F = zigguratDensities();
    for (const auto& row : rows)
    {
        EXPECT_NEAR(X[row.i], row.x, 1e-12 * row.x) << "X[" << row.i << "]";
        EXPECT_NEAR(F[row.i], row.f, 1e-12 * row.f) << "F[" << row.i << "]";
    }
    // Equal-area layers: X[i + 1] (F[i] - F[i + 1]) is the same for every layer.
    for (int i = 1; i < 255; ++i)
        EXPECT_NEAR(X[i + 1] * (F[i] - F[i + 1]), 0.004928673233974633, 1e-12);
}

TEST(SeededRandom, NormalDeviatesHaveUnitMomentsAndReachTheTail)
{
    TwisterState state {};
    twisterSeed(state, 5489u);
    constexpr int count = 1000000;
    double sum = 0.0, sumSquares = 0.0;
    int beyondTail = 0;
    for (int i = 0; i < count; ++i)
    {
        const double x = randomNormal(state);
        ASSERT_TRUE(std::isfinite(x));
        sum += x;
        sumSquares += x * x;
        // The threshold is X[255] from the table test above. A million draws should pass it about
        // 258 times, with a standard deviation near 16, so the bounds 150 and 380 leave more than
        // six deviations on either side.
        beyondTail += std::fabs(x) > 3.65415288536101 ? 1 : 0;
    }
    const double mean = sum / count;
    const double variance = sumSquares / count - mean * mean;
    // The standard error of the mean is 1 / sqrt(1000000) = 0.001, so 0.005 allows five of them.
    // The fixed seed makes the outcome the same on each run.
    EXPECT_NEAR(mean, 0.0, 0.005);
    EXPECT_NEAR(variance, 1.0, 0.01);
    // P(|x| > 3.654) = 2.58e-4: the tail sampler must be in use.
    EXPECT_GT(beyondTail, 150);
    EXPECT_LT(beyondTail, 380);
}

TEST(SeededRandom, UniformNumbersLieInTheHalfOpenUnitInterval)
{
    TwisterState state {};
    twisterSeed(state, 7u);
    // Start values at the opposite ends let the first draw replace both.
    double lowest = 1.0, highest = 0.0;
    for (int i = 0; i < 100000; ++i)
    {
        const double u = uniformOpen53(state);
        lowest = std::min(lowest, u);
        highest = std::max(highest, u);
    }
    EXPECT_GE(lowest, 0.0);
    // Among 100000 uniform draws the chance that none falls below 0.001 is about e^-100, so this
    // shows that the range is really filled. Zero itself is allowed, one is not.
    EXPECT_LT(lowest, 1e-3);
    EXPECT_LT(highest, 1.0);
    EXPECT_GT(highest, 1.0 - 1e-3);
}

TEST(SeededRandom, ReseedingRepeatsTheMatrixAndOtherSeedsDiffer)
{
    TwisterState state {};
    RoomArray<double> first, again, other;
    twisterSeed(state, 3u);
    randomNormalMatrix(state, 8.0, first);
    twisterSeed(state, 3u);
    // Order 8.9 truncates to 8, so this must repeat the first matrix bit for bit.
    randomNormalMatrix(state, 8.9, again);
    twisterSeed(state, 4u);
    randomNormalMatrix(state, 8.0, other);

    ASSERT_EQ(first.rows(), 8);
    ASSERT_EQ(first.cols(), 8);
    ASSERT_EQ(again.rows(), 8);
    EXPECT_EQ(0, std::memcmp(first.data(), again.data(), sizeof(double) * 64));
    EXPECT_NE(0, std::memcmp(first.data(), other.data(), sizeof(double) * 64));

    // Column-major draw order: element (r, c) is draw c * n + r.
    twisterSeed(state, 3u);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(randomNormal(state), first[i]);
}

TEST(SeededRandom, UnusableOrdersGiveAnEmptyMatrix)
{
    TwisterState state {};
    twisterSeed(state, 1u);
    RoomArray<double> result;
    // NaN, a negative order, 0.5 (which truncates to 0) and an order far too large to allocate all
    // have to end as an empty matrix.
    for (double n : { std::numeric_limits<double>::quiet_NaN(), -4.0, 0.5, 1e300 })
    {
        randomNormalMatrix(state, n, result);
        EXPECT_EQ(result.size(), 0) << "n " << n;
    }
}

TEST(SeededRandom, CorruptIndexRegeneratesInsteadOfReadingOutside)
{
    for (std::int32_t index : { -7, 625, 1 << 30 })
    {
        TwisterState state {};
        twisterSeed(state, 5489u);
        // Set after seeding, because seeding writes the index itself. The three values lie below
        // the block, just past its 624 words, and far beyond it.
        state.index = index;
        std::uint32_t first = 0, second = 0;
        twisterNextWords(state, first, second);
        // Same as a fresh block: the first regeneration of seed 5489.
        EXPECT_EQ(first, 3499211612u) << index;
        EXPECT_EQ(second, 581869302u) << index;
    }
}
