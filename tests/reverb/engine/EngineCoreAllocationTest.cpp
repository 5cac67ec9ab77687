// The engine must not allocate on the audio thread once warmed up with steady
// parameters (counted by tests/support/AllocationCounter).
#include "reverb/engine/QRT3DReverbImpl.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

namespace
{
struct Shape
{
    int lines, sources, speakers;
};
} // namespace

// Each shape gets a fresh engine, so nothing one shape has already allocated can hide an
// allocation in the next.
TEST(ReverbEngineAllocation, SteadyParametersProcessWithoutAllocating)
{
    const Shape shapes[] = { { 8, 1, 2 }, { 16, 16, 12 }, { 64, 8, 22 } };
    for (const Shape& shape : shapes)
    {
        SCOPED_TRACE(shape.lines);
        QRT3DReverbImpl engine;
        engine.setUpdateInterval(64);
        engine.setup(1, 256);
        engine.setRoomParameter(14, shape.lines);
        engine.setRoomParameter(29, shape.sources);
        engine.setRoomParameter(30, shape.speakers);
        // Without this wait the build could finish during the counted blocks, and the hand-over
        // would be measured instead of the steady state.
        engine.waitUntilBuilt();

        const int block = 512;
        const std::vector<float> in = TestSignals::noise(static_cast<std::size_t>(shape.sources * block), 5);
        std::vector<float> out(static_cast<std::size_t>(shape.speakers * block));
        std::vector<float> out2(static_cast<std::size_t>(shape.speakers * block));
        // These 8 blocks, 4096 samples, take over the built shape and stay uncounted.
        for (int b = 0; b < 8; ++b)
            engine.process(block, in.data(), out.data(), out2.data());
        // Shows that the requested shape is in use, not the default single source.
        ASSERT_EQ(engine.getInputChannels(), shape.sources);

        long allocations = 0;
        {
            const CountAllocations counting;
            // At 512 samples every block reaches an apply point; at 32, with the interval of 64,
            // only every second one does.
            for (int b = 0; b < 50; ++b)
                engine.process(block, in.data(), out.data(), out2.data());
            // Blocks shorter than the interval, as a host may send.
            for (int b = 0; b < 50; ++b)
                engine.process(32, in.data(), out.data(), out2.data());
            // Read before the counter's scope ends, which keeps the test macro below out of the
            // count.
            allocations = counting.count();
        }
        EXPECT_EQ(allocations, 0);
    }
}
