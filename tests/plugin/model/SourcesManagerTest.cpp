/*
 * Tests the sources manager from its list of sources down to the audio blocks it prepares for the
 * reverb. The first tests edit sources, input channels, switches, positions and send bindings, and
 * compare the manager's answers with what reached the engine. The later ones feed chunks through
 * the object stage and read its output blocks, which follow one another in the order of the global
 * object index. Callbacks on the manager stand in for its surroundings, such as the number of
 * inputs, the sends, the selected render level and the hand-over. Gains glide over 30 ms, so tests
 * of steady levels read samples beyond that ramp.
 */
#include "plugin/model/SourcesManager.h"

#include "platform/AlignedMemory.h"
#include "plugin/model/AutomationManager.h"
#include "reverb/engine/QRT3DReverb.h"
#include "tests/support/ModelTestProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// A send whose every channel is a steady 0.25.
struct SteadySend : SendAudioSource
{
    // The send's identifier and the channel number are ignored, so any source with an input
    // identifier gets the same signal.
    void readSendAudio(std::int64_t, int, float* destination, int n) noexcept override
    {
        std::fill(destination, destination + n, 0.25f);
    }
};

// What the hand-over receives of separated objects, through a callback.
struct SinkFromCallback : SeparatedObjectSink
{
    // Has to be assigned before the first block with a separated object: calling it empty would
    // throw inside a noexcept method and end the program.
    std::function<void(int, int, const float*, float, float, float, int)> write;
    void writeObjectBlock(int source, int object, const float* samples, float azimuth, float elevation,
                          float distance, int n) noexcept override
    {
        write(source, object, samples, azimuth, elevation, distance, n);
    }
};

struct SourcesManagerFixture : ::testing::Test
{
    SourcesManagerFixture()
    {
        engine->setRoomParameter(0, 10.0);
        engine->setRoomParameter(1, 20.0);
        engine->setRoomParameter(2, 5.0);
        engine->setRoomParameter(29, 256.0);
        sources.markStateChanged = [this] { ++stateChanges; };
        // The hooks read the fixture's members at each call, so a test can change the input layout
        // halfway through.
        sources.getNumInputChannels = [this] { return numInputs; };
        sources.getInputChannelTypeName = [this](int c) {
            // Channels without an entry have an empty type name, which is the case for all of them
            // unless a test fills the list.
            return c >= 0 && c < static_cast<int>(channelTypes.size()) ? channelTypes[static_cast<size_t>(c)]
                                                                        : juce::String();
        };
        sources.setUpListenerParameters();
    }

    ModelTestProcessor processor;
    AutomationManager automation { processor };
    std::unique_ptr<QRT3DReverb> engine = QRT3DReverb::create();
    // The kernel's own lock, which the automation manager takes as well.
    std::mutex& kernelLock = processor.getKernel().getLock();
    SourcesManager sources { automation, *engine, kernelLock };
    int stateChanges = 0;
    int numInputs = 8;
    std::vector<juce::String> channelTypes;
};
} // namespace

