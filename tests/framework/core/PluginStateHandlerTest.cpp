#include "TestProcessor.h"

#include "framework/core/PluginStateDataSource.h"
#include "framework/core/PluginStateHandler.h"

#include <gtest/gtest.h>

#include <thread>

using KZ::ParameterSet;
using KZ::PluginStateHandler;

namespace
{
// A state owner with one value in the slot part and one in the shared part.
struct ValueSource : KZ::PluginStateDataSource
{
    ValueSource(PluginStateHandler* h, juce::String id) : PluginStateDataSource(h), key(std::move(id)) {}

    ParameterSet saveState(bool slotPart) override
    {
        ParameterSet items;
        items.clear();
        items.add(key, { slotPart ? slotField : sharedField }, slotPart ? slotValue : sharedValue);
        return items;
    }

    void restoreState(PluginStateHandler& h, bool slotPart) override
    {
        const auto [found, text] = h.getStateValue(slotPart, key, { slotPart ? slotField : sharedField });
        restores.push_back(slotPart ? "slot" : "shared");
        if (auto* kernel = rampOwner != nullptr ? rampOwner->getAudioKernel() : nullptr)
            targetsSeenDuringRestore.push_back(kernel->getOutputGain().getTarget());
        if (! found)
            return;
        (slotPart ? slotValue : sharedValue) = text;
    }

    juce::Identifier key;
    juce::Identifier slotField { "slotValue" }, sharedField { "sharedValue" };
    juce::String slotValue = "s0", sharedValue = "shared";
    std::vector<std::string> restores;
    std::vector<float> targetsSeenDuringRestore;
    KZ::PluginProcessorCommons* rampOwner = nullptr;
};

struct HandlerFixture : ::testing::Test
{
    TestProcessor processor;
    PluginStateHandler& handler = processor.getStateHandler();
    ValueSource source { &handler, "Owner" };

    // Makes slots 0..n-1 hold "s0".."s<n-1>" in the slot part, current slot 0.
    void makeSlots(int n)
    {
        for (int i = 1; i < n; ++i)
            handler.insertSlot(handler.getNumSlots());
        for (int i = n - 1; i >= 0; --i)
        {
            handler.switchToSlot(i, false);
            source.slotValue = "s" + juce::String(i);
        }
        handler.collectState(true);
    }

    juce::String storedSlotValue(int slot)
    {
        return handler.getSlot(slot).find("Owner", { "slotValue" }).second;
    }
};
} // namespace

TEST_F(HandlerFixture, FreshStateHasSharedPartAndOneSlotEachStartingWithItsName)
{
    juce::XmlElement root(processor.getStateTag());
    handler.writeToXml(root);
    ASSERT_EQ(root.getNumChildElements(), 2);
    for (int i = 0; i < 2; ++i)
    {
        auto* set = root.getChildElement(i);
        EXPECT_EQ(set->getTagName(), "ParameterSet" + juce::String(i));
        EXPECT_EQ(set->getChildElement(0)->getTagName(), "ParameterSetName");
        EXPECT_EQ(set->getChildElement(0)->getStringAttribute("value"), "");
    }
    // The named test parameters come first in the shared part, then our source.
    EXPECT_EQ(root.getChildElement(0)->getChildByName("Owner")->getStringAttribute("value"), "shared");
    EXPECT_EQ(root.getChildElement(1)->getChildByName("Owner")->getStringAttribute("value"), "s0");
    EXPECT_EQ(root.getChildElement(0)->getChildElement(1)->getTagName(), "PluginAudioParameter");
}

TEST_F(HandlerFixture, ThreeSlotsRoundTripIntoAOneSlotHandlerAndRestoreOrderIsFixed)
{
    makeSlots(3);
    handler.setSlotName(2, "Chorus");
    juce::XmlElement root(processor.getStateTag());
    handler.writeToXml(root);
    EXPECT_EQ(root.getNumChildElements(), 4);

    TestProcessor other;
    auto& target = other.getStateHandler();
    ValueSource reader(&target, "Owner");
    std::vector<std::string> events;
    KZ::Receiver listener;
    target.beforeRestore.connect(&listener, [&] { events.push_back("before"); });
    target.afterRestore.connect(&listener, [&] { events.push_back("after"); });

    target.readFromXml(root);
    EXPECT_EQ(target.getNumSlots(), 3);
    EXPECT_EQ(target.getCurrentSlot(), 0);
    EXPECT_EQ(target.getSlotName(2), "Chorus");
    EXPECT_EQ(reader.slotValue, "s0");
    EXPECT_EQ(reader.sharedValue, "shared");
    EXPECT_EQ(events, (std::vector<std::string> { "before", "before", "after" }));
    EXPECT_EQ(reader.restores, (std::vector<std::string> { "slot", "shared" }));

    // Fewer children: surplus slots go; with no slot child at all one empty slot stays.
    juce::XmlElement two(processor.getStateTag());
    ParameterSet().writeToXml(two, 0);
    ParameterSet().writeToXml(two, 1);
    target.readFromXml(two);
    EXPECT_EQ(target.getNumSlots(), 1);
    for (int children : { 0, 1 })
    {
        juce::XmlElement bare(processor.getStateTag());
        for (int i = 0; i < children; ++i)
            ParameterSet().writeToXml(bare, i);
        target.readFromXml(bare);
        EXPECT_EQ(target.getNumSlots(), 1) << children;
        EXPECT_EQ(target.getCurrentSlot(), 0);
        EXPECT_EQ(target.getSlot(0).getName(), "");
    }
}

