/*
 * Checks how reverb controls turn into numbers in the engine, with a StoreEngine in its place that
 * keeps written values for reading back. Writes go through ReverbManager's parameters or its
 * setter methods, and the tests compare what the manager reads with what the engine holds. The
 * first fixture runs completeSetup and serves the checks of start values, ids and conversions. The
 * second gives the manager a processor as well, so that the state-changed flag and the pause
 * around an engine flush can be followed.
 */
#include "plugin/model/AutomationManager.h"
#include "tests/support/ModelTestProcessor.h"
#include "plugin/processor/ReverbManager.h"
#include "tests/support/StoreEngine.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
struct ReverbFixture : ::testing::Test
{
    ReverbFixture()
    {
        auto recording = std::make_unique<StoreEngine>();
        // The manager takes ownership in the next line, so the raw pointer has to be fetched
        // before the move. It is good for as long as reverb keeps the engine.
        engine = recording.get();
        reverb = std::make_unique<ReverbManager>(std::move(recording));
        reverb->createReverbParameters(automation);
        reverb->completeSetup();
    }
    // at() throws for an index the store has no entry for, so a missing entry cannot pass as 0.
    double room(int k) { return engine->store.at(QRT3DReverb::getRoomParameterIndex(k)); }

    ModelTestProcessor processor;
    AutomationManager automation { processor };
    StoreEngine* engine = nullptr;
    std::unique_ptr<ReverbManager> reverb;
};
} // namespace

TEST_F(ReverbFixture, StartValuesReachTheEngine)
{
    struct Case
    {
        int k;
        double value;
    };
    const Case cases[] = { { 0, 5 }, { 1, 4 }, { 2, 3 }, { 4, 0 }, { 5, 1 }, { 6, 0.5 }, { 7, 1 }, { 8, 1 },
                           { 9, 0 }, { 10, 1 }, { 11, 0 }, { 12, 0 }, { 13, 0 }, { 14, 32 }, { 15, 0 },
                           { 16, 0 }, { 17, 0 }, { 18, 0 }, { 19, 0 }, { 20, 1 }, { 21, 0 }, { 22, 0 },
                           { 23, 1 }, { 28, 1 }, { 29, 1 }, { 30, 2 } };
    for (const auto& c : cases)
        EXPECT_NEAR(room(c.k), c.value, 1e-5) << "room parameter " << c.k;
    // 0.866 s is the reverb-time curve at 0.3, as the curve test further down shows. The nine
    // times are followed by 8 * 9 = 72 equaliser cells, 1801 to 1872, which start at 0 dB.
    for (int b = 0; b < 9; ++b)
        EXPECT_NEAR(engine->store.at(1792 + b), 0.866, 1e-3) << b;
    for (int i = 1801; i < 1873; ++i)
        EXPECT_EQ(engine->store.at(i), 0.0) << i;
    EXPECT_EQ(engine->store.at(QRT3DReverb::getSpeakerParameterIndex(0, 0)), -30.0);
    EXPECT_EQ(engine->store.at(QRT3DReverb::getSpeakerParameterIndex(0, 1)), 30.0);
    EXPECT_EQ(engine->store.at(QRT3DReverb::getSourceParameterIndex(1, 0)), 0.75);
    EXPECT_EQ(engine->sampleRate, 44100.0);
    EXPECT_EQ(engine->updateInterval, 64);
    EXPECT_EQ(engine->setupArgs, std::make_pair(1, 256));
}

