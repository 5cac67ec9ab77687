/*
 * Builds whole PluginProcessor objects without a host and checks what a host would see of them:
 * the parameter bank, the accepted bus layouts, the saved state and the change announcements.
 * Tests that restore a state write it with one instance and read it into another, so values left
 * in memory cannot make them pass. Announcements are caught by listeners attached before the
 * action under test, which only count or collect. The last test relies on no other processor being
 * alive, since the instances share one connection manager.
 */
#include "plugin/processor/PluginProcessor.h"

#include "plugin/model/AutomationManager.h"
#include "plugin/model/SourcesManager.h"

#include "tests/support/TestLayouts.h"

#include <gtest/gtest.h>

TEST(PluginProcessor, HostParameterBankIs512UnnamedSlotsAndTheHiddenPlaceholder)
{
    PluginProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ(params.size(), 513);
    for (int i = 0; i < 512; ++i)
    {
        auto* parameter = dynamic_cast<KZ::AudioParameter*>(params[i]);
        ASSERT_NE(parameter, nullptr);
        // No lane name yet: the host sees the slot's title, which the state never carries.
        ASSERT_EQ(parameter->getName(100), "Slot " + juce::String(i + 1)) << i;
        // The cut to three digits touches the number only, as substring binds to it before the
        // plus. The longest title, "Slot 512", is exactly eight characters, so a limit of 8 loses
        // nothing.
        ASSERT_EQ(parameter->getName(8), "Slot " + juce::String(i + 1).substring(0, 3)) << i;
        ASSERT_TRUE(parameter->isAutomatable());
        ASSERT_EQ(parameter->getIndex(), i);
    }
    auto* placeholder = p.getPlaceholderParameter();
    EXPECT_EQ(placeholder, params[512]);
    EXPECT_EQ(placeholder->getIndex(), 512);
    EXPECT_EQ(placeholder->getName(100), "DO_NOT_USE");
    EXPECT_EQ(placeholder->getId(), "DO NOT USE");
    EXPECT_FALSE(placeholder->isAutomatable());
    EXPECT_TRUE(p.numberParameterNames());

    // A slot is saved only once a lane names it; the placeholder never is.
    auto slotItems = [&p] {
        // A fresh root for each call keeps items of an earlier write out of the result. Keys and
        // values go into one flat list, so an empty list means that no slot was saved.
        juce::XmlElement root(p.getStateTag());
        p.getStateHandler().writeToXml(root);
        std::vector<juce::String> spc;
        for (auto* item : root.getChildElement(0)->getChildIterator())
            if (item->getTagName() == "PluginAudioParameter")
            {
                spc.push_back(item->getStringAttribute("Spc0"));
                spc.push_back(item->getStringAttribute("value"));
            }
        return spc;
    };
    EXPECT_TRUE(slotItems().empty());
    // The bank counts from 0 and the titles from 1: index 7 is saved as "7" but shows as "Slot 8"
    // once its name is gone.
    auto* seventh = dynamic_cast<KZ::AudioParameter*>(params[7]);
    seventh->setName("Room Size");
    seventh->setValue(0.6f);
    placeholder->setValue(0.3f);
    const auto named = slotItems();
    EXPECT_NE(std::find(named.begin(), named.end(), juce::String("7")), named.end());
    EXPECT_NE(std::find(named.begin(), named.end(), juce::String("0.6")), named.end());
    EXPECT_EQ(std::find(named.begin(), named.end(), juce::String("512")), named.end());
    EXPECT_EQ(seventh->getName(100), "Room Size");
    seventh->setName({});
    EXPECT_EQ(seventh->getName(100), "Slot 8");
    EXPECT_TRUE(slotItems().empty());
}

