/*
 * Checks how parameters, lanes and host slots pass values to one another. A parameter registers
 * with the manager on construction, createLane and addToLane put it on a lane, and setLaneStart
 * ties the lane's rows to consecutive host slots; automateParameter does all of this in one call
 * for the current selection. Values then run both ways: a host slot moves the parameters of its
 * row, and a lane holding a single parameter writes its slot back. Trace records the signals, so
 * an echo or a missed update shows up as a wrong count.
 */
#include "plugin/model/AutomationManager.h"
#include "tests/support/ModelTestProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The id doubles as the display name, so the host names expected further down can be read straight
// from the ids passed in.
KZ::ParameterDescriptor describe(const juce::String& id, float defaultValue = 0.0f)
{
    KZ::ParameterDescriptor d;
    d.id = id;
    d.name = id;
    d.defaultValue = defaultValue;
    return d;
}

// Sources are the instances "S0", "S1", ...; the listener is "Listener".
struct FakeSelection : AutomationManager::SourceSelection
{
    bool isSelectionEmpty() const override { return selected.empty(); }
    bool isSourceFullySelected(int source) const override
    {
        return std::find(selected.begin(), selected.end(), source) != selected.end();
    }
    // Turns an instance name back into a source index: "S12" gives 12, while "Listener" and the
    // empty instance used by addSingle give -1 and so belong to no source.
    int sourceOf(const AutomatableParameter* p) const override
    {
        return p->getInstance().startsWith("S") ? p->getInstance().substring(1).getIntValue() : -1;
    }
    std::vector<int> selected;
};

// Members are destroyed from the bottom up: the parameters in owned go first, while the manager
// they point to still exists, and the manager goes before its processor. New members must keep to
// this order.
struct AutomationFixture : ::testing::Test
{
    AutomationFixture() { manager.setSourceSelection(&selection); }

    // X, Y and Z of one instance in the position group.
    std::vector<AutomatableParameter*> addPosition(const juce::String& instance, float x, float y, float z)
    {
        std::vector<AutomatableParameter*> row;
        const std::pair<const char*, float> axes[] = { { "X", x }, { "Y", y }, { "Z", z } };
        for (const auto& [id, value] : axes)
        {
            // Handing the manager to the constructor is enough to register the parameter. The
            // group name and category are the same for every instance, which is what gathers all
            // positions into one group.
            owned.push_back(std::make_unique<AutomatableParameter>(&manager, describe(id, value), instance,
                                                                   manager.takeNextIndex(), "Position (X, Y, Z)",
                                                                   "Position (X, Y, Z)"));
            row.push_back(owned.back().get());
        }
        return row;
    }

    AutomatableParameter* addSingle(const juce::String& id, const juce::String& group, const juce::String& category,
                                    float value = 0.0f)
    {
        owned.push_back(manager.createParameter(describe(id, value), "", group, category));
        return owned.back().get();
    }

    KZ::AudioParameter& host(int slot) { return *dynamic_cast<KZ::AudioParameter*>(processor.getParameters()[slot]); }

    ModelTestProcessor processor;
    AutomationManager manager { processor };
    FakeSelection selection;
    std::vector<std::unique_ptr<AutomatableParameter>> owned;
};

struct Trace : KZ::Receiver
{
    void watch(AutomatableParameter& p)
    {
        // The raw value is read back at the moment of the signal, so the list shows what a
        // receiver would find in the parameter, not just that something was emitted.
        p.parameterChanged.connect(this, [this](AutomatableParameter* q) { changed.push_back(q->getRawValue()); });
        p.laneOutput.connect(this, [this](float v) { lane.push_back(v); });
        p.channelChanged.connect(this, [this](AutomatableParameter*, int c) { channels.push_back(c); });
    }
    std::vector<float> changed, lane;
    std::vector<int> channels;
};
} // namespace

