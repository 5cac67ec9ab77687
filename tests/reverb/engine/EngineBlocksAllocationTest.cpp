// The blocks must not allocate on the audio thread once warmed up (counted by
// tests/support/AllocationCounter, which also sees the malloc calls of the FFT
// and matrix libraries).
#include "reverb/engine/QRTConvolutionArray.h"
#include "reverb/engine/QRTMatrixMixer.h"
#include "reverb/engine/QRTMultiTapDelaySet.h"
#include "reverb/engine/QRTPhaseModulator.h"

#include "tests/support/TestSignals.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>


namespace
{
// One engine-like configuration of all four blocks.
struct Blocks
{
    // These sizes are shared by the buffers and the calls below; `taps` is the response length of
    // each line.
    static constexpr int lines = 32, inputs = 4, outputs = 8, taps = 128;

    QRTMultiTapDelaySet delays;
    QRTConvolutionArray filters;
    QRTMatrixMixer feedback, wet;
    QRTPhaseModulator modulator;
    std::vector<int> lineDelays, reflectionDelays;
    std::vector<float> reflectionGains, responses;
    QRTFloatMatrix feedbackMatrix, wetMatrix, lineOut, loopIn, wetOut;
    std::vector<float> input;
    // Kept as a member so that configure() does not build a vector, which would be counted as an
    // allocation.
    const std::vector<int> channelCounts { lines };

    Blocks()
    {
        // Delays run from 300 to 517 samples, all longer than the largest chunk of 256. chunk()
        // depends on this order of sizes, as it reads the lines before it writes the feedback for
        // the same chunk.
        for (int i = 0; i < lines; ++i)
            lineDelays.push_back(300 + 7 * i);
        // One delay and one gain for each pair of line and input, 128 in all, with delays from 50
        // to 177.
        for (int i = 0; i < lines * inputs; ++i)
        {
            reflectionDelays.push_back(50 + i);
            reflectionGains.push_back(0.1f);
        }
        responses = TestSignals::noise(static_cast<std::size_t>(lines * taps), 1);
        feedbackMatrix.resize(lines, lines);
        feedbackMatrix.setData(TestSignals::noise(feedbackMatrix.data.size(), 2));
        for (auto& v : feedbackMatrix.data)
            v *= 0.05f;
        wetMatrix.resize(lines, outputs);
        wetMatrix.setData(TestSignals::noise(wetMatrix.data.size(), 3));
        input = TestSignals::noise(static_cast<std::size_t>(256 * inputs), 4);
        // Comes last because it hands all the data filled in above to the blocks.
        configure();
    }

    // The control-rate apply with unchanged results.
    void configure()
    {
        delays.resize(lines);
        delays.prepareWithTaps(256, lineDelays, inputs, reflectionDelays, reflectionGains);
        delays.setModes(3, 1, 256);
        filters.setFilters(taps, channelCounts, responses);
        feedback.setMatrix(feedbackMatrix);
        feedback.setCrossfade(1, 256);
        wet.setMatrix(wetMatrix);
        wet.setCrossfade(1, 256);
        modulator.setup(lines, 0.001f, 0.5f, 3);
    }

    // Takes one chunk round the loop: reflections in, lines out, filters, feedback matrix,
    // modulator, back into the lines. `f` may be at most 256, the number of frames `input` holds
    // per channel.
    void chunk(int f)
    {
        lineOut.resize(f, lines);
        loopIn.resize(f, lines);
        wetOut.resize(f, outputs);
        delays.writeReflectionTaps(input.data(), f, inputs);
        delays.readAll(lineOut.data.data(), f);
        filters.process(lineOut.data.data(), lineOut.data.data(), f);
        feedback.apply(lineOut, loopIn);
        modulator.process(loopIn.data.data(), loopIn.data.data(), f);
        // The loop signal is made from this chunk's line output, so it can be written only after
        // the read, and the position moves on only once both are done.
        delays.writeTap0(loopIn.data.data(), f);
        // Takes the filtered line output, not `loopIn`, so the feedback matrix and the modulator
        // reach the wet output only through later chunks.
        wet.apply(lineOut, wetOut);
        delays.advance(f);
    }
};
} // namespace

// Settings are reapplied in each round, so both configure() and the audio path must run without
// allocating.
TEST(EngineBlocksAllocation, SteadyStateProcessingAllocatesNothing)
{
    Blocks blocks;
    // Warm-up: every chunk length of the pattern once.
    const int pattern[] = { 256, 256, 232, 128, 16, 1 };
    for (int f : pattern)
        blocks.chunk(f);

    long allocations = 0;
    {
        const CountAllocations counter;
        for (int round = 0; round < 20; ++round)
        {
            blocks.configure();
            for (int f : pattern)
                blocks.chunk(f);
        }
        // Read inside the counter's scope and checked outside it, so nothing the test framework
        // allocates is counted.
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0);
}

// The same check at larger sizes: a 256 by 256 matrix, and 64 channels with 2048 taps each.
TEST(EngineBlocksAllocation, LargestMixerAndLongResponsesAllocateNothingAfterWarmUp)
{
    QRTMatrixMixer mixer;
    QRTFloatMatrix m, x, y;
    m.resize(256, 256);
    m.setData(TestSignals::noise(m.data.size(), 5));
    mixer.setMatrix(m);
    mixer.setCrossfade(1, 256);
    QRTConvolutionArray array;
    const std::vector<int> counts { 64 };
    const auto responses = TestSignals::noise(64 * 2048, 6);
    array.setFilters(2048, counts, responses);
    std::vector<float> io = TestSignals::noise(64 * 256, 7);
    // Both chunk lengths used later are run once here. With 100 frames, the planar block takes up
    // only the first 6400 values of `io`.
    for (int f : { 256, 100 })
    {
        x.resize(f, 256);
        y.resize(f, 256);
        mixer.apply(x, y);
        array.process(io.data(), io.data(), f);
    }

    long allocations = 0;
    {
        const CountAllocations counter;
        for (int round = 0; round < 4; ++round)
        {
            mixer.setMatrix(m);
            array.setFilters(2048, counts, responses);
            // Going back to 256 after 100 would show an allocation if the shorter chunk had given
            // memory back.
            for (int f : { 256, 100, 256 })
            {
                x.resize(f, 256);
                y.resize(f, 256);
                mixer.apply(x, y);
                array.process(io.data(), io.data(), f);
            }
        }
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0);
}

// Guards the two tests above, since a counter that saw nothing would let them pass with zero.
TEST(EngineBlocksAllocation, CounterSeesNewMallocAndAlignedAllocations)
{
    // Through volatile pointers, so that the compiler cannot drop the pairs.
    void* (*volatile allocate)(std::size_t) = &std::malloc;
    // aligned_alloc is called below with a size that is a multiple of the alignment, 128 for 64,
    // as the C standard first required.
    void* (*volatile allocateAligned)(std::size_t, std::size_t) = &std::aligned_alloc;
    long allocations = 0, releases = 0;
    {
        const CountAllocations counter;
        std::free(allocate(16));
        std::free(allocateAligned(64, 128));
        // Makes two allocations, the vector object and its eight floats. With the two direct calls
        // that gives the minimum of 4 expected below, and as many releases.
        auto* p = new std::vector<float>(8);
        delete p;
        allocations = counter.count();
        releases = counter.releases();
    }
    EXPECT_GE(allocations, 4);
    EXPECT_GE(releases, 4);
}
