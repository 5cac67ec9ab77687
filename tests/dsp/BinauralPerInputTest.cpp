/*
 * Renders the same seeded noise through two renderers, one allowed to use the per-input form and
 * one held to the direction form, and compares their output block by block. The render helper
 * drives both runs: before each block it lets a case move speakers or set parameters, and after it
 * records which form is active. The first test then needs a minimum number of switches and a
 * difference that stays at rounding level in each block. The second test repeats a rest, a move
 * and another rest on one renderer while counting allocations.
 */
#include "dsp/Implementation.h"
#include "tests/dsp/RendererTesting.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using Duvo::Implementation;
using RendererTesting::setSystemParameters;

namespace
{
// Two braced values are enough to make one: distance then stays at 1.5 and mode at 0. The renderer
// reads the position through pointers to these fields, so a speaker has to stay in place while a
// block is processed.
struct Speaker
{
    float azimuth, elevation, distance = 1.5f;
    int mode = 0;
};

// The speakers of a 7.1.4 layout (less the LFE): fixed directions, as the
// renderer sees a speaker bed.
std::vector<Speaker> speakerBed()
{
    return { { 30, 0 },   { -30, 0 }, { 0, 0 },    { 90, 0 },   { -90, 0 },  { 150, 0 },
             { -150, 0 }, { 45, 45 }, { -45, 45 }, { 135, 45 }, { -135, 45 } };
}

std::vector<float> noise(int n, unsigned seed)
{
    std::vector<float> x(static_cast<size_t>(n));
    unsigned state = seed;
    for (auto& v : x)
    {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }
    return x;
}

struct Rendered
{
    std::vector<float> left, right;
    // Strictly increasing from 0 and in step with perInput. A block ends where the next one
    // starts, and the last one ends at the total length.
    std::vector<int> blockStarts;
    std::vector<char> perInput; // per block
};

using At = std::function<bool(int)>;
using Change = std::function<void(Implementation&, const At&, std::vector<Speaker>&)>;

// Renders noise from the speakers in the given block sizes (cycled); before
// each block `change(lib, at, speakers)` may move speakers or set parameters,
// where at(t) says whether the block holds the t-th 512-sample mark.
Rendered
render(bool allowPerInput, int total, int numSpeakers, const std::vector<int>& blocks,
       const std::function<void(Implementation&, const std::function<bool(int)>&, std::vector<Speaker>&)>& change)
{
    Implementation lib;
    setSystemParameters(lib);
    // Set before the first block, so the run with false is a pure direction-form reference from
    // start to end.
    lib.allowPerInputForm(allowPerInput);
    auto speakers = speakerBed();
    // Keeps the first speakers of the bed: a count of 1 leaves only the one at azimuth 30. The bed
    // is rebuilt for each run, so moves made in one run do not carry into the next.
    speakers.resize(static_cast<size_t>(numSpeakers));
    std::vector<std::vector<float>> audio;
    // Each speaker gets its own seed, so a mix-up between inputs would change the sum. Both runs
    // use the same seeds and therefore the same audio.
    for (size_t i = 0; i < speakers.size(); ++i)
        audio.push_back(noise(total, 7 + static_cast<unsigned>(i)));
    Rendered out;
    out.left.assign(static_cast<size_t>(total), 0.0f);
    out.right.assign(static_cast<size_t>(total), 0.0f);
    std::vector<Duvo::InputChannel> inputs(speakers.size());
    int index = 0;
    for (int b = 0; b < total; ++index)
    {
        // The last block is cut to what remains. With nine blocks of 512 and one of 441, six
        // cycles cover 30294 of 30720 samples, so the next block shrinks from 512 to 426.
        const int n = std::min(blocks[static_cast<size_t>(index) % blocks.size()], total - b);
        // Blocks cover the samples without gaps or overlap, so a mark inside the run falls in
        // exactly one block, whatever the sizes. A change takes effect from the start of that
        // block: in the 441 case mark 20 is sample 10240, which lies in the block starting at
        // 10098.
        change(
            lib, [b, n](int mark) { return b <= mark * 512 && mark * 512 < b + n; }, speakers);
        for (size_t i = 0; i < speakers.size(); ++i)
        {
            // Refilled for each block because change may alter the mode, which is copied here, or
            // touch the speaker vector that the pointers refer to. The audio pointer also has to
            // advance by b.
            inputs[i].mode = speakers[i].mode;
            inputs[i].audio = audio[i].data() + b;
            inputs[i].azimuth = &speakers[i].azimuth;
            inputs[i].elevation = &speakers[i].elevation;
            inputs[i].distance = &speakers[i].distance;
        }
        lib.process(inputs, out.left.data() + b, out.right.data() + b, n);
        out.blockStarts.push_back(b);
        // Read after process, so it tells which form the renderer was in once this block was done.
        out.perInput.push_back(lib.isPerInputFormActive() ? 1 : 0);
        b += n;
    }
    return out;
}

float peakOf(const std::vector<float>& x)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::abs(v));
    return peak;
}
} // namespace

