/*
 * Checks a float ring with aligned storage: its fill value, wrapping, limits on counts and
 * positions, and copies that own their data. Reading and writing move two separate positions, and
 * both wrap at the size.
 */
#include "platform/AlignedRingBuffer.h"
#include "platform/AlignedMemory.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

TEST(AlignedRingBuffer, DataIsAlignedAndFilled)
{
    for (int size : { 1, 5, 4096, 8192 })
    {
        AlignedRingBuffer ring(size, 0.25f);
        EXPECT_TRUE(Platform::isAligned(ring.data())) << size;
        EXPECT_EQ(ring.getSize(), size);
        EXPECT_EQ(ring.data()[size - 1], 0.25f);
    }
}

TEST(AlignedRingBuffer, WriteAndReadWrapAroundInTwoPieces)
{
    AlignedRingBuffer ring(8, 0.0f);
    std::vector<float> in(6);
    std::iota(in.begin(), in.end(), 1.0f);
    std::vector<float> out(6, -1.0f);

    ring.write(in.data(), 6);
    ring.read(out.data(), 6, false);
    EXPECT_EQ(out, in);

    // Second round crosses the end of the storage.
    std::iota(in.begin(), in.end(), 10.0f);
    // Starts at 6: 10 and 11 go to places 6 and 7, then 12 to 15 to places 0 to 3, which leaves
    // the position at (6 + 6) % 8 = 4.
    ring.write(in.data(), 6);
    EXPECT_EQ(ring.getWritePosition(), 4);
    EXPECT_EQ(ring.data()[7], 11.0f);
    EXPECT_EQ(ring.data()[0], 12.0f);
    ring.read(out.data(), 6, true);
    EXPECT_EQ(out, in);
    EXPECT_EQ(ring.getReadPosition(), 4);
    EXPECT_EQ(ring.data()[0], 0.0f); // cleared back to the fill value

    // Negative positions wrap from the end: 8 - 3 = 5.
    ring.setReadPosition(-3);
    EXPECT_EQ(ring.getReadPosition(), 5);
}

TEST(AlignedRingBuffer, CountsBeyondTheSizeAreClamped)
{
    AlignedRingBuffer ring(4, 0.0f);
    std::vector<float> in(10, 1.0f), out(10, -1.0f);
    // Cut to 4, one full turn, so the position is back at 0. The read is cut likewise and leaves
    // out[4] alone.
    ring.write(in.data(), 10);
    ring.read(out.data(), 10, false);
    EXPECT_EQ(out[3], 1.0f);
    EXPECT_EQ(out[4], -1.0f);
    ring.write(in.data(), -5); // ignored
    EXPECT_EQ(ring.getWritePosition(), 0);
}

TEST(AlignedRingBuffer, CopiesOwnTheirStorageAndStayAligned)
{
    AlignedRingBuffer original(100, 0.0f);
    original.data()[42] = 3.0f;
    original.setWritePosition(17);

    AlignedRingBuffer copy(original);
    // Changed after the copy was made, so storage shared between the two would show 4 in both.
    original.data()[42] = 4.0f;
    EXPECT_EQ(copy.data()[42], 3.0f);
    EXPECT_EQ(copy.getWritePosition(), 17);
    EXPECT_TRUE(Platform::isAligned(copy.data()));

    AlignedRingBuffer small(3, 1.0f);
    small = original; // grows its storage
    EXPECT_EQ(small.getSize(), 100);
    EXPECT_EQ(small.data()[42], 4.0f);
    EXPECT_TRUE(Platform::isAligned(small.data()));

    std::vector<AlignedRingBuffer> owners;
    for (int i = 0; i < 20; ++i) // reallocation moves the buffers
        owners.emplace_back(64, static_cast<float>(i));
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_TRUE(Platform::isAligned(owners[static_cast<size_t>(i)].data()));
        // The last place is checked, since a move that lost the storage or its size would show
        // there.
        EXPECT_EQ(owners[static_cast<size_t>(i)].data()[63], static_cast<float>(i));
    }
}
