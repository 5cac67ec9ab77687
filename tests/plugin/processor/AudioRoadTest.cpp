// The whole instance: the processor's managers, its default scene, Classic
// Mode, and one chunk's road from the inputs through the engine to the outputs.
#include "plugin/model/AutomationManager.h"
#include "plugin/model/SnapshotManager.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/OutputChannelLayoutManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "plugin/processor/ReverbManager.h"
#include "reverb/engine/QRT3DReverbImpl.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/OctaveBands.h"
#include "tests/support/TestLayouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <limits>
#include <thread>

namespace
{
// Offline, the engine builds its room on the audio path: every render is the same.
void prepareOffline(PluginProcessor& p, double rate, int block)
{
    p.setNonRealtime(true);
    p.prepareToPlay(rate, block);
}

struct AudioRoad : ::testing::Test
{
    AudioRoad()
    {
        // A private program folder: no installed layouts or presets of the user's.
        programFolder = juce::File::createTempFile("audio-road");
        programFolder.createDirectory();
        setenv("TESSARIL_PROGRAM_FOLDER", programFolder.getFullPathName().toRawUTF8(), 1);
    }

    // The factory layouts, installed as the set-up command does.
    static juce::File installedLayout(const char* name)
    {
        const auto folder = KZ::PresetHandler::presetFolderFor(OutputChannelLayoutManager::makerName,
                                                               OutputChannelLayoutManager::presetSubFolder);
        folder.createDirectory();
        const auto target = folder.getChildFile(name);
        factoryLayout(name).copyFileTo(target);
        return target;
    }
    ~AudioRoad() override
    {
        unsetenv("TESSARIL_PROGRAM_FOLDER");
        programFolder.deleteRecursively();
    }

    static juce::File factoryLayout(const char* name)
    {
        return juce::File(TESSARIL_SPEAKER_SETUPS_DIR).getChildFile(name);
    }

    // Noise on every input for a few blocks; the peak of each output.
    static std::vector<float> renderPeaks(PluginProcessor& p, int blocks = 8, int blockSize = 512)
    {
        const int channels = std::max(p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer(channels, blockSize);
        juce::MidiBuffer midi;
        juce::Random random(7);
        std::vector<float> peaks(static_cast<size_t>(p.getTotalNumOutputChannels()), 0.0f);
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            for (int ch = 0; ch < p.getTotalNumInputChannels(); ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample(ch, i, random.nextFloat() - 0.5f);
            p.processBlock(buffer, midi);
            for (int ch = 0; ch < p.getTotalNumOutputChannels(); ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    const float v = buffer.getSample(ch, i);
                    EXPECT_TRUE(std::isfinite(v)) << ch;
                    peaks[static_cast<size_t>(ch)] = std::max(peaks[static_cast<size_t>(ch)], std::abs(v));
                }
        }
        return peaks;
    }

    juce::File programFolder;
};
} // namespace

TEST_F(AudioRoad, ANewInstanceHasOneSourceWithTwoObjectsInFrontOfTheListener)
{
    PluginProcessor p;
    auto& sources = p.getSourcesManager();
    ASSERT_EQ(sources.getNumSources(), 1);
    EXPECT_EQ(sources.getObjectChannelList(0), (std::vector<int> { 0, 1 }));
    auto* source = sources.getSource(0);
    EXPECT_NEAR(source->azimuthParameter->getChannelValue(0, true, false), 30.0f, 1e-3f);
    EXPECT_NEAR(source->azimuthParameter->getChannelValue(1, true, false), -30.0f, 1e-3f);
    for (int o = 0; o < 2; ++o)
        EXPECT_NEAR(source->zParameter->getChannelValue(o, false, false), 0.5f, 1e-6f) << o;
    EXPECT_EQ(sources.getSourceColour(0).getARGB(), 0xFFFF6400u);
    EXPECT_FALSE(p.getMode());
    // Its start-up state is nothing the host must save.
    EXPECT_FALSE(p.isStateChangedPending());
    // The engine hears both objects and renders onto the stereo pair.
    auto& engine = p.getReverbManager().getEngine();
    EXPECT_EQ(engine.getRoomParameter(OutputChannelLayoutManager::numberOfSpeakersParameter), 2.0);
    EXPECT_EQ(p.getOutputChannelLayoutManager().getSpeakers().size(), 2u);
}

TEST_F(AudioRoad, ClassicModeKeepsOneSourceAndTakesTheDistanceControlsOffAutomation)
{
    PluginProcessor p;
    auto& sources = p.getSourcesManager();
    auto& reverb = p.getReverbManager();
    auto& automation = p.getAutomationManager();
    sources.addSource();
    sources.addSource();
    ASSERT_EQ(sources.getNumSources(), 3);
    AutomatableParameter* distance[] = { reverb.distanceGainDryParameter.get(), reverb.distanceGainWetParameter.get(),
                                         reverb.distanceSpreadRadiusParameter.get(),
                                         reverb.distanceSpreadCurveParameter.get() };
    for (auto* d : distance)
    {
        d->setValue(0.7f, true, true, false);
        automation.automateParameter(d->getId());
        ASSERT_TRUE(d->isAttached()) << d->getId();
    }

    p.setMode(true);
    EXPECT_EQ(sources.getNumSources(), 1);
    for (auto* d : distance)
    {
        EXPECT_NEAR(d->getValue(true, false), 0.0f, 1e-5f) << d->getId();
        EXPECT_FALSE(d->isAutomatable()) << d->getId();
        EXPECT_FALSE(d->isAttached()) << d->getId();
    }

    p.setMode(false);
    for (auto* d : distance)
    {
        EXPECT_TRUE(d->isAutomatable()) << d->getId();
        EXPECT_NEAR(d->getValue(true, false), 0.0f, 1e-5f) << d->getId();
    }
}

TEST_F(AudioRoad, TheRoadRendersOntoTheLayoutsSpeakersAndSilencesTheRest)
{
    struct Case
    {
        const char* layout;
        int outputs;
        int binaural;
        int speakers; // the engine's speaker count
        int sounding; // outputs from here on are silent
    };
    const Case cases[] = {
        { "02 - Stereo.xml", 2, 0, 2, 2 },
        { "02 - Stereo.xml", 8, 0, 2, 2 },
        { "06 - 5.1.xml", 2, 0, 5, 2 }, // the LFE entry is inactive
        { "06 - 5.1.xml", 8, 0, 5, 6 },
        { "06 - 5.1.xml", 8, 1, 5, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.layout) + " outputs " + juce::String(c.outputs) + " binaural " + juce::String(c.binaural));
        PluginProcessor p;
        ASSERT_TRUE(p.setBusesLayout(discreteLayout(2, c.outputs)));
        auto& output = p.getOutputChannelLayoutManager();
        ASSERT_TRUE(output.loadSpeakerLayout(factoryLayout(c.layout)));
        output.setOutputFormat(c.binaural);
        prepareOffline(p, 48000.0, 512);
        const auto peaks = renderPeaks(p);
        EXPECT_EQ(p.getReverbManager().getEngine().getRoomParameter(OutputChannelLayoutManager::numberOfSpeakersParameter),
                  static_cast<double>(c.speakers));
        EXPECT_GT(peaks[0], 1.0e-3f);
        EXPECT_GT(peaks[1], 1.0e-3f);
        for (int ch = c.sounding; ch < c.outputs; ++ch)
            EXPECT_EQ(peaks[static_cast<size_t>(ch)], 0.0f) << ch;
    }
}

