/*
 * Checks that parameter values, their channel offsets and the automation lanes survive being
 * written to plugin state XML and read back, and that damaged or sparse state is handled
 * predictably. An Instance bundles a processor, an Owner that saves and restores the parameters,
 * and the automation manager holding the lanes. The tests either let one Instance write XML and
 * another read it, or build the items by hand to control exactly what is present. Parameters are
 * found again through an anchor item whose value is the parameter's index, under which its value
 * and deltas are stored.
 */
#include "framework/core/PluginStateDataSource.h"
#include "framework/core/PluginStateHandler.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/model/StateText.h"
#include "tests/support/ModelTestProcessor.h"

#include <gtest/gtest.h>

namespace
{
const juce::Identifier ownerKey { "Owner" };

// An owner of parameters that stores them with anchors of its own, registered
// before the automation manager as the real managers are.
struct Owner : KZ::PluginStateDataSource
{
    // Hands itself to the processor's state handler through the base class, so constructing an
    // Owner is what makes it take part in saving and restoring.
    explicit Owner(ModelTestProcessor& p) : PluginStateDataSource(&p.getStateHandler()) {}

    // Unique per parameter: the instance, then the id.
    static KZ::ParameterSet::Item anchorOf(const AutomatableParameter& p)
    {
        // An identifier needs text, so a parameter without an instance goes under "-": Snapshot is
        // found at { "-", "Snapshot" }, the X of S0 at { "S0", "X" }.
        return { ownerKey, { KZ::ParameterSet::toIdentifier(p.getInstance().isEmpty() ? "-" : p.getInstance()),
                             juce::Identifier(p.getId()) }, {} };
    }

    KZ::ParameterSet saveState(bool forSlot) override
    {
        KZ::ParameterSet items;
        items.clear();
        // Each parameter is asked in both passes and decides by its own descriptor whether it
        // writes anything for forSlot.
        for (auto* p : parameters)
        {
            auto anchor = anchorOf(*p);
            p->saveState(anchor, items, forSlot);
        }
        return items;
    }
    void restoreState(KZ::PluginStateHandler& handler, bool forSlot) override
    {
        // Rebuilds the same anchors that saveState used, so a changed anchor scheme must stay in
        // anchorOf for both directions to agree.
        for (auto* p : parameters)
            p->restoreState(anchorOf(*p), handler, forSlot);
    }
    // Raw pointers into Instance::owned, which keeps the parameters alive.
    std::vector<AutomatableParameter*> parameters;
};

// Uses the id as the display name as well; inSlots decides whether the parameter is saved with the
// slots or with the shared state.
KZ::ParameterDescriptor describe(const juce::String& id, bool inSlots = false)
{
    KZ::ParameterDescriptor d;
    d.id = id;
    d.name = id;
    d.inSlotPart = inSlots;
    return d;
}

// One instance: an owner, the automation manager, and X/Y/Z of two sources.
struct Instance
{
    Instance()
    {
        // The creation order is relied on by the tests: owned[0..2] are X, Y, Z of S0, owned[3..5]
        // those of S1, and owned[6] is Snapshot. The hand-written ids "0" to "2" below name the
        // first three.
        for (auto* src : { "S0", "S1" })
            for (auto* axis : { "X", "Y", "Z" })
            {
                owned.push_back(std::make_unique<AutomatableParameter>(&manager, describe(axis), src,
                                                                       manager.takeNextIndex(), "Position (X, Y, Z)",
                                                                       "Position (X, Y, Z)"));
                owner.parameters.push_back(owned.back().get());
            }
        owned.push_back(manager.createParameter(describe("Snapshot", true), "", "Snapshot", "Snapshot"));
        owner.parameters.push_back(owned.back().get());
    }
    // Three consecutive parameters of one source, so row(1) gives owned[3], owned[4] and owned[5].
    // Only 0 and 1 are valid sources.
    std::vector<AutomatableParameter*> row(int source) { return { owned[size_t(source * 3)].get(), owned[size_t(source * 3 + 1)].get(), owned[size_t(source * 3 + 2)].get() }; }
    // Counts slots from zero as setLaneStart does: a lane starting at 20 has its second row on
    // host(21).
    KZ::AudioParameter& host(int slot) { return *dynamic_cast<KZ::AudioParameter*>(processor.getParameters()[slot]); }

