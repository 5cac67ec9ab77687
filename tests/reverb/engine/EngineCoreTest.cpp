#include "reverb/engine/QRT3DReverbImpl.h"
#include "reverb/engine/ReverbEngineCore.h"
#include "reverb/model/RoomModelOutputs.h"

#include "EngineRendering.h"
#include "tools/EngineRender/DecayAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <thread>

namespace Index = ReverbParameterIndex;

namespace
{
constexpr double fs = 48000.0;

double energyOf(const std::vector<std::vector<float>>& channels, long from = 0, long to = -1)
{
    double e = 0.0;
    for (const auto& c : channels)
        for (long i = from; i < (to < 0 ? static_cast<long>(c.size()) : to); ++i)
            e += double(c[static_cast<std::size_t>(i)]) * c[static_cast<std::size_t>(i)];
    return e;
}

bool allFinite(const std::vector<std::vector<float>>& channels)
{
    for (const auto& c : channels)
        for (float v : c)
            if (! std::isfinite(v))
                return false;
    return true;
}
} // namespace

TEST(ReverbEngine, CreationGivesEightLinesOneSourceTwoSpeakersAt48k)
{
    const std::unique_ptr<QRT3DReverb> engine = QRT3DReverb::create();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->getRoomParameter(14), 8.0);
    EXPECT_EQ(engine->getRoomParameter(29), 1.0);
    EXPECT_EQ(engine->getRoomParameter(30), 2.0);
    EXPECT_EQ(engine->getSamplingFrequency(), 48000.0);
    EXPECT_EQ(engine->getLineDirections().size(), 24u);

    auto& impl = static_cast<QRT3DReverbImpl&>(*engine);
    EXPECT_EQ(impl.getInputChannels(), 1);
    EXPECT_EQ(impl.getDryChannels(), 2);
    EXPECT_EQ(impl.getWetChannels(), 2);
    EXPECT_EQ(impl.getRoomModelOutputs().fdnLineCount, 8.0);
}

TEST(ReverbEngine, CoordinateSettersLandOnTheirIndicesAndGettersAgree)
{
    const std::unique_ptr<QRT3DReverb> engine = QRT3DReverb::create();
    struct Case
    {
        const char* what;
        std::function<void(QRT3DReverb&, double)> set;
        std::function<double(QRT3DReverb&)> get;
        int index;
    };
    const Case cases[] = {
        { "source 3 Y", [](QRT3DReverb& e, double v) { e.setSourceParameter(3, 1, v); },
          [](QRT3DReverb& e) { return e.getSourceParameter(3, 1); }, 259 },
        { "source 255 spread", [](QRT3DReverb& e, double v) { e.setSourceParameter(255, 4, v); },
          [](QRT3DReverb& e) { return e.getSourceParameter(255, 4); }, 4 * 256 + 255 },
        { "speaker 2 elevation", [](QRT3DReverb& e, double v) { e.setSpeakerParameter(2, 1, v); },
          [](QRT3DReverb& e) { return e.getSpeakerParameter(2, 1); }, 1538 },
        { "band 8 direction 7", [](QRT3DReverb& e, double v) { e.setSpectralBand(8, 7, v); },
          [](QRT3DReverb& e) { return e.getSpectralBand(8, 7); }, 1872 },
        { "reverb time band 8", [](QRT3DReverb& e, double v) { e.setReverbTime(8, v); },
          [](QRT3DReverb& e) { return e.getReverbTime(8); }, 1800 },
        { "listener roll", [](QRT3DReverb& e, double v) { e.setListenerParameter(5, v); },
          [](QRT3DReverb& e) { return e.getListenerParameter(5); }, 1878 },
        { "room lines", [](QRT3DReverb& e, double v) { e.setRoomParameter(14, v); },
          [](QRT3DReverb& e) { return e.getRoomParameter(14); }, 1893 },
        { "sample rate", [](QRT3DReverb& e, double v) { e.setSamplingFrequency(v); },
          [](QRT3DReverb& e) { return e.getSamplingFrequency(); }, 1910 },
    };
    double value = 0.25;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.set(*engine, value);
        EXPECT_EQ(c.get(*engine), value);
        EXPECT_EQ(engine->getParameter(c.index), value);
        // Out of range is kept as given; the build validates.
        engine->setParameter(c.index, 1.0e6 + value);
        EXPECT_EQ(c.get(*engine), 1.0e6 + value);
        value += 0.125;
    }
}