TEST_F(AudioRoad, AnyClearedReadinessFlagSilencesTheWholeChunk)
{
    PluginProcessor p;
    prepareOffline(p, 48000.0, 256);
    auto& kernel = p.getKernel();
    for (auto* flag : { &kernel.engineReady, &kernel.mpeghReady })
    {
        *flag = false;
        const auto silent = renderPeaks(p, 2, 256);
        EXPECT_EQ(silent[0], 0.0f);
        EXPECT_EQ(silent[1], 0.0f);
        *flag = true;
        EXPECT_GT(renderPeaks(p, 2, 256)[0], 1.0e-3f);
    }
    // A complexity change pauses the road only for the engine's flush, then it sounds again
    // with the new network.
    p.getReverbManager().setParameterValue(14, 4.0f);
    EXPECT_TRUE(kernel.engineReady.load());
    EXPECT_EQ(p.getReverbManager().getEngine().getRoomParameter(14), 64.0);
    const auto after = renderPeaks(p, 2, 256);
    EXPECT_GT(after[0], 1.0e-3f);
    EXPECT_TRUE(std::isfinite(after[0]));
}

TEST_F(AudioRoad, TheAudioThreadAllocatesNothingAfterWarmUp)
{
    PluginProcessor p;
    ASSERT_TRUE(p.setBusesLayout(discreteLayout(2, 6)));
    ASSERT_TRUE(p.getOutputChannelLayoutManager().loadSpeakerLayout(factoryLayout("06 - 5.1.xml")));
    p.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(6, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < 40; ++b)
        p.processBlock(buffer, midi);
    long allocations = 0;
    {
        CountAllocations counting;
        for (int b = 0; b < 100; ++b)
        {
            buffer.setSample(0, 0, 1.0f);
            p.processBlock(buffer, midi);
        }
        allocations = counting.count();
    }
    EXPECT_EQ(allocations, 0);
}

TEST_F(AudioRoad, SourcesAndSpeakersComingAndGoingWhilePlayingAllocateNothingOnTheAudioThread)
{
    // The message thread adds and removes sources and objects, loads other
    // layouts and changes the network's size; the audio thread takes each new scene over without
    // allocating or freeing (the engine's build thread makes the blocks it
    // needs and frees the ones it replaced).
    PluginProcessor p;
    ASSERT_TRUE(p.setBusesLayout(discreteLayout(8, 12)));
    ASSERT_TRUE(p.getOutputChannelLayoutManager().loadSpeakerLayout(factoryLayout("06 - 5.1.xml")));
    p.prepareToPlay(48000.0, 512);
    auto* engine = dynamic_cast<QRT3DReverbImpl*>(&p.getReverbManager().getEngine());
    ASSERT_NE(engine, nullptr);
    juce::AudioBuffer<float> buffer(12, 512);
    juce::MidiBuffer midi;
    const auto play = [&](int blocks) {
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < 8; ++ch)
                buffer.setSample(ch, 0, 0.5f);
            p.processBlock(buffer, midi);
        }
    };
    play(40);

    auto& sources = p.getSourcesManager();
    auto& reverb = p.getReverbManager();
    const float firstComplexity = reverb.getParameterValue(14);
    using Change = std::function<void()>;
    const std::vector<std::pair<const char*, Change>> changes {
        { "a second source", [&] { sources.addSource(); } },
        { "four objects on it", [&] { sources.setNumObjects(1, 4); } },
        { "7.1.4", [&] { p.getOutputChannelLayoutManager().loadSpeakerLayout(factoryLayout("09 - 7.1.4.xml")); } },
        { "a third source", [&] { sources.addSource(); } },
        { "64 lines", [&] { reverb.setParameterValue(14, 4.0f); } },
        { "the second removed", [&] { sources.removeSource(1); } },
        { "stereo", [&] { p.getOutputChannelLayoutManager().loadSpeakerLayout(factoryLayout("02 - Stereo.xml")); } },
        { "one object", [&] { sources.setNumObjects(1, 1); } },
        { "the first network", [&] { reverb.setParameterValue(14, firstComplexity); } },
        { "5.1.4", [&] { p.getOutputChannelLayoutManager().loadSpeakerLayout(factoryLayout("08 - 5.1.4.xml")); } },
    };
    for (const auto& [what, change] : changes)
    {
        SCOPED_TRACE(what);
        change();
        long allocations = 0;
        for (int round = 0; round < 3; ++round)
        {
            engine->waitUntilBuilt();
            const CountAllocations counting;
            play(4);
            allocations += counting.count() + counting.releases();
        }
        EXPECT_EQ(allocations, 0);
    }
}

TEST_F(AudioRoad, ARoomChangeInClassicModeRebuildsTheSourcesLaterAndNeverAfterTheInstance)
{
    auto p = std::make_unique<PluginProcessor>();
    ASSERT_TRUE(p->getOutputChannelLayoutManager().loadSpeakerLayout(factoryLayout("06 - 5.1.xml")));
    p->setMode(true);
    auto& sources = p->getSourcesManager();
    // The first source follows the output layout: one object per active channel.
    ASSERT_EQ(sources.getNumObjects(0), 5);
    sources.setNumObjects(0, 3);
    p->getReverbManager().widthParameter->setValue(0.3f, true, true, false);
    // Posted, not done inside the parameter change.
    EXPECT_EQ(sources.getNumObjects(0), 3);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(sources.getNumObjects(0), 5);

    p->getReverbManager().widthParameter->setValue(0.4f, true, true, false);
    p.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100); // must not touch the dead instance
}