    // Declaration order matters here: the owner must register before the manager, both need the
    // processor first, and the parameters in owned are destroyed before the manager they point to.
    ModelTestProcessor processor;
    Owner owner { processor };
    AutomationManager manager { processor };
    std::vector<std::unique_ptr<AutomatableParameter>> owned;
};

juce::String itemValue(const KZ::ParameterSet& items, const juce::Identifier& key, std::vector<juce::Identifier> path)
{
    // Drops the found flag in first, so checks for absence call find directly.
    return items.find(key, path).second;
}
} // namespace

TEST(AutomationState, ParameterItemsCarryValueChannelsAndOffsets)
{
    AutomatableParameter p(nullptr, describe("X"), "S0", 12, "", "");
    p.setValue(0.5f, false, false, false);
    // Channels are stored as distances from the parameter's value of 0.5, giving deltas of 0, 0.25
    // and about -0.1.
    for (float v : { 0.5f, 0.75f, 0.4f })
        p.addChannel(v, false);
    KZ::ParameterSet items;
    items.clear();
    KZ::ParameterSet::Item anchor { ownerKey, { "X" }, {} };
    p.saveState(anchor, items, false);
    const juce::Identifier key { "AutomatableParameter" };
    // The anchor's value is the index 12, which is then the first path element of all the
    // parameter's own items.
    EXPECT_EQ(itemValue(items, ownerKey, { "X" }), "12");
    EXPECT_EQ(itemValue(items, key, { "12", "value" }), "0.5");
    EXPECT_EQ(itemValue(items, key, { "12", "numChannels" }), "3");
    EXPECT_EQ(itemValue(items, key, { "12", "0", "delta" }), "0");
    EXPECT_EQ(itemValue(items, key, { "12", "1", "delta" }), "0.25");
    // 0.4 - 0.5 in floats is not the float nearest -0.1: written in full.
    EXPECT_EQ(StateText::toFloat(itemValue(items, key, { "12", "2", "delta" })), 0.4f - 0.5f);

    KZ::ParameterSet slotItems;
    slotItems.clear();
    p.saveState(anchor, slotItems, true); // a host-state parameter writes nothing into slots
    EXPECT_EQ(slotItems.size(), 0u);

    // Six digits where they give the float back, all a float needs elsewhere.
    EXPECT_EQ(StateText::fromFloat(0.25f), "0.25");
    EXPECT_EQ(StateText::fromFloat(1e-7f), "1e-07");
    // Six digits would give 0.123457, which parses to a different float, so the text must be
    // longer.
    const float fine = 0.1234567f;
    EXPECT_EQ(StateText::toFloat(StateText::fromFloat(fine)), fine);
    EXPECT_NE(StateText::fromFloat(fine), "0.123457");
    // Parsing skips leading spaces, stops at the first non-digit, gives 0 without digits and
    // clamps at the largest int.
    EXPECT_EQ(StateText::toInt("  -42abc"), -42);
    EXPECT_EQ(StateText::toInt("abc"), 0);
    EXPECT_EQ(StateText::toInt("99999999999999"), 2147483647);
}