TEST_F(HandlerFixture, SwitchAndCopyFadeTheOutputToSilenceAroundTheChange)
{
    makeSlots(3);
    source.rampOwner = &processor;
    source.slotValue = "live edit";
    handler.switchToSlot(2, false);
    EXPECT_EQ(handler.getCurrentSlot(), 2);
    EXPECT_EQ(storedSlotValue(0), "live edit");
    EXPECT_EQ(source.slotValue, "s2");
    EXPECT_EQ(source.targetsSeenDuringRestore.back(), 0.0f);
    EXPECT_EQ(processor.getKernel().getOutputGain().getTarget(), 1.0f);

    source.targetsSeenDuringRestore.clear();
    handler.copyStateSlot(2, 2); // fades, collects and restores, copies nothing
    EXPECT_EQ(source.targetsSeenDuringRestore, std::vector<float> { 0.0f });
    handler.copyStateSlot(1, 2);
    EXPECT_EQ(source.slotValue, "s1");
    EXPECT_EQ(storedSlotValue(2), "s1");
    EXPECT_EQ(processor.getKernel().getOutputGain().getTarget(), 1.0f);

    // Invalid slot numbers change nothing.
    handler.switchToSlot(7, false);
    handler.copyStateSlot(-1, 0);
    EXPECT_EQ(handler.getCurrentSlot(), 2);
}

TEST_F(HandlerFixture, InsertKeepsLiveEditsAndNeverOverwritesAnotherSlot)
{
    makeSlots(3);
    handler.switchToSlot(1, false);
    source.slotValue = "edited";

    handler.insertSlot(1); // at the current number
    ASSERT_EQ(handler.getNumSlots(), 4);
    EXPECT_EQ(handler.getCurrentSlot(), 1);
    EXPECT_EQ(storedSlotValue(0), "s0");
    EXPECT_EQ(storedSlotValue(1), "edited");
    EXPECT_EQ(storedSlotValue(2), "edited");
    EXPECT_EQ(storedSlotValue(3), "s2");
    EXPECT_EQ(source.slotValue, "edited");

    source.slotValue = "again";
    handler.insertSlot(0); // before the current one: the current slot moves up with it
    EXPECT_EQ(handler.getCurrentSlot(), 2);
    EXPECT_EQ(storedSlotValue(0), "again");
    EXPECT_EQ(storedSlotValue(1), "s0");
    EXPECT_EQ(storedSlotValue(2), "again");

    handler.insertSlot(99); // appended, copy of the current
    EXPECT_EQ(handler.getNumSlots(), 6);
    EXPECT_EQ(storedSlotValue(5), "again");
    EXPECT_EQ(handler.getCurrentSlot(), 2);
}

TEST_F(HandlerFixture, RemoveFollowsTheCurrentSlotAndLoadsTheOneTakingItsNumber)
{
    makeSlots(4); // s0 s1 s2 s3
    handler.switchToSlot(2, false);
    source.slotValue = "live";

    EXPECT_TRUE(handler.removeSlot(0)); // before the current one
    EXPECT_EQ(handler.getCurrentSlot(), 1);
    EXPECT_EQ(storedSlotValue(1), "live");
    EXPECT_EQ(source.slotValue, "live");

    EXPECT_TRUE(handler.removeSlot(1)); // the current one, not the last: s3 takes its number
    EXPECT_EQ(handler.getNumSlots(), 2);
    EXPECT_EQ(handler.getCurrentSlot(), 1);
    EXPECT_EQ(source.slotValue, "s3");

    EXPECT_TRUE(handler.removeSlot(1)); // the current and last: the one before it loads
    EXPECT_EQ(handler.getCurrentSlot(), 0);
    EXPECT_EQ(source.slotValue, "s1");

    EXPECT_FALSE(handler.removeSlot(0)); // the last slot stays
    EXPECT_FALSE(handler.removeSlot(5));
    EXPECT_EQ(handler.getNumSlots(), 1);
}