namespace
{
juce::MemoryBlock stateOf(PluginProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

juce::AudioBuffer<float> renderImpulses(PluginProcessor& p, int blocks)
{
    prepareOffline(p, 48000.0, 512);
    juce::AudioBuffer<float> all(p.getTotalNumOutputChannels(), blocks * 512);
    juce::AudioBuffer<float> buffer(std::max(p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        for (int ch = 0; ch < p.getTotalNumInputChannels(); ++ch)
            buffer.setSample(ch, (37 * (ch + 1) * (b + 1)) % 512, 0.8f);
        p.processBlock(buffer, midi);
        for (int ch = 0; ch < all.getNumChannels(); ++ch)
            all.copyFrom(ch, b * 512, buffer, ch, 0, 512);
    }
    return all;
}
} // namespace

// Everything the user builds comes back from the host's state: the same state
// bytes and, for a fixed input, the same audio.
TEST_F(AudioRoad, AFullSceneSurvivesTheHostStateBitForBit)
{
    juce::MemoryBlock saved;
    juce::AudioBuffer<float> original;
    {
        PluginProcessor a;
        ASSERT_TRUE(a.setBusesLayout(discreteLayout(4, 6)));
        ASSERT_TRUE(a.getOutputChannelLayoutManager().loadSpeakerLayout(installedLayout("06 - 5.1.xml")));
        auto& sources = a.getSourcesManager();
        ASSERT_EQ(sources.addSource(), 1);
        sources.setNumObjects(1, 2);
        sources.setObjectInputChannel(1, 0, 2);
        sources.setObjectInputChannel(1, 1, 3);
        sources.setObjectPositionXY(1, 0, 0.2f, 0.8f);
        sources.setSourceVolume(1, -4.0f);
        sources.setSourceName(1, "Choir");
        auto& reverb = a.getReverbManager();
        reverb.preDelayParameter->setValue(0.4f, true, true, false);
        reverb.reverbTimeParameters[3]->setValue(0.7f, true, true, false);
        a.getAutomationManager().automateParameter(reverb.wetGainParameter->getId());
        auto& snapshots = a.getSnapshotManager();
        snapshots.appendSnapshot();
        snapshots.appendSnapshot();
        snapshots.appendSnapshot();
        ASSERT_EQ(snapshots.getNumSnapshots(), 4);
        saved = stateOf(a);
        original = renderImpulses(a, 20);
    }

    PluginProcessor b;
    ASSERT_TRUE(b.setBusesLayout(discreteLayout(4, 6)));
    b.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    EXPECT_EQ(b.getSourcesManager().getNumSources(), 2);
    EXPECT_EQ(b.getSourcesManager().getSourceName(1), "Choir");
    EXPECT_EQ(b.getSnapshotManager().getNumSnapshots(), 4);
    EXPECT_TRUE(b.getReverbManager().wetGainParameter->isAttached());
    EXPECT_EQ(stateOf(b), saved);
    const auto restored = renderImpulses(b, 20);
    EXPECT_GT(original.getMagnitude(0, 0, original.getNumSamples()), 1.0e-3f);
    for (int ch = 0; ch < original.getNumChannels(); ++ch)
        for (int i = 0; i < original.getNumSamples(); ++i)
            ASSERT_EQ(restored.getSample(ch, i), original.getSample(ch, i)) << ch << " at " << i;
}

namespace
{
// Puts the default scene's first object at an azimuth and leaves the second silent.
void placeFirstObject(PluginProcessor& p, float azimuth)
{
    auto* source = p.getSourcesManager().getSource(0);
    source->azimuthParameter->setChannelValue(0, azimuth, true, true);
    source->updateAllObjects();
    p.getSourcesManager().objectParameterChanged(0, 0);
}

// An impulse at sample 0 on input 0 only, then silence; every output.
juce::AudioBuffer<float> renderImpulseOnFirstInput(PluginProcessor& p, int blocks)
{
    const int outputs = p.getTotalNumOutputChannels();
    juce::AudioBuffer<float> all(outputs, blocks * 512);
    juce::AudioBuffer<float> buffer(std::max(p.getTotalNumInputChannels(), outputs), 512);
    juce::MidiBuffer midi;
    // Let the engine apply its build before the impulse.
    for (int b = 0; b < 4; ++b)
    {
        buffer.clear();
        p.processBlock(buffer, midi);
    }
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        if (b == 0)
            buffer.setSample(0, 0, 1.0f);
        p.processBlock(buffer, midi);
        for (int ch = 0; ch < outputs; ++ch)
            all.copyFrom(ch, b * 512, buffer, ch, 0, 512);
    }
    return all;
}

float energy(const juce::AudioBuffer<float>& b, int ch, int length)
{
    float sum = 0.0f;
    for (int i = 0; i < length; ++i)
        sum += b.getSample(ch, i) * b.getSample(ch, i);
    return sum;
}

// The first sample of a channel past a common threshold.
int onset(const juce::AudioBuffer<float>& b, int ch, float threshold)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::abs(b.getSample(ch, i)) > threshold)
            return i;
    return b.getNumSamples();
}
} // namespace

namespace
{
// The side a factory speaker's name puts it on: 'L', 'R', or 0 for the centre
// line and the LFE ("Ls", "Ltf", "FL", "FLc", "SiL", "TpFL", "BtFL" are left).
char sideOf(juce::String name)
{
    if (name.startsWith("LFE"))
        return 0;
    if (name.startsWith("Tp") || name.startsWith("Bt"))
        name = name.substring(2);
    for (const char side : { 'L', 'R' })
    {
        const juce::String s = juce::String::charToString(side);
        if (name.startsWith(s) || name.endsWith(s) || name.endsWith(s + "c"))
            return side;
    }
    return 0;
}

struct Sides
{
    float left = 0.0f, right = 0.0f;
    juce::String loudest;
};

// Energy of the left-named and the right-named speakers, and the loudest one.
Sides sidesOf(const juce::AudioBuffer<float>& out, const std::vector<OutputChannelLayoutManager::SpeakerEntry>& speakers)
{
    Sides sides;
    float loudest = -1.0f;
    for (size_t k = 0; k < speakers.size(); ++k)
    {
        const float e = energy(out, static_cast<int>(k), out.getNumSamples());
        if (sideOf(speakers[k].name) == 'L')
            sides.left += e;
        else if (sideOf(speakers[k].name) == 'R')
            sides.right += e;
        if (e > loudest)
        {
            loudest = e;
            sides.loudest = speakers[k].name;
        }
    }
    return sides;
}

const char* const sidedFactoryLayouts[] = { "02 - Stereo.xml", "03 - LCR.xml",   "04 - Quad.xml",   "05 - 5.0.xml",
                                            "06 - 5.1.xml",    "07 - 7.1.xml",   "08 - 5.1.4.xml",  "09 - 7.1.4.xml",
                                            "10 - 9.1.6.xml",  "11 - 22.2.xml" };
} // namespace

