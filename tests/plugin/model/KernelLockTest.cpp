// What the sources model does under the audio kernel's lock and what after it:
// what the audio thread reads changes under the lock, in one short step per
// edit; the editor's signals and the host hear of it once the lock is free.
#include "framework/core/AudioParameter.h"
#include "framework/core/PluginStateHandler.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourcesManager.h"
#include "reverb/engine/QRT3DReverb.h"
#include "tests/support/ModelTestProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace
{
// Whether another thread can take the lock now, as the audio thread would.
bool freeForAnotherThread(std::mutex& lock)
{
    bool taken = false;
    std::thread other([&] {
        taken = lock.try_lock();
        if (taken)
            lock.unlock();
    });
    other.join();
    return taken;
}

struct KernelLockFixture : ::testing::Test
{
    KernelLockFixture()
    {
        engine->setRoomParameter(0, 10.0);
        engine->setRoomParameter(1, 20.0);
        engine->setRoomParameter(2, 5.0);
        sources.getNumInputChannels = [this] { return numInputs; };
        sources.setUpListenerParameters();
        sources.addSource();
    }

    // A host slot as the host sees it: every value it is told of, and whether
    // the kernel lock was free then (a host may answer at once, taking it).
    struct HostSlot : juce::AudioProcessorParameter::Listener
    {
        HostSlot(KZ::AudioParameter& p, std::mutex& l) : parameter(p), lock(l) { parameter.addListener(this); }
        ~HostSlot() override { parameter.removeListener(this); }
        void parameterValueChanged(int, float) override
        {
            ++told;
            toldUnderTheLock += freeForAnotherThread(lock) ? 0 : 1;
        }
        void parameterGestureChanged(int, bool) override {}
        KZ::AudioParameter& parameter;
        std::mutex& lock;
        int told = 0, toldUnderTheLock = 0;
    };

    // Puts the parameter alone on a new lane at the host slot.
    std::unique_ptr<HostSlot> putOnLane(AutomatableParameter* p, int slot)
    {
        const int lane = automation.createLane() - 1;
        automation.addToLane({ p }, lane);
        automation.setLaneStart(lane, slot);
        auto* host = dynamic_cast<KZ::AudioParameter*>(processor.getParameters()[slot]);
        EXPECT_NE(host, nullptr);
        return std::make_unique<HostSlot>(*host, kernelLock);
    }

    ModelTestProcessor processor;
    AutomationManager automation { processor };
    std::unique_ptr<QRT3DReverb> engine = QRT3DReverb::create();
    std::mutex& kernelLock = processor.getKernel().getLock();
    SourcesManager sources { automation, *engine, kernelLock, nullptr, &processor.getStateHandler() };
    PannerManager panner { sources, &processor.getStateHandler() };
    KZ::Receiver probe;
    int numInputs = 8;
};
} // namespace