TEST(AutomationState, LanesAndValuesRoundTripThroughThePluginState)
{
    juce::XmlElement root("TessarilCorvallo_pluginstate");
    {
        // The scope destroys the writing instance before the reading one exists, so only the XML
        // carries anything over.
        Instance a;
        a.owned[0]->setValue(0.1234567f, false, false, false);
        a.owned[4]->setValue(0.3f, false, false, false);
        const int lane = a.manager.createLane() - 1;
        // The order of the two calls sets the columns: S0 becomes column 0 and S1 column 1. The
        // values are set beforehand so that S1's Y enters the lane with a delta of 0.3 against
        // S0's 0.
        a.manager.addToLane(a.row(0), lane);
        a.manager.addToLane(a.row(1), lane);
        a.manager.setLaneStart(lane, 20);
        a.manager.setLaneName(lane, "Front");
        a.manager.createLane(); // an empty lane without start
        a.processor.getStateHandler().writeToXml(root);

        const auto& slot = a.processor.getStateHandler().getSlot(0);
        // Slots hold only what belongs to them: Snapshot is there, while the manager's mode and
        // the position parameters are not.
        EXPECT_FALSE(slot.find("AutomationManager", { "mode" }).first);
        EXPECT_TRUE(slot.find(ownerKey, { "-", "Snapshot" }).first);
        EXPECT_FALSE(slot.find(ownerKey, { "S0", "X" }).first);
    }

    Instance b;
    b.processor.getStateHandler().readFromXml(root);
    ASSERT_EQ(b.manager.getNumLanes(), 2);
    EXPECT_EQ(b.manager.getLaneStart(0), 20);
    EXPECT_EQ(b.manager.getLaneName(0), "Front");
    ASSERT_EQ(b.manager.getLaneRowCount(0), 3);
    // Indexed as row, then column: row 1 is Y and column 1 is S1, hence owned[4].
    EXPECT_EQ(b.manager.getLanes()[0].rows[1][1].parameter, b.owned[4].get());
    EXPECT_NEAR(b.manager.getLanes()[0].rows[1][1].delta, 0.3f, 1e-6f);
    EXPECT_TRUE(b.owned[5]->isAttached());
    EXPECT_FALSE(b.owned[6]->isAttached());
    EXPECT_EQ(b.owned[0]->getRawValue(), 0.1234567f);
    // Start 20 plus row 1 is slot 21, and its name joins the lane's name with the axis.
    EXPECT_EQ(b.host(21).getName(100), "Front Y");
    EXPECT_EQ(b.manager.getLaneStart(1), -1);

    // The slow host change still drives both sources through the restored lane.
    b.host(20).setValue(0.5f);
    EXPECT_FLOAT_EQ(b.owned[3]->getRawValue(), 0.5f + b.manager.getLanes()[0].rows[0][1].delta);
}

TEST(AutomationState, DamagedLaneItemsAreBoundedAndUnknownParametersDropped)
{
    Instance b;
    auto& handler = b.processor.getStateHandler();
    juce::XmlElement root("TessarilCorvallo_pluginstate");
    KZ::ParameterSet shared;
    const juce::Identifier lane { "AutomationLane" };
    shared.add(lane, { "lanes" }, "3");
    // Lane 0: huge counts and indices out of range.
    shared.add(lane, { "0", "numLanes" }, "100000000");
    // No cell items back these counts, so the lane must come out with no rows rather than be sized
    // from them.
    shared.add(lane, { "0", "numParams" }, "100000000");
    shared.add(lane, { "0", "compatibilityIndex" }, "99");
    shared.add(lane, { "0", "firstAudioParamIndex" }, "600");
    // Lane 1: three rows, two columns; column 1 names a parameter that does not exist.
    shared.add(lane, { "1", "numLanes" }, "3");
    shared.add(lane, { "1", "numParams" }, "2");
    shared.add(lane, { "1", "firstAudioParamIndex" }, "4");
    for (int j = 0; j < 3; ++j)
    {
        const juce::Identifier row { juce::String(j) };
        // Row j refers to parameter index j, so the rows resolve to X, Y and Z of S0.
        shared.add(lane, { "1", row, "0", "id" }, juce::String(j));
        shared.add(lane, { "1", row, "0", "instance" }, ""); // empty: any instance
        shared.add(lane, { "1", row, "1", "id" }, "777");
        shared.add(lane, { "1", row, "1", "instance" }, "S9");
    }
    // Lane 2: nothing but a name.
    shared.add(lane, { "2", "name" }, "Kept");
    shared.writeToXml(root, 0);
    KZ::ParameterSet().writeToXml(root, 1);
    handler.readFromXml(root);

    ASSERT_EQ(b.manager.getNumLanes(), 3);
    EXPECT_EQ(b.manager.getLaneStart(0), -1);
    EXPECT_EQ(b.manager.getLaneRowCount(0), 0);
    ASSERT_EQ(b.manager.getLaneRowCount(1), 3);
    // The unknown column is left out of the row instead of leaving an empty cell, so one entry
    // remains of two.
    EXPECT_EQ(b.manager.getLanes()[1].rows[0].size(), 1u);
    EXPECT_EQ(b.manager.getLanes()[1].rows[2][0].parameter, b.owned[2].get());
    EXPECT_EQ(b.manager.getLanes()[1].rows[2][0].delta, 0.0f); // missing delta
    EXPECT_EQ(b.manager.getLaneStart(1), 4);
    EXPECT_EQ(b.manager.getLaneName(2), "Kept");

    // A state without lane items clears the lanes and the host names.
    juce::XmlElement empty("TessarilCorvallo_pluginstate");
    KZ::ParameterSet().writeToXml(empty, 0);
    KZ::ParameterSet().writeToXml(empty, 1);
    handler.readFromXml(empty);
    EXPECT_EQ(b.manager.getNumLanes(), 0);
    // Slot 4 was the start of lane 1 after the first restore, so its name has to be cleared again.
    EXPECT_EQ(b.host(4).getName(100), "");
}