TEST_F(SourcesManagerFixture, SourcesAreAddedRemovedAndKeepTheObjectLimit)
{
    EXPECT_EQ(sources.addSource(), 0);
    EXPECT_EQ(sources.addSource(), 1);
    EXPECT_EQ(sources.addSource(), 2);
    EXPECT_EQ(sources.getNumObjects(0), 1);
    // Index -1 is the listener, which counts as one object.
    EXPECT_EQ(sources.getNumObjects(-1), 1);
    EXPECT_GE(stateChanges, 3);

    EXPECT_TRUE(sources.setNumObjects(1, 4));
    EXPECT_EQ(sources.getTotalNumObjects(), 6);
    EXPECT_EQ(sources.countObjectsExcept(1), 2);
    // The sources now have 1, 4 and 1 objects. The global index adds up those before: 1 + 4 + 0 =
    // 5 here and 1 + 3 = 4 on the next line.
    EXPECT_EQ(sources.getGlobalObjectIndex(2, 0), 5);
    EXPECT_EQ(sources.getGlobalObjectIndex(1, 3), 4);

    // Hostile pairs and counts.
    EXPECT_EQ(sources.getGlobalObjectIndex(1, 4), -1);
    // The listener has an object count but no global index, as it is not one of the sources.
    EXPECT_EQ(sources.getGlobalObjectIndex(-1, 0), -1);
    EXPECT_EQ(sources.getGlobalObjectIndex(9, 0), -1);
    EXPECT_FALSE(sources.setNumObjects(1, -1));
    EXPECT_FALSE(sources.setNumObjects(1, 255)); // 255 + 2 others passes 256
    EXPECT_FALSE(sources.setNumObjects(7, 1));
    // 254 + 2 = 256 is exactly the limit and still allowed. After that no source fits, so adding
    // one returns -1 and leaves the list as it was.
    EXPECT_TRUE(sources.setNumObjects(1, 254));
    EXPECT_EQ(sources.getTotalNumObjects(), 256);
    EXPECT_EQ(sources.addSource(), -1);
    EXPECT_EQ(sources.getNumSources(), 3);

    sources.setSourceName(1, "Choir");
    sources.setSourceName(2, "Organ");
    EXPECT_FALSE(sources.removeSource(3));
    EXPECT_FALSE(sources.removeSource(-1));
    EXPECT_TRUE(sources.removeSource(0));
    EXPECT_EQ(sources.getNumSources(), 2);
    EXPECT_EQ(sources.getSourceName(0), "Choir");
    // The instance text of a parameter holds the number and name of its source. After the removal
    // Organ is at index 1, so its number, counted from 1, has to become 2.
    EXPECT_EQ(sources.getSource(1)->muteParameter->getInstance(), "2 - Organ");
    EXPECT_EQ(sources.getSourceName(5), "");
}

TEST_F(SourcesManagerFixture, InputChannelsAreRoutedAndRefusedOutsideTheInputs)
{
    sources.addSource();
    sources.addSource();
    sources.setNumObjects(1, 3);

    EXPECT_TRUE(sources.setObjectInputChannel(0, 0, 2));
    EXPECT_FALSE(sources.setObjectInputChannel(0, 0, 8));
    // Only -1 means "no input"; other negative numbers are refused and do not clear the
    // assignment.
    EXPECT_FALSE(sources.setObjectInputChannel(0, 0, -2));
    EXPECT_FALSE(sources.setObjectInputChannel(0, 1, 0));
    EXPECT_FALSE(sources.setObjectInputChannel(4, 0, 0));
    EXPECT_EQ(sources.getObjectChannelList(0), std::vector<int> { 2 });

    // The second source starts at the lowest channel the first does not use.
    sources.autoAssignInputChannels(1);
    // The assignment runs on from channel 0 and meets channel 2, which source 0 uses. The third
    // object then stays at -1 and does not jump to channel 3, although that one is free.
    EXPECT_EQ(sources.getObjectChannelList(1), (std::vector<int> { 0, 1 , -1 }));
    const auto free = sources.getFreeInputChannels(0);
    EXPECT_FALSE(free[0]);
    EXPECT_TRUE(free[2]); // the source's own channel stays free for it
    EXPECT_TRUE(free[3]);

    // A smaller input layout clears assignments beyond it.
    numInputs = 2;
    // Called for its side effect: it drops assignments that no longer exist. Source 0 held channel
    // 2, and only 0 and 1 are left.
    sources.getFreeInputChannels(0);
    EXPECT_EQ(sources.getObjectChannelList(0), std::vector<int> { -1 });

    // Every channel in use: nothing to assign.
    numInputs = 2;
    // Source 1 still holds channels 0 and 1, which are now all the inputs there are.
    sources.autoAssignInputChannels(0);
    EXPECT_EQ(sources.getObjectChannelList(0), std::vector<int> { -1 });
}

TEST_F(SourcesManagerFixture, AutomaticAssignmentPassesOverTheLfe)
{
    numInputs = 6;
    channelTypes = { "L", "R", "C", "LFE", "Ls", "Rs" };
    sources.addSource();
    sources.setNumObjects(0, 6);
    sources.setObjectInputChannel(0, 0, 0);
    sources.autoAssignInputChannels(0);
    // The LFE at index 3 is skipped, which pushes the rest up by one. The last object gets 6, one
    // past the six inputs, and the call below resets it to -1.
    EXPECT_EQ(sources.getObjectChannelList(0), (std::vector<int> { 0, 1, 2, 4, 5, 6 }));
    sources.getFreeInputChannels(0);
    EXPECT_EQ(sources.getObjectChannelList(0).back(), -1);
}