// The per-input form against the direction form: the same output within float
// rounding through rest, a speaker moving and coming back, a table reload, the
// diffuse path and block sizes the per-input form cannot take; at every switch
// between the forms the difference stays at rounding level (no click).
TEST(BinauralPerInput, MatchesTheDirectionFormThroughRestChangesAndSwitches)
{
    struct Case
    {
        std::string name;
        std::vector<int> blocks;
        Change change;
        // A lower bound on changes between neighbouring blocks; the form of the first block is not
        // itself a switch. A sequence such as d, P, d, P counts 3, and a minimum of 0 accepts any
        // count, leaving only the output comparison.
        int minSwitches; // per-input entries and exits the case must see
        int speakers = 11;
    };
    // Speaker 3 starts at azimuth 90, so the second change restores its first position exactly.
    // The two moves split the run into three stretches of rest.
    const auto moveAndBack = [](Implementation&, const At& at, std::vector<Speaker>& speakers) {
        if (at(20))
            speakers[3].azimuth = 70.0f;
        if (at(40))
            speakers[3].azimuth = 90.0f;
    };
    const std::vector<Case> cases = {
        { "resting, 512", { 512 }, [](Implementation&, const At&, std::vector<Speaker>&) {}, 1 },
        { "a speaker moves and comes back, 512", { 512 }, moveAndBack, 4 },
        { "256", { 256 }, moveAndBack, 4 },
        { "one speaker (its response is summed at once)",
          { 512 },
          [](Implementation&, const At& at, std::vector<Speaker>& speakers) {
              if (at(20))
                  speakers[0].azimuth = 50.0f;
          },
          3,
          1 },
        { "64", { 64 }, moveAndBack, 4 },
        { "alternating 256 and 512 never rests on one partitioning", { 256, 512 }, moveAndBack, 0 },
        { "1024", { 1024 }, moveAndBack, 4 },
        { "an odd block now and then", { 512, 512, 512, 512, 512, 512, 512, 512, 512, 441 }, moveAndBack, 4 },
        { "glide mode rests once it arrives",
          { 512 },
          [](Implementation&, const At& at, std::vector<Speaker>& speakers) {
              if (at(0))
                  for (auto& speaker : speakers)
                      speaker.mode = 1;
              if (at(20))
                  speakers[5].azimuth = 120.0f;
          },
          3 },
        { "table reload",
          { 512 },
          [](Implementation& lib, const At& at, std::vector<Speaker>&) {
              if (at(20))
                  lib.setParameter(1, 0.0f);
              if (at(40))
                  lib.setParameter(1, 1.0f);
          },
          4 },
        { "diffuse path with pre-delay, share changes",
          { 512 },
          [](Implementation& lib, const At& at, std::vector<Speaker>&) {
              if (at(0))
              {
                  lib.setParameter(7, 0.4f);
                  lib.setParameter(18, 1.0f);
                  lib.setParameter(8, 0.5f);
              }
              if (at(25))
                  lib.setParameter(7, 0.7f);
          },
          3 },
        // Without the low path the per-input form leaves the direction
        // histories to be remade: after a short or a long rest, across a
        // table set-up and a rate change (histories grown), with the diffuse sum.
        { "one speaker moving soon after each switch",
          { 512 },
          [](Implementation&, const At& at, std::vector<Speaker>& speakers) {
              // Marks 8, 15, 22 and so on to 57 make eight moves, which take the speaker from
              // azimuth 30 to 110.
              for (int mark = 8; mark < 60; mark += 7)
                  if (at(mark))
                      speakers[0].azimuth += 10.0f;
          },
          10,
          1 },
        { "the low path comes and goes while the inputs rest",
          { 512 },
          [](Implementation& lib, const At& at, std::vector<Speaker>& speakers) {
              if (at(20))
                  lib.setParameter(2, 0.0f);
              if (at(35))
                  lib.setParameter(2, 1.0f);
              if (at(50))
                  speakers[4].azimuth = -60.0f;
          },
          5 },
        { "a rate change while the inputs rest",
          { 512 },
          [](Implementation& lib, const At& at, std::vector<Speaker>& speakers) {
              if (at(20))
                  lib.setIntSetting(96000);
              if (at(45))
                  speakers[4].azimuth = -60.0f;
          },
          4 },
        { "a rate change just after a speaker moves",
          { 512 },
          [](Implementation& lib, const At& at, std::vector<Speaker>& speakers) {
              if (at(20))
                  speakers[4].azimuth = -60.0f;
              if (at(22))
                  lib.setIntSetting(96000);
          },
          3 },
        { "the diffuse path, a speaker moves and comes back",
          { 512 },
          [&moveAndBack](Implementation& lib, const At& at, std::vector<Speaker>& speakers) {
              if (at(0))
              {
                  lib.setParameter(7, 0.3f);
                  lib.setParameter(18, 1.0f);
              }
              // Captured by reference, which holds because moveAndBack is declared before the
              // cases and outlives them.
              moveAndBack(lib, at, speakers);
          },
          4 },
        { "low path (equaliser mode 0)",
          { 512 },
          [](Implementation& lib, const At& at, std::vector<Speaker>& speakers) {
              if (at(0))
                  lib.setParameter(2, 0.0f);
              if (at(20))
                  speakers[0].elevation = 20.0f;
          },
          3 },
    };
    const int total = 60 * 512;
    for (const auto& c : cases)
    {
        // Both runs call the same change function, so a case must keep no state of its own between
        // calls.
        const auto direction = render(false, total, c.speakers, c.blocks, c.change);
        const auto perInput = render(true, total, c.speakers, c.blocks, c.change);
        ASSERT_EQ(direction.blockStarts, perInput.blockStarts) << c.name;
        int switches = 0;
        for (size_t k = 1; k < perInput.perInput.size(); ++k)
            switches += perInput.perInput[k] != perInput.perInput[k - 1] ? 1 : 0;
        std::string modes;
        for (char m : perInput.perInput)
            modes += m != 0 ? 'P' : 'd';
        EXPECT_GE(switches, c.minSwitches) << c.name << ": " << modes;
        EXPECT_EQ(std::count(direction.perInput.begin(), direction.perInput.end(), 1), 0) << c.name;

        // Relative to the louder ear's peak over the whole reference run, about 100 dB below it.
        // The check that follows rejects a silent reference, against which equal silence would
        // prove nothing.
        const float tolerance = 1e-5f * std::max(peakOf(direction.left), peakOf(direction.right));
        ASSERT_GT(tolerance, 0.0f) << c.name;
        for (size_t k = 0; k < perInput.blockStarts.size(); ++k)
        {
            const int begin = perInput.blockStarts[k];
            const int end = k + 1 < perInput.blockStarts.size() ? perInput.blockStarts[k + 1] : total;
            float worst = 0.0f;
            for (int s = begin; s < end; ++s)
            {
                const auto i = static_cast<size_t>(s);
                worst = std::max({ worst, std::abs(perInput.left[i] - direction.left[i]),
                                   std::abs(perInput.right[i] - direction.right[i]) });
            }
            ASSERT_LE(worst, tolerance) << c.name << ", block " << k << " (per-input " << int(perInput.perInput[k])
                                        << ", before " << int(k > 0 ? perInput.perInput[k - 1] : 0) << ")";
        }
    }
}