TEST(ReverbEngine, ChunksFollowTheShortestDelay)
{
    EXPECT_EQ(ReverbEngineCore::chunkLengthFor(16), 16);
    EXPECT_EQ(ReverbEngineCore::chunkLengthFor(200), 128);
    EXPECT_EQ(ReverbEngineCore::chunkLengthFor(300), 256);

    std::vector<int> lengths;
    std::vector<int> starts;
    ReverbEngineCore::forEachChunk(1000, ReverbEngineCore::chunkLengthFor(300), [&](int start, int f) {
        starts.push_back(start);
        lengths.push_back(f);
    });
    EXPECT_EQ(lengths, (std::vector<int> { 256, 256, 256, 232 }));
    EXPECT_EQ(starts, (std::vector<int> { 0, 256, 512, 768 }));
}

TEST(ReverbEngine, UpdateIntervalOf64AppliesEverySecond32SampleBlock)
{
    QRT3DReverbImpl engine;
    engine.setUpdateInterval(64);
    std::vector<float> in(512, 0.0f), out(2 * 512), out2(2 * 512);

    // The first block applies what was set before it; then every 64 samples.
    std::vector<long> pointsAfterBlock;
    for (int b = 0; b < 6; ++b)
    {
        engine.process(32, in.data(), out.data(), out2.data());
        pointsAfterBlock.push_back(engine.getApplyPointCount());
    }
    EXPECT_EQ(pointsAfterBlock, (std::vector<long> { 1, 1, 2, 2, 3, 3 }));

    // Blocks longer than the interval apply on every block.
    const long before = engine.getApplyPointCount();
    for (int b = 0; b < 3; ++b)
        engine.process(512, in.data(), out.data(), out2.data());
    EXPECT_EQ(engine.getApplyPointCount() - before, 3);
}

// A scene set before the first block sounds from its first sample in blocks
// shorter than the update interval too. Otherwise the first blocks sound the
// factory scene, and every line that took them glides from its factory delay
// to the scene's for seconds (the first source's dry sound about 1.7 dB low
// over its first half second).
TEST(ReverbEngine, TheSceneSetBeforeTheFirstBlockSoundsFromItsFirstSampleInShortBlocks)
{
    const long length = 24576;
    std::vector<std::vector<float>> sources(2, std::vector<float>(static_cast<std::size_t>(length)));
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (auto& source : sources)
        for (auto& x : source)
            x = noise(random);
    // Both sources' blocks from the first one on, as the plug-in hands them over.
    const auto render = [&sources, length](QRT3DReverbImpl& engine, int block) {
        std::vector<std::vector<float>> dry(2);
        std::vector<float> in(2u * static_cast<std::size_t>(block)), out(512u * block), out2(512u * block);
        for (long start = 0; start + block <= length; start += block)
        {
            for (std::size_t s = 0; s < 2; ++s)
                std::copy_n(sources[s].begin() + start, block, in.begin() + static_cast<long>(s) * block);
            engine.process(block, in.data(), out.data(), out2.data());
            for (std::size_t c = 0; c < 2; ++c)
                dry[c].insert(dry[c].end(), out.begin() + static_cast<long>(c) * block,
                              out.begin() + static_cast<long>(c + 1) * block);
        }
        return dry;
    };
    std::vector<std::vector<std::vector<float>>> renderings;
    for (int block : { 512, 32 })
    {
        QRT3DReverbImpl engine;
        engine.setNonRealtime(true);
        engine.setUpdateInterval(64);
        engine.setup(1, 256);
        // Two sources on a stereo pair, nearer than the factory's one.
        engine.setParameter(Index::numberOfSources, 2.0);
        for (int s = 0; s < 2; ++s)
        {
            engine.setSourceParameter(s, 0, s == 0 ? 0.4 : 0.6);
            engine.setSourceParameter(s, 1, 0.4);
            engine.setSourceParameter(s, 2, 0.5);
        }
        renderings.push_back(render(engine, block));
    }
    const auto& whole = renderings[0];
    const auto& short32 = renderings[1];
    const long rendered = static_cast<long>(whole[0].size());
    ASSERT_EQ(short32[0].size(), whole[0].size());
    for (std::size_t c = 0; c < 2; ++c)
    {
        SCOPED_TRACE(c);
        float worst = 0.0f;
        for (long i = 0; i < rendered; ++i)
            worst = std::max(worst, std::abs(whole[c][static_cast<std::size_t>(i)] - short32[c][static_cast<std::size_t>(i)]));
        EXPECT_LT(worst, 1.0e-4f);
        EXPECT_NEAR(energyOf({ short32[c] }) / energyOf({ whole[c] }), 1.0, 1.0e-3);
    }
}

