/*
 * Checks the states a room model starts from: the factory parameter set, the model after its
 * constructor, and persistent state before its first build. The constructor puts its own counts
 * over the factory values and runs one build, which leaves the caches filled. Bare persistent
 * state must instead have its cache flags down and its random generator seeded. That seeding is
 * compared word by word with std::mt19937.
 */
#include "reverb/model/RoomModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <vector>

namespace Index = ReverbParameterIndex;

TEST(RoomModel, InitialParametersMatchTheFactoryRoom)
{
    // Filling with -1 first shows that initParameters writes the zeros expected below, and does
    // not merely leave memory that was zero already.
    std::vector<double> p(RoomModel::parameterCount, -1.0);
    RoomModel::initParameters(p.data());

    // Source x values follow two ramps of 128 from 0.1 to 0.9 in steps of 0.8 / 127, so source 2
    // is at about 0.1126 and source 128 starts again at 0.1. Sources 0 and 1 have places of their
    // own. Speaker slots after the 22 in use, such as 22 and 255, hold 0.
    const struct { int index; double value; } cases[] = {
        { Index::sourceX + 0, 0.9 },
        { Index::sourceX + 1, 0.9 },
        { Index::sourceX + 2, 0.1 + 2 * 0.8 / 127 },
        { Index::sourceX + 127, 0.9 },
        { Index::sourceX + 128, 0.1 },
        { Index::sourceX + 255, 0.1 + 127 * 0.8 / 127 },
        { Index::sourceY + 0, 0.3 },
        { Index::sourceY + 127, 0.8 },
        { Index::sourceY + 128, 0.4 },
        { Index::sourceZ + 127, 0.2 },
        { Index::sourceZ + 128, 0.4 },
        { Index::sourceDryWet + 200, 0.5 },
        { Index::sourceSpread + 3, 0.0 },
        { Index::speakerAzimuth + 1, 135 },
        { Index::speakerAzimuth + 21, -60 },
        { Index::speakerElevation + 11, 90 },
        { Index::speakerElevation + 17, -15 },
        { Index::speakerAzimuth + 22, 0 },
        { Index::speakerElevation + 255, 0 },
        { Index::reverbTimeBand + 0, 1.0 },
        { Index::reverbTimeBand + 4, 1.5 },
        { Index::reverbTimeBand + 8, 2.0 },
        { Index::spectralBand + 0, 0.0 },
        { Index::spectralBand + 71, -2.0 },
        { Index::listenerX, 0.5 },
        { Index::listenerY, 0.2 },
        { Index::roomSizeX, 12.0 },
        { Index::roomSizeY, 7.42 },
        { Index::roomSizeZ, 4.58 },
        { Index::diffusion, 1 },
        { Index::volume, 1 },
        { Index::fallOffDry, -6 },
        { Index::modulationType, 1 },
        { Index::matrixSeed, 0 },
        { Index::ratioOfMovingEarlyReflections, 1 },
        { Index::nearFieldRadius, 0.2 },
        { Index::nearFieldCurve, 1.2 },
        { Index::sourcePanningGainNormalization, 2 },
        { Index::numberOfSources, 4 },
        { Index::numberOfSpeakers, 22 },
        { Index::samplingFrequency, 48000 },
        { 1911, 0 },
        { 4095, 0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(p[static_cast<std::size_t>(c.index)], c.value) << "index " << c.index;
}

TEST(RoomModel, ConstructionAppliesTheEngineOverridesAndBuildsOnce)
{
    auto model = std::make_unique<RoomModel>();
    // initParameters alone gives 4 sources and 22 speakers; the constructor lowers these to 1 and
    // 2. The copy read back further down must show the lowered count beside untouched factory
    // values such as the room size.
    EXPECT_EQ(model->parameters[Index::numberOfFdnLines], 8.0);
    EXPECT_EQ(model->parameters[Index::numberOfSources], 1.0);
    EXPECT_EQ(model->parameters[Index::numberOfSpeakers], 2.0);
    EXPECT_EQ(model->parameters[Index::samplingFrequency], 48000.0);

    std::vector<double> copy(RoomModel::parameterCount);
    model->copyParametersTo(copy.data());
    EXPECT_EQ(copy[Index::roomSizeY], 7.42);
    EXPECT_EQ(copy[Index::numberOfSources], 1.0);

    // The first build has run and filled the caches it uses.
    EXPECT_EQ(model->outputs.fdnLineCount, 8.0);
    EXPECT_EQ(model->outputs.dryInputCount, 1.0);
    EXPECT_EQ(model->outputs.dryOutputCount, 2.0);
    EXPECT_EQ(model->outputs.spectralFilterLength, 256.0);
    ASSERT_NE(model->workspace.persistentState, nullptr);
    // The workspace refers to this state through a pointer that must be non-null by now, so the
    // assertion before it ends the test instead of dereferencing null.
    const RoomModelPersistentState& state = *model->workspace.persistentState;
    for (bool flag : { state.fdnMatrixCacheValid, state.spectralCacheValid, state.hasDirectionalFirBank,
                       state.decayCacheValid, state.speakerPairsCached })
        EXPECT_TRUE(flag);
}

TEST(RoomModel, FreshPersistentStateStartsWithColdCaches)
{
    auto space = std::make_unique<RoomModelWorkspace>();
    // A bare workspace has had no constructor build, so the test prepares the state itself,
    // clearing before initialising. The twister test below needs the same two calls before it can
    // read the generator.
    RoomModel::clearPersistentState(*space);
    RoomModel::initPersistentState(*space);
    ASSERT_NE(space->persistentState, nullptr);
    const RoomModelPersistentState& state = *space->persistentState;
    for (bool flag : { state.latticeCacheValid, state.latticeResultValid, state.fdnMatrixCacheValid,
                       state.fdnMatrixResultValid, state.spectralCacheValid, state.hasDirectionalFirBank,
                       state.spectralLayoutReady, state.decayCacheValid, state.decayFiltersValid,
                       state.speakerPairsCached, state.speakerPanningReady })
        EXPECT_FALSE(flag);
    // Besides the flags, the storage behind the caches must be untouched: an empty matrix and an
    // array without a block.
    EXPECT_TRUE(state.fdnMatrixCached.empty());
    EXPECT_EQ(state.speakerInverses.data(), nullptr);
}

TEST(RoomModel, TwisterStartsFromTheReferenceSeed5489)
{
    auto space = std::make_unique<RoomModelWorkspace>();
    RoomModel::clearPersistentState(*space);
    RoomModel::initPersistentState(*space);
    const TwisterState& twister = space->persistentState->twisterState;

    // The standard generator writes its 624 state words and then its index.
    std::stringstream reference;
    // Nothing has been drawn from the reference generator, so the words it writes are the seeded
    // state itself, before the first mixing pass.
    reference << std::mt19937(5489u);
    for (int i = 0; i < 624; ++i)
    {
        std::uint32_t word = 0;
        reference >> word;
        ASSERT_EQ(twister.words[i], word) << "word " << i;
    }
    EXPECT_EQ(twister.words[0], 5489u);
    // In the standard algorithm an index of 624 means the block of words is used up, so the first
    // draw mixes a new block before it returns a number. An index of 0 would hand out the raw seed
    // words.
    EXPECT_EQ(twister.index, 624);
}