// Entering, leaving and summing the responses allocate nothing.
TEST(BinauralPerInput, SwitchingFormsAllocatesNothing)
{
    {
        // Proves first that the counter notices a heap allocation, since a zero from a counter
        // that sees nothing would pass below. The scope ends this counter before the real one
        // starts.
        CountAllocations counting;
        auto probe = std::make_unique<std::vector<float>>(16);
        ASSERT_GE(counting.count(), 1) << "the counter must see allocations";
    }
    Implementation lib;
    setSystemParameters(lib);
    auto speakers = speakerBed();
    const auto audio = noise(512, 3);
    std::vector<Duvo::InputChannel> inputs(speakers.size());
    std::vector<float> left(512), right(512);
    const auto block = [&] {
        for (size_t i = 0; i < speakers.size(); ++i)
        {
            inputs[i].mode = 0;
            inputs[i].audio = audio.data();
            inputs[i].azimuth = &speakers[i].azimuth;
            inputs[i].elevation = &speakers[i].elevation;
            inputs[i].distance = &speakers[i].distance;
        }
        lib.process(inputs, left.data(), right.data(), 512);
    };
    block(); // the first block sets up the sample rate and the channels
    int entries = 0;
    CountAllocations counting;
    // The inputs rest, speaker 2 moves once at block 30, then they rest again. That must give
    // exactly two entries into the per-input form, one on either side of the move, both within the
    // counted stretch.
    for (int k = 0; k < 60; ++k)
    {
        if (k == 30)
            speakers[2].azimuth = 10.0f;
        const bool before = lib.isPerInputFormActive();
        block();
        entries += ! before && lib.isPerInputFormActive() ? 1 : 0;
    }
    EXPECT_EQ(counting.count(), 0);
    EXPECT_EQ(entries, 2);
}