TEST_F(SourcesManagerFixture, MuteAndSoloSwitchAndSignal)
{
    sources.addSource();
    sources.addSource();
    struct Count : KZ::Receiver
    {
        int changes = 0, soloSignals = 0;
    } count;
    sources.sourcesChanged.connect(&count, [&count] { ++count.changes; });
    sources.getSource(1)->soloParameter->parameterChanged.connect(&count, [&count](AutomatableParameter*) {
        ++count.soloSignals;
    });

    sources.setSourceSolo(1, true);
    sources.setSourceSolo(1, true); // already on: no parameter signal, still a change
    // The parameter signals only when its value changes, while the manager reports both calls: one
    // signal against two changes.
    EXPECT_EQ(count.soloSignals, 1);
    EXPECT_EQ(count.changes, 2);
    EXPECT_TRUE(sources.isSourceSoloed(1));
    EXPECT_TRUE(sources.anySourceToggleOn());

    sources.setSourceMute(0, true);
    EXPECT_TRUE(sources.isSourceMuted(0));
    EXPECT_FALSE(sources.isSourceMuted(1));
    // One reset is not enough here: both solo and mute are on, and the two resets together clear
    // them.
    sources.resetSourceSwitchA();
    sources.resetSourceSwitchB();
    EXPECT_FALSE(sources.anySourceToggleOn());
    EXPECT_FALSE(sources.isSourceMuted(0));

    sources.setSourceMute(9, true); // ignored
    EXPECT_FALSE(sources.isSourceMuted(9));
}

TEST_F(SourcesManagerFixture, EngineReceivesPlainValuesAtTheGlobalObjectIndex)
{
    sources.addSource();
    sources.addSource();
    sources.setNumObjects(0, 2);
    sources.setNumObjects(1, 3);

    sources.setSourceDryWet(1, 50.0f); // +50 %
    sources.setSourceSpread(1, 90.0f);
    // On a scale of -100 to +100 %, +50 % is (50 + 100) / 200 = 0.75. The engine is given its own
    // plain value, hence the conversion.
    const double dryWetPlain = QRT3DReverb::convertFrom0to1(QRT3DReverb::getSourceParameterIndex(3, 2), 0.75);
    // Source 0 has two objects, so the three of source 1 occupy global indices 2 to 4.
    for (int g = 2; g < 5; ++g)
    {
        EXPECT_NEAR(engine->getSourceParameter(g, 3), dryWetPlain, 1e-6) << g;
        EXPECT_NEAR(engine->getSourceParameter(g, 4), 90.0, 1e-3) << g;
    }
    // An object of the other source must not have received the spread.
    EXPECT_NE(engine->getSourceParameter(0, 4), 90.0);

    // A separated source at the selected render level renders fully wet and
    // without spread, but only while the hand-over takes its dry part.
    sources.getSelectedRenderLevel = [] { return 2; };
    bool handOverOn = false;
    sources.isMpeghSwitchedOn = [&handOverOn] { return handOverOn; };
    sources.setSourceSeparate(1, 1, true);
    EXPECT_NE(engine->getSourceParameter(3, 4), 0.0);
    handOverOn = true;
    // Switching the flag variable alone tells the manager nothing. Setting the separation again
    // and reporting the spread gives it the occasion to send the values for the new state.
    sources.setSourceSeparate(1, 1, true);
    sources.spreadChanged(1);
    // Global index 3 is the second object of source 1, and 1.0 is the fully wet end of the
    // normalised range.
    EXPECT_NEAR(engine->getSourceParameter(3, 3),
                QRT3DReverb::convertFrom0to1(QRT3DReverb::getSourceParameterIndex(3, 3), 1.0), 1e-6);
    EXPECT_EQ(engine->getSourceParameter(3, 4), 0.0);
    sources.setSourceSeparate(1, 7, true); // ignored

    // Positions go normalised to the object's global index.
    sources.setObjectPositionX(1, 2, 0.25f);
    // Object 2 of source 1 has global index 2 + 2 = 4. The engine keeps 0.25, while the manager
    // can also give it as 0.25 * 10 m = 2.5 m.
    EXPECT_NEAR(engine->getSourceParameter(4, 0), 0.25, 1e-6);
    EXPECT_NEAR(sources.getObjectPositionValue1(1, 2, true, false), 2.5f, 1e-4f);
    sources.setObjectPositionXY(0, 1, 0.1f, 0.9f);
    EXPECT_NEAR(engine->getSourceParameter(1, 0), 0.1, 1e-6);
    EXPECT_NEAR(engine->getSourceParameter(1, 1), 0.9, 1e-6);
    sources.setObjectParameter(0, 1, 2.0f); // clamped on the way to the engine
    EXPECT_NEAR(engine->getSourceParameter(1, 2), 1.0, 1e-6);

    // The listener goes to the engine's listener parameters.
    sources.setObjectPositionY(-1, 0, 0.4f);
    EXPECT_NEAR(engine->getListenerParameter(1), 0.4, 1e-6);
    EXPECT_NEAR(sources.getObjectPositionValue2(-1, 0, false, false), 0.4f, 1e-6f);

    // Hostile positions change nothing.
    sources.setObjectPositionX(1, 3, 0.5f);
    // A NaN passes ordinary range comparisons unnoticed, so it needs a check of its own; the
    // previous 0.25 has to survive it.
    sources.setObjectPositionX(1, 2, std::numeric_limits<float>::quiet_NaN());
    EXPECT_NEAR(engine->getSourceParameter(4, 0), 0.25, 1e-6);
    EXPECT_EQ(sources.getObjectPositionValue1(6, 0, true, false), 0.0f);
}

