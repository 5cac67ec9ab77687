/*
 * Covers what outlives a session: the reverb's part of the plug-in state, its preset files and
 * stepping through the factory presets. Each test works on an Instance inside a PresetFolder,
 * which has to exist first because setting up the manager already loads a preset from it. State
 * travels as XML from one Instance to another, often damaged on the way, while presets go through
 * real files. Results are compared as normalised control values, as plain values the manager
 * reports and as numbers held by the engine. The rendering test swaps the storing engine for the
 * one QRT3DReverb::create returns.
 */
#include "framework/core/PluginStateHandler.h"
#include "plugin/model/AutomationManager.h"
#include "plugin/processor/ReverbManager.h"
#include "reverb/engine/QRT3DReverbImpl.h"
#include "tests/framework/core/TestProcessor.h"
#include "tests/support/StoreEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>

namespace
{
const juce::File factorySource = juce::File(TESSARIL_REVERB_PRESETS_DIR).getChildFile("Factory Presets");

// Points the program folder at a fresh temporary one holding the factory
// presets where the set-up script puts them.
struct PresetFolder
{
    PresetFolder()
    {
        const char* previous = std::getenv("TESSARIL_PROGRAM_FOLDER");
        hadPrevious = previous != nullptr;
        // Copied into a string, since a later setenv may invalidate the pointer getenv returned.
        // The flag is needed besides, as a variable set to an empty text must come back as set.
        previousValue = hadPrevious ? previous : "";
        program = juce::File::createTempFile("reverb-state");
        // The preset folder is asked for only after this line, so that it lies below the temporary
        // folder.
        setenv("TESSARIL_PROGRAM_FOLDER", program.getFullPathName().toRawUTF8(), 1);
        root = KZ::PresetHandler::presetFolderFor(ReverbManager::makerName, ReverbManager::presetSubFolder);
        factory = root.getChildFile(ReverbManager::factoryFolder);
        factory.createDirectory();
        for (const auto& file : factorySource.findChildFiles(juce::File::findFiles, false, "*.xml"))
            file.copyFileTo(factory.getChildFile(file.getFileName()));
    }
    // The environment belongs to the whole process: left as it is, it would send later tests to a
    // folder that has been deleted.
    ~PresetFolder()
    {
        program.deleteRecursively();
        if (hadPrevious)
            setenv("TESSARIL_PROGRAM_FOLDER", previousValue.c_str(), 1);
        else
            unsetenv("TESSARIL_PROGRAM_FOLDER");
    }
    juce::File program, root, factory;
    bool hadPrevious = false;
    std::string previousValue;
};

// One plug-in instance as far as the reverb needs it: a processor with a
// kernel and a state handler, the automation manager and the reverb manager.
struct Instance
{
    explicit Instance(std::unique_ptr<QRT3DReverb> reverbEngine = std::make_unique<StoreEngine>())
    {
        // Null when the engine is of another kind, as in the rendering test; such an instance is
        // read through the manager only.
        engine = dynamic_cast<StoreEngine*>(reverbEngine.get());
        reverb = std::make_unique<ReverbManager>(std::move(reverbEngine), &processor);
        reverb->createReverbParameters(automation);
        reverb->completeSetup();
    }

    std::vector<AutomatableParameter*> all() const
    {
        // The order is fixed: 24 single controls, 9 reverb times, then 72 equaliser cells
        // direction by direction. rawValues follows it, so the lists of two instances can be
        // compared entry by entry.
        std::vector<AutomatableParameter*> list;
        for (auto member : singles())
            list.push_back(((*reverb).*member).get());
        for (auto& p : reverb->reverbTimeParameters)
            list.push_back(p.get());
        for (auto& row : reverb->spatialEQParameters)
            for (auto& p : row)
                list.push_back(p.get());
        return list;
    }

    static std::vector<ReverbManager::Parameter ReverbManager::*> singles()
    {
        using RM = ReverbManager;
        return { &RM::widthParameter, &RM::lengthParameter, &RM::heightParameter, &RM::preDelayParameter,
                 &RM::densityParameter, &RM::dryWetParameter, &RM::dryOnParameter, &RM::wetOnParameter,
                 &RM::wetGainParameter, &RM::roomModesParameter, &RM::distanceDelayParameter,
                 &RM::distanceGainDryParameter, &RM::distanceGainWetParameter, &RM::complexityParameter,
                 &RM::directionFocusParameter, &RM::modulationFrequencyParameter,
                 &RM::modulationAmplitudeParameter, &RM::modulationOnParameter, &RM::diffuseEarliesParameter,
                 &RM::enableTailParameter, &RM::distanceSpreadRadiusParameter, &RM::distanceSpreadCurveParameter,
                 &RM::individualEarliesParameter, &RM::matrixSeedParameter };
    }

    std::vector<float> rawValues() const
    {
        std::vector<float> values;
        for (auto* p : all())
            values.push_back(p->getRawValue());
        return values;
    }