// Each structural edit changes the model under the lock and announces it with
// the lock free: the panner and the list rebuild in these signals' receivers.
TEST_F(KernelLockFixture, StructuralEditsAnnounceThemselvesWithTheLockFree)
{
    ASSERT_TRUE(sources.setNumObjects(0, 4));
    sources.addSource();
    juce::XmlElement saved("state");
    processor.getStateHandler().writeToXml(saved);
    juce::XmlElement layout("morvaneAudioSpeakerConfig");
    layout.setAttribute("numChannels", 3);

    struct Case
    {
        const char* name;
        std::function<void()> edit;
    };
    const Case cases[] = {
        { "add a source", [&] { sources.addSource(); } },
        { "change an object count", [&] { sources.setNumObjects(0, 6); } },
        { "remove a source", [&] { sources.removeSource(1); } },
        { "restore a state", [&] { processor.getStateHandler().readFromXml(saved); } },
        { "load a sources layout", [&] { sources.loadSourcesLayout(&layout, true); } },
        { "turn the listener", [&] { sources.setListenerValue1(40.0f); } },
        { "route an object", [&] { sources.setObjectInputChannel(0, 0, 3); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        int announced = 0, underTheLock = 0;
        const auto check = [&] {
            ++announced;
            underTheLock += freeForAnotherThread(kernelLock) ? 0 : 1;
        };
        sources.sourceAdded.connect(&probe, [&](int, int, bool lockFree) {
            check();
            EXPECT_TRUE(lockFree);
        });
        sources.sourceRemoved.connect(&probe, [&](int) { check(); });
        sources.objectsChanged.connect(&probe, [&](bool lockFree, int) {
            check();
            EXPECT_TRUE(lockFree);
        });
        sources.sourcesChanged.connect(&probe, check);
        sources.listenerOrientationChanged.connect(&probe, check);
        panner.selectionChanged.connect(&probe, check);
        automation.lanesChanged.connect(&probe, check);
        processor.getStateHandler().afterRestore.connect(&probe, check);
        c.edit();
        probe.disconnectAll();
        EXPECT_GT(announced, 0);
        EXPECT_EQ(underTheLock, 0);
    }
}

// The object stage reads the levels and the objects the listener's turn
// moves: they change under the lock, like positions.
TEST_F(KernelLockFixture, LevelsAndTheListenersTurnChangeUnderTheLock)
{
    auto* s = sources.getSource(0);
    ASSERT_NE(s, nullptr);
    auto& model = sources.getModel();
    struct Case
    {
        const char* name;
        AutomatableParameter* parameter;
        std::function<void()> edit;
    };
    const Case cases[] = {
        { "volume", s->volumeParameter.get(), [&] { sources.setSourceVolume(0, -12.0f); } },
        { "spread", s->spreadParameter.get(), [&] { sources.setSourceSpread(0, 60.0f); } },
        { "dry/wet", s->dryWetParameter.get(), [&] { sources.setSourceDryWet(0, 30.0f); } },
        { "yaw", model.listenerYaw.get(), [&] { sources.setListenerValue1(-45.0f); } },
        { "pitch", model.listenerPitch.get(), [&] { sources.setListenerValue2(20.0f); } },
        { "roll", model.listenerRoll.get(), [&] { sources.setListenerValue3(10.0f); } },
        { "a selection's volume", s->volumeParameter.get(), [&] {
             panner.selectSource(0);
             panner.setVolumeOfSelection(-3.0f);
         } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        int changes = 0, unlocked = 0;
        c.parameter->parameterChanged.connect(&probe, [&](AutomatableParameter*) {
            ++changes;
            unlocked += freeForAnotherThread(kernelLock) ? 1 : 0;
        });
        c.edit();
        probe.disconnectAll();
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(unlocked, 0);
    }
}

// A host that answers a value at once re-enters the automation manager, which
// takes the kernel lock: no value goes to the host while the model holds it.
TEST_F(KernelLockFixture, TheHostHearsOfLaneValuesAfterTheLockIsReleased)
{
    auto* s = sources.getSource(0);
    ASSERT_EQ(sources.getNumObjects(0), 1);
    const auto mute = putOnLane(s->muteParameter.get(), 0);
    const auto x = putOnLane(s->xParameter.get(), 1);
    const auto yaw = putOnLane(sources.getModel().listenerYaw.get(), 2);
    const auto volume = putOnLane(s->volumeParameter.get(), 3);
    for (auto* slot : { mute.get(), x.get(), yaw.get(), volume.get() })
        slot->told = slot->toldUnderTheLock = 0;

    sources.setSourceMute(0, true);
    panner.selectSource(0);
    panner.moveSelectionXY(0.1f, 0.05f);
    sources.setObjectPositionX(0, 0, 0.25f);
    sources.setListenerValue1(70.0f);
    panner.setVolumeOfSelection(-9.0f);

    EXPECT_EQ(mute->told, 1);
    EXPECT_EQ(x->told, 2);
    EXPECT_EQ(yaw->told, 1);
    EXPECT_EQ(volume->told, 1);
    for (auto* slot : { mute.get(), x.get(), yaw.get(), volume.get() })
        EXPECT_EQ(slot->toldUnderTheLock, 0);
    EXPECT_FLOAT_EQ(x->parameter.getValue(), 0.25f);
}

// A drag of a whole source recomputes each of its objects once: linear in the
// source's objects, so 256 of them are one short step under the lock.
TEST_F(KernelLockFixture, AGroupDragRecomputesEachObjectOnce)
{
    ASSERT_TRUE(sources.setNumObjects(0, 256));
    panner.selectSource(0);
    int azimuthWrites = 0;
    sources.getSource(0)->azimuthParameter->channelChanged.connect(&probe,
                                                                   [&](AutomatableParameter*, int) { ++azimuthWrites; });
    panner.moveSelectionXY(0.01f, 0.0f);
    EXPECT_EQ(azimuthWrites, 256);
    azimuthWrites = 0;
    sources.setObjectPositionY(0, 7, 0.7f);
    EXPECT_EQ(azimuthWrites, 1);
}

// The audio thread reads the input channels: a channel left beyond the inputs
// is dropped under the lock, never while the audio thread holds it.
TEST_F(KernelLockFixture, AStaleInputChannelIsDroppedOnlyUnderTheLock)
{
    ASSERT_TRUE(sources.setNumObjects(0, 2));
    ASSERT_TRUE(sources.setObjectInputChannel(0, 0, 6));
    ASSERT_TRUE(sources.setObjectInputChannel(0, 1, 1));
    numInputs = 4;
    {
        std::promise<void> held, done;
        std::thread audio([&] {
            const std::lock_guard<std::mutex> block(kernelLock);
            held.set_value();
            done.get_future().wait();
        });
        held.get_future().wait();
        const auto free = sources.getFreeInputChannels(1);
        // The stale channel counts as unrouted, and stays while the lock is taken.
        EXPECT_EQ(sources.getObjectChannelList(0), (std::vector<int> { 6, 1 }));
        EXPECT_TRUE(free[0]);
        EXPECT_FALSE(free[1]);
        EXPECT_TRUE(free[3]);
        done.set_value();
        audio.join();
    }
    const auto free = sources.getFreeInputChannels(1);
    EXPECT_EQ(sources.getObjectChannelList(0), (std::vector<int> { -1, 1 }));
    EXPECT_FALSE(free[1]);
}

// A lasso's update replaces the selection with one signal, and with none when
// it catches what it caught before.
TEST_F(KernelLockFixture, ALassoUpdateIsOneSelectionChange)
{
    ASSERT_TRUE(sources.setNumObjects(0, 200));
    int changes = 0;
    panner.selectionChanged.connect(&probe, [&] { ++changes; });
    std::vector<PannerManager::SelectedObject> caught;
    for (int o = 199; o >= 0; --o)
        caught.push_back({ 0, o });
    caught.push_back({ 0, 5 }); // twice
    panner.setSelection(caught);
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(panner.getSelection().size(), 200u);
    EXPECT_EQ(panner.getSelection().front(), (PannerManager::SelectedObject { 0, 199 }));
    EXPECT_TRUE(panner.isSourceFullySelected(0));
    EXPECT_TRUE(panner.isMultiSelection());
    panner.setSelection(caught);
    EXPECT_EQ(changes, 1);
    panner.setSelection({ { 0, 3 } });
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(panner.isMultiSelection());
}

// Nothing of a source without objects can be selected, so no command on the
// selection takes it along (a restore leaves sources empty past the object limit).
TEST_F(KernelLockFixture, ASourceWithoutObjectsIsNeverSelected)
{
    sources.addSource();
    ASSERT_TRUE(sources.setNumObjects(1, 0));
    EXPECT_FALSE(panner.isSourceFullySelected(1));
    EXPECT_FALSE(panner.isAnySourceFullySelected());
    panner.selectSource(1);
    EXPECT_TRUE(panner.getSelection().empty());
    EXPECT_FALSE(panner.isSourceFullySelected(1));
    panner.selectSource(0);
    EXPECT_TRUE(panner.isSourceFullySelected(0));
    EXPECT_FALSE(panner.isSourceFullySelected(1));
}

// The check that keeps it so: an editor signal emitted with the kernel lock
// held ends the process, naming the signal.
TEST_F(KernelLockFixture, AnEditorSignalEmittedUnderTheLockFailsTheLockCheck)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(KZ::LockChecks::isEnabled());
    const auto plant = [this](const std::function<void()>& emit) {
        const std::lock_guard<std::mutex> guard(kernelLock);
        emit();
    };
    EXPECT_DEATH(plant([this] { sources.sourceRemoved(0); }), "SourcesManager::sourceRemoved under the kernel lock");
    EXPECT_DEATH(plant([this] { panner.selectionChanged(); }), "PannerManager::selectionChanged under the kernel lock");
    EXPECT_DEATH(plant([this] { automation.lanesChanged(); }), "AutomationManager::lanesChanged under the kernel lock");
    // The same emissions with the lock free pass.
    sources.sourceRemoved(5);
    panner.selectionChanged();
}