TEST_F(HandlerFixture, AsyncSwitchRunsOnTheMessageThreadAndNotAfterTheHandlerIsGone)
{
    makeSlots(2);
    handler.switchToSlot(1, true);
    EXPECT_EQ(handler.getCurrentSlot(), 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    EXPECT_EQ(handler.getCurrentSlot(), 1);

    {
        TestProcessor doomed;
        doomed.getStateHandler().insertSlot(1);
        doomed.getStateHandler().switchToSlot(1, true);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100); // must not touch the dead handler
    SUCCEED();
}

TEST(PluginStateHandler, SourcesOutlivingTheHandlerDoNotTouchIt)
{
    auto handler = std::make_unique<PluginStateHandler>(nullptr);
    auto source = std::make_unique<ValueSource>(handler.get(), "Late");
    handler.reset();
    EXPECT_EQ(source->handler, nullptr);
    source.reset();
}

// Hosts save on their own threads while the message thread switches slots.
TEST_F(HandlerFixture, SavingOnAnotherThreadWhileSwitchingSeesWholeSets)
{
    makeSlots(3);
    std::atomic<bool> done { false };
    std::atomic<int> badSaves { 0 };
    std::thread saver([&] {
        while (! done)
        {
            juce::XmlElement root("S");
            handler.writeToXml(root);
            if (root.getNumChildElements() != 4)
                ++badSaves;
        }
    });
    for (int i = 0; i < 6; ++i)
        handler.switchToSlot(i % 3, false);
    done = true;
    saver.join();
    EXPECT_EQ(badSaves.load(), 0);
}

namespace
{
// A source whose restore, like the product's, applies its values in many
// steps under the kernel lock.
struct LockingSource : KZ::PluginStateDataSource
{
    LockingSource(PluginStateHandler* h, TestKernel& k) : PluginStateDataSource(h), kernel(k) {}
    ParameterSet saveState(bool) override
    {
        ParameterSet items;
        items.clear();
        return items;
    }
    void restoreState(PluginStateHandler&, bool) override
    {
        for (int step = 0; step < steps; ++step)
        {
            const std::lock_guard<std::mutex> guard(kernel.getLock());
            heldInEveryStep = heldInEveryStep && kernel.isAudioHeld();
        }
    }
    TestKernel& kernel;
    int steps = 200;
    bool heldInEveryStep = true;
};
} // namespace

TEST_F(HandlerFixture, RestoreWhileAudioRendersBackToBackHoldsTheAudioUntilTheWholeStateIsIn)
{
    auto& kernel = processor.getKernel();
    const int length = 512;
    juce::AudioBuffer<float> in(2, length), out(2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            in.setSample(ch, i, 1.0f);
    kernel.setChannelCounts(2, 2);
    for (int ch = 0; ch < 2; ++ch)
    {
        kernel.setInputChannel(ch, in.getReadPointer(ch));
        kernel.setOutputChannel(ch, out.getWritePointer(ch));
    }
    kernel.wetGain = 1.0f;
    LockingSource locking(&handler, kernel);
    juce::XmlElement root(processor.getStateTag());
    handler.writeToXml(root);

    // An offline render: the audio thread takes the kernel lock again as soon as it lets go.
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio([&] {
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            kernel.renderBlock(length, false, midi);
            ++blocks;
        }
    });
    while (blocks.load() < 10)
        std::this_thread::yield();

    const auto started = juce::Time::getMillisecondCounterHiRes();
    handler.readFromXml(root);
    const auto tookMs = juce::Time::getMillisecondCounterHiRes() - started;
    EXPECT_FALSE(kernel.isAudioHeld());
    const int after = blocks.load();
    while (blocks.load() < after + 10)
        std::this_thread::yield();
    stop = true;
    audio.join();

    EXPECT_TRUE(locking.heldInEveryStep);
    // 200 steps that each waited for a whole block would take far longer on a loaded machine.
    EXPECT_LT(tookMs, 2000.0);
    // Sounding again once the state is in (the fade back in is 20 ms at 44.1 kHz).
    for (int i = 0; i < 100; ++i)
    {
        juce::MidiBuffer midi;
        kernel.renderBlock(length, false, midi);
    }
    EXPECT_EQ(out.getSample(0, length - 1), 1.0f);
}

// The slots are found in one walk over the root's children and no more are
// kept than the snapshot list shows; the shared part is still the first child.
TEST_F(HandlerFixture, AStateOfMoreSlotsThanTheListHoldsKeepsTheFirstOnes)
{
    juce::XmlElement root(processor.getStateTag());
    ParameterSet shared;
    shared.add("Owner", { "sharedValue" }, "restored");
    shared.writeToXml(root, 0);
    for (int k = 0; k < 3 * PluginStateHandler::maxSlots; ++k)
    {
        ParameterSet slot;
        slot.setName("S" + juce::String(k));
        slot.add("Owner", { "slotValue" }, "v" + juce::String(k));
        slot.writeToXml(root, k + 1);
    }
    handler.readFromXml(root);
    ASSERT_EQ(handler.getNumSlots(), PluginStateHandler::maxSlots);
    EXPECT_EQ(handler.getSlotName(PluginStateHandler::maxSlots - 1),
              "S" + juce::String(PluginStateHandler::maxSlots - 1));
    EXPECT_EQ(source.slotValue, "v0");
    EXPECT_EQ(source.sharedValue, "restored");
    handler.switchToSlot(PluginStateHandler::maxSlots - 1, false);
    EXPECT_EQ(source.slotValue, "v" + juce::String(PluginStateHandler::maxSlots - 1));
}