TEST(PluginProcessor, LayoutRulesFollowThePluginFormat)
{
    using P = juce::AudioProcessor;
    auto layout = [](juce::AudioChannelSet in, juce::AudioChannelSet out) {
        P::BusesLayout l;
        l.inputBuses.add(in);
        l.outputBuses.add(out);
        return l;
    };
    const auto discrete8 = juce::AudioChannelSet::discreteChannels(8);
    const auto named = juce::AudioChannelSet::create7point1point4();
    struct Case
    {
        P::WrapperType wrapper;
        P::BusesLayout layout;
        bool ok;
    };
    // The verdict depends on the wrapper as well as on the channels. A discrete output is accepted
    // for VST3 but refused for AAX beside a named input, and a disabled input is refused for the
    // Audio Unit. The 257 channels of the last row are above the limit of 256.
    const Case cases[] = {
        { P::wrapperType_VST3, layout(discrete8, discrete8), true },
        { P::wrapperType_AAX, layout(named, named), true },
        { P::wrapperType_AAX, layout(named, discrete8), false },
        { P::wrapperType_AudioUnit, layout(discrete8, named), true },
        { P::wrapperType_AudioUnit, layout(juce::AudioChannelSet::disabled(), named), false },
        { P::wrapperType_AAX, layout(named, juce::AudioChannelSet::discreteChannels(257)), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PluginProcessor::isLayoutSupportedFor(c.wrapper, c.layout), c.ok) << static_cast<int>(c.wrapper);
}

TEST(PluginProcessor, ClassicModeIsHostStateAndIsAnnouncedTwiceOnRestore)
{
    juce::XmlElement root("TessarilCorvallo_pluginstate");
    {
        PluginProcessor p;
        p.setMode(true);
        p.getStateHandler().writeToXml(root);
        EXPECT_EQ(root.getChildElement(0)->getChildByName("GlobalPluginState")->getStringAttribute("value"), "true");
        EXPECT_EQ(root.getChildElement(1)->getChildByName("GlobalPluginState"), nullptr);
    }
    PluginProcessor q;
    std::vector<bool> seen;
    KZ::Receiver listener;
    // The list keeps order and repeats, so the check below fails on a missing, an extra or a wrong
    // announcement.
    q.auxModeChanged.connect(&listener, [&](bool on) { seen.push_back(on); });
    q.getStateHandler().readFromXml(root);
    EXPECT_TRUE(q.getMode());
    EXPECT_EQ(seen, (std::vector<bool> { true, true }));

    juce::XmlElement bare("TessarilCorvallo_pluginstate");
    // A state without any set still counts as a restore: the mode goes back to off instead of
    // keeping the true from before.
    q.getStateHandler().readFromXml(bare);
    EXPECT_FALSE(q.getMode());
}

// A host reads every parameter's name whenever it is told they changed: a
// whole restore (sources going and coming, lanes, Classic Mode) tells it
// once, with the restored names in place.
TEST(PluginProcessor, AHostRestoreTellsTheHostOfParameterNamesOnce)
{
    juce::MemoryBlock state;
    {
        PluginProcessor a;
        while (a.getSourcesManager().getNumSources() < 4)
            a.getSourcesManager().addSource();
        auto& automation = a.getAutomationManager();
        for (const auto* id : { "Width (X)", "Length (Y)", "Density" })
            automation.automateParameter(id);
        ASSERT_EQ(automation.getNumLanes(), 3);
        a.getStateInformation(state);
    }

    struct Host : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged(juce::AudioProcessor* processor, const ChangeDetails& details) override
        {
            // Other kinds of change arrive here too and must not count. The name is read inside
            // the callback, so it shows what the host would get at that very moment.
            if (! details.parameterInfoChanged)
                return;
            ++announcements;
            firstName = processor->getParameters()[0]->getName(100);
        }
        int announcements = 0;
        juce::String firstName;
    };
    PluginProcessor b;
    // Seven sources against four in the state, and one lane against three, so the restore has to
    // remove as well as add. An announcement sent too early could not read "Width (X)", as only
    // Density has a lane here.
    while (b.getSourcesManager().getNumSources() < 7)
        b.getSourcesManager().addSource();
    b.getAutomationManager().automateParameter("Density");
    Host host;
    b.addListener(&host);
    b.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    b.removeListener(&host);
    EXPECT_EQ(host.announcements, 1);
    EXPECT_EQ(b.getSourcesManager().getNumSources(), 4);
    EXPECT_EQ(b.getAutomationManager().getNumLanes(), 3);
    EXPECT_EQ(host.firstName, b.getParameters()[0]->getName(100));
    EXPECT_EQ(host.firstName, "Width (X)");
}