TEST_F(ReverbFixture, EveryParameterIsFoundByItsIdWithItsNameUnitAndGroup)
{
    struct Case
    {
        const char* id;
        const char* name;
        const char* unit;
        const char* category;
    };
    const Case cases[] = {
        { "Wet Volume", "Wet Gain", "dB", "Mixing" },
        { "Direct Delay", "Distance Delay", "", "Rendering" },
        { "Dist Spread Exponent", "Dist Spread Curve", "dB", "Rendering" },
        { "Late Reverberation", "Enable Tail", "", "Reverb Time" },
        { "62.5Hz", "62.5Hz", "s", "Reverb Time" },
        { "Front 4kHz", "Front", "dB", "Spatial EQ" },
        { "Bottom 16kHz", "Bottom", "dB", "Spatial EQ" },
    };
    for (const auto& c : cases)
    {
        auto* p = automation.findParameter(c.id, "");
        ASSERT_NE(p, nullptr) << c.id;
        EXPECT_EQ(p->getName(), c.name);
        EXPECT_EQ(p->getUnit(), c.unit);
        EXPECT_EQ(p->getCategory(), c.category);
    }
    int count = 0;
    for (const auto& group : automation.getGroups())
        for (const auto& row : group.rows)
            count += static_cast<int>(row.size());
    EXPECT_EQ(count, 105);
    EXPECT_EQ(automation.findParameter("Matrix Seed", "")->getNumberOfSteps(), 11);
    EXPECT_EQ(automation.findParameter("Complexity", "")->getNumberOfSteps(), 56);
    // Running indices: 24 singles, then per band its reverb time and 8 cells.
    EXPECT_EQ(automation.findParameter("125Hz", "")->getIndex(), 24 + 9);
    // Cell d of band b has the index 24 + 9 * b + 1 + d. "Back" is direction 1 and 125 Hz is band
    // 1, which gives 24 + 9 + 1 + 1 = 35.
    EXPECT_EQ(automation.findParameter("Back 125Hz", "")->getIndex(), 24 + 9 + 2);
}

TEST_F(ReverbFixture, ConversionFamiliesAndCallbacksWriteThePlainValue)
{
    auto* complexity = reverb->complexityParameter.get();
    // Four settings stand for 8, 16, 32 and 64. The second starts at 0.3, a little below the 1/3
    // that toNormalised gives for it, so a third that was rounded down still selects 16.
    const std::pair<float, double> lines[] = { { 0.2999f, 8 }, { 0.3f, 16 }, { 0.6667f, 32 }, { 0.9667f, 64 }, { 1.0f, 64 } };
    for (const auto& [x, expected] : lines)
    {
        complexity->setValue(x, false, true, false);
        EXPECT_EQ(room(14), expected) << x;
    }
    for (int n = 1; n <= 4; ++n)
        EXPECT_FLOAT_EQ(complexity->toNormalised(static_cast<float>(n)), static_cast<float>(n - 1) / 3.0f);

    auto* dryWet = reverb->dryWetParameter.get();
    // The plain range from -100 to 100 becomes 0 to 1, so 0 is an even mix of 0.5. The last
    // argument of setValue marks the number as plain; the loops around this one pass false there
    // and give normalised values.
    const std::pair<float, double> mixes[] = { { -100.0f, 0.0 }, { 0.0f, 0.5 }, { 100.0f, 1.0 } };
    for (const auto& [plain, expected] : mixes)
    {
        dryWet->setValue(plain, false, true, true);
        EXPECT_NEAR(room(6), expected, 1e-6) << plain;
    }

    auto* seed = reverb->matrixSeedParameter.get();
    // Twelve seeds lie on 11 steps. At 0.5 the straight line gives 1 + 0.5 * 11 = 6.5, and the
    // seed above it, 7, is expected.
    const std::pair<float, double> seeds[] = { { 0.5f, 7 }, { 0.0f, 1 }, { 1.0f, 12 } };
    for (const auto& [x, expected] : seeds)
    {
        seed->setValue(x, false, true, false);
        EXPECT_EQ(room(28), expected) << x;
    }

    auto* modulation = reverb->modulationOnParameter.get();
    const std::pair<float, double> types[] = { { 0.0f, 0 }, { 1.0f / 3.0f, 1 }, { 2.0f / 3.0f, 2 }, { 1.0f, 3 } };
    for (const auto& [x, expected] : types)
    {
        modulation->setValue(x, false, true, false);
        EXPECT_EQ(room(18), expected) << x;
    }
    // Only the exact lower-case word turns the switch on; the other spellings, a leading blank and
    // "1" read as off. In the other direction 0.5 itself still shows as "off" and a value just
    // above it as "on".
    EXPECT_EQ(modulation->textToValue("on"), 1.0f);
    for (auto* text : { "On", "ON", " on", "1" })
        EXPECT_EQ(modulation->textToValue(text), 0.0f) << text;
    EXPECT_EQ(modulation->valueToText(0.5f), "off");
    EXPECT_EQ(modulation->valueToText(0.51f), "on");

    // Damaged stored values write the ends of the range.
    auto* preDelay = reverb->preDelayParameter.get();
    // This 100 is a normalised value. It is held at 1, and the engine's 100 is the top of the
    // pre-delay range, not the input handed through.
    preDelay->setValue(100.0f, false, true, false);
    EXPECT_EQ(room(4), 100.0);
    preDelay->setValue(-3.0f, false, true, false);
    EXPECT_EQ(room(4), 0.0);

    auto& top1k = *reverb->spatialEQParameters[6][4];
    EXPECT_EQ(top1k.getId(), "Top 1kHz");
    top1k.setValue(0.0f, false, true, false);
    EXPECT_EQ(engine->store.at(1859), -25.0);

    int roomChanges = 0;
    KZ::Receiver listener;
    reverb->roomChanged.connect(&listener, [&] { ++roomChanges; });
    reverb->widthParameter->setValue(10.0f, false, true, true);
    EXPECT_NEAR(room(0), 10.0, 1e-5);
    EXPECT_EQ(roomChanges, 1);
}

