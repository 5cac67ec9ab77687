/*
 * Tests KZ::AudioParameter through a TestProcessor: value signals, text and range conversion,
 * saved state, gestures and undo. Recorder listens to the parameter's own signals and HostListener
 * to what reaches the host, and several tests compare the two because one can fire without the
 * other. The file also replaces readlink for the whole process to count look-ups of the
 * executable.
 */
#include "TestProcessor.h"

#include "framework/core/UndoRedo.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>

namespace
{
// How often this process looked up its own executable: the toolkit's host
// detection does, through this call (the toolkit's library finds it here).
std::atomic<int> executableLookups { 0 };
} // namespace

// A definition in the executable comes before the C library's in dynamic symbol look-up, so calls
// from other code land here as well. Each one is passed on unchanged.
extern "C" ssize_t readlink(const char* path, char* buffer, size_t size)
{
    using Real = ssize_t (*)(const char*, char*, size_t);
    // RTLD_NEXT finds the definition after this one; calling readlink by name would recurse
    // without end. The static keeps the look-up to one.
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "readlink"));
    if (std::strcmp(path, "/proc/self/exe") == 0)
        ++executableLookups;
    return real(path, buffer, size);
}

namespace
{
struct Recorder : KZ::Receiver
{
    void listen(KZ::AudioParameter& p)
    {
        p.valueChanged.connect(this, [this](int index, float v) { changes.emplace_back(index, v); });
        p.valueRestored.connect(this, [this](int, float) { ++restores; });
    }
    // Holds index and value in the order of emission; restores are counted apart because a restore
    // can raise both signals.
    std::vector<std::pair<int, float>> changes;
    int restores = 0;
};

// Counts what the host hears.
struct HostListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        heard.emplace_back(index, value);
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    std::vector<std::pair<int, float>> heard;
};

// The index must be that of a KZ::AudioParameter, as the result of the cast is dereferenced at
// once.
KZ::AudioParameter& parameter(TestProcessor& p, int index)
{
    return *dynamic_cast<KZ::AudioParameter*>(p.getParameters()[index]);
}
} // namespace

TEST(AudioParameter, StepCountsAndDiscreteness)
{
    TestProcessor p;
    struct Case
    {
        int steps, expectedNumSteps;
        bool discrete;
    };
    // A number of steps n gives n + 1 positions, so 10 steps make 11 values and one step makes a
    // switch. 0 stands for a continuous parameter, reported as the largest int.
    const Case cases[] = { { 0, 2147483647, false }, { 10, 11, true }, { 1, 2, true } };
    for (const auto& c : cases)
    {
        KZ::ParameterDescriptor d;
        d.numberOfSteps = c.steps;
        KZ::AudioParameter a(p, d, 0);
        EXPECT_EQ(a.getNumSteps(), c.expectedNumSteps);
        EXPECT_EQ(a.isDiscrete(), c.discrete);
    }
}

TEST(AudioParameter, OnlyRealChangesEmitAndNaNAlwaysDoes)
{
    TestProcessor p;
    auto& a = parameter(p, 2);
    Recorder r;
    r.listen(a);
    a.setValue(0.0f); // equal to the default
    EXPECT_TRUE(r.changes.empty());
    a.setValue(0.3f);
    a.setValue(0.3f);
    a.setValue(std::nanf(""));
    a.setValue(std::nanf(""));
    // The three are 0.3 and both NaNs: NaN is unequal even to itself, so a repeated NaN counts as
    // a change.
    ASSERT_EQ(r.changes.size(), 3u);
    EXPECT_EQ(r.changes[0], std::make_pair(2, 0.3f));
    EXPECT_TRUE(std::isnan(r.changes[2].second));
}

TEST(AudioParameter, TextConversionsFallBackToNumbers)
{
    TestProcessor p;
    auto& a = parameter(p, 0);
    EXPECT_EQ(a.getText(0.5f, 0), "0.5");
    EXPECT_FLOAT_EQ(a.getValueForText("0.25"), 0.25f);
    EXPECT_EQ(a.getValueForText("abc"), 0.0f);

    // Makes 204 characters from 0.5, long enough to show both the default limit and an explicit
    // one of 4.
    a.valueToText = [](float v) { return juce::String(v * 100.0f, 1) + juce::String::repeatedString("%", 200); };
    EXPECT_EQ(a.getText(0.5f, 0).length(), 128); // no limit given: 128
    EXPECT_EQ(a.getText(0.5f, 4), "50.0");
    // For "0.75" this callback returns -1, and the parameter then reads the text as a number.
    a.textToValue = [](juce::String t) { return t == "half" ? 0.5f : -1.0f; };
    EXPECT_EQ(a.getValueForText("half"), 0.5f);
    EXPECT_EQ(a.getValueForText("0.75"), 0.75f);

    // A set-up callback may replace the conversions before the default is applied.
    KZ::ParameterDescriptor d;
    d.defaultValue = 50.0f;
    d.setup = [](KZ::AudioParameter& x) {
        x.convertToNormalised = [](float plain) { return plain / 100.0f; };
        x.convertFromNormalised = [](float v) { return v * 100.0f; };
    };
    KZ::AudioParameter scaled(p, d, 9);
    EXPECT_FLOAT_EQ(scaled.getValue(), 0.5f);
    EXPECT_FLOAT_EQ(scaled.getDefaultValue(), 0.5f);
    float lo = 0, hi = 0;
    // The limits are the plain values of 0 and 1, here 0 * 100 and 1 * 100.
    scaled.getRange(lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 100.0f);
    // The value is given in plain units, so 25 is stored as 25 / 100 = 0.25.
    scaled.setValueNotifying(25.0f, false, false, true);
    EXPECT_FLOAT_EQ(scaled.getValue(), 0.25f);
    EXPECT_FLOAT_EQ(scaled.getConvertedValue(), 25.0f);
}