// The state-changed nudge tells the host of changes it has not seen. A state
// the host restores is its own: nudging for it marked a project as changed
// as soon as it was opened. A change made afterwards is told as before.
TEST(PluginProcessor, AHostRestoreIsNoChangeToTellTheHost)
{
    juce::MemoryBlock state;
    {
        PluginProcessor a;
        while (a.getSourcesManager().getNumSources() < 3)
            a.getSourcesManager().addSource();
        a.getAutomationManager().automateParameter("Density");
        a.getStateInformation(state);
    }
    PluginProcessor b;
    auto* placeholder = b.getPlaceholderParameter();
    ASSERT_NE(placeholder, nullptr);
    const float before = placeholder->getValue();
    b.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    ASSERT_EQ(b.getSourcesManager().getNumSources(), 3);
    EXPECT_FALSE(b.isStateChangedPending());
    b.flushStateChanged();
    EXPECT_EQ(placeholder->getValue(), before);

    // A real change goes through the same flush and does move the placeholder, which shows that
    // the checks above could have failed.
    b.getSourcesManager().addSource();
    EXPECT_TRUE(b.isStateChangedPending());
    b.flushStateChanged();
    EXPECT_NE(placeholder->getValue(), before);
}

TEST(PluginProcessor, WarningsAreSetAnnouncedAndRemovedQuietly)
{
    PluginProcessor p;
    std::vector<juce::String> keys;
    KZ::Receiver listener;
    p.warningsChanged.connect(&listener, [&](const juce::String& key) { keys.push_back(key); });
    p.postWarning("overChannels", { "Too many channels", "for this layout" });
    // Posting under a key that is in use replaces its lines: one remains, not three. The empty
    // list below removes the key without a signal, hence two signals for three posts.
    p.postWarning("overChannels", { "Still too many" });
    EXPECT_EQ(p.getWarnings().at("overChannels").size(), 1u);
    p.postWarning("overChannels", {});
    EXPECT_TRUE(p.getWarnings().empty());
    EXPECT_EQ(keys.size(), 2u);
}

TEST(PluginProcessor, AcceptsAnyBusUpTo256ChannelsButNeedsBothSides)
{
    PluginProcessor p;
    struct Case
    {
        int in, out;
        bool ok;
    };
    // 256 channels pass on either side and 257 do not; a side with no channels fails although the
    // other one is fine.
    const Case cases[] = { { 2, 2, true }, { 1, 2, true }, { 16, 256, true }, { 256, 256, true },
                           { 0, 2, false }, { 2, 0, false }, { 257, 2, false }, { 2, 300, false } };
    for (const auto& c : cases)
        EXPECT_EQ(p.isBusesLayoutSupported(discreteLayout(c.in, c.out)), c.ok) << c.in << ":" << c.out;
}

TEST(PluginProcessor, InstancesRegisterWithTheSharedConnectionManager)
{
    {
        auto first = std::make_unique<PluginProcessor>();
        auto second = std::make_unique<PluginProcessor>();
        EXPECT_EQ(first->getInstanceId(), 0);
        EXPECT_EQ(second->getInstanceId(), 1);
        EXPECT_EQ(&first->getConnectionManager(), &second->getConnectionManager());
        EXPECT_EQ(first->getConnectionManager().getNumInstances(), 2);
        // Held by pointer so that one instance can go before the other. The manager stays for the
        // survivor and goes with the last one, so the next instance starts at id 0 again.
        first.reset();
        EXPECT_EQ(second->getConnectionManager().getNumInstances(), 1);
    }
    EXPECT_EQ(ConnectionManager::getInstance(), nullptr);
    PluginProcessor third;
    EXPECT_EQ(third.getInstanceId(), 0);
}