    // Every control at a different value, each emitting its change.
    void randomise(unsigned seed)
    {
        // A fixed seed gives the same values on each run; tests use a second seed when they need
        // to tell two settings apart.
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (auto* p : all())
            p->setValue(unit(random), true, true, false);
    }

    float plain(const ReverbManager::Parameter& p) const { return p->getValue(true, true); }

    juce::XmlElement stateXml()
    {
        juce::XmlElement root(processor.getStateTag());
        processor.getStateHandler().writeToXml(root);
        return root;
    }

    TestProcessor processor;
    AutomationManager automation { processor };
    StoreEngine* engine = nullptr;
    std::unique_ptr<ReverbManager> reverb;
};

// The controls a preset carries, by the room parameter they stand for.
const int presetRoomIndices[] = { 0, 1, 2, 4, 5, 9, 10, 14, 16, 17, 18, 19, 20, 28 };
// The ones it leaves alone.
const int keptRoomIndices[] = { 6, 7, 8, 11, 12, 13, 15, 21, 22, 23 };

struct ReverbStateFixture : ::testing::Test
{
    // Declared before instance, so the folder is in place when the manager loads its first preset
    // and is removed only after the manager is gone.
    PresetFolder folder;
    Instance instance;
    ReverbManager& reverb = *instance.reverb;
    KZ::Receiver listener;

    juce::File writePreset(const juce::String& name, const juce::String& text)
    {
        // Files land directly in the program folder, outside the folder of factory presets.
        auto file = folder.program.getChildFile(name);
        file.replaceWithText(text);
        return file;
    }
};
} // namespace

TEST_F(ReverbStateFixture, TheDefaultFactoryPresetLoadsAtSetUp)
{
    EXPECT_EQ(reverb.getPresetName(), folder.factory.getChildFile("halls - Large Nice.xml").getFullPathName());
    EXPECT_NEAR(reverb.getParameterValue(0), 26.0f, 1e-4f);
    EXPECT_NEAR(reverb.getParameterValue(1), 36.0f, 1e-4f);
    EXPECT_NEAR(instance.plain(reverb.reverbTimeParameters[0]), 2.6f, 1e-4f);
    EXPECT_NEAR(instance.engine->room(0), 26.0, 1e-4);
}

TEST_F(ReverbStateFixture, SlotItemsComeInOrderAndTheHostPartHasNone)
{
    EXPECT_EQ(reverb.saveState(false).size(), 0u);

    std::vector<juce::String> expected;
    // Band by band here, its time first and then its eight directions, unlike Instance::all, which
    // lists the cells by direction. With the 24 words and presetName that makes 81 + 24 + 1 = 106
    // anchors.
    for (int b = 0; b < 9; ++b)
    {
        expected.push_back("RT/" + juce::String(b));
        for (int d = 0; d < 8; ++d)
            expected.push_back("Spc" + juce::String(d) + "/" + juce::String(b));
    }
    for (auto* word : { "RoomLength", "RoomWidth", "RoomHeight", "PreDelay", "Density", "DryWetRatio", "DryToggle",
                        "WetToggle", "Volume", "RoomModes", "DirectDelay", "FallOffDry", "FallOffWet", "Complexity",
                        "DirectionFocus", "ModulationFrequency", "ModulationAmplitude", "UseModulation",
                        "randomizeEarlyReflections", "EnableLateReverberation", "DistanceSpreadRadius",
                        "DistanceSpreadExponent", "RatioOfMovingEarlyReflections", "matrixSeed" })
        expected.push_back(word);
    expected.push_back("presetName");

    const auto items = reverb.saveState(true);
    std::vector<juce::String> anchors;
    for (size_t i = 0; i < items.getItems().size(); ++i)
    {
        const auto& item = items.getItems()[i];
        // Items under the other key belong to the parameters themselves and only have to carry the
        // right key; the order is checked on the anchors.
        if (item.key.toString() != "Reverb")
        {
            EXPECT_EQ(item.key.toString(), "AutomatableParameter");
            continue;
        }
        juce::StringArray path;
        for (const auto& part : item.path)
            path.add(part.toString());
        anchors.push_back(path.joinIntoString("/"));
        // Each anchor names its parameter's index, whose own items follow at once.
        if (anchors.back() != "presetName")
        {
            ASSERT_LT(i + 1, items.getItems().size());
            EXPECT_EQ(items.getItems()[i + 1].path.front().toString(), item.value);
        }
        else
            EXPECT_EQ(item.value, reverb.getPresetName());
    }
    EXPECT_EQ(anchors, expected);
    EXPECT_EQ(items.getItems().back().path.front().toString(), "presetName");
}

