/*
 * Exercises the store that holds parameter values by index until they are used: single writes,
 * reads, whole-store assignment and access to all values through a callback. Writes are filtered
 * by index and finiteness but not by parameter range, so whoever takes values out must limit them.
 * A refused value leaves the earlier one in place.
 */
#include "reverb/engine/QRTPendingParameters.h"

#include "reverb/engine/QRT3DReverb.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

TEST(PendingParameters, NonFiniteValuesAndIndicesOutsideTheStoreAreRefused)
{
    auto store = std::make_unique<QRTPendingParameters>();
    ASSERT_TRUE(store->writeParameter(1908, 4.0));
    ASSERT_TRUE(store->writeParameter(0, 0.25));
    ASSERT_TRUE(store->writeParameter(4095, 3.0));

    // The integer extremes are included because an index check that first did arithmetic on them
    // could overflow.
    const struct { int index; double value; } refused[] = {
        { 1908, NaN },
        { 1908, inf },
        { 1908, -inf },
        { 0, NaN },
        { -1, 1.0 },
        { 4096, 1.0 },
        { INT_MIN, 1.0 },
        { INT_MAX, 1.0 },
        // Coordinates that lead outside the store: source kind 20, speaker 400 of kind 1.
        { QRT3DReverb::getSourceParameterIndex(20, 0), 1.0 },
        { QRT3DReverb::getSpeakerParameterIndex(10, 400), 1.0 },
    };
    for (const auto& c : refused)
        EXPECT_FALSE(store->writeParameter(c.index, c.value)) << c.index << " = " << c.value;

    // Indices 1908 and 0 were targets of refused writes, and 4095 borders the refused 4096; each
    // must keep its first value. Reads outside the store give 0 instead of failing.
    EXPECT_EQ(store->readParameter(1908), 4.0);
    EXPECT_EQ(store->readParameter(0), 0.25);
    EXPECT_EQ(store->readParameter(4095), 3.0);
    EXPECT_EQ(store->readParameter(-1), 0.0);
    EXPECT_EQ(store->readParameter(4096), 0.0);
}

TEST(PendingParameters, FiniteValuesAreStoredUnchangedEvenOutsideTheirRange)
{
    auto store = std::make_unique<QRTPendingParameters>();
    // 1893 has the range 8 to 64 and 1907 moves in whole steps, yet 1e9 and 0.5 must come back
    // exactly: the store neither clamps nor rounds. Unassigned indices such as 2000 hold values as
    // well.
    const struct { int index; double value; } accepted[] = {
        { QRT3DReverb::getSourceParameterIndex(1, 3), 0.25 },
        { 1893, 1e9 },
        { 1910, -48000 },
        { 1907, 0.5 },
        { 1911, 7 },
        { 2000, -1e-300 },
    };
    for (const auto& c : accepted)
    {
        EXPECT_TRUE(store->writeParameter(c.index, c.value));
        EXPECT_EQ(store->readParameter(c.index), c.value);
    }
    EXPECT_EQ(store->readParameter(259), 0.25);
}

TEST(PendingParameters, AssignTakesAWholeStoreButKeepsValuesWhereItIsNotFinite)
{
    auto store = std::make_unique<QRTPendingParameters>();
    store->writeParameter(5, 0.75);

    // assign takes a bare pointer without a length, so the array must hold
    // QRTPendingParameters::size values.
    std::vector<double> values(QRTPendingParameters::size, 1.0);
    values[5] = NaN;
    values[6] = inf;
    store->assign(values.data());

    EXPECT_EQ(store->readParameter(0), 1.0);
    // Index 5 keeps its earlier 0.75; index 6 was never written and so still reads the initial 0.
    EXPECT_EQ(store->readParameter(5), 0.75);
    EXPECT_EQ(store->readParameter(6), 0.0);
    EXPECT_EQ(store->readParameter(4095), 1.0);

    double sum = 0.0;
    store->withValues([&sum](const double* all) {
        for (int i = 0; i < QRTPendingParameters::size; ++i)
            sum += all[i];
    });
    // All entries are 1 except index 5 with 0.75 and index 6 with 0. These sums are exact in
    // double, so no tolerance is needed.
    EXPECT_EQ(sum, double(QRTPendingParameters::size - 2) + 0.75);
}