TEST(AutomatableParameter, ValuesEmitOnlyOnChangeAndLaneOutputIsClamped)
{
    AutomatableParameter p(nullptr, describe("Pre Delay", 0.2f), "", 0, "", "");
    EXPECT_EQ(p.textToValue("anything"), -1.0f);
    EXPECT_EQ(p.valueToText(0.5f), "");
    Trace t;
    t.watch(p);
    p.setValue(0.2f, true, true, false);
    EXPECT_TRUE(t.changed.empty());
    EXPECT_TRUE(t.lane.empty());

    // The first two flags gate the lane output and the change signal separately: -0.2 goes to the
    // lane but announces no change, hence four lane values against three changes. A NaN never
    // compares equal, so even the repeated one counts as a change, and it reaches the lane as 0.
    p.setValue(1.7f, true, true, false);
    p.setValue(-0.2f, true, false, false);
    p.setValue(std::nanf(""), true, true, false);
    p.setValue(std::nanf(""), true, true, false);
    EXPECT_EQ(t.lane, (std::vector<float> { 1.0f, 0.0f, 0.0f, 0.0f }));
    EXPECT_EQ(t.changed.size(), 3u);
    EXPECT_EQ(p.getValue(false, true), 0.0f);

    p.fromNormalised = [](float v) { return v * 100.0f; };
    p.toNormalised = [](float v) { return v / 100.0f; };
    // The last flag marks the value as being in mapped units: 25 is stored as 0.25 and read back
    // through fromNormalised as 25.
    p.setValue(25.0f, false, false, true);
    EXPECT_FLOAT_EQ(p.getValue(true, false), 25.0f);
    // A channel is kept as its distance from the main value, here 0.55 - 0.25 = 0.3. The distance
    // survives when the main value moves to 0.8 below.
    p.addChannel(55.0f, true);
    p.addChannel(0.0f, false);
    p.setValue(0.8f, false, false, false);
    EXPECT_FLOAT_EQ(p.getChannelValue(0, false, true), 1.0f); // 0.8 + 0.3 clamps before mapping
    EXPECT_FLOAT_EQ(p.getChannelValue(0, true, true), 100.0f);
}

TEST(AutomatableParameter, ChannelValuesAreOffsetsUnlessTheParameterStandsAlone)
{
    struct Case
    {
        int channels;
        bool singleValue;
        bool expectMainValue;
    };
    // With one channel, the write of 0.7 becomes the parameter's own value and the offset stays 0.
    // With two, the main value holds at 0.5 and channel 1 gets the offset 0.7 - 0.5 = 0.2,
    // announced by channelChanged and not by parameterChanged.
    const Case cases[] = { { 1, true, true }, { 2, true, false } };
    for (const auto& c : cases)
    {
        AutomatableParameter p(nullptr, describe("X", 0.5f), "S0", 0, "", "");
        for (int i = 0; i < c.channels; ++i)
            p.addChannel(0.5f, false);
        Trace t;
        t.watch(p);
        p.setChannelValue(c.channels - 1, 0.7f, false, true);
        if (c.expectMainValue)
        {
            EXPECT_FLOAT_EQ(p.getRawValue(), 0.7f);
            EXPECT_EQ(p.getDeltas()[0], 0.0f);
            EXPECT_EQ(t.changed.size(), 1u);
            EXPECT_EQ(t.lane.size(), 1u);
        }
        else
        {
            EXPECT_FLOAT_EQ(p.getRawValue(), 0.5f);
            EXPECT_FLOAT_EQ(p.getDeltas()[1], 0.2f);
            EXPECT_EQ(t.channels, std::vector<int> { 1 });
            EXPECT_TRUE(t.changed.empty());
        }
    }
}