// Azimuths grow to the left everywhere: the panner draws a positive azimuth
// left of the listener, and that is where it sounds.
TEST_F(AudioRoad, EveryFactoryLayoutNamesItsLeftSpeakersAtPositiveAzimuths)
{
    for (const char* name : { "01 - Mono.xml", "02 - Stereo.xml", "03 - LCR.xml", "04 - Quad.xml", "05 - 5.0.xml",
                              "06 - 5.1.xml", "07 - 7.1.xml", "08 - 5.1.4.xml", "09 - 7.1.4.xml", "10 - 9.1.6.xml",
                              "11 - 22.2.xml" })
    {
        SCOPED_TRACE(name);
        PluginProcessor p;
        auto& output = p.getOutputChannelLayoutManager();
        ASSERT_TRUE(output.loadSpeakerLayout(factoryLayout(name)));
        for (const auto& speaker : output.getSpeakers())
        {
            const char side = sideOf(speaker.name);
            const bool onItsSide = side == 'L'   ? speaker.azimuth > 0.0f && speaker.azimuth < 180.0f
                                   : side == 'R' ? speaker.azimuth < 0.0f && speaker.azimuth > -180.0f
                                                 : speaker.azimuth == 0.0f || std::abs(speaker.azimuth) == 180.0f;
            EXPECT_TRUE(onItsSide) << speaker.name << " at " << speaker.azimuth;
        }
    }
    // Without any installed layout the instance starts on the same stereo pair.
    PluginProcessor p;
    const auto& speakers = p.getOutputChannelLayoutManager().getSpeakers();
    ASSERT_EQ(speakers.size(), 2u);
    EXPECT_EQ(speakers[0].name, "L");
    EXPECT_EQ(speakers[0].azimuth, 30.0f);
    EXPECT_EQ(speakers[1].azimuth, -30.0f);
}

TEST_F(AudioRoad, LeftSoundsOnTheLeftSpeakersOfEveryFactoryLayoutAndInTheLeftEarFirst)
{
    enum class Scene
    {
        firstInput,   // a default instance, input 1 (the host's left) only
        sourceAt90,   // its first object placed at +90 degrees
        classic       // Classic Mode on the layout's own bus, input 1 (its first, left speaker)
    };
    struct Case
    {
        Scene scene;
        int format; // 0 speakers, 1 binaural
    };
    const Case cases[] = { { Scene::firstInput, 0 }, { Scene::sourceAt90, 0 }, { Scene::classic, 0 },
                           { Scene::firstInput, 1 }, { Scene::sourceAt90, 1 }, { Scene::classic, 1 } };
    for (const char* layout : sidedFactoryLayouts)
        for (const auto& c : cases)
        {
            const char* sceneName = c.scene == Scene::firstInput ? "input 1" : c.scene == Scene::sourceAt90 ? "+90" : "classic";
            SCOPED_TRACE(juce::String(layout) + ", " + sceneName + (c.format == 0 ? ", speakers" : ", binaural"));
            const auto file = installedLayout(layout);
            // Classic Mode runs on the layout's own bus.
            const auto xml = juce::parseXML(file);
            ASSERT_NE(xml, nullptr);
            const int entries = xml->getIntAttribute("numChannels");
            PluginProcessor p;
            ASSERT_TRUE(p.setBusesLayout(discreteLayout(c.scene == Scene::classic ? entries : 2, c.format == 0 ? entries : 2)));
            auto& output = p.getOutputChannelLayoutManager();
            ASSERT_TRUE(output.loadSpeakerLayout(file));
            ASSERT_EQ(output.getSpeakers().size(), static_cast<size_t>(entries));
            output.setOutputFormat(c.format);
            auto& sources = p.getSourcesManager();
            if (c.scene == Scene::sourceAt90)
                placeFirstObject(p, 90.0f);
            if (c.scene == Scene::classic)
            {
                p.setMode(true);
                // The object of the layout's first speaker sits and is drawn left of the listener.
                ASSERT_EQ(sources.getNumSources(), 1);
                EXPECT_EQ(sources.getObjectChannelList(0).front(), 0);
                EXPECT_EQ(sources.getObjectNames(0).front(), output.getSpeakers().front().name);
                EXPECT_GT(sources.getSource(0)->azimuthParameter->getChannelValue(0, true, false), 0.0f);
                EXPECT_LT(sources.getObjectPositionValue1(0, 0, true, true), sources.getObjectPositionValue1(-1, 0, true, true));
            }
            prepareOffline(p, 48000.0, 512);
            const auto out = renderImpulseOnFirstInput(p, 4);
            if (c.format == 0)
            {
                const auto sides = sidesOf(out, output.getSpeakers());
                EXPECT_GT(sides.left, 3.0f * sides.right) << "left " << sides.left << " right " << sides.right;
                EXPECT_EQ(sideOf(sides.loudest), 'L') << sides.loudest;
            }
            else
            {
                const float left = energy(out, 0, out.getNumSamples()), right = energy(out, 1, out.getNumSamples());
                const float threshold = 0.1f * out.getMagnitude(0, out.getNumSamples());
                EXPECT_GT(left, 1.5f * right) << "left " << left << " right " << right;
                EXPECT_LT(onset(out, 0, threshold), onset(out, 1, threshold));
            }
            if (c.scene == Scene::classic)
            {
                // Back in Object Mode the objects keep their places.
                p.setMode(false);
                EXPECT_LT(sources.getObjectPositionValue1(0, 0, true, true), sources.getObjectPositionValue1(-1, 0, true, true));
            }
        }
}

