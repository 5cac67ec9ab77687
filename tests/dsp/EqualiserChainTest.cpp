/*
 * Sends the same noise through two identical sets of filters, one with EqualiserChain::process and
 * one with processByFilter, and demands equal bits after each block. The filters carry history and
 * glides from block to block, so both sets must receive the same settings at the same moments.
 * Halfway through a case the settings change and glide in. process reports whether it handled a
 * block in a single pass, and the count of those is held against what the case expects.
 */
#include "dsp/EqualiserChain.h"

#include "platform/FlushToZero.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace DUVOKZ;

namespace
{
using Band = ParametricEQBandParamType;
using Shelf = ShelvingFilterParamType;

// The four band pairs and the shelf pair of two ears.
struct EarFilters
{
    // Ears alternate: pair j has its left band at 2 * j and its right band at 2 * j + 1.
    std::array<ParametricEQBand, 8> bands;
    std::array<ShelvingFilter, 2> shelves;

    // The result points into this object, so it must stay in place and outlive the returned pairs.
    // With eight bands, numBands can be 4 at most.
    std::vector<EqualiserChain::EarBands> chain(int numBands)
    {
        std::vector<EqualiserChain::EarBands> pairs;
        for (int j = 0; j < numBands; ++j)
            pairs.push_back({ &bands[static_cast<size_t>(2 * j)], &bands[static_cast<size_t>(2 * j + 1)] });
        return pairs;
    }
};

struct Settings
{
    std::array<Band, 8> bands; // left and right of each pair
    Shelf leftShelf, rightShelf;
};

// Sets the complete bank, including pairs that a case leaves out of its chain. With immediate true
// the values apply at once; with false they glide in, which changes the path process takes.
void apply(EarFilters& filters, const Settings& settings, bool immediate)
{
    for (size_t j = 0; j < filters.bands.size(); ++j)
        filters.bands[j].setParameters(settings.bands[j], immediate);
    filters.shelves[0].setParameters(settings.leftShelf, immediate);
    filters.shelves[1].setParameters(settings.rightShelf, immediate);
}

// Both ears alike, as the renderer's presets set them.
Settings alike(Shelf shelf, std::array<Band, 4> pairs)
{
    Settings s;
    for (size_t j = 0; j < 4; ++j)
        s.bands[2 * j] = s.bands[2 * j + 1] = pairs[j];
    s.leftShelf = s.rightShelf = shelf;
    return s;
}

const Band headphone { 3292.0f, 0.82f, -5.6f };
const Band flat { 111.0f, 1.0f / 12.0f, 0.0f };
// Built from headphone and flat, so it must stay below them: globals in one source file are
// initialised from top to bottom. Empty braces leave a pair at its default parameters.
const Settings presetFlat = alike({ 30.0f, 2.0f, 0.0f, Shelf::lowShelf }, { headphone, flat, {}, {} });
const Settings presetDeep = alike(
    { 20.0f, 2.0f, 16.0f, Shelf::lowShelf },
    { headphone, { 70.0f, 1.0f / 12.0f, -6.0f }, { 108.0f, 1.0f / 12.0f, 8.0f }, { 141.0f, 1.0f / 12.0f, -8.0f } });
const Settings presetLight =
    alike({ 50.0f, 2.0f, 3.0f, Shelf::lowShelf }, { headphone, { 200.0f, 0.1f, -0.7f }, {}, {} });

Settings earsApart()
{
    // Every filter differs between the ears, so an ear taking the other's
    // coefficients or history shows.
    Settings s;
    s.bands = { Band { 3292.0f, 0.82f, -5.6f }, Band { 2500.0f, 1.3f, 4.0f }, Band { 70.0f, 0.5f, -6.0f },
                Band { 90.0f, 0.25f, 7.5f },    Band { 1108.0f, 2.0f, 8.0f }, Band { 400.0f, 1.0f, -3.0f },
                Band { 6141.0f, 0.7f, -8.0f },  Band { 9000.0f, 0.4f, 10.0f } };
    s.leftShelf = { 5000.0f, 1.0f, -9.0f, Shelf::highShelf };
    s.rightShelf = { 3000.0f, 1.7f, 6.0f, Shelf::highShelf };
    return s;
}

// Works on a copy, so the settings passed in stay as they were. Both ears get the same shelf while
// the bands stay different.
Settings withShelf(Settings s, Shelf shelf)
{
    s.leftShelf = s.rightShelf = shelf;
    return s;
}

struct ChainCase
{
    std::string name;
    // Of numBands pairs, the first bandsBeforeShelf run ahead of the shelf and the rest after it.
    // The value 0 puts them all behind it.
    int numBands, bandsBeforeShelf;
    Settings start, change; // the change glides in from changeBlock on
    std::vector<int> blockLengths;
    bool expectSinglePass; // some settled block takes it
};

std::vector<ChainCase> chainCases()
{
    // Blocks of one to three samples, odd lengths and a large block take turns, so state must
    // carry over correctly whatever the length.
    const std::vector<int> mixed { 512, 1, 2, 3, 441, 37, 512, 4096, 64 };
    const Settings order3_5 = withShelf(earsApart(), { 800.0f, 3.5f, 12.0f, Shelf::lowShelf });
    const Settings order4 = withShelf(earsApart(), { 200.0f, 4.0f, -90.0f, Shelf::highShelf });
    Settings mixedTypes = earsApart();
    // Changes the right ear alone: the left shelf stays a high shelf, so the two ears no longer
    // have the same kind.
    mixedTypes.rightShelf.type = Shelf::lowShelf;
    return {
        { "mode0", 1, 1, presetFlat, presetLight, mixed, true },
        { "mode0WithHeadphoneBand", 2, 2, presetFlat, presetLight, mixed, true },
        { "mode1", 3, 1, presetDeep, presetFlat, mixed, true },
        { "mode1WithHeadphoneBand", 4, 2, presetDeep, presetLight, mixed, true },
        { "mode2", 1, 1, presetLight, presetDeep, mixed, true },
        { "earsApartOrder1", 4, 2, earsApart(), presetDeep, mixed, true },
        { "earsApartOrder1_7", 2, 2, earsApart(), order3_5, { 1, 2, 3, 441 }, true },
        { "order3_5", 3, 1, order3_5, order4, mixed, true },
        { "order4HighShelf", 4, 2, order4, earsApart(), mixed, true },
        { "singleSamples", 4, 2, presetDeep, earsApart(), std::vector<int>(1500, 1), true },
        // Shapes without a single pass, and shelves of different kinds: each filter's own pass.
        { "shelfTypesDiffer", 2, 2, mixedTypes, mixedTypes, mixed, false },
        { "bandsOnlyAfterShelf", 2, 0, presetDeep, presetFlat, mixed, false },
    };
}

// Each block through the chain and through the filters' own passes, on twin
// filters: every sample equal bit for bit, through rests and glides.
TEST(EqualiserChain, SinglePassMatchesTheFiltersOwnPassesBitForBit)
{
    const Platform::ScopedFlushToZero flushToZero; // as on the audio thread
    for (const auto& c : chainCases())
    {
        SCOPED_TRACE(c.name);
        EarFilters chained, reference;
        apply(chained, c.start, true);
        apply(reference, c.start, true);
        // These hold pointers into chained and reference, so filter state moves on in those
        // objects from block to block.
        auto chainBands = chained.chain(c.numBands), referenceBands = reference.chain(c.numBands);

        std::mt19937 generator(11);
        std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
        int singlePasses = 0, total = 0;
        // Each length comes up at least twice. Nine lengths give 18 blocks with the change at
        // block 9, so each one runs before and after it. Four lengths would give 8, so the minimum
        // of 12 applies and the change comes at block 6.
        const int numBlocks = std::max(static_cast<int>(c.blockLengths.size()) * 2, 12);
        const int changeBlock = numBlocks / 2;
        for (int block = 0; block < numBlocks; ++block)
        {
            // Both sets get the change before the same block and without the immediate flag, so
            // their glides start on the same sample.
            if (block == changeBlock)
            {
                apply(chained, c.change, false);
                apply(reference, c.change, false);
            }
            const int n = c.blockLengths[static_cast<size_t>(block) % c.blockLengths.size()];
            std::vector<float> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
            {
                left[static_cast<size_t>(i)] = uniform(generator);
                right[static_cast<size_t>(i)] = uniform(generator);
            }
            // Copied before process overwrites left and right in place, so the reference starts
            // from the same input.
            std::vector<float> leftReference(left), rightReference(right);
            if (EqualiserChain::process(chainBands.data(), c.numBands, c.bandsBeforeShelf, chained.shelves[0],
                                        chained.shelves[1], left.data(), right.data(), n))
                ++singlePasses;
            EqualiserChain::processByFilter(referenceBands.data(), c.numBands, c.bandsBeforeShelf, reference.shelves[0],
                                            reference.shelves[1], leftReference.data(), rightReference.data(), n);
            total += n;
            // Compares bytes, so a difference in the last bit or in the sign of a zero fails. It
            // stops at the first mismatch, since filter history would carry the error into the
            // following blocks.
            ASSERT_EQ(0, std::memcmp(left.data(), leftReference.data(), sizeof(float) * left.size()))
                << "left, block " << block << " of " << n;
            ASSERT_EQ(0, std::memcmp(right.data(), rightReference.data(), sizeof(float) * right.size()))
                << "right, block " << block << " of " << n;
        }
        // The count needs both bounds: zero would mean the single pass was never compared at all,
        // and numBlocks would mean the glide was not handled apart.
        if (c.expectSinglePass)
        {
            EXPECT_GT(singlePasses, 0);
            EXPECT_LT(singlePasses, numBlocks); // the glide takes the filters' own passes
        }
        else
        {
            EXPECT_EQ(0, singlePasses);
        }
    }
}
} // namespace