TEST_F(AutomationFixture, RegistrationGroupsByNameAndCategoryAndRowsByInstance)
{
    auto s0 = addPosition("S0", 0.1f, 0.2f, 0.3f);
    auto s1 = addPosition("S1", 0.4f, 0.5f, 0.6f);
    ASSERT_EQ(manager.getGroups().size(), 1u);
    EXPECT_EQ(manager.getGroups()[0].rows.size(), 2u);
    EXPECT_EQ(manager.getGroups()[0].rows[1].size(), 3u);
    EXPECT_EQ(manager.findParameter("Y", "S1"), s1[1]);
    // An empty instance matches any, and the first one registered wins, so S0 is found here. The
    // lookup by index below needs no instance either.
    EXPECT_EQ(manager.findParameter("Y", ""), s0[1]);
    EXPECT_EQ(manager.findParameterByIndex(s1[2]->getIndex(), ""), s1[2]);

    // Taking over a stored index moves the holder to a fresh one.
    const int counter = manager.getNextIndex();
    s0[0]->setIndex(s1[0]->getIndex());
    EXPECT_EQ(s1[0]->getIndex(), counter);
    EXPECT_GE(manager.getNextIndex(), counter + 1);

    // Destroying a parameter takes it out of its group, and a group that loses its last parameter
    // disappears with it.
    owned.clear();
    EXPECT_TRUE(manager.getGroups().empty());
}

TEST_F(AutomationFixture, FreeStartsSkipTakenSlotsAndWideLanesNeedRoom)
{
    auto rows = addPosition("S0", 0, 0, 0);
    // createLane returns the new number of lanes, so the index of the lane just made is one less.
    const int first = manager.createLane() - 1;
    manager.addToLane(rows, first);
    manager.setLaneStart(first, 0);

    std::vector<AutomatableParameter*> bands;
    for (int i = 0; i < 9; ++i)
        bands.push_back(addSingle("RT" + juce::String(i), "Reverb Time", "Reverb Time"));
    const int second = manager.createLane() - 1;
    manager.addToLane(bands, second);
    // Nine rows from slot 5 take 5-13. Together with the first lane on 0-2 this leaves a gap of
    // two slots, 3 and 4, too narrow for a lane of three.
    manager.setLaneStart(second, 5);

    // A width-3 lane elsewhere: 14 ... 509 only; the lane at 0-2 may also stay where it is.
    auto own = manager.getFreeStarts(first);
    // A lane's own slots count as free for itself: starts 0, 1 and 2 reach at most slot 4, while 3
    // would run into 5. The last start is 509, as three rows then end on slot 511.
    EXPECT_EQ(std::vector<int>(own.begin(), own.begin() + 4), (std::vector<int> { 0, 1, 2, 14 }));
    EXPECT_EQ(own.back(), 509);
    const int third = manager.createLane() - 1;
    manager.addToLane(addPosition("S1", 0, 0, 0), third);
    auto other = manager.getFreeStarts(third);
    // For another lane the slots 0-2 are taken and the gap at 3-4 is too short, so the first
    // possible start is 14.
    EXPECT_EQ(other.front(), 14);
    EXPECT_EQ(other.size(), 509u - 14u + 1u);

    // The width follows from the name alone, with no lane needed. The eight slots of "Spatial EQ"
    // are what the test on consecutive free slots relies on.
    EXPECT_EQ(AutomationManager::laneWidthFor("Spatial EQ"), 8);
    EXPECT_EQ(AutomationManager::laneWidthFor("Listener Orientation"), 3);
    EXPECT_EQ(AutomationManager::laneWidthFor("Mixing"), 1);
}