TEST_F(SourcesManagerFixture, PeaksAreReadOnceAndNamesStay)
{
    sources.addSource();
    sources.setNumObjects(0, 2);
    sources.setObjectName(0, 1, "Right");
    sources.setObjectName(0, 5, "Nowhere");
    // Objects without a name are listed by number, counted from 1, and a name for an object that
    // does not exist is dropped.
    EXPECT_EQ(sources.getObjectNames(0), (std::vector<juce::String> { "Channel 1", "Right" }));

    sources.getSource(0)->getObject(0).peak = 0.5f;
    auto first = sources.readObjectPeak(0, 0);
    // The first of the pair tells whether the peak had been read already. Reading sets it, and an
    // object that does not exist counts as read.
    EXPECT_FALSE(first.first);
    EXPECT_EQ(first.second, 0.5f);
    EXPECT_TRUE(sources.readObjectPeak(0, 0).first);
    EXPECT_TRUE(sources.readObjectPeak(0, 9).first);
}

TEST_F(SourcesManagerFixture, SphericalComponentsClampWrapAndMoveTheObject)
{
    sources.addSource();
    sources.setNumObjects(0, 2);
    sources.setSourceSphericalPositioning(0, true);
    auto& s = *sources.getSource(0);
    s.azimuthParameter->setChannelValue(1, 0.9f, false, false);
    s.elevationParameter->setChannelValue(1, 0.5f, false, false);
    s.distanceParameter->setChannelValue(1, 0.55f, false, false);

    sources.moveObjectPositionComponent(1, 0, 0.2f); // no such source
    // Azimuth wraps: 0.9 + 0.2 = 1.1 becomes 0.1.
    sources.moveObjectPositionComponent(0, 1, 0.2f);
    EXPECT_NEAR(sources.getObjectAzimuthValue(0, 1, false), 0.1f, 1e-5f);
    // The value is added to the elevation, not assigned: 0.5 + 0.4 = 0.9, and the next 0.2 would
    // give 1.1, which stops at 1.0.
    sources.setObjectPositionComponent(0, 1, 0.4f);
    sources.setObjectPositionComponent(0, 1, 0.2f);
    EXPECT_NEAR(sources.getObjectElevationValue(0, 1, false), 1.0f, 1e-6f);
    sources.setObjectPositionComponent(0, 1, std::numeric_limits<float>::infinity());
    EXPECT_NEAR(sources.getObjectElevationValue(0, 1, false), 1.0f, 1e-6f);

    // Elevation 1 reads as straight up; distance 0.55 is a tenth of the diagonal.
    float lx, ly, lz;
    sources.getModel().getListenerPosition(lx, ly, lz);
    const float diagonal = sources.getModel().getRoomDiagonal();
    // Straight up the whole distance counts as height, but the result is held at the 5 m ceiling.
    EXPECT_NEAR(sources.getObjectPositionValue3(0, 1, true, false), std::min(lz + 0.1f * diagonal, 5.0f), 1e-3f);
    sources.moveObjectDistance(0, 1, -0.1f);
    // Distances below 0.5 are negative: 0.45 puts the object a tenth of the diagonal on the
    // opposite side, here below the listener, held at the floor.
    EXPECT_NEAR(sources.getObjectDistanceValue(0, 1), 0.45f, 1e-5f);
    EXPECT_NEAR(sources.getObjectPositionValue3(0, 1, true, false), lz - 0.1f * diagonal < 0 ? 0.0f : lz - 0.1f * diagonal,
                1e-3f);

    // Display conversion: a point 2 m ahead of the listener.
    float az = 0, el = 0, d = 0;
    // With the last flag true the results are degrees and metres, and ahead is 0. With false they
    // are normalised, and ahead is the centre, 0.5.
    sources.toSphericalRelativeToListener(lx, ly + 2.0f, lz, az, el, d, false, true, lx, ly, lz);
    EXPECT_NEAR(az, 0.0f, 1e-4f);
    EXPECT_NEAR(d, 2.0f, 1e-5f);
    sources.toSphericalRelativeToListener(lx, ly + 2.0f, lz, az, el, d, false, false, lx, ly, lz);
    EXPECT_NEAR(az, 0.5f, 1e-5f);
    EXPECT_NEAR(d, 2.0f / diagonal + 0.5f, 1e-5f);

    sources.setListenerValue1(-90.0f);
    EXPECT_NEAR(sources.getListenerValue1(true), -90.0f, 1e-3f);
    EXPECT_NEAR(engine->getListenerParameter(3), -90.0, 1e-3);
}

