#include "plugin/model/AutomationManager.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "tests/support/StoreEngine.h"

#include <gtest/gtest.h>

namespace
{
// One instance as the processor will hold it: the sources manager and the
// automation manager share the kernel's lock.
struct Instance
{
    Instance()
    {
        engine.setRoomParameter(0, 10.0);
        engine.setRoomParameter(1, 20.0);
        engine.setRoomParameter(2, 5.0);
        sources.getNumInputChannels = [] { return 8; };
        sources.setUpListenerParameters();
    }

    PluginProcessor processor;
    AutomationManager automation { processor };
    StoreEngine engine;
    std::mutex& kernelLock = processor.getKernel().getLock();
    SourcesManager sources { automation, engine, kernelLock };
};

} // namespace

TEST(SourcesEngineLayout, FollowsEveryStructuralChangeAtTheGlobalIndex)
{
    Instance i;
    auto& e = i.engine;
    const auto count = [&e] { return e.room(29); };
    // Forgets every write but the room's size.
    const auto forget = [&e] {
        e.store.clear();
        e.setRoomParameter(0, 10.0);
        e.setRoomParameter(1, 20.0);
        e.setRoomParameter(2, 5.0);
    };

    i.sources.addSource();
    i.sources.addSource();
    i.sources.setNumObjects(0, 2);
    i.sources.setNumObjects(1, 3);
    EXPECT_EQ(count(), 5.0);
    i.sources.setSourceDryWet(1, 60.0f);
    i.sources.setSourceSpread(1, 120.0f);
    i.sources.setObjectPositionXY(1, 2, 0.9f, 0.1f);
    const double dryWet = e.getSourceParameter(4, 3), spread = e.getSourceParameter(4, 4);
    EXPECT_NEAR(e.getSourceParameter(4, 0), 0.9, 1e-6);

    // Removing the first source moves the second one's objects to indices 0..2.
    forget();
    ASSERT_TRUE(i.sources.removeSource(0));
    EXPECT_EQ(count(), 3.0);
    EXPECT_NEAR(e.getSourceParameter(2, 0), 0.9, 1e-6);
    EXPECT_NEAR(e.getSourceParameter(2, 1), 0.1, 1e-6);
    for (int g = 0; g < 3; ++g)
    {
        EXPECT_EQ(e.getSourceParameter(g, 3), dryWet) << g;
        EXPECT_EQ(e.getSourceParameter(g, 4), spread) << g;
    }

    // A new object gets its place pushed at once.
    forget();
    i.sources.setNumObjects(0, 4);
    EXPECT_EQ(count(), 4.0);
    EXPECT_TRUE(e.store.count(QRT3DReverb::getSourceParameterIndex(0, 3)));
    EXPECT_EQ(e.getSourceParameter(3, 3), dryWet);

    // A layout file moves the objects after their count changed: the engine gets the final places.
    const auto layout = juce::parseXML(R"(<morvaneAudioSpeakerConfig numChannels="2">
        <C0 name="L" azimuth="30" elevation="0" active="1"/>
        <C1 name="R" azimuth="-30" elevation="20" active="1"/>
      </morvaneAudioSpeakerConfig>)");
    ASSERT_TRUE(i.sources.getSource(0)->formatHandler.restoreFromPreset(*layout));
    EXPECT_EQ(count(), 2.0);
    for (int j = 0; j < 2; ++j)
        for (int axis = 0; axis < 3; ++axis)
        {
            const float v = axis == 0   ? i.sources.getObjectPositionValue1(0, j, false, true)
                            : axis == 1 ? i.sources.getObjectPositionValue2(0, j, false, true)
                                        : i.sources.getObjectPositionValue3(0, j, false, true);
            EXPECT_NEAR(e.getSourceParameter(j, axis), v, 1e-6) << j << " " << axis;
        }

    // No sources still tells the engine one.
    i.sources.removeSource(0);
    EXPECT_EQ(count(), 1.0);

}