TEST_F(AudioRoad, BinauralOutputHasTheSpeakersColour)
{
    // Octave bands relative to 1 kHz of the default scene, its source at each
    // azimuth, on the stereo speakers (power summed) and at the ears (power
    // averaged), then averaged over the azimuths in dB.
    const auto& centres = OctaveBands::centres();
    const size_t reference = 5; // 1 kHz
    const float azimuths[] = { 0.0f, 30.0f, -30.0f, 110.0f, -110.0f };
    std::vector<double> speakers(centres.size(), 0.0), ears(centres.size(), 0.0);
    for (int format : { 0, 1 })
        for (float azimuth : azimuths)
        {
            PluginProcessor p;
            ASSERT_TRUE(p.setBusesLayout(discreteLayout(2, 2)));
            p.getOutputChannelLayoutManager().setOutputFormat(format);
            placeFirstObject(p, azimuth);
            prepareOffline(p, 48000.0, 512);
            const auto out = renderImpulseOnFirstInput(p, 16);
            std::vector<double> bands(centres.size(), 0.0);
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto e = OctaveBands::bandPowers(out.getReadPointer(ch), out.getNumSamples(), 48000.0);
                for (size_t b = 0; b < bands.size(); ++b)
                    bands[b] += e[b];
            }
            ASSERT_GT(bands[reference], 0.0) << format << " " << azimuth;
            auto& sum = format == 0 ? speakers : ears;
            for (size_t b = 0; b < bands.size(); ++b)
                sum[b] += 10.0 * std::log10(bands[b] / bands[reference]) / std::size(azimuths);
        }

    std::string table = "band (Hz)   speakers  binaural (dB re 1 kHz)\n";
    for (size_t b = 0; b < centres.size(); ++b)
        table += juce::String::formatted("%9.1f %9.1f %9.1f\n", centres[b], speakers[b], ears[b]).toStdString();
    std::cout << table;
    // 63 Hz to 8 kHz: the bands a listener judges the colour by.
    for (size_t b = 1; b + 1 < centres.size(); ++b)
        EXPECT_NEAR(ears[b], speakers[b], 3.0) << centres[b] << " Hz\n" << table;
}

TEST_F(AudioRoad, SwitchingLayoutsWhilePlayingStaysFiniteAndFadesAroundTheChange)
{
    PluginProcessor p;
    ASSERT_TRUE(p.setBusesLayout(discreteLayout(2, 12)));
    auto& output = p.getOutputChannelLayoutManager();
    prepareOffline(p, 48000.0, 512);
    juce::AudioBuffer<float> buffer(12, 512);
    juce::MidiBuffer midi;
    juce::Random random(11);
    const char* layouts[] = { "09 - 7.1.4.xml", "06 - 5.1.xml", "02 - Stereo.xml", "11 - 22.2.xml", "04 - Quad.xml" };
    float previous = 0.0f;
    float largestStep = 0.0f;
    for (int b = 0; b < 60; ++b)
    {
        if (b % 12 == 6)
        {
            ASSERT_TRUE(output.loadSpeakerLayout(factoryLayout(layouts[(b / 12) % 5])));
        }
        for (int ch = 0; ch < 12; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample(ch, i, ch < 2 ? 0.25f * (random.nextFloat() - 0.5f) : 0.0f);
        p.processBlock(buffer, midi);
        for (int i = 0; i < 512; ++i)
        {
            const float v = buffer.getSample(0, i);
            ASSERT_TRUE(std::isfinite(v)) << b << " at " << i;
            largestStep = std::max(largestStep, std::abs(v - previous));
            previous = v;
        }
        for (int ch = 0; ch < 12; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i)));
    }
    // Noise of +-0.125 moves at most 0.25 a sample; a click would jump past that.
    EXPECT_LT(largestStep, 1.0f);
}

TEST_F(AudioRoad, SkippingTheStagesWhileIdleLeavesTheNextBurstAsAFullRenderWouldSoundIt)
{
    // A burst, silence until the engine idles, a volume change in the
    // silence (its ramp must still run), then a second burst.
    struct Case
    {
        const char* name;
        int outputs;
        const char* layout;
    };
    const Case cases[] = { { "7.1.4 speakers", 12, "09 - 7.1.4.xml" }, { "binaural", 2, nullptr } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PluginProcessor skipping, full;
        for (auto* p : { &skipping, &full })
        {
            ASSERT_TRUE(p->setBusesLayout(discreteLayout(2, c.outputs)));
            if (c.layout != nullptr)
            {
                ASSERT_TRUE(p->getOutputChannelLayoutManager().loadSpeakerLayout(factoryLayout(c.layout)));
            }
            prepareOffline(*p, 48000.0, 512);
        }
        full.getKernel().skipWhileIdle = false;
        juce::AudioBuffer<float> a(c.outputs, 512), b(c.outputs, 512);
        juce::MidiBuffer midi;
        juce::Random random(5);
        auto render = [&](bool burst) {
            a.clear();
            if (burst)
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 512; ++i)
                        a.setSample(ch, i, 0.5f * (random.nextFloat() - 0.5f));
            b.makeCopyOf(a);
            skipping.processBlock(a, midi);
            full.processBlock(b, midi);
        };
        auto expectSame = [&](int block) {
            for (int ch = 0; ch < c.outputs; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ(a.getSample(ch, i), b.getSample(ch, i)) << "block " << block << ", channel " << ch << " at " << i;
        };
        for (int k = 0; k < 20; ++k)
            render(true);
        auto* engine = dynamic_cast<QRT3DReverbImpl*>(&skipping.getReverbManager().getEngine());
        ASSERT_NE(engine, nullptr);
        for (int k = 0; k < 6000 && ! engine->isIdle(); ++k)
            render(false);
        ASSERT_TRUE(engine->isIdle());
        for (int k = 0; k < 20; ++k)
            render(false);
        if (c.layout != nullptr)
        {
            EXPECT_GT(skipping.getReverbManager().getSilentChannels(), 0);
        }
        for (auto* p : { &skipping, &full })
            p->getSourcesManager().getSource(0)->volumeParameter->setValue(-12.0f, false, true, true);
        render(false);
        for (int k = 0; k < 20; ++k)
        {
            render(true);
            expectSame(k);
        }
        EXPECT_GT(a.getMagnitude(0, 0, 512), 1.0e-4f);
    }
}