TEST_F(ReverbStateFixture, EveryParameterSurvivesTheStateUnswapped)
{
    instance.randomise(7);
    // Two different sizes, as an exchange of width and length would go unseen if both were alike.
    reverb.widthParameter->setValue(10.0f, true, true, true);
    reverb.lengthParameter->setValue(20.0f, true, true, true);
    const auto saved = instance.stateXml();

    Instance restored;
    // Setting up loads a preset and may leave the flag set; it is cleared so that the check at the
    // end speaks for the restore alone.
    restored.processor.flushStateChanged();
    int roomChanges = 0;
    restored.reverb->roomChanged.connect(&listener, [&] { ++roomChanges; });
    restored.processor.getStateHandler().readFromXml(saved);

    const auto before = instance.rawValues();
    const auto after = restored.rawValues();
    ASSERT_EQ(after.size(), 105u);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(after[i], before[i], 1e-6f) << restored.all()[i]->getId();
    EXPECT_NEAR(restored.reverb->getParameterValue(0), 10.0f, 1e-4f);
    EXPECT_NEAR(restored.reverb->getParameterValue(1), 20.0f, 1e-4f);
    EXPECT_NEAR(restored.engine->room(0), 10.0, 1e-4);
    EXPECT_NEAR(restored.engine->room(1), 20.0, 1e-4);
    EXPECT_EQ(restored.reverb->getPresetName(), reverb.getPresetName());
    EXPECT_GE(roomChanges, 1);
    EXPECT_FALSE(restored.processor.isStateChangedPending());
}

TEST_F(ReverbStateFixture, DamagedStateValuesAreClampedAndSavedBackInRange)
{
    // The stored value of three parameters, by parameter index.
    auto saved = instance.stateXml();
    // Items are keyed by the running index of their parameter, with Spc0 holding the index and
    // Spc1 the word "value".
    const int width = reverb.widthParameter->getIndex();
    const int preDelay = reverb.preDelayParameter->getIndex();
    const int seed = reverb.matrixSeedParameter->getIndex();
    // Stored values are normalised. 100 is held at 1, which is a width of 50, and -3 is held at 0.
    // The nan gives the seed's default, which is 1 and so also 0 in normalised form.
    const std::map<int, juce::String> damage = { { width, "100" }, { preDelay, "-3" }, { seed, "nan" } };
    for (auto* set : saved.getChildIterator())
        for (auto* item : set->getChildIterator())
            if (item->getTagName() == "AutomatableParameter" && item->getStringAttribute("Spc1") == "value")
            {
                const auto found = damage.find(item->getStringAttribute("Spc0").getIntValue());
                if (found != damage.end())
                    item->setAttribute("value", found->second);
            }

    Instance restored;
    restored.processor.getStateHandler().readFromXml(saved);
    EXPECT_EQ(restored.engine->room(0), 50.0);
    EXPECT_EQ(restored.engine->room(4), 0.0);
    EXPECT_EQ(restored.engine->room(28), 1.0);
    // The controls themselves have to be back in range too, not just the numbers sent to the
    // engine, or the next save would carry the damage on.
    EXPECT_EQ(restored.reverb->widthParameter->getRawValue(), 1.0f);
    EXPECT_EQ(restored.reverb->preDelayParameter->getRawValue(), 0.0f);
    EXPECT_EQ(restored.reverb->matrixSeedParameter->getRawValue(), 0.0f);
    for (auto* p : restored.all())
        EXPECT_TRUE(p->getRawValue() >= 0.0f && p->getRawValue() <= 1.0f) << p->getId();
}

// Not a number or infinite is no setting at all: such stored values restore
// each control's default (a room whose switches and levels all read 0 is
// silent), and the rest of the state restores as it was saved.
TEST_F(ReverbStateFixture, NonFiniteStoredValuesRestoreTheDefaults)
{
    instance.randomise(3);
    // Never randomised. Presets do not carry room parameters 7 and 8, so its engine shows the
    // numbers that the defaults of the dry and wet switches give.
    const Instance fresh;
    const int keptIndex = reverb.lengthParameter->getIndex();
    // The last text is an ordinary number that is too large for a double and reads as infinity.
    for (const char* text : { "nan", "-nan", "inf", "-inf", "1e999" })
    {
        auto saved = instance.stateXml();
        for (auto* set : saved.getChildIterator())
            for (auto* item : set->getChildIterator())
                if (item->getTagName() == "AutomatableParameter" && item->getStringAttribute("Spc1") == "value"
                    && item->getStringAttribute("Spc0").getIntValue() != keptIndex)
                    item->setAttribute("value", text);

        Instance restored;
        // Without this the controls could already stand at their defaults, and a restore that
        // merely skipped the bad items would pass.
        restored.randomise(5);
        restored.processor.getStateHandler().readFromXml(saved);
        for (auto* p : restored.all())
        {
            if (p == restored.reverb->lengthParameter.get())
                continue;
            EXPECT_EQ(p->getRawValue(), p->getDefaultValue()) << p->getId() << " from " << text;
        }
        EXPECT_EQ(restored.reverb->lengthParameter->getRawValue(), reverb.lengthParameter->getRawValue()) << text;
        EXPECT_EQ(restored.engine->room(7), fresh.engine->room(7)) << "dry on, from " << text;
        EXPECT_EQ(restored.engine->room(8), fresh.engine->room(8)) << "wet on, from " << text;
    }
}

