// The meters' hand-over from an audio thread to the editor.
#include "framework/core/MeterLevels.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <limits>
#include <thread>

TEST(MeterLevels, TakesTheHighestPeakSinceTheLastLookAndPassesOverBrokenSamples)
{
    KZ::MeterLevels levels;
    levels.publish(3, 0.2f);
    levels.publish(3, -0.7f); // a negative peak counts by its size
    levels.publish(3, 0.4f);
    levels.publish(3, std::numeric_limits<float>::quiet_NaN());
    levels.publish(3, std::numeric_limits<float>::infinity());
    levels.publish(-1, 1.0f);
    levels.publish(KZ::MeterLevels::capacity, 1.0f);
    EXPECT_FLOAT_EQ(levels.take(3), 0.7f);
    EXPECT_FLOAT_EQ(levels.take(3), 0.0f); // taken: the next look starts from silence
    EXPECT_FLOAT_EQ(levels.take(0), 0.0f);
    EXPECT_FLOAT_EQ(levels.take(KZ::MeterLevels::capacity), 0.0f);
    EXPECT_FLOAT_EQ(levels.take(-1), 0.0f);

    levels.setNumChannels(1000);
    EXPECT_EQ(levels.getNumChannels(), KZ::MeterLevels::capacity);
    levels.setNumChannels(-2);
    EXPECT_EQ(levels.getNumChannels(), 0);
}

TEST(MeterLevels, NoPeakIsLostBetweenAWriterAndAReader)
{
    // The writer publishes one loud peak among quiet ones on every channel;
    // whatever the interleaving, the reader sees each loud peak once.
    KZ::MeterLevels levels;
    constexpr int rounds = 2000;
    constexpr int channels = 8;
    std::atomic<bool> done { false };
    std::thread writer([&] {
        for (int round = 0; round < rounds; ++round)
            for (int c = 0; c < channels; ++c)
                levels.publish(c, round == rounds / 2 ? 0.9f + 0.01f * static_cast<float>(c) : 0.1f);
        done = true;
    });
    std::array<float, channels> highest {};
    for (;;)
    {
        const bool last = done.load();
        for (int c = 0; c < channels; ++c)
            highest[static_cast<size_t>(c)] = std::max(highest[static_cast<size_t>(c)], levels.take(c));
        if (last)
            break;
        std::this_thread::yield();
    }
    writer.join();
    for (int c = 0; c < channels; ++c)
        EXPECT_FLOAT_EQ(highest[static_cast<size_t>(c)], 0.9f + 0.01f * static_cast<float>(c)) << c;
}