TEST(ReverbTimeCurve, RunsFromTenMillisecondsToThirtySecondsAndInvertsItself)
{
    // The ratio of the two ends, 30 s / 0.01 s. The curve is no plain exponential between them:
    // that would give about 0.548 s at 0.5, where 2.412 s is expected.
    const float r = 3000.0f;
    const std::pair<float, float> points[] = { { 0.0f, 0.01f }, { 0.25f, 0.689f }, { 0.3f, 0.866f },
                                               { 0.5f, 2.412f }, { 0.75f, 8.754f }, { 1.0f, 30.0f } };
    for (const auto& [x, seconds] : points)
        EXPECT_NEAR(ReverbManager::reverbTimeFromNormalised(x, r), seconds, seconds * 1e-3) << x;
    for (int i = 0; i <= 100; ++i)
    {
        const float x = static_cast<float>(i) / 100.0f;
        ASSERT_NEAR(ReverbManager::reverbTimeToNormalised(ReverbManager::reverbTimeFromNormalised(x, r), r), x, 2e-5f);
    }
    // Outside the curve's range the inverse lands on its ends instead of NaN.
    EXPECT_EQ(ReverbManager::reverbTimeToNormalised(0.0f, r), 0.0f);
    EXPECT_EQ(ReverbManager::reverbTimeToNormalised(-1.0f, r), 0.0f);
    EXPECT_FLOAT_EQ(ReverbManager::reverbTimeToNormalised(100.0f, r), 1.0f);
    EXPECT_EQ(ReverbManager::reverbTimeToNormalised(std::nanf(""), r), 0.0f);
}

namespace
{
// Records what the engine is asked to process, and whether the audio road was
// paused then.
struct FlushRecordingEngine : StoreEngine
{
    void process(int n, const float* in, float* out, float* out2) override
    {
        // Readiness is read through the pointer at the moment of the call, as the road is open
        // again by the time a test can look. An engine that no fixture has wired up records false.
        calls.push_back({ n, readyNow != nullptr && *readyNow, in != out && in != out2 && out != out2 });
        // 256 channels of n samples each. The flag is never set back to true, so one non-zero
        // sample in a flush also fails the later checks.
        for (int i = 0; i < n * 256; ++i)
            silentInput = silentInput && in[i] == 0.0f;
        // A tail, as a running engine writes: it must not come back as the next flush's input.
        std::fill(out, out + n * 256, 0.5f);
        std::fill(out2, out2 + n * 256, 0.25f);
    }
    struct Call
    {
        int n;
        bool ready;
        bool separateRegions;
    };
    std::vector<Call> calls;
    const bool* readyNow = nullptr;
    bool silentInput = true;
};

// The reverb page's operations, on a manager of a processor (its kernel lock
// and state-changed flag) over an engine that only stores.
struct ReverbControlsFixture : ::testing::Test
{
    ReverbControlsFixture()
    {
        auto recording = std::make_unique<FlushRecordingEngine>();
        engine = recording.get();
        reverb = std::make_unique<ReverbManager>(std::move(recording), &processor);
        reverb->createReverbParameters(automation);
        engine->readyNow = &ready;
        reverb->setEngineReady = [this](bool r) {
            ready = r;
            readiness.push_back(r);
        };
        // Setting up the controls may have marked the state. Forgetting it here lets the first
        // takeStateChanged of a test report only what the test did.
        processor.forgetStateChanged();
    }
    float band(int b) { return reverb->getReverbTimeValue(b); }
    float cell(int d, int b) { return reverb->getSpatialEQValue(d, b); }
    double engineCell(int d, int b) { return engine->get(QRT3DReverb::getSpectralBandParameterIndex(d, b, false)); }
    bool takeStateChanged()
    {
        const bool changed = processor.isStateChangedPending();
        processor.forgetStateChanged();
        return changed;
    }