TEST_F(SourcesManagerFixture, SourcesBindToSendsWithinTheObjectLimit)
{
    std::vector<SourcesManager::SendInfo> sends { { 11, "Drums", 4 }, { 22, "Synth", 2 } };
    std::vector<std::pair<juce::String, int>> warnings;
    // The list is captured by reference, so changing an entry below is all it takes to imitate a
    // send whose configuration has changed.
    sources.getSends = [&sends] { return sends; };
    sources.postWarning = [&warnings](const juce::String& key, const juce::StringArray& lines) {
        warnings.emplace_back(key, lines.size());
    };
    sources.addSource();
    sources.addSource();
    sources.setObjectInputChannel(0, 0, 3);

    // Places count from 1 here, and 0 means unbound. Binding gives the source the send's four
    // objects and its name, and clears its own input channels.
    EXPECT_TRUE(sources.setSourceSendConnection(0, 1));
    EXPECT_EQ(sources.getNumObjects(0), 4);
    EXPECT_EQ(sources.getObjectChannelList(0), (std::vector<int> { -1, -1, -1, -1 }));
    EXPECT_EQ(sources.getSourceName(0), "Drums");
    EXPECT_EQ(sources.getSourceSendIndex(0), 1);
    EXPECT_TRUE(sources.isSendBound(11));
    EXPECT_FALSE(sources.isSendBound(22));

    // Hostile places are refused and leave the source unbound.
    EXPECT_FALSE(sources.setSourceSendConnection(1, 3));
    EXPECT_FALSE(sources.setSourceSendConnection(1, -1));
    EXPECT_FALSE(sources.setSourceSendConnection(7, 1));
    EXPECT_EQ(sources.getSourceSendIndex(1), 0);

    // The send grows past the limit: its source is unbound and warned about.
    sends[0].numObjects = 256;
    // 256 objects plus the one of source 1 exceed the limit. The source is unbound but keeps the
    // four objects it had.
    sources.handleSendConfigChanged(0);
    EXPECT_EQ(sources.getSourceSendIndex(0), 0);
    EXPECT_EQ(sources.getNumObjects(0), 4);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], (std::pair<juce::String, int> { "overChannels", 5 }));

    // Back within the limit: the binding follows the send and the warning goes.
    sources.setSourceSendConnection(0, 2);
    sends[1].numObjects = 6;
    // This call takes the send's index from 0, unlike the place counted from 1 in the binding
    // above; renaming and removal go by the send's identifier.
    sources.handleSendConfigChanged(1);
    EXPECT_EQ(sources.getNumObjects(0), 6);
    ASSERT_EQ(warnings.size(), 2u);
    // A warning with the same key but no lines is how the earlier one is withdrawn.
    EXPECT_EQ(warnings[1].second, 0);
    sources.handleSendConfigChanged(9); // ignored

    sources.handleSendNameChanged(22, "Pads");
    EXPECT_EQ(sources.getSourceName(0), "Pads");
    sources.handleSendRemoved(22);
    EXPECT_FALSE(sources.isSendBound(22));
    EXPECT_EQ(sources.getSourceSendIndex(0), 0);
}