// A stored index beyond what the counter hands out (INT_MAX made it overflow
// on the next index) is damage: that anchor and its items are not taken, the
// parameter keeps its index and value, and the rest restores.
TEST_F(ReverbStateFixture, StoredIndicesBeyondTheCounterAreNotTaken)
{
    instance.randomise(9);
    const int width = reverb.widthParameter->getIndex();
    for (const char* stored : { "2147483647", "2147483646", "16777217", "-1" })
    {
        auto saved = instance.stateXml();
        bool damaged = false;
        for (auto* set : saved.getChildIterator())
        {
            for (auto* item : set->getChildIterator())
                if (item->getTagName() == "Reverb" && item->getStringAttribute("value") == juce::String(width))
                {
                    item->setAttribute("value", stored);
                    damaged = true;
                }
            // An item for the refused index, with 0.9 as its value. Were the index taken, width
            // would get that value. It is added only after the loop over the same children has
            // ended.
            auto* junk = set->createNewChildElement("AutomatableParameter");
            junk->setAttribute("Spc0", stored);
            junk->setAttribute("Spc1", "value");
            junk->setAttribute("value", "0.9");
        }
        // If no anchor matched, width's items would be intact and the checks below would say
        // nothing about a refused index.
        ASSERT_TRUE(damaged);

        Instance restored;
        // Width keeps what the new instance had, not the value from the saved state, because its
        // items are refused along with the anchor.
        const float widthBefore = restored.reverb->widthParameter->getRawValue();
        restored.processor.getStateHandler().readFromXml(saved);
        EXPECT_EQ(restored.reverb->widthParameter->getIndex(), width) << stored;
        EXPECT_EQ(restored.reverb->widthParameter->getRawValue(), widthBefore) << stored;
        EXPECT_EQ(restored.reverb->lengthParameter->getRawValue(), reverb.lengthParameter->getRawValue()) << stored;
        // The counter must not follow a stored index upwards, or later parameters would get
        // indices past the limit.
        EXPECT_LE(restored.automation.getNextIndex(), AutomatableParameter::maxStoredIndex) << stored;
    }
}

TEST_F(ReverbStateFixture, APresetRoundTripsWhatItCarriesAndKeepsTheRest)
{
    instance.randomise(11);
    // Room parameter 3 has no control, so it is set in the engine directly. The preset writes it
    // as Diffusion, but loading leaves the engine alone: 0.7 goes into the file and the later 0.2
    // stays.
    instance.engine->setRoomParameter(3, 0.7);
    std::map<int, float> carried;
    for (int k : presetRoomIndices)
        carried[k] = reverb.getParameterValue(k);
    std::vector<float> bands;
    for (auto& p : reverb.reverbTimeParameters)
        bands.push_back(instance.plain(p));
    for (auto& row : reverb.spatialEQParameters)
        for (auto& p : row)
            bands.push_back(instance.plain(p));

    const auto file = folder.program.getChildFile("mine.xml");
    ASSERT_TRUE(reverb.savePreset(file));
    const auto written = juce::parseXML(file);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->getTagName(), "morvaneAudioTessarilPreset");
    EXPECT_EQ(written->getStringAttribute("Diffusion"), "0.7");
    EXPECT_EQ(written->getNumChildElements(), 8);

    instance.randomise(12);
    instance.engine->setRoomParameter(3, 0.2);
    std::map<int, float> kept;
    for (int k : keptRoomIndices)
        kept[k] = reverb.getParameterValue(k);
    instance.processor.flushStateChanged();
    int roomChanges = 0;
    juce::String announced;
    reverb.roomChanged.connect(&listener, [&] { ++roomChanges; });
    reverb.presetNameChanged.connect(&listener, [&](const juce::String& name) { announced = name; });

    ASSERT_TRUE(reverb.loadPreset(file));
    // The tolerance has a relative and a fixed part: large values are rounded in proportion, and a
    // value near 0 would otherwise get hardly any room.
    for (const auto& [k, value] : carried)
        EXPECT_NEAR(reverb.getParameterValue(k), value, std::abs(value) * 1e-5f + 1e-5f) << "room parameter " << k;
    // Runs on through both loops, as bands holds the 9 times first and the 72 cells after them.
    size_t i = 0;
    for (auto& p : reverb.reverbTimeParameters)
    {
        EXPECT_NEAR(instance.plain(p), bands[i], bands[i] * 1e-5f) << p->getId();
        ++i;
    }
    for (auto& row : reverb.spatialEQParameters)
        for (auto& p : row)
        {
            EXPECT_NEAR(instance.plain(p), bands[i], std::abs(bands[i]) * 1e-5f + 1e-5f) << p->getId();
            ++i;
        }
    for (const auto& [k, value] : kept)
        EXPECT_EQ(reverb.getParameterValue(k), value) << "room parameter " << k;
    EXPECT_EQ(instance.engine->room(3), 0.2); // written, never read back
    EXPECT_GE(roomChanges, 1);
    EXPECT_TRUE(instance.processor.isStateChangedPending());
    EXPECT_EQ(reverb.getPresetName(), file.getFullPathName());
    // The manager keeps the full path, while the signal carries just the file name without its
    // ending.
    EXPECT_EQ(announced, "mine");
}