TEST(AudioParameter, StateItemsLiveInTheirPartAndNeedAName)
{
    TestProcessor p;
    KZ::ParameterDescriptor d;
    d.name = "Width";
    d.unit = "%";
    d.numberOfSteps = 4;
    // Puts the items in the shared part, so saveState(false) returns them and saveState(true)
    // returns none.
    d.inSlotPart = false;
    KZ::AudioParameter shared(p, d, 7);
    shared.setValue(0.75f);

    const auto items = shared.saveState(false);
    ASSERT_EQ(items.size(), 4u);
    const std::vector<juce::Identifier> valuePath { "7", "value" };
    EXPECT_EQ(items.find(KZ::AudioParameter::stateKey(), valuePath).second, "0.75");
    EXPECT_EQ(items.getItems()[0].path[1].toString(), "name");
    EXPECT_EQ(shared.saveState(true).size(), 0u);

    d.name = {};
    KZ::AudioParameter unnamed(p, d, 8);
    EXPECT_EQ(unnamed.saveState(false).size(), 0u);

    // Restore through the handler: only the matching part, only with a name item.
    auto& handler = p.getStateHandler();
    juce::XmlElement root(p.getStateTag());
    // Has to come before the edits below: it captures "Width" and 0.75, which the restore must
    // bring back.
    handler.writeToXml(root);
    shared.setName("Changed");
    shared.setValue(0.1f);
    // Connected after the edits, so the one change and one restore counted below come from
    // restoreState alone.
    Recorder r;
    r.listen(shared);
    shared.restoreState(handler, true);
    EXPECT_EQ(shared.getValue(), 0.1f);
    shared.restoreState(handler, false);
    EXPECT_EQ(shared.getValue(), 0.75f);
    EXPECT_EQ(shared.getName(100), "Width");
    EXPECT_EQ(shared.getLabel(), "%");
    EXPECT_EQ(shared.getNumberOfSteps(), 4);
    EXPECT_EQ(r.restores, 1);
    EXPECT_EQ(r.changes.size(), 1u);

    KZ::AudioParameter other(p, d, 30); // no items under index 30
    other.setName("Keep");
    other.setValue(0.4f);
    other.restoreState(handler, false);
    EXPECT_EQ(other.getName(100), "Keep");
    EXPECT_EQ(other.getValue(), 0.4f);
}

TEST(AudioParameter, GesturesOpenAndCloseOnce)
{
    struct GestureListener : HostListener
    {
        void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override { ++begins; }
        void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++ends; }
        int begins = 0, ends = 0;
    };
    TestProcessor p;
    GestureListener host;
    p.addListener(&host);
    auto& a = parameter(p, 1);
    a.beginGesture();
    a.beginGesture();
    a.endGesture();
    a.endGesture();
    // host is destroyed before the processor, so it must be taken off the list first.
    p.removeListener(&host);
    EXPECT_EQ(host.begins, 1);
    EXPECT_EQ(host.ends, 1);
}

TEST(UndoRedo, ParameterEditsUndoAndRedoTellingTheHostEachTime)
{
    TestProcessor p;
    auto& a = parameter(p, 1);
    a.setValue(0.25f);
    HostListener host;
    p.addListener(&host);
    Recorder r;
    r.listen(a);

    // The new value comes before the old one, which is what undo returns to.
    ASSERT_TRUE(KZ::UndoRedo::performParameterChange(p.undoManager, &a, 0.75f, 0.25f));
    EXPECT_EQ(a.getValue(), 0.75f);
    ASSERT_TRUE(p.undoManager.undo());
    EXPECT_EQ(a.getValue(), 0.25f);
    ASSERT_TRUE(p.undoManager.redo());
    EXPECT_EQ(a.getValue(), 0.75f);
    EXPECT_EQ(host.heard.size(), 3u);
    EXPECT_EQ(r.changes.size(), 3u);

    // Two edits are two undo steps; an undo onto the value already held still
    // tells the host but emits no change.
    ASSERT_TRUE(KZ::UndoRedo::performParameterChange(p.undoManager, &a, 0.5f, 0.75f));
    // A direct set raises the parameter's signal but does not reach the host, which is why the
    // counts below come to five each by different routes.
    a.setValue(0.75f);
    ASSERT_TRUE(p.undoManager.undo());
    EXPECT_EQ(host.heard.size(), 5u);
    EXPECT_EQ(r.changes.size(), 5u); // the edit and the direct set, not the undo
    // The second undo takes back the first edit, from 0.75 to 0.25.
    ASSERT_TRUE(p.undoManager.undo());
    EXPECT_EQ(a.getValue(), 0.25f);
    p.removeListener(&host);
}

// Hosts read every parameter's name whenever the plug-in says they changed;
// the host is known once per process, not looked up again for each name.
TEST(AudioParameter, NamesAreReadWithoutLookingUpTheHostEachTime)
{
    TestProcessor p;
    const auto parameters = p.getParameters();
    ASSERT_FALSE(parameters.isEmpty());
    // Lets the one permitted look-up happen before counting starts, so the test does not depend on
    // which tests ran earlier.
    parameters[0]->getName(100);
    const int before = executableLookups.load();
    for (int round = 0; round < 100; ++round)
        for (auto* parameter : parameters)
            parameter->getName(100);
    EXPECT_EQ(executableLookups.load() - before, 0);
}