#include "tests/support/AllocationCounter.h"

TEST_F(SourcesManagerFixture, ObjectStageGainsRoutesAndMetersWithoutAllocating)
{
    sources.addSource();
    sources.addSource();
    sources.setNumObjects(0, 2);
    sources.setObjectInputChannel(0, 0, 1);
    // The manager accepts this channel because eight inputs are reported, but the block below
    // brings only two, so the range has to be checked again while processing.
    sources.setObjectInputChannel(0, 1, 5); // beyond the block's inputs: silence
    sources.setObjectInputChannel(1, 0, 0);
    sources.setSourceVolume(1, -6.0f);
    sources.setSampleRate(48000.0);

    // At 48 kHz the ramp lasts 0.03 * 48000 = 1440 samples, so the last sample of a block has
    // settled.
    constexpr int n = 2048; // longer than the 30 ms ramp
    std::vector<float> in0(n, 0.5f), in1(n, -1.0f);
    const float* inputs[] = { in0.data(), in1.data() };
    SteadySend send;
    sources.setSendAudioSource(&send);

    long allocations = 0;
    {
        // The count is taken inside this scope and checked outside it, so the test macros' own
        // allocations are not included.
        CountAllocations counter;
        sources.processObjects(inputs, 2, AudioChunk { n });
        sources.processObjects(inputs, 2, AudioChunk { n });
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0);
    // Object g occupies samples g * n to (g + 1) * n - 1. The pointer is fetched once and read
    // again after later chunks, so the test relies on the buffer staying where it is.
    const float* blocks = sources.getObjectBlocks();
    EXPECT_TRUE(Platform::isAligned(blocks));
    EXPECT_FLOAT_EQ(blocks[n - 1], -1.0f);                    // source 0, object 0 from channel 1
    EXPECT_FLOAT_EQ(blocks[2 * n - 1], 0.0f);                 // object 1, channel out of range
    // -6 dB is a factor of 10^(-6/20) = 0.5012, so the input of 0.5 comes out at about 0.2506.
    EXPECT_NEAR(blocks[3 * n - 1], 0.5f * 0.5011872f, 1e-5f); // source 1 at -6 dB from channel 0
    // The peak is a magnitude: the signal is -1.
    EXPECT_NEAR(sources.readObjectPeak(0, 0).second, 1.0f, 1e-6f);

    // Solo on source 1 silences source 0 after the ramp; mute silences source 1.
    sources.setSourceSolo(1, true);
    sources.processObjects(inputs, 2, AudioChunk { n });
    EXPECT_LT(std::abs(blocks[0]), 1.0f);                     // gliding down, no jump to 0
    EXPECT_GT(std::abs(blocks[0]), 0.9f);
    EXPECT_FLOAT_EQ(blocks[n - 1], 0.0f);
    sources.setSourceMute(1, true);
    sources.processObjects(inputs, 2, AudioChunk { n });
    // Source 1 is still soloed, so this also shows that mute wins over solo.
    EXPECT_FLOAT_EQ(blocks[3 * n - 1], 0.0f);

    // A source fed by a send reads the send's channels; hostile block sizes are held.
    sources.setSourceMute(1, false);
    sources.resetSourceSwitchA();
    // Input channel 0 is still assigned, but a source with a send identifier reads the send
    // instead: 0.25 * 0.5012 is about 0.125.
    sources.getSource(1)->inputUID = 42;
    sources.processObjects(inputs, 2, AudioChunk { n });
    sources.processObjects(inputs, 2, AudioChunk { n });
    EXPECT_NEAR(blocks[3 * n - 1], 0.25f * 0.5011872f, 1e-5f);
    sources.processObjects(inputs, 2, AudioChunk { -5 });
    sources.processObjects(nullptr, 0, AudioChunk { 100000 });
    EXPECT_FLOAT_EQ(blocks[0], 0.0f);
}