TEST_F(ReverbStateFixture, FilesThatAreNoReverbPresetAreRefusedAndChangeNothing)
{
    struct Case
    {
        const char* name;
        const char* text; // null: no such file
        const char* reason;
    };
    // The second and third texts hold usable settings before they break off, so a loader that
    // applied values while reading would be caught by the comparisons below.
    const Case cases[] = {
        { "wrong root", "<morvaneAudioSpeakerConfig numChannels=\"2\"/>", "not a reverb preset" },
        { "truncated", "<morvaneAudioTessarilPreset RTBand0=\"2\" RoomSizeX=\"1", "not a readable XML file" },
        { "unclosed", "<morvaneAudioTessarilPreset RTBand0=\"2\"><Spc_Direction0 Band0=\"-3\">",
          "not a readable XML file" },
        { "not xml", "RTBand0=5 RoomSizeX=3", "not a readable XML file" },
        { "empty", "", "not a readable XML file" },
        { "missing", nullptr, "file not found" },
    };
    instance.randomise(3);
    const auto values = instance.rawValues();
    const auto store = instance.engine->store;
    const auto name = reverb.getPresetName();
    for (const auto& c : cases)
    {
        const auto file = c.text != nullptr ? writePreset(juce::String(c.name) + ".xml", c.text)
                                            : folder.program.getChildFile("missing.xml");
        juce::String failedPath, failedReason;
        reverb.presetLoadFailed.connect(&listener, [&](const juce::String& path, const juce::String& reason) {
            failedPath = path;
            failedReason = reason;
        });
        EXPECT_FALSE(reverb.loadPreset(file)) << c.name;
        EXPECT_TRUE(reverb.getLastPresetError().startsWith(c.reason)) << c.name << ": " << reverb.getLastPresetError();
        EXPECT_EQ(failedPath, file.getFullPathName()) << c.name;
        EXPECT_EQ(failedReason, reverb.getLastPresetError()) << c.name;
        EXPECT_EQ(instance.rawValues(), values) << c.name;
        EXPECT_EQ(instance.engine->store, store) << c.name;
        EXPECT_EQ(reverb.getPresetName(), name) << c.name;
        // The slot writes to two strings of this pass. It has to be disconnected before they go,
        // or the next failure would write to strings that no longer exist.
        reverb.presetLoadFailed.disconnect(&listener, true);
    }
}

TEST_F(ReverbStateFixture, DamagedValuesInAPresetGiveClampedSafeValues)
{
    struct Case
    {
        const char* attribute; // on the root; replaced, or removed when text is null
        const char* text;
        int roomIndex;         // -1: reverb-time band 0
        float expected;        // plain
    };
    // A missing or unreadable number counts as 0 and is then held in the control's range, which
    // gives a PreDelay of 0 but a RoomSizeZ of 1. Infinity lands on the end it points to, nan on
    // the lower one. That differs from the saved state, where such values restore the default.
    // Text after a number is dropped, so "12.5 m" is 12.5.
    const Case cases[] = {
        { "PreDelay", nullptr, 4, 0.0f },
        { "RoomSizeZ", nullptr, 2, 1.0f },
        { "matrixSeed", nullptr, 28, 1.0f },
        { "RoomSizeX", "nan", 0, 1.0f },
        { "RoomSizeX", "inf", 0, 50.0f },
        { "RoomSizeX", "-inf", 0, 1.0f },
        { "RoomSizeX", "1e300", 0, 50.0f },
        { "RoomSizeX", "abc", 0, 1.0f },
        { "RoomSizeX", "12.5 m", 0, 12.5f },
        { "PreDelay", "-40", 4, 0.0f },
        { "Volume", "99", 9, 12.0f },
        { "Complexity", "1e30", 14, 4.0f },
        { "Complexity", "nan", 14, 1.0f },
        { "Complexity", "-7", 14, 1.0f },
        { "UseModulation", "2.4", 18, 2.0f },
        { "RTBand0", "0", -1, 0.01f },
        { "RTBand0", "-3", -1, 0.01f },
        { "RTBand0", "1e9", -1, 30.0f },
        { "RTBand0", "nan", -1, 0.01f },
    };
    const auto good = reverb.createPresetXml();
    for (const auto& c : cases)
    {
        auto preset = good;
        if (c.text == nullptr)
            preset.removeAttribute(c.attribute);
        else
            preset.setAttribute(c.attribute, c.text);
        const auto file = folder.program.getChildFile("damaged.xml");
        ASSERT_TRUE(preset.writeTo(file));
        ASSERT_TRUE(reverb.loadPreset(file)) << c.attribute;
        const float plain = c.roomIndex < 0 ? instance.plain(reverb.reverbTimeParameters[0])
                                            : reverb.getParameterValue(c.roomIndex);
        // The tolerance is relative, so an expected 0 has to be met exactly.
        EXPECT_NEAR(plain, c.expected, std::abs(c.expected) * 1e-4f) << c.attribute << "=" << (c.text ? c.text : "(none)");
        // A damaged attribute must not spill over: each control and each number in the engine is
        // looked at, not only the one that was hit.
        for (auto* p : instance.all())
            ASSERT_TRUE(p->getRawValue() >= 0.0f && p->getRawValue() <= 1.0f) << p->getId();
        for (const auto& [index, value] : instance.engine->store)
            ASSERT_TRUE(std::isfinite(value)) << index;
        // Starts the next case from a known preset, so a value left by this one cannot satisfy it.
        reverb.loadPreset(folder.factory.getChildFile("halls - Large Nice.xml"));
    }
}