TEST(AutomationState, RestoringAnEqualValueEmitsNothingAndMissingChannelsEmpty)
{
    Instance b;
    auto* p = b.owned[0].get();
    // Gives the parameter a channel that the state below doesn't mention; a missing numChannels
    // must remove it.
    p->addChannel(0.2f, false);
    int changes = 0;
    KZ::Receiver listener;
    p->parameterChanged.connect(&listener, [&](AutomatableParameter*) { ++changes; });

    juce::XmlElement root("TessarilCorvallo_pluginstate");
    KZ::ParameterSet shared;
    shared.add(ownerKey, { "S0", "X" }, juce::String(p->getIndex()));
    // The parameter still has its initial value of 0, so restoring "0" is no change and must not
    // emit parameterChanged.
    shared.add("AutomatableParameter", { juce::Identifier(juce::String(p->getIndex())), "value" }, "0");
    shared.writeToXml(root, 0);
    KZ::ParameterSet().writeToXml(root, 1);
    b.processor.getStateHandler().readFromXml(root);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(p->getNumChannels(), 0);
}

// A host reads every parameter's name whenever it is told they changed: a
// restore of the most lanes a state may hold tells it once, with the names
// already in place, whatever lanes it replaces.
TEST(AutomationState, ARestoreOfEveryLaneTellsTheHostOnce)
{
    juce::XmlElement root("TessarilCorvallo_pluginstate");
    {
        Instance a;
        // Fills up to the limit of 512 lanes, named "Lane 0" to "Lane 511".
        while (a.manager.getNumLanes() < AutomationManager::maxStoredLanes)
        {
            const int lane = a.manager.createLane() - 1;
            a.manager.setLaneName(lane, "Lane " + juce::String(lane));
        }
        a.manager.addToLane(a.row(0), 0);
        a.manager.addToLane(a.row(1), 0);
        a.manager.setLaneStart(0, 20);
        a.processor.getStateHandler().writeToXml(root);
    }

    struct Host : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
        {
            // Counts only notices that parameter information changed, which are the ones that make
            // a host read the names again.
            announcements += details.parameterInfoChanged ? 1 : 0;
        }
        int announcements = 0;
    };
    Instance b;
    // Existing lanes make the restore replace something, where a separate notice for each removal
    // would show up in the count.
    for (int i = 0; i < 5; ++i)
        b.manager.setLaneName(b.manager.createLane() - 1, "Old");
    Host host;
    // Attached after the setup so that creating and naming the old lanes isn't counted, and
    // removed again before host goes out of scope ahead of the processor.
    b.processor.addListener(&host);
    b.processor.getStateHandler().readFromXml(root);
    b.processor.removeListener(&host);
    EXPECT_EQ(host.announcements, 1);
    ASSERT_EQ(b.manager.getNumLanes(), AutomationManager::maxStoredLanes);
    EXPECT_EQ(b.manager.getLaneName(AutomationManager::maxStoredLanes - 1), "Lane 511");
    EXPECT_EQ(b.host(21).getName(100), "Lane 0 Y");
}