// Blocks that carried audio are silence once nothing feeds their object: an
// object taken off its input, one routed beyond the block's inputs, a silent
// chunk, a send nobody delivers; the others carry on.
TEST_F(SourcesManagerFixture, ObjectBlocksFallSilentWhenNothingFeedsTheirObjects)
{
    sources.addSource();
    sources.setNumObjects(0, 4);
    // Objects 0 and 2 take channel 0, objects 1 and 3 take channel 1, so each input has one object
    // whose routing stays as it is below.
    for (int j = 0; j < 4; ++j)
        sources.setObjectInputChannel(0, j, j % 2);
    sources.setSampleRate(48000.0);
    constexpr int n = 512;
    std::vector<float> in0(n, 0.5f), in1(n, -0.25f);
    const float* inputs[] = { in0.data(), in1.data() };
    const auto silentBlocks = [&] {
        std::vector<bool> silent;
        const float* blocks = sources.getObjectBlocks();
        // Every sample has to be exactly zero. A fade or a remainder of the previous block would
        // count as not silent.
        for (int j = 0; j < 4; ++j)
            silent.push_back(std::all_of(blocks + j * n, blocks + (j + 1) * n, [](float v) { return v == 0.0f; }));
        return silent;
    };
    sources.processObjects(inputs, 2, AudioChunk { n });
    EXPECT_EQ(silentBlocks(), (std::vector<bool> { false, false, false, false }));

    sources.setObjectInputChannel(0, 0, -1);
    sources.setObjectInputChannel(0, 1, 5); // beyond the block's two inputs
    sources.processObjects(inputs, 2, AudioChunk { n });
    EXPECT_EQ(silentBlocks(), (std::vector<bool> { true, true, false, false }));

    AudioChunk silentChunk { n };
    // The input buffers still hold their signal, so only the flag can silence the blocks.
    silentChunk.inputSilent = true;
    sources.processObjects(inputs, 2, silentChunk);
    EXPECT_EQ(silentBlocks(), (std::vector<bool> { true, true, true, true }));

    sources.processObjects(inputs, 2, AudioChunk { n });
    EXPECT_EQ(silentBlocks(), (std::vector<bool> { true, true, false, false }));
    sources.setSendAudioSource(nullptr);
    // The objects keep their input channels, yet with a send identifier and no send audio they
    // must not fall back to them.
    sources.getSource(0)->inputUID = 42;
    sources.processObjects(inputs, 2, AudioChunk { n });
    EXPECT_EQ(silentBlocks(), (std::vector<bool> { true, true, true, true }));
}

// A source handed to the MPEG-H program on its own: the wet part enters the
// reverb, the dry part leaves with distance gain and delay.
TEST_F(SourcesManagerFixture, SeparatedSourcesSendTheirDryPartWithDistanceGainAndDelay)
{
    sources.setSampleRate(48000.0);
    ASSERT_EQ(sources.addSource(), 0);
    sources.setObjectInputChannel(0, 0, 0);
    // At -6 dB per doubling, 3.43 m gives -6 * log2(3.43), about -10.7 dB or a gain of 0.293.
    engine->setRoomParameter(12, -6.0); // distance gain of the dry part, dB per doubling
    engine->setRoomParameter(11, 1.0);  // distance delay on
    float lx, ly, lz;
    sources.getModel().getListenerPosition(lx, ly, lz);
    // 3.43 m in front of the listener: 480 samples at 48 kHz.
    sources.setObjectPositionXY(0, 0, lx / 10.0f, (ly + 3.43f) / 20.0f);
    // The object is set to the listener's height, so the distance is the 3.43 m along the length
    // alone.
    sources.setObjectParameter(0, 0, lz / 5.0f);

    sources.getSelectedRenderLevel = [] { return 1; };
    bool handOver = true;
    sources.isMpeghSwitchedOn = [&handOver] { return handOver; };
    std::vector<float> dry;
    float distance = 0.0f;
    SinkFromCallback sink;
    sources.setSeparatedObjectSink(&sink);
    sink.write = [&](int source, int object, const float* samples, float, float, float d, int n) {
        EXPECT_EQ(source, 0);
        EXPECT_EQ(object, 0);
        dry.assign(samples, samples + n);
        distance = d;
    };
    sources.setSourceSeparate(0, 0, true);

    const int n = 512;
    std::vector<float> input(n, 1.0f);
    const float* inputs[] = { input.data() };
    // Both the chunk and the hook above read the same variable at the time of the call, so
    // changing it once switches the hand-over for both.
    auto run = [&](int blocks) {
        for (int b = 0; b < blocks; ++b)
            sources.processObjects(inputs, 1, AudioChunk { n, 0, 1, handOver });
    };
    const float distanceGain = std::pow(10.0f, -6.0f * std::log2(3.43f) / 20.0f);

    struct Case
    {
        float dryWetPercent;
        float dryGain, wetGain;
    };
    // At 50 % the dry part drops by 30 dB * (1 - 0.48 / 0.98), about 15.3 dB or a gain of 0.172,
    // while the wet part stays at full level in all three cases.
    const Case cases[] = {
        { 0.0f, 1.0f, 1.0f },
        { 100.0f, 0.0f, 1.0f },
        { 50.0f, std::pow(10.0f, -1.5f * (1.0f - 0.48f / 0.98f)), 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dryWetPercent);
        sources.setSourceDryWet(0, c.dryWetPercent);
        // Ten blocks are 5120 samples, enough for the 1440 of the ramp and the 480 of the delay
        // together.
        run(10); // past the 30 ms ramps
        EXPECT_NEAR(sources.getObjectBlocks()[n - 1], c.wetGain, 1e-4f);
        ASSERT_EQ(dry.size(), static_cast<size_t>(n));
        EXPECT_NEAR(dry[n - 1], c.dryGain * distanceGain, 1e-4f);
        EXPECT_NEAR(distance, 3.43f, 1e-3f);
    }

    // An impulse leaves the dry path 480 samples later.
    sources.setSourceDryWet(0, 0.0f);
    // Silence is run through first, so that the delay line holds nothing of the steady signal and
    // the dry gain has settled at the new setting.
    std::fill(input.begin(), input.end(), 0.0f);
    run(10);
    input[0] = 1.0f;
    sources.processObjects(inputs, 1, AudioChunk { n, 0, 1, handOver });
    input[0] = 0.0f;
    // Sample 480 lies inside the same block of 512, so the one call already delivers the impulse.
    const auto peak = std::max_element(dry.begin(), dry.end(), [](float a, float b) { return std::abs(a) < std::abs(b); });
    EXPECT_NEAR(static_cast<int>(peak - dry.begin()), 480, 1);

    // Without a running hand-over the source takes the normal path: nothing leaves.
    handOver = false;
    // The sink refills this buffer at each call, so it stays empty only if no block is handed
    // over.
    dry.clear();
    run(2);
    EXPECT_TRUE(dry.empty());
}