TEST_F(ReverbStateFixture, AttributeNamesAreExactAndMissingDirectionsReadZeroDb)
{
    for (auto& row : reverb.spatialEQParameters)
        for (auto& p : row)
            p->setValue(-10.0f, true, true, true);
    auto preset = reverb.createPresetXml();
    // The wrongly spelt attribute is not read, so the width counts as missing and becomes 1, not
    // 9.
    preset.setAttribute("roomsizex", 9.0);
    preset.removeAttribute("RoomSizeX");
    preset.removeChildElement(preset.getChildByName("Spc_Direction3"), true);
    // Element names are matched without regard to case, unlike attributes: direction 2 still loads
    // -10 dB, while the removed direction 3 falls to 0.
    preset.getChildByName("Spc_Direction2")->setTagName("spc_direction2");
    const auto file = folder.program.getChildFile("variants.xml");
    ASSERT_TRUE(preset.writeTo(file));
    ASSERT_TRUE(reverb.loadPreset(file));
    EXPECT_FLOAT_EQ(reverb.getParameterValue(0), 1.0f);
    for (int b = 0; b < 9; ++b)
    {
        EXPECT_NEAR(instance.plain(reverb.spatialEQParameters[2][static_cast<size_t>(b)]), -10.0f, 1e-4f);
        EXPECT_EQ(instance.plain(reverb.spatialEQParameters[3][static_cast<size_t>(b)]), 0.0f);
    }
}

TEST_F(ReverbStateFixture, SteppingWalksTheFactoryPresetsBehindTheFade)
{
    auto& gain = instance.processor.getKernel().getOutputGain();
    gain.setTarget(1.0f, 0.0f, true);
    std::vector<float> targetsAtLoad;
    // roomChanged arrives while a preset is being applied, so the target read here tells whether
    // the fade was already down.
    reverb.roomChanged.connect(&listener, [&] { targetsAtLoad.push_back(gain.getTarget()); });

    const auto files = folder.factory.findChildFiles(juce::File::findFiles, false, "*.xml");
    std::set<juce::String> visited { reverb.getPresetName() };
    std::set<std::vector<float>> sounds { instance.rawValues() };
    // One step fewer than there are files, as the preset loaded at set-up is already in the sets.
    // The step after the loop closes the circle.
    for (int k = 1; k < files.size(); ++k)
    {
        ASSERT_TRUE(reverb.stepPreset(true)) << reverb.getLastPresetError();
        visited.insert(reverb.getPresetName());
        sounds.insert(instance.rawValues());
        EXPECT_EQ(gain.getTarget(), 1.0f);
    }
    EXPECT_EQ(visited.size(), static_cast<size_t>(files.size()));
    EXPECT_EQ(sounds.size(), static_cast<size_t>(files.size())); // every preset differs from the others
    ASSERT_TRUE(reverb.stepPreset(true));
    EXPECT_EQ(reverb.getPresetName(), folder.factory.getChildFile("halls - Large Nice.xml").getFullPathName());
    ASSERT_TRUE(reverb.stepPreset(false));
    EXPECT_EQ(reverb.getPresetName(), folder.factory.getChildFile("halls - Dark Hall.xml").getFullPathName());
    // The settings changed only while the output was faded out.
    for (float target : targetsAtLoad)
        EXPECT_EQ(target, 0.0f);
}