// Host input the room cannot carry: a block of a channel holding NaN or
// infinity sounds as that block in silence, and samples beyond +100 dB full
// scale as at that level; the output stays finite and sounds on. Against
// twin instances fed the mended input itself, so ordinary input is untouched.
TEST_F(AudioRoad, NonFiniteOrHugeHostInputIsSilenceOrClippedForItsBlock)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        float bad;
        float mended; // what the bad samples sound as; NaN: the channel's whole block is silence
    };
    const Case cases[] = {
        { "NaN", nan, nan },
        { "infinity", inf, nan },
        { "minus infinity", -inf, nan },
        { "3e38", 3.0e38f, AudioKernel::maxInputMagnitude },
        { "-3e38", -3.0e38f, -AudioKernel::maxInputMagnitude },
    };
    const int badBlock = 5, badChannel = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PluginProcessor fed, twin;
        for (auto* p : { &fed, &twin })
            prepareOffline(*p, 48000.0, 512);
        juce::AudioBuffer<float> a(2, 512), b(2, 512);
        juce::MidiBuffer midi;
        juce::Random random(21);
        for (int k = 0; k < 40; ++k)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    a.setSample(ch, i, 0.5f * (random.nextFloat() - 0.5f));
            b.makeCopyOf(a);
            if (k == badBlock)
            {
                for (int i = 100; i < 110; ++i)
                    a.setSample(badChannel, i, c.bad);
                if (std::isnan(c.mended))
                    b.clear(badChannel, 0, 512);
                else
                    for (int i = 100; i < 110; ++i)
                        b.setSample(badChannel, i, c.mended);
            }
            fed.processBlock(a, midi);
            twin.processBlock(b, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                {
                    ASSERT_TRUE(std::isfinite(a.getSample(ch, i))) << "block " << k;
                    ASSERT_EQ(a.getSample(ch, i), b.getSample(ch, i))
                        << "block " << k << ", channel " << ch << " at " << i;
                }
        }
        EXPECT_GT(a.getMagnitude(0, 0, 512), 1.0e-3f);
    }
}

TEST_F(AudioRoad, LayoutsWiderThanAHostBusRenderEverySpeakerBelowThePluginFormat)
{
    PluginProcessor p;
    ASSERT_TRUE(p.setBusesLayout(discreteLayout(2, 24)));
    auto& output = p.getOutputChannelLayoutManager();
    ASSERT_TRUE(output.loadSpeakerLayout(factoryLayout("11 - 22.2.xml")));
    ASSERT_EQ(output.getSpeakers().size(), 24u);
    prepareOffline(p, 48000.0, 512);
    const auto peaks = renderPeaks(p, 12);
    for (size_t k = 0; k < 24; ++k)
    {
        if (output.getSpeakers()[k].active)
            EXPECT_GT(peaks[k], 1.0e-4f) << output.getSpeakers()[k].name;
        else
            EXPECT_EQ(peaks[k], 0.0f) << output.getSpeakers()[k].name;
    }
}

// A ring of 63 speakers or more (neighbours under 5.7 degrees apart) once lost
// all speakers but the last in the panning layout, and the output fell silent:
// every active speaker must sound, inactive ones stay silent, up to 256.
TEST_F(AudioRoad, DenseSpeakerRingsSoundOnEveryActiveSpeakerUpTo256)
{
    for (int speakers : { 62, 63, 64, 128, 256 })
    {
        SCOPED_TRACE(speakers);
        PluginProcessor p;
        ASSERT_TRUE(p.setBusesLayout(discreteLayout(2, speakers)));
        auto& output = p.getOutputChannelLayoutManager();
        output.setNumSpeakers(speakers);
        for (int k = 0; k < speakers; ++k)
        {
            output.setSpeakerAzimuth(k, -180.0f + 360.0f * static_cast<float>(k) / static_cast<float>(speakers));
            output.setSpeakerElevation(k, 0.0f);
            output.setSpeakerName(k, "S" + juce::String(k));
            output.setSpeakerActive(k, k % 9 != 4);
        }
        ASSERT_EQ(output.getSpeakers().size(), static_cast<size_t>(speakers));
        prepareOffline(p, 48000.0, 512);
        const auto peaks = renderPeaks(p, 16);
        int silentActive = 0, soundingInactive = 0;
        for (int k = 0; k < speakers; ++k)
        {
            if (output.getSpeakers()[static_cast<size_t>(k)].active)
                silentActive += peaks[static_cast<size_t>(k)] > 1.0e-5f ? 0 : 1;
            else
                soundingInactive += peaks[static_cast<size_t>(k)] == 0.0f ? 0 : 1;
        }
        EXPECT_EQ(silentActive, 0);
        EXPECT_EQ(soundingInactive, 0);
    }
}

// A host slot moved on a lane reaches the engine's store as the plain value.
TEST_F(AudioRoad, HostSlotsOnLanesDriveTheEnginesReverbParameters)
{
    PluginProcessor p;
    auto& automation = p.getAutomationManager();
    auto& engine = p.getReverbManager().getEngine();
    struct Case
    {
        const char* id;
        std::function<double()> stored;
    };
    const Case cases[] = {
        { "Pre Delay", [&] { return engine.getRoomParameter(4); } },
        { "1kHz", [&] { return engine.getReverbTime(4); } },
        { "Front 4kHz", [&] { return engine.getSpectralBand(6, 0); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        auto* parameter = automation.findParameter(c.id, "");
        ASSERT_NE(parameter, nullptr);
        automation.automateParameter(c.id);
        ASSERT_TRUE(parameter->isAttached());
        // Each row of the lane drives the slot at its place from the lane's start.
        const int lane = automation.getNumLanes() - 1;
        const auto& rows = automation.getLanes()[static_cast<size_t>(lane)].rows;
        int row = -1;
        for (size_t r = 0; r < rows.size(); ++r)
            for (const auto& entry : rows[r])
                if (entry.parameter == parameter)
                    row = static_cast<int>(r);
        ASSERT_GE(row, 0);
        const int slot = automation.getLaneStart(lane) + row;
        ASSERT_GE(slot, 0);
        auto* host = p.getParameters()[slot];
        for (float x : { 0.2f, 0.85f })
        {
            host->setValue(x);
            EXPECT_NEAR(parameter->getRawValue(), x, 1e-6f);
            EXPECT_NEAR(c.stored(), parameter->fromNormalised(x), 1e-4);
        }
    }
}

// The tail of an impulse through the whole instance follows the reverb time.
TEST_F(AudioRoad, TheTailFollowsTheReverbTime)
{
    auto lateToEarly = [this](float seconds) {
        PluginProcessor p;
        for (auto& band : p.getReverbManager().reverbTimeParameters)
            band->setValue(seconds, true, true, true);
        prepareOffline(p, 48000.0, 512);
        const auto out = renderImpulseOnFirstInput(p, 94); // about one second
        float early = 0.0f, late = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                const float e = out.getSample(ch, i) * out.getSample(ch, i);
                if (i < 12000)
                    early += e;
                else if (i >= 24000)
                    late += e;
            }
        return late / early;
    };
    const float shortTail = lateToEarly(0.4f);
    const float longTail = lateToEarly(3.0f);
    // From 0.4 s to 3 s the level half a second on falls by far less.
    EXPECT_GT(longTail, 20.0f * shortTail) << shortTail << " " << longTail;
}

namespace
{
struct ChangeRecorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor* p, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
        {
            tails.push_back(p->getTailLengthSeconds());
            onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        }
    }
    std::vector<double> tails;
    bool onMessageThread = true;
};
} // namespace

