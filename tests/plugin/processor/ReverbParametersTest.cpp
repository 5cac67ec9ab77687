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
        engine = recording.get();
        reverb = std::make_unique<ReverbManager>(std::move(recording));
        reverb->createReverbParameters(automation);
        reverb->completeSetup();
    }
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
    EXPECT_EQ(automation.findParameter("Back 125Hz", "")->getIndex(), 24 + 9 + 2);
}

TEST_F(ReverbFixture, ConversionFamiliesAndCallbacksWriteThePlainValue)
{
    auto* complexity = reverb->complexityParameter.get();
    const std::pair<float, double> lines[] = { { 0.2999f, 8 }, { 0.3f, 16 }, { 0.6667f, 32 }, { 0.9667f, 64 }, { 1.0f, 64 } };
    for (const auto& [x, expected] : lines)
    {
        complexity->setValue(x, false, true, false);
        EXPECT_EQ(room(14), expected) << x;
    }
    for (int n = 1; n <= 4; ++n)
        EXPECT_FLOAT_EQ(complexity->toNormalised(static_cast<float>(n)), static_cast<float>(n - 1) / 3.0f);

    auto* dryWet = reverb->dryWetParameter.get();
    const std::pair<float, double> mixes[] = { { -100.0f, 0.0 }, { 0.0f, 0.5 }, { 100.0f, 1.0 } };
    for (const auto& [plain, expected] : mixes)
    {
        dryWet->setValue(plain, false, true, true);
        EXPECT_NEAR(room(6), expected, 1e-6) << plain;
    }

    auto* seed = reverb->matrixSeedParameter.get();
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
    EXPECT_EQ(modulation->textToValue("on"), 1.0f);
    for (auto* text : { "On", "ON", " on", "1" })
        EXPECT_EQ(modulation->textToValue(text), 0.0f) << text;
    EXPECT_EQ(modulation->valueToText(0.5f), "off");
    EXPECT_EQ(modulation->valueToText(0.51f), "on");

    // Damaged stored values write the ends of the range.
    auto* preDelay = reverb->preDelayParameter.get();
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