    ModelTestProcessor processor;
    AutomationManager automation { processor };
    FlushRecordingEngine* engine = nullptr;
    std::unique_ptr<ReverbManager> reverb;
    bool ready = true;
    std::vector<bool> readiness;
};
} // namespace

TEST_F(ReverbControlsFixture, AllBandsReadAsTheGeometricMeanAndScaleTogether)
{
    // Four halves and four twos cancel out and the last band is 1, so the geometric mean is 1.
    // Band 9 stands for all nine, and setting it to 2 doubles each one: 0.5 becomes 1 and 2
    // becomes 4.
    const float start[] = { 0.5f, 0.5f, 0.5f, 0.5f, 2.0f, 2.0f, 2.0f, 2.0f, 1.0f };
    for (int b = 0; b < 9; ++b)
        reverb->setReverbTimeValue(b, start[b]);
    EXPECT_TRUE(takeStateChanged());
    for (int b = 0; b < 9; ++b)
        EXPECT_NEAR(band(b), start[b], 1e-3f * start[b]) << b;
    EXPECT_NEAR(band(9), 1.0f, 2e-3f);

    reverb->setReverbTimeValue(9, 2.0f);
    EXPECT_TRUE(takeStateChanged());
    for (int b = 0; b < 9; ++b)
    {
        EXPECT_NEAR(band(b), 2.0f * start[b], 4e-3f * start[b]) << b;
        EXPECT_NEAR(engine->getReverbTime(b), band(b), 1e-4) << b;
    }

    // A band at the top of the range stops there; the others keep scaling.
    reverb->setReverbTimeValue(9, 20.0f);
    // From a mean of 2 to 20 is a factor of 10: band 4 would go from 4 to 40 and is held at 30,
    // while band 0 goes from 1 to 10.
    EXPECT_NEAR(band(4), 30.0f, 0.05f);
    EXPECT_NEAR(band(0), 10.0f, 0.05f);
}

TEST_F(ReverbControlsFixture, SpatialEqualiserAggregatesShiftOrOverwriteTheCoveredCells)
{
    for (int b = 0; b < 9; ++b)
        reverb->setSpatialEQValue(6, b, -8.0f); // the row "Top"
    // Index 8 means all directions and 9 all bands. One row of eight at -8 dB gives a mean of -1
    // dB, in each column as well as over the whole grid.
    EXPECT_NEAR(cell(8, 9), -1.0f, 1e-3f);
    EXPECT_NEAR(cell(6, 9), -8.0f, 1e-3f);
    for (int b = 0; b < 9; ++b)
        EXPECT_NEAR(cell(8, b), -1.0f, 1e-3f) << b;
    reverb->resetSpatialEQ();
    EXPECT_TRUE(takeStateChanged());
    for (int d = 0; d < 8; ++d)
        for (int b = 0; b < 9; ++b)
            ASSERT_EQ(engineCell(d, b), 0.0) << d << " " << b;

    // A column moves by what its mean has to move: -0.75 to -3 dB.
    reverb->setSpatialEQValue(0, 4, -6.0f);
    // All eight cells shift by -2.25 dB, so their differences stay: -6 becomes -8.25 and 0 becomes
    // -2.25, whose mean is (-8.25 - 7 * 2.25) / 8 = -3.
    reverb->setSpatialEQValue(8, 4, -3.0f);
    EXPECT_NEAR(cell(0, 4), -8.25f, 1e-3f);
    for (int d = 1; d < 8; ++d)
    {
        EXPECT_NEAR(cell(d, 4), -2.25f, 1e-3f) << d;
        EXPECT_NEAR(engineCell(d, 4), -2.25, 1e-3) << d;
    }
    EXPECT_NEAR(cell(8, 4), -3.0f, 1e-3f);
    EXPECT_NEAR(cell(1, 3), 0.0f, 1e-6f); // outside the column

    // Overwrite puts every covered cell at the value, whatever it held.
    reverb->spatialEQOverwrite = true;
    reverb->setSpatialEQValue(2, 9, -10.0f);
    for (int b = 0; b < 9; ++b)
        EXPECT_NEAR(cell(2, b), -10.0f, 1e-3f) << b;
    reverb->spatialEQOverwrite = false;

    // A shift below the range leaves the cell at -25 dB: the mean ends above the request.
    reverb->setSpatialEQValue(0, 9, -20.0f);
    // Row 0 held -8.25 in band 4 and 0 elsewhere, a mean of about -0.92. The shift of about -19.08
    // would take band 4 to -27.33, so it stops at -25 and the row's mean ends near -19.74.
    EXPECT_NEAR(cell(0, 4), -25.0f, 1e-3f);
    EXPECT_GT(cell(0, 9), -20.0f);

    // The same value again changes nothing but still marks the state changed.
    takeStateChanged();
    reverb->setSpatialEQValue(3, 3, cell(3, 3));
    EXPECT_TRUE(takeStateChanged());

    // Out of the grid: nothing, and 0 read.
    reverb->setSpatialEQValue(9, 0, -5.0f);
    EXPECT_EQ(cell(-1, 0), 0.0f);
}