TEST_F(ReverbStateFixture, SteppingPassesOverFilesThatDoNotLoad)
{
    writePreset("unused.xml", "");
    // The name puts it behind "rooms - Wooden Room", and the wrong root makes it fail. Going
    // forwards passes it and wraps round to the chambers; going back passes it again.
    folder.factory.getChildFile("rooms - Zz Broken.xml").replaceWithText("<morvaneAudioSpeakerConfig/>");
    ASSERT_TRUE(reverb.loadPreset(folder.factory.getChildFile("rooms - Wooden Room.xml")));
    ASSERT_TRUE(reverb.stepPreset(true));
    EXPECT_EQ(reverb.getPresetName(), folder.factory.getChildFile("chambers - Echo Chamber.xml").getFullPathName());
    ASSERT_TRUE(reverb.stepPreset(false));
    EXPECT_EQ(reverb.getPresetName(), folder.factory.getChildFile("rooms - Wooden Room.xml").getFullPathName());
}

TEST_F(ReverbStateFixture, SteppingFollowsARestoredPresetOnlyInsideThePresetFolder)
{
    auto restoreName = [&](const juce::String& name) {
        // Saves the present state, puts another preset name in and restores it, so that the name
        // arrives as it would from a host's project.
        auto saved = instance.stateXml();
        for (auto* set : saved.getChildIterator())
            for (auto* item : set->getChildIterator())
                if (item->getTagName() == "Reverb" && item->getStringAttribute("Spc0") == "presetName")
                    item->setAttribute("value", name);
        instance.processor.getStateHandler().readFromXml(saved);
    };

    restoreName(folder.factory.getChildFile("rooms - Small Room.xml").getFullPathName());
    ASSERT_TRUE(reverb.stepPreset(true));
    EXPECT_EQ(reverb.getPresetName(), folder.factory.getChildFile("rooms - Studio Live Room.xml").getFullPathName());

    // Outside the folder (directly or through "..") the handler's own preset counts.
    const auto outside = folder.program.getChildFile("elsewhere");
    outside.createDirectory();
    // A loadable preset, so stepping disregards it because of where it lies and not because it is
    // broken.
    outside.getChildFile("a.xml").replaceWithText(reverb.createPresetXml().toString());
    // The second path begins with the factory folder's own and leads out of it only through its
    // ".." parts, so comparing the beginning of the text would accept it.
    for (const auto& name : { outside.getChildFile("a.xml").getFullPathName(),
                              folder.factory.getFullPathName() + "/../../../../../elsewhere/a.xml" })
    {
        restoreName(name);
        ASSERT_TRUE(reverb.stepPreset(true));
        EXPECT_EQ(reverb.getPresetName(), folder.factory.getChildFile("rooms - Wooden Room.xml").getFullPathName())
            << name;
        // The handler stood at Studio Live Room, hence Wooden Room as the next one. Stepping back
        // returns it there for the second name.
        ASSERT_TRUE(reverb.stepPreset(false));
    }
}

TEST(ReverbFactoryPresets, EachLoadsAndDiffersFromTheOthers)
{
    PresetFolder folder;
    Instance instance;
    const auto files = factorySource.findChildFiles(juce::File::findFiles, false, "*.xml");
    ASSERT_GE(files.size(), 8);
    EXPECT_TRUE(factorySource.getChildFile("halls - Large Nice.xml").existsAsFile());
    // Keyed by the full list of control values, so two presets that set all controls alike meet on
    // the same key.
    std::map<std::vector<float>, juce::String> seen;
    for (const auto& file : files)
    {
        const auto element = juce::parseXML(file);
        ASSERT_NE(element, nullptr) << file.getFileName();
        // Every value lies inside its range, so nothing is clamped on load.
        const auto inRange = [&](const juce::String& name, double low, double high) {
            // ASSERT_TRUE leaves only this lambda: a missing attribute ends the check of that name
            // and the test goes on with the next one.
            ASSERT_TRUE(element->hasAttribute(name)) << file.getFileName() << " " << name;
            const double v = element->getDoubleAttribute(name);
            EXPECT_TRUE(v >= low && v <= high) << file.getFileName() << " " << name << "=" << v;
        };
        for (int b = 0; b < 9; ++b)
            inRange("RTBand" + juce::String(b), 0.01, 30);
        for (auto* name : { "RoomSizeX", "RoomSizeY", "RoomSizeZ" })
            inRange(name, 1, 50);
        inRange("PreDelay", 0, 100);
        inRange("Density", 0, 100);
        inRange("Volume", -12, 12);
        inRange("Complexity", 1, 4);
        inRange("matrixSeed", 1, 12);
        ASSERT_TRUE(instance.reverb->loadPreset(file)) << file.getFileName() << ": " << instance.reverb->getLastPresetError();
        const auto values = instance.rawValues();
        EXPECT_EQ(seen.count(values), 0u) << file.getFileName() << " sounds like " << seen[values];
        seen[values] = file.getFileName();
    }
}