// Two lanes on one host slot would both write it and both follow the host:
// a start onto another lane's slots is refused and the lane stays put.
TEST_F(AutomationFixture, ALaneIsNotPlacedOnAnotherLanesSlots)
{
    const int below = manager.createLane() - 1;
    manager.addToLane(addPosition("S0", 0.25f, 0.25f, 0.25f), below);
    ASSERT_TRUE(manager.setLaneStart(below, 4)); // slots 4-6
    const int moving = manager.createLane() - 1;
    manager.addToLane(addPosition("S1", 0.75f, 0.75f, 0.75f), moving);
    ASSERT_TRUE(manager.setLaneStart(moving, 20));
    const int empty = manager.createLane() - 1;

    // A start is refused if any slot it would cover is taken: three rows from 2 cover 2-4 and hit
    // slot 4, from 1 they cover 1-3 and fit, and from 510 they would need slot 512. A start of -1
    // takes the lane off the host and needs no room.
    const struct
    {
        int lane, start;
        bool refused;
    } cases[] = {
        // Three rows beside slots 4-6, across their ends, and beyond the last slot.
        { moving, 1, false },
        { moving, 2, true },
        { moving, 4, true },
        { moving, 6, true },
        { moving, 7, false },
        { moving, 510, true },
        { moving, -1, false },
        // An empty lane takes one slot.
        { empty, 3, false },
        { empty, 4, true },
        { empty, 6, true },
        { empty, 7, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("lane " + std::to_string(c.lane) + " at " + std::to_string(c.start));
        const int before = manager.getLaneStart(c.lane);
        EXPECT_EQ(manager.setLaneStart(c.lane, c.start), ! c.refused);
        EXPECT_EQ(manager.getLaneStart(c.lane), c.refused ? before : c.start);
        EXPECT_EQ(manager.getLaneStart(below), 4);
        // The two lanes hold different values, 0.25 and 0.75, so a write by the moving lane onto
        // these slots would show even if its start were reported correctly.
        for (int slot = 4; slot < 7; ++slot)
            EXPECT_FLOAT_EQ(host(slot).getValue(), 0.25f) << "slot " << slot;
        // Gives the slots back, so that no case depends on what the one before it left taken.
        if (! c.refused)
            manager.setLaneStart(c.lane, -1);
    }
}

TEST_F(AutomationFixture, WideParameterNeedsThatManyConsecutiveFreeSlots)
{
    addSingle("Front 4kHz", "Tail EQ Band 4kHz", "Spatial EQ");
    // Occupy every eighth slot: runs of seven free slots remain.
    for (int slot = 7; slot < 512; slot += 8)
    {
        // A group of its own for each filler keeps them independent. Slots 7, 15, ... 511 are
        // taken, so the longest free run is seven, such as 8-14, one short of the eight needed.
        auto* p = addSingle("Filler" + juce::String(slot), "Mixing " + juce::String(slot), "Mixing");
        const int lane = manager.createLane() - 1;
        manager.addToLane({ p }, lane);
        manager.setLaneStart(lane, slot);
    }
    EXPECT_FALSE(manager.canAutomate("Front 4kHz"));
    EXPECT_FALSE(manager.canAutomate("no such id"));
}

TEST_F(AutomationFixture, SharedSourceLaneMovesEverySourceAndKeepsTheirOffsets)
{
    auto s0 = addPosition("S0", 0.1f, 0.2f, 0.3f);
    auto s1 = addPosition("S1", 0.4f, 0.6f, 0.9f);
    selection.selected = { 0, 1 };
    ASSERT_TRUE(manager.canAutomate("X"));
    // Asking for X alone brings in the whole position group of both selected sources: one row per
    // axis, one column per source, placed on the first free slots.
    manager.automateParameter("X");
    EXPECT_TRUE(processor.isStateChangedPending());

    ASSERT_EQ(manager.getNumLanes(), 1);
    const auto& lane = manager.getLanes()[0];
    ASSERT_EQ(lane.rows.size(), 3u);
    ASSERT_EQ(lane.rows[0].size(), 2u);
    EXPECT_EQ(lane.firstAudioParamIndex, 0);
    // The offset is measured from the first column of the row: Y is 0.6 in S1 and 0.2 in S0.
    EXPECT_FLOAT_EQ(lane.rows[1][1].delta, 0.4f);
    EXPECT_FALSE(s0[0]->isSingleValue());
    EXPECT_FALSE(s1[0]->isSingleValue());
    EXPECT_TRUE(s1[2]->isAttached());
    EXPECT_FALSE(manager.canAutomate("X")); // both sources are on it already

    Trace t0, t1;
    t0.watch(*s0[0]);
    t1.watch(*s1[0]);
    host(0).setValue(0.6f); // the host moves slot start + 0
    EXPECT_FLOAT_EQ(s0[0]->getRawValue(), 0.6f);
    // S1 keeps its distance of 0.3 to S0, so 0.6 on the slot puts it at 0.9.
    EXPECT_FLOAT_EQ(s1[0]->getRawValue(), 0.9f);
    EXPECT_EQ(t0.changed.size(), 1u);
    EXPECT_EQ(t1.changed.size(), 1u);

    // A shared lane never writes the slot from the model side.
    s0[0]->setValue(0.2f, true, true, false);
    EXPECT_FLOAT_EQ(host(0).getValue(), 0.6f);

    // The value dialog moves the host slot and leaves the model alone.
    manager.setLaneValue(0, 1, 0.25f);
    EXPECT_FLOAT_EQ(host(1).getValue(), 0.25f);
    EXPECT_FLOAT_EQ(s0[1]->getRawValue(), 0.2f);
    EXPECT_FLOAT_EQ(s1[1]->getRawValue(), 0.6f);
    // The step of the slot carries over, not its level: it goes from 0.25 to 0.35, so Y of S0 goes
    // from 0.2 to 0.3.
    host(1).setValue(0.35f);
    EXPECT_FLOAT_EQ(s0[1]->getRawValue(), 0.3f);

    EXPECT_EQ(host(0).getName(100), "L1 X");
    EXPECT_EQ(host(2).getName(100), "L1 Z");
    manager.setLaneName(0, "Front");
    EXPECT_EQ(host(1).getName(100), "Front Y");
    // An empty name brings the default "L1" back instead of leaving the host with a bare axis
    // name.
    manager.setLaneName(0, "");
    EXPECT_EQ(host(1).getName(100), "L1 Y");

    host(512).setValue(0.9f); // the placeholder maps to nothing
    EXPECT_FLOAT_EQ(s0[0]->getRawValue(), 0.2f);
}

TEST_F(AutomationFixture, SingleLaneWritesItsSlotWithoutEchoAndStopsWhenItLeaves)
{
    auto* level = addSingle("Dist Gain Dry", "Distance Gain Dry", "Mixing", 0.3f);
    auto* other = addSingle("Pre Delay", "Pre Delay", "Mixing");
    ASSERT_TRUE(manager.canAutomate("Dist Gain Dry"));
    manager.automateParameter("Dist Gain Dry");
    EXPECT_EQ(manager.getLaneStart(0), 0);
    // Placing the lane pushes the parameter's present value to the slot, so the host starts from
    // 0.3. A lane with one parameter also takes that parameter's name, without the "L1" prefix of
    // a shared lane.
    EXPECT_FLOAT_EQ(host(0).getValue(), 0.3f);
    EXPECT_EQ(host(0).getName(100), "Dist Gain Dry");
    EXPECT_EQ(manager.getLaneName(0), "Dist Gain Dry");
    EXPECT_TRUE(level->isSingleValue());

    Trace t;
    t.watch(*level);
    // If the clamped 1.0 came back from the host as a new value, a second change would be counted.
    level->setValue(1.4f, true, true, false);
    EXPECT_FLOAT_EQ(host(0).getValue(), 1.0f); // clamped for the host
    EXPECT_EQ(t.changed.size(), 1u);         // no echo through the host path

    // Off the lane, the parameter must not write the slot any more.
    manager.removeColumn(0, 0);
    // The emptied lane stays in the list without start or group name, which is why the next
    // automated parameter lands on lane 1.
    EXPECT_EQ(manager.getNumLanes(), 1);
    EXPECT_EQ(manager.getLaneStart(0), -1);
    EXPECT_EQ(manager.getLaneGroupName(0), "");
    EXPECT_EQ(host(0).getName(100), "");
    EXPECT_FALSE(level->isAttached());
    // Set silently to a value the slot does not hold, so that 0.05 on the host can only come from
    // placing the new lane.
    other->setValue(0.05f, false, false, false);
    manager.automateParameter("Pre Delay");
    EXPECT_EQ(manager.getLaneStart(1), 0); // the freed slot is taken again
    EXPECT_EQ(host(0).getName(100), "Pre Delay");
    EXPECT_FLOAT_EQ(host(0).getValue(), 0.05f);
    // The slot now belongs to the other parameter; a connection left over from the old lane would
    // overwrite 0.05 with 0.5.
    level->setValue(0.5f, true, true, false);
    EXPECT_FLOAT_EQ(host(0).getValue(), 0.05f);
}

TEST_F(AutomationFixture, RemovingALaneKeepsTheOthersSlotsAndNames)
{
    for (int i = 0; i < 3; ++i)
    {
        // Selecting one source at a time gives each a lane of its own rather than one shared lane.
        selection.selected = { i };
        addPosition("S" + juce::String(i), 0.1f * static_cast<float>(i), 0, 0);
        manager.automateParameter("X");
    }
    ASSERT_EQ(manager.getNumLanes(), 3);
    EXPECT_EQ(manager.getLaneName(2), "L3");
    // Read before the removal, because the lanes behind the removed one move down by one index.
    const int start1 = manager.getLaneStart(1), start2 = manager.getLaneStart(2);
    manager.removeLane(0);
    ASSERT_EQ(manager.getNumLanes(), 2);
    EXPECT_EQ(manager.getLaneStart(0), start1);
    EXPECT_EQ(manager.getLaneStart(1), start2);
    // The default name stays with the lane and does not follow its index: lane 0 is still called
    // "L2", and the host keeps showing the same name on the same slots.
    EXPECT_EQ(manager.getLaneName(0), "L2");
    EXPECT_EQ(host(start1).getName(100), "L2 X");
    EXPECT_EQ(host(0).getName(100), "");
}

TEST_F(AutomationFixture, LaneWithoutStartAndRemovedSourcesReceiveNothing)
{
    auto s0 = addPosition("S0", 0.1f, 0.2f, 0.3f);
    const int lane = manager.createLane() - 1;
    manager.addToLane(s0, lane);
    // The lane has rows but no start yet, so no slot belongs to it and the host's move goes
    // nowhere.
    host(0).setValue(0.9f);
    EXPECT_FLOAT_EQ(s0[0]->getRawValue(), 0.1f);

    manager.setLaneStart(lane, 10);
    host(10).setValue(0.9f);
    EXPECT_FLOAT_EQ(s0[0]->getRawValue(), 0.9f);

    manager.removeSourceFromLanes(0);
    // S0 was the only source on the lane, so its removal leaves no rows, and the lane gives up
    // slot 10.
    EXPECT_EQ(manager.getLaneRowCount(lane), 0);
    EXPECT_EQ(manager.getLaneStart(lane), -1);
    EXPECT_FALSE(s0[0]->isAttached());
    host(10).setValue(0.2f);
    EXPECT_FLOAT_EQ(s0[0]->getRawValue(), 0.9f);
}

TEST_F(AutomationFixture, HostNamesShortenTheGroupNames)
{
    struct Case
    {
        const char* group;
        const char* category;
        const char* id;
        const char* hostName;
    };
    // The first two names are just a shortened phrase, while the last two put the id behind the
    // shortened group, with "Front" cut to "Frt".
    const Case cases[] = {
        { "Modulation Frequency", "Modulation", "Mod Freq", "Mod Freq" },
        { "Distance Spread Radius", "Mixing", "Dist Spread Radius", "Dst Sprd Rad" },
        { "Reverb Time", "Reverb Time", "62.5Hz", "RTime 62.5Hz" },
        { "Tail EQ Band 4kHz", "Spatial EQ", "Front 4kHz", "EQ 4kHz Frt 4kHz" },
    };
    int slot = 0;
    for (const auto& c : cases)
    {
        auto* p = addSingle(c.id, c.group, c.category);
        const int lane = manager.createLane() - 1;
        manager.addToLane({ p }, lane);
        // The lanes stay in place through the loop, so each needs the next slot; a repeated one
        // would be refused and the name check would read the wrong lane.
        manager.setLaneStart(lane, slot);
        EXPECT_EQ(host(slot).getName(100), c.hostName) << c.group;
        ++slot;
    }
}