// The hand-over's object positions count azimuths to the left, as the panner
// draws them and as the authoring program's object model counts them.
TEST_F(SourcesManagerFixture, SeparatedObjectsLeftOfTheListenerReachTheHandOverAtPositiveAzimuths)
{
    sources.setSampleRate(48000.0);
    ASSERT_EQ(sources.addSource(), 0);
    sources.setObjectInputChannel(0, 0, 0);
    sources.getSelectedRenderLevel = [] { return 1; };
    sources.isMpeghSwitchedOn = [] { return true; };
    float azimuth = 0.0f;
    SinkFromCallback sink;
    sources.setSeparatedObjectSink(&sink);
    sink.write = [&azimuth](int, int, const float*, float a, float, float, int) { azimuth = a; };
    sources.setSourceSeparate(0, 0, true);

    float lx, ly, lz;
    sources.getModel().getListenerPosition(lx, ly, lz);
    std::vector<float> input(64, 1.0f);
    const float* inputs[] = { input.data() };
    struct Case
    {
        const char* where;
        float dx, dy; // metres from the listener; the room is 10 m wide and 20 m long
        float azimuth;
    };
    // Ahead is 0 and angles grow to the left, which is atan2(-dx, dy). For "behind right" that is
    // atan2(-2, -2) = -135 degrees.
    const Case cases[] = { { "left", -2.0f, 0.0f, 90.0f }, { "right", 2.0f, 0.0f, -90.0f },
                           { "front left", -2.0f, 2.0f, 45.0f }, { "behind right", 2.0f, -2.0f, -135.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.where);
        sources.setObjectPositionXY(0, 0, (lx + c.dx) / 10.0f, (ly + c.dy) / 20.0f);
        sources.setObjectParameter(0, 0, lz / 5.0f);
        // One short chunk is enough, because the azimuth is passed on with the block and does not
        // glide like the gains.
        sources.processObjects(inputs, 1, AudioChunk { 64, 0, 1, true });
        EXPECT_NEAR(azimuth, c.azimuth, 1e-3f);
        // The object's own azimuth, which the panner draws, agrees.
        EXPECT_NEAR(sources.getSource(0)->azimuthParameter->getChannelValue(0, true, false), c.azimuth, 1e-3f);
    }
}