// Wet energy of an impulse in successive windows (dB), through the real engine.
std::vector<double> impulseEnergies(QRT3DReverb& engine)
{
    constexpr int block = 512;
    const double rate = engine.getSamplingFrequency();
    const double windowEndsMs[] = { 10, 50, 150, 400, 1000, 2000 };
    // Room for the largest channel count, with the samples of one channel in a row: sample k of
    // channel c is at c * block + k.
    const auto size = static_cast<size_t>(QRT3DReverb::getMaxChannels()) * block;
    std::vector<float> in(size, 0.0f), dry(size, 0.0f), wet(size, 0.0f);
    // Applies the preset and builds the room before the impulse (the build
    // thread may take longer than a few blocks on a loaded machine).
    for (int k = 0; k < 8; ++k)
        engine.process(block, in.data(), dry.data(), wet.data());
    // Only this kind of engine has a build to wait for; with another kind the cast gives null and
    // the first eight blocks are all the warm-up.
    if (auto* realtime = dynamic_cast<QRT3DReverbImpl*>(&engine))
    {
        realtime->waitUntilBuilt();
        for (int k = 0; k < 8; ++k)
            engine.process(block, in.data(), dry.data(), wet.data());
    }
    // The warm-up ends here. The reset comes before the impulse so that the measurement starts
    // from an engine without a history.
    engine.reset();

    const int speakers = static_cast<int>(engine.getRoomParameter(30));
    std::vector<double> energies(std::size(windowEndsMs), 0.0);
    // At 44100 Hz the 2000 ms make 88200 samples. They do not fill whole blocks of 512, so the
    // last block runs past the end.
    const auto total = static_cast<long>(windowEndsMs[std::size(windowEndsMs) - 1] * rate / 1000.0);
    for (long start = 0; start < total; start += block)
    {
        std::fill(in.begin(), in.end(), 0.0f);
        in[0] = start == 0 ? 1.0f : 0.0f;
        engine.process(block, in.data(), dry.data(), wet.data());
        for (int c = 0; c < speakers; ++c)
            for (int k = 0; k < block; ++k)
            {
                const double ms = static_cast<double>(start + k) * 1000.0 / rate;
                // upper_bound finds the first end later than ms: 9.9 ms goes to window 0, 10 ms to
                // window 1. Samples from 2000 ms on get index 6, one past the last window, and are
                // left out of the sum.
                const auto window = static_cast<size_t>(
                    std::upper_bound(std::begin(windowEndsMs), std::end(windowEndsMs), ms) - std::begin(windowEndsMs));
                const double v = wet[static_cast<size_t>(c) * block + static_cast<size_t>(k)];
                EXPECT_TRUE(std::isfinite(v));
                if (window < energies.size())
                    energies[window] += v * v;
            }
    }
    // The small addend keeps silence finite: a window without energy reads -200 dB, and the
    // differences between presets stay numbers.
    for (auto& e : energies)
        e = 10.0 * std::log10(e + 1e-20);
    return energies;
}

TEST(ReverbFactoryPresets, EachRendersDifferentlyThroughTheEngine)
{
    PresetFolder folder;
    Instance instance(QRT3DReverb::create());
    auto& engine = instance.reverb->getEngine();
    std::vector<std::pair<juce::String, std::vector<double>>> rendered;
    for (const auto& file : factorySource.findChildFiles(juce::File::findFiles, false, "*.xml"))
    {
        ASSERT_TRUE(instance.reverb->loadPreset(file)) << file.getFileName();
        rendered.emplace_back(file.getFileNameWithoutExtension(), impulseEnergies(engine));
    }
    // Each pair is compared once, and a gap of more than 1 dB in a single window is enough to
    // count as different. The loudest window also has to exceed -60 dB, so a silent preset cannot
    // pass as a distinct one.
    for (size_t a = 0; a < rendered.size(); ++a)
    {
        EXPECT_GT(*std::max_element(rendered[a].second.begin(), rendered[a].second.end()), -60.0)
            << rendered[a].first << " is silent";
        for (size_t b = a + 1; b < rendered.size(); ++b)
        {
            double largest = 0.0;
            for (size_t w = 0; w < rendered[a].second.size(); ++w)
                largest = std::max(largest, std::abs(rendered[a].second[w] - rendered[b].second[w]));
            EXPECT_GT(largest, 1.0) << rendered[a].first << " and " << rendered[b].first << " sound alike";
        }
    }
}

TEST(ReverbManagerMends, ComplexityFromAnyNumberStaysInItsFourSettings)
{
    PresetFolder folder;
    Instance instance;
    auto& complexity = *instance.reverb->complexityParameter;
    // The four settings lie at 0, 1/3, 2/3 and 1. Numbers beyond them go to the nearest end, so
    // 1e30 gives setting 4; 0 is below the first setting and, like nan, gives setting 1.
    const std::pair<float, float> cases[] = { { 1e30f, 1.0f }, { -1e30f, 0.0f }, { std::nanf(""), 0.0f },
                                              { 2.0f, 1.0f / 3.0f }, { 0.0f, 0.0f } };
    for (const auto& [plain, normalised] : cases)
        EXPECT_FLOAT_EQ(complexity.toNormalised(plain), normalised) << plain;
}