// Hosts keep processing for the reported tail after a region ends: it is the
// longest band's reverb time plus the pre-delay, and the host hears of every
// change on the message thread, also of one made by automation on another thread.
TEST_F(AudioRoad, TheReportedTailIsTheLongestBandPlusThePreDelayAndTheHostIsTold)
{
    PluginProcessor p;
    auto& reverb = p.getReverbManager();
    ChangeRecorder recorder;
    p.addListener(&recorder);
    p.flushTailChanged();
    recorder.tails.clear();

    for (auto& band : reverb.reverbTimeParameters)
        band->setValue(0.5f, true, true, true);
    reverb.reverbTimeParameters[3]->setValue(2.5f, true, true, true);
    reverb.preDelayParameter->setValue(40.0f, true, true, true);
    EXPECT_NEAR(p.getTailLengthSeconds(), 2.54, 1e-3);
    p.flushTailChanged();
    ASSERT_EQ(recorder.tails.size(), 1u);
    EXPECT_NEAR(recorder.tails[0], 2.54, 1e-3);
    p.flushTailChanged(); // nothing changed: nothing to tell
    EXPECT_EQ(recorder.tails.size(), 1u);

    std::thread automation([&] { reverb.reverbTimeParameters[8]->setValue(6.0f, true, true, true); });
    automation.join();
    EXPECT_NEAR(p.getTailLengthSeconds(), 6.04, 1e-3);
    // The processor's timer tells the host within about half a second.
    for (int waited = 0; waited < 2000 && recorder.tails.size() < 2; waited += 50)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    ASSERT_EQ(recorder.tails.size(), 2u);
    EXPECT_NEAR(recorder.tails[1], 6.04, 1e-3);
    EXPECT_TRUE(recorder.onMessageThread);
    p.removeListener(&recorder);

    // What the engine renders has decayed by the reported tail's end.
    for (auto& band : reverb.reverbTimeParameters)
        band->setValue(0.6f, true, true, true);
    reverb.preDelayParameter->setValue(20.0f, true, true, true);
    const int tailSamples = static_cast<int>(p.getTailLengthSeconds() * 48000.0);
    prepareOffline(p, 48000.0, 512);
    const auto out = renderImpulseOnFirstInput(p, tailSamples / 512 + 20);
    auto level = [&out](int from, int length) {
        double sum = 0.0;
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            for (int i = from; i < from + length; ++i)
                sum += double(out.getSample(ch, i)) * double(out.getSample(ch, i));
        return sum / length;
    };
    const double early = level(0, 4800), atTailEnd = level(tailSamples, 4800);
    EXPECT_GT(early, 0.0);
    EXPECT_LT(atTailEnd, early * 1.0e-5) << "more than -50 dB left at the reported end";
}

// A damaged project never takes the instance down: it restores what it can
// and keeps rendering.
TEST_F(AudioRoad, DamagedStatesRestoreToAWorkingInstance)
{
    juce::MemoryBlock good;
    {
        PluginProcessor a;
        a.getSourcesManager().addSource();
        a.getStateInformation(good);
    }
    const juce::String text = juce::String::fromUTF8(static_cast<const char*>(good.getData()) + 8,
                                                     static_cast<int>(std::strlen(static_cast<const char*>(good.getData()) + 8)));
    auto binary = [](const juce::String& xml) {
        // The host block: magic, length, then the text.
        juce::MemoryOutputStream out;
        out.writeInt(0x21324356);
        out.writeInt(static_cast<int>(xml.getNumBytesAsUTF8() + 1));
        out.write(xml.toRawUTF8(), xml.getNumBytesAsUTF8() + 1);
        return out.getMemoryBlock();
    };
    const juce::MemoryBlock damaged[] = {
        binary(text.replace("Spc0=\"numSources\" value=\"2\"", "Spc0=\"numSources\" value=\"100000\"")),
        binary(text.replace("Spc0=\"numSources\" value=\"2\"", "Spc0=\"numSources\" value=\"-5\"")),
        binary(text.replace("value=\"2\"", "value=\"-2147483648\"")),
        binary(text.substring(0, text.length() / 2)),
        binary("<TessarilCorvallo_pluginstate><ParameterSet0><SourcesModel Spc0=\"numSources\" value=\"1e9\"/>"),
        juce::MemoryBlock(good.getData(), good.getSize() / 3),
    };
    for (const auto& block : damaged)
    {
        PluginProcessor p;
        p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        EXPECT_LE(p.getSourcesManager().getNumSources(), 256);
        EXPECT_LE(p.getSourcesManager().getTotalNumObjects(), 256);
        prepareOffline(p, 48000.0, 512);
        const auto peaks = renderPeaks(p, 4);
        for (float peak : peaks)
            EXPECT_TRUE(std::isfinite(peak));
        juce::MemoryBlock again;
        p.getStateInformation(again);
        EXPECT_GT(again.getSize(), 16u);
    }
}

