#include "framework/core/PluginStateDataSource.h"
#include "framework/core/PluginStateHandler.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/model/SnapshotManager.h"
#include "tests/support/ModelTestProcessor.h"

#include <gtest/gtest.h>

namespace
{
// One snapshot-able value, so switches show which slot is live.
struct SlotValue : KZ::PluginStateDataSource
{
    explicit SlotValue(KZ::PluginStateHandler& h) : PluginStateDataSource(&h) {}
    KZ::ParameterSet saveState(bool forSlot) override
    {
        KZ::ParameterSet items;
        items.clear();
        if (forSlot)
            items.add("Test", { "v" }, value);
        return items;
    }
    void restoreState(KZ::PluginStateHandler& h, bool forSlot) override
    {
        if (forSlot)
            value = h.getStateValue(true, "Test", { "v" }).second;
    }
    juce::String value = "0";
};

struct SnapshotFixture : ::testing::Test
{
    ModelTestProcessor processor;
    AutomationManager automation { processor };
    SnapshotManager snapshots { processor, automation };
    SlotValue live { processor.getStateHandler() };
    KZ::Receiver listener;

    void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil(60); }
};
} // namespace

TEST_F(SnapshotFixture, AtMostOneHundredSnapshotsAndNegativeIndicesInsertAtTheFront)
{
    int changes = 0;
    snapshots.snapshotsChanged.connect(&listener, [&] { ++changes; });
    live.value = "first";
    snapshots.storeSnapshot(-3);
    EXPECT_EQ(snapshots.getNumSnapshots(), 2);
    EXPECT_EQ(processor.getStateHandler().getSlot(0).find("Test", { "v" }).second, "first");
    while (snapshots.getNumSnapshots() < 99)
        snapshots.appendSnapshot();
    snapshots.storeSnapshot(5);
    EXPECT_EQ(snapshots.getNumSnapshots(), 100);
    const int before = changes;
    snapshots.storeSnapshot(5);
    snapshots.appendSnapshot();
    EXPECT_EQ(snapshots.getNumSnapshots(), 100);
    EXPECT_EQ(changes, before);
    EXPECT_EQ(snapshots.getSnapshotParameter().getId(), "Snapshot");
    EXPECT_EQ(automation.findParameter("Snapshot", ""), &snapshots.getSnapshotParameter());
}

TEST_F(SnapshotFixture, ParameterValuesSelectTheNearestSnapshotBelowAndSwitchOnlyOnChange)
{
    while (snapshots.getNumSnapshots() < 60)
        snapshots.appendSnapshot();
    auto& p = snapshots.getSnapshotParameter();
    p.setValue(0.53f, false, true, false);
    EXPECT_EQ(snapshots.getSelectedSnapshot(), 53);

    int selections = 0;
    snapshots.selectedSnapshotChanged.connect(&listener, [&] { ++selections; });
    p.setValue(0.531f, false, true, false); // still 53
    EXPECT_EQ(selections, 0);
    pump();
    EXPECT_EQ(processor.getStateHandler().getCurrentSlot(), 53);

    while (snapshots.getNumSnapshots() > 5)
        snapshots.deleteSnapshot(snapshots.getNumSnapshots() - 1);
    p.setValue(1.0f, false, true, false);
    EXPECT_EQ(snapshots.getSelectedSnapshot(), 4);
}

TEST_F(SnapshotFixture, DeletingTheLiveSnapshotLoadsItsNeighbourAndKeepsTheParameterOnIt)
{
    // Three snapshots holding "a", "b", "c"; the last one is live.
    live.value = "a";
    snapshots.appendSnapshot();
    snapshots.appendSnapshot();
    auto& handler = processor.getStateHandler();
    for (int i = 1; i <= 2; ++i)
    {
        snapshots.selectSnapshot(i);
        pump();
        live.value = juce::String::charToString(static_cast<juce::juce_wchar>('a' + i));
    }
    handler.collectState(true);
    ASSERT_EQ(handler.getCurrentSlot(), 2);

    int changes = 0;
    snapshots.snapshotsChanged.connect(&listener, [&] { ++changes; });
    snapshots.deleteSnapshot(2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(snapshots.getNumSnapshots(), 2);
    EXPECT_EQ(handler.getCurrentSlot(), 1);
    EXPECT_EQ(live.value, "b");
    EXPECT_EQ(snapshots.getSelectedSnapshot(), 1);

    // Deleting one before the live snapshot keeps the live settings and follows them.
    snapshots.deleteSnapshot(0);
    pump();
    EXPECT_EQ(handler.getCurrentSlot(), 0);
    EXPECT_EQ(live.value, "b");
    EXPECT_EQ(snapshots.getSelectedSnapshot(), 0);
    EXPECT_EQ(handler.getSlot(0).find("Test", { "v" }).second, "b");
}

// The handler's current slot, the selection and the "Snapshot" parameter name
// the same snapshot after a restore and after a store before the live one, so
// selecting a number always reaches the snapshot it names.
TEST_F(SnapshotFixture, SelectionFollowsTheLiveSlotThroughRestoresAndInserts)
{
    auto& handler = processor.getStateHandler();
    live.value = "a";
    for (int i = 1; i <= 3; ++i)
    {
        snapshots.appendSnapshot();
        snapshots.selectSnapshot(i);
        pump();
        live.value = juce::String::charToString(static_cast<juce::juce_wchar>('a' + i));
    }
    ASSERT_EQ(handler.getCurrentSlot(), 3);
    juce::XmlElement saved("state");
    handler.writeToXml(saved);

    auto expectLive = [&](int slot, const char* value) {
        EXPECT_EQ(handler.getCurrentSlot(), slot);
        EXPECT_EQ(snapshots.getSelectedSnapshot(), slot);
        EXPECT_NEAR(snapshots.getSnapshotParameter().getValue(false, false), slot / 100.0f, 1e-6f);
        EXPECT_EQ(live.value, value);
    };

    // A restore makes slot 0 live; selecting 3 again must switch back to it.
    handler.readFromXml(saved);
    pump();
    expectLive(0, "a");
    snapshots.selectSnapshot(3);
    pump();
    expectLive(3, "d");

    // Storing before the live snapshot moves it to 4; the selection goes with it.
    snapshots.storeSnapshot(1);
    pump();
    expectLive(4, "d");
    snapshots.selectSnapshot(3);
    pump();
    expectLive(3, "c");

    // Deleting the last snapshot while live leaves no number beyond the end behind.
    snapshots.selectSnapshot(4);
    pump();
    snapshots.deleteSnapshot(4);
    pump();
    expectLive(3, "c");
    snapshots.appendSnapshot();
    pump();
    expectLive(3, "c");
}