class ReverbEngineApply : public ::testing::TestWithParam<bool>
{
};

TEST_P(ReverbEngineApply, OnlyAChangedStoreRebuildsAndTheChangeArrivesAtTheNextApplyPoint)
{
    // Offline the apply step builds; in real time the build thread does and
    // the apply point after waitUntilBuilt takes its record over.
    const bool offline = GetParam();
    QRT3DReverbImpl engine;
    engine.setNonRealtime(offline);
    std::vector<float> in(64, 0.0f), out(2 * 64), out2(2 * 64);
    engine.process(64, in.data(), out.data(), out2.data());
    engine.waitUntilBuilt();
    engine.process(64, in.data(), out.data(), out2.data());
    EXPECT_EQ(engine.getRebuildCount(), 0);

    engine.setRoomParameter(14, 16.0);
    engine.waitUntilBuilt();
    EXPECT_EQ(engine.getRebuildCount(), offline ? 0 : 1);
    EXPECT_EQ(engine.getRoomModelOutputs().fdnLineCount, 8.0); // not before the next apply point
    EXPECT_EQ(engine.getLineDirections().size(), 24u);
    engine.process(64, in.data(), out.data(), out2.data());
    EXPECT_EQ(engine.getRebuildCount(), 1);
    EXPECT_EQ(engine.getRoomModelOutputs().fdnLineCount, 16.0);
    EXPECT_EQ(engine.getLineDirections().size(), 48u);
    engine.waitUntilBuilt();
    engine.process(64, in.data(), out.data(), out2.data());
    EXPECT_EQ(engine.getRebuildCount(), 1);

    // A value written back unchanged rebuilds nothing.
    engine.setRoomParameter(14, 16.0);
    engine.waitUntilBuilt();
    engine.process(64, in.data(), out.data(), out2.data());
    EXPECT_EQ(engine.getRebuildCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Offline, ReverbEngineApply, ::testing::Values(false, true));

TEST(ReverbEngine, ResetSilencesTheTailAtOnce)
{
    QRT3DReverbImpl engine;
    engine.setUpdateInterval(64);
    engine.setup(1, 256);
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    std::vector<float> burst(9600);
    for (float& v : burst)
        v = noise(random);
    const EngineRendering playing = EngineRendering::render(engine, { burst }, 9600, 512);
    ASSERT_GT(energyOf(playing.wet, 9000), 0.0);

    engine.reset();
    const EngineRendering after = EngineRendering::render(engine, { std::vector<float>() }, 4800, 512);
    EXPECT_EQ(energyOf(after.dry), 0.0);
    EXPECT_EQ(energyOf(after.wet), 0.0);

    // The settings survive: a new impulse sounds again.
    const EngineRendering again = EngineRendering::render(engine, { EngineRendering::impulse(4800) }, 4800, 512);
    EXPECT_GT(energyOf(again.dry), 0.0);
    EXPECT_GT(energyOf(again.wet), 0.0);
}

class ReverbEngineDirectSound : public ::testing::TestWithParam<int>
{
};

TEST_P(ReverbEngineDirectSound, ImpulseArrivesDryAfterTheDistanceDelayWithTheDirectGain)
{
    const int smoothing = GetParam();
    QRT3DReverbImpl engine;
    engine.setUpdateInterval(64);
    engine.setup(smoothing, 256);
    // Let the first configuration's crossfades settle before the impulse.
    const long lead = 2048;
    const long length = lead + 4096;
    const EngineRendering r = EngineRendering::render(engine, { EngineRendering::impulse(length, lead) }, length, 256);
    ASSERT_EQ(r.dry.size(), 2u);

    // The expected path from the store's own numbers.
    RoomModelInputs inputs;
    std::vector<double> store(Index::storeSize);
    for (int i = 0; i < Index::storeSize; ++i)
        store[static_cast<std::size_t>(i)] = engine.getParameter(i);
    RoomModel::assembleInputs(store.data(), inputs);
    RoomModel::validateInputs(inputs);
    const double dx = (store[Index::sourceX] - store[Index::listenerX]) * store[Index::roomSizeX];
    const double dy = (store[Index::sourceY] - store[Index::listenerY]) * store[Index::roomSizeY];
    const double dz = (store[Index::sourceZ] - store[Index::listenerZ]) * store[Index::roomSizeZ];
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    const long delaySamples = std::lround(fs * distance / 343.0);
    DirectPaths paths;
    RoomModel::buildDirectPaths(inputs, paths);
    const double directGain = paths.dryGains[0]; // dry/wet 0.5 leaves the dry level at 1

    long first = -1;
    for (long i = 0; i < static_cast<long>(r.dry[0].size()) && first < 0; ++i)
        if (r.dry[0][static_cast<std::size_t>(i)] != 0.0f || r.dry[1][static_cast<std::size_t>(i)] != 0.0f)
            first = i;
    // A jumping tap holds each block's last sample back by one (a delay of d
    // puts the impulse d + 1 after the input); a settled gliding tap writes
    // without that lag.
    EXPECT_EQ(first - lead, smoothing != 0 ? delaySamples : delaySamples + 1);

    // The whole direct sound sits in that sample, its energy split over the pair.
    const double energy = energyOf(r.dry, first, first + 1);
    EXPECT_NEAR(std::sqrt(energy), directGain, 1e-5 * directGain + 1e-6);
    EXPECT_NEAR(energyOf(r.dry), energy, 1e-9);
    EXPECT_GT(std::fabs(r.dry[0][static_cast<std::size_t>(first)]) + std::fabs(r.dry[1][static_cast<std::size_t>(first)]), 0.0);
    EXPECT_TRUE(allFinite(r.wet));
}

INSTANTIATE_TEST_SUITE_P(Smoothing, ReverbEngineDirectSound, ::testing::Values(0, 1));

class ReverbEngineDecay : public ::testing::TestWithParam<double>
{
};

TEST_P(ReverbEngineDecay, WetDecayTimesFollowTheBandReverbTimes)
{
    const double rt = GetParam();
    QRT3DReverbImpl engine;
    engine.setUpdateInterval(64);
    engine.setup(1, 256);
    for (int b = 0; b < 9; ++b)
        engine.setReverbTime(b, rt);
    engine.waitUntilBuilt();
    // Settle the new settings, then start from empty lines.
    EngineRendering::render(engine, { std::vector<float>() }, 4096, 512);
    engine.reset();

    const long length = static_cast<long>(fs * (0.6 * rt + 0.5));
    const EngineRendering r = EngineRendering::render(engine, { EngineRendering::impulse(length) }, length, 512);
    ASSERT_TRUE(allFinite(r.wet));
    for (int b = 0; b < DecayAnalysis::bandCount; ++b)
    {
        SCOPED_TRACE(DecayAnalysis::bandCentreHz(b));
        const double measured = DecayAnalysis::bandDecaySeconds(r.wet, fs, b);
        EXPECT_NEAR(measured, rt, 0.25 * rt);
    }
}

INSTANTIATE_TEST_SUITE_P(ReverbTimes, ReverbEngineDecay, ::testing::Values(0.5, 1.5, 4.0));

TEST(ReverbEngine, EnhancementModeKeepsBothOutputsSilent)
{
    QRT3DReverbImpl engine;
    engine.setParameter(Index::reverberationEnhancementMode, 1.0);
    engine.waitUntilBuilt();
    const EngineRendering r = EngineRendering::render(engine, { EngineRendering::impulse(4096) }, 4096, 512);
    EXPECT_EQ(energyOf(r.dry), 0.0);
    EXPECT_EQ(energyOf(r.wet), 0.0);
}

TEST(ReverbEngine, LineDirectionsReadDuringRebuildsAreNeverHalfConfigured)
{
    // The message thread changes the line count and reads the directions
    // while the audio thread applies and processes: every read is a whole
    // configuration (3 values for each of 8 or 16 lines).
    QRT3DReverbImpl engine;
    std::atomic<bool> done { false };
    std::atomic<int> badReads { 0 };
    std::thread reader([&] {
        for (int i = 0; i < 120; ++i)
        {
            engine.setRoomParameter(14, i % 2 == 0 ? 8.0 : 16.0);
            const std::size_t n = engine.getLineDirections().size();
            if (n != 24 && n != 48)
                ++badReads;
        }
        done = true;
    });
    std::vector<float> in(64, 0.1f), out(2 * 64), out2(2 * 64);
    // A host's audio thread waits for its next buffer between blocks; without
    // that gap it takes the engine lock back at once and can starve the reader.
    while (! done)
    {
        engine.process(64, in.data(), out.data(), out2.data());
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    reader.join();
    // On a loaded machine the reader can finish first; its last change (16
    // lines, the default is 8) still has to be applied.
    engine.waitUntilBuilt();
    for (int k = 0; k < 4; ++k)
        engine.process(64, in.data(), out.data(), out2.data());
    EXPECT_EQ(badReads.load(), 0);
    EXPECT_GT(engine.getRebuildCount(), 0);
}

TEST(ReverbEngine, RandomParameterChangesKeepEveryOutputFinite)
{
    // Counts up and down, panning on and off, odd rates and block sizes,
    // values past their ranges: the engine keeps producing finite audio.
    QRT3DReverbImpl engine;
    engine.setUpdateInterval(64);
    engine.setup(1, 256);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int kinds[] = { Index::numberOfFdnLines, Index::numberOfSources, Index::numberOfSpeakers,
                          Index::usePanning, Index::samplingFrequency, Index::dryWetRatio, Index::modulationType,
                          Index::randomizeEarlyReflections, Index::spatialGrid, Index::roomSizeX, Index::sourceX,
                          Index::speakerAzimuth + 1, Index::reverbTimeBand + 4, Index::spectralBand + 20,
                          Index::reverberationEnhancementMode, Index::preDelay, Index::listenerOrientationYaw };
    const int maxBlock = 700;
    std::vector<float> in(256u * maxBlock), out(256u * maxBlock), out2(256u * maxBlock);
    for (float& v : in)
        v = static_cast<float>(unit(random) - 0.5);
    for (int step = 0; step < 40; ++step)
    {
        const int index = kinds[random() % (sizeof(kinds) / sizeof(kinds[0]))];
        const double low = QRT3DReverb::getParameterMinimum(index);
        const double high = QRT3DReverb::getParameterMaximum(index);
        double value = low + (high - low) * (1.4 * unit(random) - 0.2);
        if (index == Index::numberOfSources || index == Index::numberOfSpeakers)
            value = std::min(value, 24.0); // keep the test fast
        if (index == Index::samplingFrequency)
            value = std::max(value, 8000.0);
        engine.setParameter(index, value);
        const int n = 1 + static_cast<int>(random() % maxBlock);
        engine.process(n, in.data(), out.data(), out2.data());
        const long dry = static_cast<long>(engine.getDryChannels()) * n;
        const long wet = static_cast<long>(engine.getWetChannels()) * n;
        for (long i = 0; i < dry; ++i)
            ASSERT_TRUE(std::isfinite(out[static_cast<std::size_t>(i)])) << step;
        for (long i = 0; i < wet; ++i)
            ASSERT_TRUE(std::isfinite(out2[static_cast<std::size_t>(i)])) << step;
    }
}

// A room-model kernel that does not converge fills its results with NaN. No
// such gain may reach a mixer: the network keeps the last good matrix of that
// size and every output stays a number.
TEST(ReverbEngine, NonFiniteMatricesFromABuildNeverReachTheMixers)
{
    const std::unique_ptr<QRT3DReverb> engine = QRT3DReverb::create();
    auto& impl = static_cast<QRT3DReverbImpl&>(*engine);
    std::vector<float> in(256, 0.0f), out(2 * 256), out2(2 * 256);
    impl.process(256, in.data(), out.data(), out2.data());
    const auto good = std::make_unique<RoomModelOutputs>(impl.getRoomModelOutputs());

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* block;
        std::function<void(RoomModelOutputs&)> poison;
        std::function<const QRTFloatMatrix&(const ReverbEngineCore&)> mixer;
    };
    const Case cases[] = {
        { "feedback", [&](RoomModelOutputs& o) { std::fill_n(o.fdnMatrix.values, o.fdnMatrix.elementCount(), nan); ++o.fdnMatrixVersion; },
          [](const ReverbEngineCore& c) -> const QRTFloatMatrix& { return c.getFeedbackMatrix(); } },
        { "feedback, one infinite gain", [](RoomModelOutputs& o) { o.fdnMatrix.values[3] = 1e300; ++o.fdnMatrixVersion; },
          [](const ReverbEngineCore& c) -> const QRTFloatMatrix& { return c.getFeedbackMatrix(); } },
        { "wet", [&](RoomModelOutputs& o) { o.wetMatrix.values[1] = nan; },
          [](const ReverbEngineCore& c) -> const QRTFloatMatrix& { return c.getWetMatrix(); } },
        { "dry", [&](RoomModelOutputs& o) { o.dryMatrix.values[0] = nan; },
          [](const ReverbEngineCore& c) -> const QRTFloatMatrix& { return c.getDryMatrix(); } },
    };
    for (const auto& c : cases)
    {
        ReverbEngineCore core;
        core.configure(*good);
        const auto before = c.mixer(core).data;
        ASSERT_FALSE(before.empty()) << c.block;
        auto bad = std::make_unique<RoomModelOutputs>(*good);
        c.poison(*bad);
        core.configure(*bad);
        EXPECT_EQ(c.mixer(core).data, before) << c.block;

        // An impulse through the network: the tail is there and finite.
        std::vector<float> impulse(4096, 0.0f), dry(2 * 4096), wet(2 * 4096);
        impulse[0] = 1.0f;
        core.process(4096, impulse.data(), dry.data(), wet.data());
        double energy = 0.0;
        for (float v : wet)
        {
            ASSERT_TRUE(std::isfinite(v)) << c.block;
            energy += double(v) * v;
        }
        EXPECT_GT(energy, 0.0) << c.block;
    }

    // A bad matrix of a new size has no good one to fall back on: its bad gains count as 0.
    ReverbEngineCore fresh;
    auto bad = std::make_unique<RoomModelOutputs>(*good);
    bad->fdnMatrix.values[0] = nan;
    fresh.configure(*bad);
    for (float v : fresh.getFeedbackMatrix().data)
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_EQ(fresh.getFeedbackMatrix().data[0], 0.0f);
}

namespace
{
struct IdleCase
{
    int lines;
    int law;
    int block;
};

class ReverbEngineIdle : public ::testing::TestWithParam<IdleCase>
{
};

// Burst, a silence long enough for the tail to die away, burst: an engine
// that idles through the silence renders what one that processed it renders.
TEST_P(ReverbEngineIdle, SoundAfterIdlingMatchesSoundAfterProcessedSilence)
{
    const auto c = GetParam();
    const long burst = 9600, silence = static_cast<long>(20 * fs), after = 48000;
    const long length = burst + silence + burst + after;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<std::vector<float>> sources(2, std::vector<float>(static_cast<std::size_t>(length), 0.0f));
    for (auto& s : sources)
        for (long t = 0; t < length; ++t)
            if (t < burst || (t >= burst + silence && t < 2 * burst + silence))
                s[static_cast<std::size_t>(t)] = noise(random);
            else if (t % 2 == 0)
                s[static_cast<std::size_t>(t)] = 1.0e-7f; // the kernel's anti-denormal floor
            else
                s[static_cast<std::size_t>(t)] = -1.0e-7f;

    auto makeEngine = [&](bool idleWhenSilent) {
        auto engine = std::make_unique<QRT3DReverbImpl>();
        engine->setNonRealtime(true);
        engine->setUpdateInterval(64);
        engine->setup(1, 256);
        engine->setRoomParameter(Index::numberOfFdnLines - Index::roomSizeX, c.lines);
        engine->setRoomParameter(Index::numberOfSources - Index::roomSizeX, 2);
        engine->setParameter(Index::modulationType, c.law);
        engine->setParameter(Index::modulationFrequency, 2.0);
        engine->setParameter(Index::modulationAmplitude, 0.5);
        engine->setSourceParameter(1, 0, 0.2);
        engine->setIdleWhenSilent(idleWhenSilent);
        return engine;
    };
    auto processing = makeEngine(false);
    auto idling = makeEngine(true);

    bool wasIdle = false;
    double worst = 0.0, peak = 0.0, energyA = 0.0, energyB = 0.0;
    std::vector<float> in, outA, outB, wetA, wetB;
    for (long start = 0; start < length; start += c.block)
    {
        const int n = static_cast<int>(std::min<long>(c.block, length - start));
        in.assign(2u * static_cast<std::size_t>(n), 0.0f);
        for (int s = 0; s < 2; ++s)
            std::copy_n(sources[static_cast<std::size_t>(s)].begin() + start, n, in.begin() + s * n);
        for (auto* v : { &outA, &outB, &wetA, &wetB })
            v->assign(256u * static_cast<std::size_t>(n), 0.0f);
        processing->process(n, in.data(), outA.data(), wetA.data());
        idling->process(n, in.data(), outB.data(), wetB.data());
        wasIdle = wasIdle || idling->isIdle();
        ASSERT_FALSE(processing->isIdle());
        if (start < burst + silence)
            continue;
        for (std::size_t i = 0; i < wetA.size(); ++i)
        {
            worst = std::max(worst, std::abs(double(wetA[i]) - wetB[i]) + std::abs(double(outA[i]) - outB[i]));
            peak = std::max(peak, std::abs(double(wetA[i])));
            energyA += double(wetA[i]) * wetA[i];
            energyB += double(wetB[i]) * wetB[i];
        }
    }
    EXPECT_TRUE(wasIdle);
    EXPECT_FALSE(idling->isIdle());
    ASSERT_GT(peak, 1.0e-3);
    // The same sound: what idling drops lies below -120 dBFS, and the
    // modulator's phases were carried over the silence.
    EXPECT_LT(worst, 1.0e-3 * peak) << "peak " << peak;
    EXPECT_NEAR(energyB / energyA, 1.0, 1.0e-4);
}

INSTANTIATE_TEST_SUITE_P(LinesLawsAndBlocks, ReverbEngineIdle,
                         ::testing::Values(IdleCase { 8, 1, 512 }, IdleCase { 64, 1, 512 }, IdleCase { 16, 3, 500 },
                                           IdleCase { 16, 2, 64 }));

TEST(ReverbEngine, IdlingEngineWakesForTheFirstLoudSample)
{
    QRT3DReverbImpl engine;
    engine.setNonRealtime(true);
    engine.setUpdateInterval(64);
    engine.setup(1, 256);
    const int n = 512;
    std::vector<float> in(static_cast<std::size_t>(n), 0.0f), out(256u * n), wet(256u * n);
    for (int b = 0; b < 2000 && ! engine.isIdle(); ++b)
        engine.process(n, in.data(), out.data(), wet.data());
    ASSERT_TRUE(engine.isIdle());
    in[n - 1] = 1.0e-5f;
    engine.process(n, in.data(), out.data(), wet.data());
    EXPECT_FALSE(engine.isIdle());
}
} // namespace