namespace
{
void pumpMessages(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

juce::AudioBuffer<float> noiseBlock(juce::Random& random, int channels, int length)
{
    juce::AudioBuffer<float> buffer(channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            buffer.setSample(ch, i, random.nextFloat() - 0.5f);
    return buffer;
}

// How a host loads a project and bounces it: a prepare, the saved state set
// from its own thread, a few blocks of its own (silence or the material
// around the range), then a prepare for the offline render and the render,
// or the render at once, its blocks marked offline (as a host that turns to
// offline processing block by block does).
struct HostLoad
{
    const char* name;
    bool firstPrepareOffline;
    int blocksBeforeBounce;
    int restoreLandsBeforeBlock; // the message thread runs the restore then; -1: not before the bounce's prepare
    bool noiseBeforeBounce;
    bool changeDuringBlocks; // a source's volume moved while they run
    bool prepareBeforeBounce = true;
    int stoppedOfflineBlocks = 0; // silent offline blocks before the transport starts the bounce
    bool messageThreadBusy = false; // while the bounce renders
};

// A transport that the test starts and stops.
struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying(playing.load());
        return info;
    }
    std::atomic<bool> playing { true };
};

juce::AudioBuffer<float> bounceAfter(const HostLoad& load, const juce::MemoryBlock& state, int inputs, int outputs)
{
    constexpr int block = 1024;
    PluginProcessor p;
    EXPECT_TRUE(p.setBusesLayout(discreteLayout(inputs, outputs)));
    TestPlayHead transport;
    p.setPlayHead(&transport);
    p.setNonRealtime(load.firstPrepareOffline);
    p.prepareToPlay(48000.0, block);
    std::thread host([&] { p.setStateInformation(state.getData(), static_cast<int>(state.getSize())); });
    host.join();
    const int channels = std::max(inputs, outputs);
    juce::MidiBuffer midi;
    juce::Random before(3);
    for (int b = 0; b < load.blocksBeforeBounce; ++b)
    {
        if (b == load.restoreLandsBeforeBlock)
            pumpMessages(100);
        auto buffer = noiseBlock(before, channels, block);
        if (! load.noiseBeforeBounce)
            buffer.clear();
        if (load.changeDuringBlocks && b == 1)
            p.getSourcesManager().setSourceVolume(0, -12.0f);
        p.processBlock(buffer, midi);
    }
    if (load.changeDuringBlocks)
    {
        // Back where the state has it, so that every load bounces the same settings.
        p.getSourcesManager().setSourceVolume(0, 0.0f);
    }
    if (load.prepareBeforeBounce)
    {
        // The bounce's prepare comes on the host's thread, maybe before the
        // message thread got to the restore.
        std::thread bouncePrepare([&] { prepareOffline(p, 48000.0, block); });
        pumpMessages(100);
        bouncePrepare.join();
    }
    else
        p.setNonRealtime(true);
    const int blocks = 24;
    juce::AudioBuffer<float> all(outputs, blocks * block);
    std::atomic<bool> rendered { false };
    // On the host's audio thread, while the message thread runs.
    std::thread audio([&] {
        transport.playing = false;
        for (int b = 0; b < load.stoppedOfflineBlocks; ++b)
        {
            juce::AudioBuffer<float> silence(channels, block);
            silence.clear();
            p.processBlock(silence, midi);
        }
        transport.playing = true;
        juce::Random material(11);
        for (int b = 0; b < blocks; ++b)
        {
            auto buffer = noiseBlock(material, channels, block);
            p.processBlock(buffer, midi);
            for (int ch = 0; ch < outputs; ++ch)
                all.copyFrom(ch, b * block, buffer, ch, 0, block);
        }
        rendered = true;
    });
    while (! rendered.load() && ! load.messageThreadBusy)
        pumpMessages(5);
    audio.join();
    return all;
}
} // namespace

TEST_F(AudioRoad, ABounceAfterAPrepareSoundsTheSameWhateverRanBeforeIt)
{
    const HostLoad loads[] = {
        { "offline from the start, no blocks", true, 0, -1, false, false },
        { "restore before three silent blocks", false, 3, 0, false, false },
        { "restore after the first silent block", false, 3, 1, false, false },
        { "restore after the pre-roll", false, 3, -1, false, false },
        { "noise before the bounce", false, 6, 0, true, false },
        { "a volume moving before the bounce", false, 6, 0, true, true },
        { "offline blocks of noise before the bounce", true, 6, 0, true, true },
        { "offline at once after noise", false, 6, 0, true, true, false },
        { "offline at once after the first silent block", false, 3, 1, false, false, false },
        { "offline, the transport starting after silence", false, 6, 0, true, true, false, 5 },
        { "prepared, the transport starting after silence", false, 6, 0, true, true, true, 4 },
        { "offline at once, the message thread busy", false, 6, 0, true, true, false, 0, true },
    };
    struct Scene
    {
        const char* name;
        int inputs, outputs;
        bool binaural;
        bool layout;
    };
    const Scene scenes[] = { { "default", 2, 2, false, false },
                             { "7.1.4", 2, 12, false, true },
                             { "binaural over 7.1.4", 2, 2, true, true } };
    for (const auto& scene : scenes)
    {
        SCOPED_TRACE(scene.name);
        juce::MemoryBlock saved;
        {
            PluginProcessor a;
            ASSERT_TRUE(a.setBusesLayout(discreteLayout(scene.inputs, scene.outputs)));
            if (scene.layout)
            {
                auto& output = a.getOutputChannelLayoutManager();
                ASSERT_TRUE(output.loadSpeakerLayout(installedLayout("09 - 7.1.4.xml")));
                output.setOutputFormat(scene.binaural ? 1 : 0);
                placeFirstObject(a, 60.0f);
            }
            saved = stateOf(a);
        }
        const auto reference = bounceAfter(loads[0], saved, scene.inputs, scene.outputs);
        ASSERT_GT(reference.getMagnitude(0, 0, reference.getNumSamples()), 1.0e-3f);
        for (const auto& load : loads)
        {
            SCOPED_TRACE(load.name);
            const auto bounce = bounceAfter(load, saved, scene.inputs, scene.outputs);
            int first = -1;
            for (int i = 0; i < reference.getNumSamples() && first < 0; ++i)
                for (int ch = 0; ch < scene.outputs; ++ch)
                    if (bounce.getSample(ch, i) != reference.getSample(ch, i))
                        first = i;
            EXPECT_EQ(first, -1) << "first differing sample";
        }
    }
}

TEST_F(AudioRoad, APrepareWhilePlayingLeavesTheAudioThreadNothingToAllocate)
{
    // The prepare starts the binaural renderer afresh: it must set it up itself.
    for (int format : { 0, 1 })
    {
        SCOPED_TRACE(format == 0 ? "speakers" : "binaural");
        PluginProcessor p;
        ASSERT_TRUE(p.setBusesLayout(discreteLayout(2, 6)));
        ASSERT_TRUE(p.getOutputChannelLayoutManager().loadSpeakerLayout(factoryLayout("06 - 5.1.xml")));
        p.getOutputChannelLayoutManager().setOutputFormat(format);
        p.prepareToPlay(48000.0, 512);
        juce::AudioBuffer<float> buffer(6, 512);
        juce::MidiBuffer midi;
        for (int b = 0; b < 40; ++b)
            p.processBlock(buffer, midi);
        p.prepareToPlay(48000.0, 512);
        CountAllocations counting;
        for (int b = 0; b < 100; ++b)
        {
            buffer.setSample(0, 0, 1.0f);
            p.processBlock(buffer, midi);
        }
        EXPECT_EQ(counting.count(), 0);
    }
}
