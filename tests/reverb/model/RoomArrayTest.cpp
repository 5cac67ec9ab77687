/*
 * Checks the growth rule, shape handling and block ownership of RoomArray, a column-major array
 * with 32-bit sizes. The growth rule is tested first as a plain function, then through setSize2D,
 * whose capacities follow from it. Later tests cover exact reservation, views on borrowed storage,
 * and the difference between copying and moving. Capacity and size are checked apart, because an
 * emptied shape keeps its block.
 */
#include "reverb/model/RoomArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>

namespace
{
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();
} // namespace

TEST(RoomArray, GrowthRuleStartsAtSixteenDoublesAndSaturatesAtInt32Max)
{
    struct Case
    {
        std::int32_t capacity;
        std::int64_t needed;
        std::int32_t expected;
    };
    // Doubling starts from the current capacity, so 40 becomes 80 and not a power of two. From
    // 2^29 one doubling gives 2^30, still one short of the need, and the next would overflow
    // int32, hence int32Max.
    const Case cases[] = {
        { 0, 1, 16 },
        { 0, 21, 32 },
        { 16, 17, 32 },
        { 16, 16, 16 },
        { 40, 41, 80 },
        { 1 << 29, (std::int64_t(1) << 30) + 1, int32Max },
        { 0, (std::int64_t(1) << 30) + 1, int32Max },
        { 1 << 30, (std::int64_t(1) << 30) + 1, int32Max },
    };
    for (const auto& c : cases)
        EXPECT_EQ(roomArrayGrownCapacity(c.capacity, c.needed), c.expected) << c.capacity << " -> " << c.needed;

    EXPECT_THROW(roomArrayGrownCapacity(0, std::int64_t(int32Max) + 1), std::bad_alloc);
}

TEST(RoomArray, SetSize2DGrowsByTheRuleAndKeepsContents)
{
    RoomArray<double> a;
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(a.size(), 0);
    EXPECT_EQ(a.capacity(), 0);
    EXPECT_FALSE(a.ownsBlock());

    a.setSize2D(3, 7);
    EXPECT_EQ(a.capacity(), 32);
    EXPECT_EQ(a.size(), 21);
    EXPECT_EQ(a.rows(), 3);
    EXPECT_EQ(a.cols(), 7);
    EXPECT_TRUE(a.ownsBlock());
    for (std::int32_t i = 0; i < a.size(); ++i)
        a[i] = double(i);
    EXPECT_EQ(a(2, 1), 5.0); // column-major

    a.setSize2D(11, 3); // 33 elements: capacity doubles, contents move along
    EXPECT_EQ(a.capacity(), 64);
    for (std::int32_t i = 0; i < 21; ++i)
        ASSERT_EQ(a[i], double(i));

    a.setSize2D(-4, 2); // a negative size is an empty shape, not a huge one
    EXPECT_EQ(a.size(), 0);
    EXPECT_EQ(a.capacity(), 64);

    // 65536 x 65536 is 2^32, which 32-bit arithmetic would wrap to 0, so the product must be taken
    // wider before it is checked.
    EXPECT_THROW(a.setSize2D(1 << 16, 1 << 16), std::bad_alloc);
    EXPECT_EQ(a.capacity(), 64);
}

TEST(RoomArray, ReserveIsExactAndANegativeRequestFailsWithoutChange)
{
    RoomArray<std::int32_t> a;
    a.reserve(5);
    EXPECT_EQ(a.capacity(), 5);
    a.reserve(3);
    EXPECT_EQ(a.capacity(), 5);
    EXPECT_THROW(a.reserve(-1), std::bad_alloc);
    EXPECT_EQ(a.capacity(), 5);
    EXPECT_TRUE(a.ownsBlock());
}

TEST(RoomArray, ViewsAreNeverFreedAndCopyOutWhenTheyGrow)
{
    double storage[4] = { 1, 2, 3, 4 };
    {
        auto view = RoomArray<double>::view(storage, 4);
        EXPECT_FALSE(view.ownsBlock());
        EXPECT_EQ(view.capacity(), 4);
        EXPECT_EQ(view.data(), storage);

        // Six elements exceed the four borrowed ones, so the array moves to a block of its own,
        // and the later write of 100 must not reach storage.
        view.setSize1D(6);
        EXPECT_TRUE(view.ownsBlock());
        EXPECT_NE(view.data(), storage);
        EXPECT_EQ(view[3], 4.0);
        view[0] = 100.0;
    }
    EXPECT_EQ(storage[0], 1.0);
}

TEST(RoomArray, CopiesAreDeepAndMovesTakeTheBlock)
{
    RoomArray<double> a;
    a.setSize2D(2, 2);
    a.fill(7.0);

    RoomArray<double> b = a;
    b[0] = 1.0;
    EXPECT_EQ(a[0], 7.0);
    EXPECT_EQ(b.rows(), 2);
    EXPECT_EQ(b.cols(), 2);

    const double* block = a.data();
    RoomArray<double> c = std::move(a);
    EXPECT_EQ(c.data(), block);
    EXPECT_EQ(a.data(), nullptr);

    c = b;
    EXPECT_EQ(c.data(), block); // enough capacity: the block is reused
    EXPECT_EQ(c[0], 1.0);
}