TEST_F(ReverbControlsFixture, SingleParametersGoThroughTheirControlOrStraightToTheEngine)
{
    // Diffusion (3) has no control: the engine holds it and every write marks the state.
    reverb->setParameterValue(3, 0.25f);
    EXPECT_EQ(engine->room(3), 0.25);
    EXPECT_EQ(reverb->getParameterValue(3), 0.25f);
    EXPECT_TRUE(takeStateChanged());

    reverb->setParameterValue(4, 40.0f); // pre-delay, ms
    EXPECT_NEAR(reverb->getParameterValue(4), 40.0f, 0.5f);
    EXPECT_NEAR(engine->room(4), reverb->getParameterValue(4), 1e-4);
    EXPECT_TRUE(takeStateChanged());

    // On an automation lane the host's project tracks the change instead.
    reverb->preDelayParameter->setAttached(true);
    reverb->setParameterValue(4, 80.0f);
    EXPECT_FALSE(takeStateChanged());
    reverb->preDelayParameter->setAttached(false);

    reverb->setParameterValue(99, 1.0f); // no such room parameter: nothing
    EXPECT_FALSE(takeStateChanged());
}

TEST_F(ReverbControlsFixture, AComplexityChangeSilencesTheRoadWhileTheEngineFlushesTheNewNetwork)
{
    reverb->setParameterValue(14, 4.0f);
    EXPECT_EQ(engine->room(14), 64.0);
    EXPECT_EQ(reverb->getParameterValue(14), 4.0f);
    ASSERT_EQ(engine->calls.size(), 1u);
    EXPECT_EQ(engine->calls[0].n, ReverbManager::flushSamples);
    // The flush has to run between the false and the true of setEngineReady; otherwise it would
    // share the engine with the audio road.
    EXPECT_FALSE(engine->calls[0].ready);
    EXPECT_TRUE(engine->calls[0].separateRegions);
    EXPECT_TRUE(engine->silentInput);
    EXPECT_EQ(readiness, (std::vector<bool> { false, true }));
    EXPECT_TRUE(ready);
    EXPECT_TRUE(takeStateChanged());

    // The next change flushes with silence again, whatever the last one left.
    reverb->setParameterValue(14, 2.0f);
    ASSERT_EQ(engine->calls.size(), 2u);
    EXPECT_TRUE(engine->calls[1].separateRegions);
    EXPECT_TRUE(engine->silentInput);
    EXPECT_EQ(engine->room(14), 16.0);
}

TEST_F(ReverbControlsFixture, PassThroughsReachTheEngineAsTheyAre)
{
    reverb->setSampleRate(96000);
    reverb->setSourceParameter(3, 4, 90.0f);
    reverb->setListenerParameter(2, 0.5f);
    reverb->setSpeakerParameter(5, 1, 45.0f);
    EXPECT_EQ(engine->sampleRate, 96000.0);
    EXPECT_EQ(engine->getSourceParameter(3, 4), 90.0);
    EXPECT_EQ(engine->getListenerParameter(2), 0.5);
    EXPECT_EQ(reverb->getSpeakerParameter(5, 1), 45.0f);
    // Writes that only pass through leave the state-changed flag alone, unlike those of
    // setParameterValue on a control without a lane.
    EXPECT_FALSE(takeStateChanged());
}
