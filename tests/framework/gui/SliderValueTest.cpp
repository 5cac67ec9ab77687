// The slider's value model and user input: proportions, steps, value text,
// host-parameter and getter sources, drags, wheel, double-click, typed
// values, the host's change gestures and undo.
#include "framework/core/AudioParameter.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/GUITextField.h"
#include "host/ScreenCapture.h"
#include "tests/framework/gui/TestGuiProduct.h"
#include "tests/support/DisplayTesting.h"
#include "tests/support/PointerTesting.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// What the host sees of one parameter, in order.
struct HostLog : juce::AudioProcessorParameter::Listener
{
    // Both callbacks append to the same list, so `events` keeps values and gestures in the order
    // they arrived, which is what bracketed() judges.
    void parameterValueChanged(int, float v) override
    {
        events.push_back("value");
        values.push_back(v);
    }
    void parameterGestureChanged(int, bool starting) override { events.push_back(starting ? "begin" : "end"); }

    // At least one value, every value inside one open gesture, every gesture closed.
    bool bracketed() const
    {
        // "begin, value, end" passes. A value at depth 0 fails, as do a second "begin" inside an
        // open gesture, an "end" without a beginning and a gesture left open. "begin, end" alone
        // fails too, because `any` stays false.
        int depth = 0;
        bool any = false;
        for (const auto& e : events)
        {
            if (e == "begin")
                ++depth;
            else if (e == "end")
                --depth;
            else if (depth != 1)
                return false;
            else
                any = true;
            if (depth < 0 || depth > 1)
                return false;
        }
        return depth == 0 && any;
    }
    int count(const std::string& kind) const { return static_cast<int>(std::count(events.begin(), events.end(), kind)); }
    void clear()
    {
        events.clear();
        values.clear();
    }

    std::vector<std::string> events;
    std::vector<float> values;
};

KZ::ParameterDescriptor preDelay()
{
    // The default is given in milliseconds, and the two conversions map 0..1 to 0..200, so the
    // parameter starts at 20 / 200 = 0.1. Many expected values below start from that 0.1, and the
    // conversions must stay each other's inverse.
    KZ::ParameterDescriptor d;
    d.id = "preDelay";
    d.name = "Pre Delay";
    d.unit = "ms";
    d.defaultValue = 20.0f;
    d.setup = [](KZ::AudioParameter& p) {
        p.convertFromNormalised = [](float v) { return v * 200.0f; };
        p.convertToNormalised = [](float v) { return v / 200.0f; };
    };
    return d;
}

KZ::ParameterDescriptor mode()
{
    KZ::ParameterDescriptor d;
    d.id = "mode";
    d.name = "Mode";
    // Two steps make three positions: 0, 0.5 and 1.
    d.numberOfSteps = 2;
    return d;
}

KZ::SliderDescription sliderAt(const juce::String& id, int x, std::function<void(KZ::GUISlider&)> setup)
{
    KZ::SliderDescription d;
    d.id = id;
    d.references = { "" };
    // The slider is 40 x 40, which makes (20, 20) its middle. drag(), wheel() and doubleClick()
    // aim at that point, so another size here has to keep it inside.
    d.layout = [x](int part, const std::vector<const KZ::AlignerReference*>&) {
        return part == 0 ? juce::Rectangle<int>(x, 20, 40, 40) : juce::Rectangle<int>(x - 10, 64, 60, 18);
    };
    d.setup = std::move(setup);
    return d;
}

// An editor (not on screen) with a slider on "Pre Delay", one on "Mode" and
// one on a model value in dB behind a getter.
struct SliderRig
{
    SliderRig()
    {
        // The processor takes its parameters from this list while it is being built. The list is
        // therefore filled just before and emptied right after, so that a processor made later
        // does not inherit them.
        nextTestParameters() = { preDelay(), mode() };
        processor = std::make_unique<TestGuiProcessor>();
        nextTestParameters().clear();
        // The lambda keeps `this`, and so does the level getter inside it, so a rig must stay
        // where it was built. It has to be set before the editor is created, because the editor
        // gets its sliders from it.
        processor->describe = [this](KZ::GUIDescription& d) {
            setSizes(d, 300, 120, false);
            d.sliders = { sliderAt("slider_preDelay", 20, [](KZ::GUISlider& s) {
                              s.attachToParameter(0);
                              s.decimals = 1;
                              s.unit = "ms";
                          }),
                          sliderAt("slider_mode", 80, [](KZ::GUISlider& s) { s.attachToParameter(1); }),
                          sliderAt("slider_level", 140, [this](KZ::GUISlider& s) {
                              // The two functions map 0..1 to -60..0 dB and back. The starting
                              // level of -30 gives (-30 + 60) / 60 = 0.5, and 0.75 gives -15.
                              s.setProportionToValueFunction([](int, float p) { return p * 60.0f - 60.0f; });
                              s.setValueToProportionFunction([](int, float v) { return (v + 60.0f) / 60.0f; });
                              s.setValueSource([this](int) { return level; });
                              s.defaultValueFunction = [](int) { return -20.0f; };
                              s.decimals = 1;
                              s.unit = "dB";
                          }) };
        };
        editor.reset(processor->createEditorIfNeeded());
        ours = dynamic_cast<TestGuiEditor*>(editor.get());
        delay = slider("slider_preDelay");
        levelSlider = slider("slider_level");
        // Index 0 is the first entry of the list above, Pre Delay, and the same index
        // slider_preDelay attaches to. What the tests read here is what that slider edits.
        parameter = dynamic_cast<KZ::AudioParameter*>(processor->getParameters()[0]);
        parameter->addListener(&host);
        // Emptied last, so that undoAll() and canUndo() see just the steps a test makes itself.
        processor->undoManager.clearUndoHistory();
    }

    ~SliderRig()
    {
        // `host` is the last member and would be destroyed first, so the parameter has to let go
        // of it here, while both still exist. The editor goes next, before the processor that
        // created it.
        parameter->removeListener(&host);
        editor.reset();
    }

    KZ::GUISlider* slider(const juce::String& id) const
    {
        return dynamic_cast<KZ::GUISlider*>(ours->findElement(id));
    }

    // Undoes every step; returns how many there were.
    int undoAll()
    {
        int steps = 0;
        // undo() returns false once nothing is left, which ends the loop.
        while (processor->undoManager.undo())
            ++steps;
        return steps;
    }

    float level = -30.0f;
    std::unique_ptr<TestGuiProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    TestGuiEditor* ours = nullptr;
    KZ::GUISlider* delay = nullptr;
    KZ::GUISlider* levelSlider = nullptr;
    KZ::AudioParameter* parameter = nullptr;
    HostLog host;
};

// A left-button drag from (20, 20) by `dy` pixels, in steps of at most 10.
void drag(KZ::GUISlider::GSlider& c, float dy, juce::ModifierKeys extra = {})
{
    const juce::Point<float> start { 20.0f, 20.0f };
    const auto mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | extra.getRawFlags());
    // Asked first, as the toolkit does before it delivers a press. The answer is ignored, so the
    // events below reach the slider even when hitTest() refuses the point.
    c.hitTest(20, 20);
    c.mouseDown(PointerTesting::mouseEventOn(c, start, start, mods));
    // A drag of -333 becomes 34 moves of about 9.8 pixels, and a drag of 0 still sends one move.
    // Each position is worked out from the start, so rounding does not add up and the last move
    // lands on the full distance.
    const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(dy) / 10.0f)));
    for (int i = 1; i <= steps; ++i)
        c.mouseDrag(PointerTesting::mouseEventOn(
            c, start.translated(0.0f, dy * static_cast<float>(i) / static_cast<float>(steps)), start, mods));
    c.mouseUp(PointerTesting::mouseEventOn(c, start.translated(0.0f, dy), start, mods.withoutMouseButtons()));
}

void wheel(KZ::GUISlider::GSlider& c, float deltaY, juce::ModifierKeys mods = {})
{
    // The braces zero the other fields, so a test varies nothing but the vertical delta.
    juce::MouseWheelDetails w {};
    w.deltaY = deltaY;
    c.hitTest(20, 20);
    c.mouseWheelMove(PointerTesting::mouseEventOn(c, { 20.0f, 20.0f }, { 20.0f, 20.0f }, mods), w);
}

// The toolkit's order of a double-click: the second mouse-up, then the double-click.
void doubleClick(KZ::GUISlider::GSlider& c)
{
    const juce::Point<float> at { 20.0f, 20.0f };
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    c.hitTest(20, 20);
    // The last argument is the click count: 1 for the first press and release, 2 for the second
    // pair and the double-click itself.
    c.mouseDown(PointerTesting::mouseEventOn(c, at, at, left, 1));
    c.mouseUp(PointerTesting::mouseEventOn(c, at, at, {}, 1));
    c.mouseDown(PointerTesting::mouseEventOn(c, at, at, left, 2));
    c.mouseUp(PointerTesting::mouseEventOn(c, at, at, {}, 2));
    c.mouseDoubleClick(PointerTesting::mouseEventOn(c, at, at, {}, 2));
}

void typeInto(KZ::GUISlider& s, const juce::String& text)
{
    auto* field = s.getTextField();
    // Gaining focus replaces the shown text with the bare number to edit, so it must come before
    // the typed text, which it would otherwise overwrite. The text stays uncommitted until
    // commit() or a press on the knob.
    field->onFocusGained(field->textEditor);
    field->textEditor.setText(text, false);
}

void commit(KZ::GUISlider& s)
{
    auto* field = s.getTextField();
    // Losing focus is what makes the field take the typed text over or throw it away.
    field->onFocusLost(field->textEditor);
}
} // namespace

TEST(SliderValueText, TruncatesTheDecimalTextTowardMinusInfinity)
{
    // The cut goes toward minus infinity, so -2.5678 with one decimal becomes -2.6 and -0.04
    // becomes -0.1. It works on the decimal text and not on the binary number: 0.29f is slightly
    // less than 0.29, and a plain floor of 100 times it would show 0.28. 1234567 turns into
    // 1234570 because six significant digits are kept. Trailing zeros and a minus before zero are
    // dropped.
    const struct
    {
        float value;
        int decimals;
        const char* text;
    } cases[] = {
        { 2.5678f, 2, "2.56" }, { -2.5678f, 1, "-2.6" }, { -6.049f, 1, "-6.1" }, { 0.29f, 2, "0.29" },
        { 4.35f, 2, "4.35" },   { 1.15f, 2, "1.15" },    { 3.0f, 1, "3" },       { 2.9f, 0, "2" },
        { -2.9f, 0, "-3" },     { 0.7f, 1, "0.7" },      { -0.04f, 1, "-0.1" },  { 0.0f, 2, "0" },
        { -0.0f, 1, "0" },      { -9.99f, 1, "-10" },    { 12.5f, 3, "12.5" },   { 1234567.0f, 0, "1234570" },
        { 0.00005f, 2, "0" },   { -0.00005f, 2, "-0.01" }, { 99.999f, 2, "99.99" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(KZ::GUISlider::formatValueText(c.value, c.decimals), juce::String(c.text))
            << c.value << " with " << c.decimals << " decimals";
}

// With fixed decimals the same truncated text, zeros added up to the places.
TEST(SliderValueText, FixedDecimalsKeepEveryPlace)
{
    const struct
    {
        float value;
        int decimals;
        const char* text;
    } cases[] = { { 3.0f, 1, "3.0" },  { 0.4f, 2, "0.40" }, { -6.0f, 1, "-6.0" }, { 2.5678f, 2, "2.56" },
                  { -0.04f, 1, "-0.1" }, { -0.0f, 1, "0.0" }, { 2.9f, 0, "2" },   { 12.5f, 3, "12.500" } };
    for (const auto& c : cases)
        EXPECT_EQ(KZ::GUISlider::padDecimals(KZ::GUISlider::formatValueText(c.value, c.decimals), c.decimals),
                  juce::String(c.text))
            << c.value << " with " << c.decimals << " decimals";
    // Text that is not a number gets no zeros.
    EXPECT_EQ(KZ::GUISlider::padDecimals("inf", 2), "inf");

    // A shown value given back unchanged edits nothing: the unshown digits stay.
    SliderRig rig;
    rig.delay->fixedDecimals = true;
    // 123.456 shows as 123.4. Had the commit parsed the text it was given back, the value would
    // drop to 123.4 and fail the check below by 0.056.
    rig.delay->setValue(123.456f, true, false, 0);
    EXPECT_EQ(rig.delay->getValueText(), "123.4 ms");
    typeInto(*rig.delay, "123.4");
    commit(*rig.delay);
    EXPECT_NEAR(rig.delay->getValue(), 123.456f, 1e-3f);
    rig.delay->setValue(120.0f, true, false, 0);
    EXPECT_EQ(rig.delay->getValueText(), "120.0 ms");
}

TEST(SliderValueText, NumberTextValidity)
{
    // Point and comma both serve as the decimal sign, but one at most. A minus may stand just at
    // the front and, alone, is accepted; the typed-value test below shows it committing as 0.
    // Empty text, blanks and exponents are refused.
    const std::pair<const char*, bool> cases[] = { { "1.5", true },  { "1,5", true },  { "-", true },   { "-0.25", true },
                                                    { "", false },    { "1.5.2", false }, { "5-", false }, { "1,5.", false },
                                                    { "1e3", false }, { "--1", false },   { " 1", false } };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(KZ::GUISlider::isValidNumberText(text), valid) << "\"" << text << "\"";
}

TEST(SliderValueModel, StepsQuantiseProportions)
{
    SliderRig rig;
    auto& s = *rig.levelSlider;
    // The expected numbers follow floor(p * (steps + 1)) / steps, held at 1, which gives each
    // position an equal share of the range. With 4 steps, 0.62 * 5 = 3.1 gives 3 / 4 = 0.75, where
    // rounding 0.62 * 4 = 2.48 would give 0.5. At 1.0 the floor reaches 5 and is held at 4. Zero
    // steps leave the proportion as it is.
    const struct
    {
        int steps;
        float proportion, expected;
    } cases[] = { { 0, 0.37f, 0.37f }, { 1, 0.49f, 0.0f }, { 1, 0.5f, 1.0f }, { 4, 0.62f, 0.75f }, { 4, 1.0f, 1.0f },
                  { 10, 0.0931f, 0.1f } };
    for (const auto& c : cases)
    {
        s.setNumberOfSteps(c.steps);
        s.setValueFromProportion(c.proportion, false, false, 0);
        EXPECT_FLOAT_EQ(s.getProportion(0), c.expected) << c.steps << " steps, " << c.proportion;
    }

    // A parameter with three positions gives two steps.
    auto& m = *rig.slider("slider_mode");
    EXPECT_EQ(m.getNumberOfSteps(), 2);
    // With two steps the borders lie at one third and two thirds: 0.4 * 3 = 1.2 gives position 1
    // of 2, which is 0.5.
    for (const auto& [p, expected] : { std::pair { 0.2f, 0.0f }, { 0.4f, 0.5f }, { 0.8f, 1.0f } })
    {
        m.setValueFromProportion(p, false, false, 0);
        EXPECT_FLOAT_EQ(m.getProportion(0), expected);
    }
}

TEST(SliderValueModel, SourcesGiveProportionValueAndText)
{
    SliderRig rig;
    // The host parameter: its default 20 ms of 200.
    EXPECT_FLOAT_EQ(rig.delay->getProportion(0), 0.1f);
    EXPECT_FLOAT_EQ(rig.delay->getValue(), 20.0f);
    EXPECT_EQ(rig.delay->getValueText(), "20 ms");
    EXPECT_EQ(rig.delay->getTextField()->textEditor.getText(), "20 ms");
    // The slider and the editor must agree on the index: the second question goes through the
    // editor with the slider's component. A slider without a parameter answers -1.
    EXPECT_EQ(rig.delay->getControlParameterIndex(nullptr), 0);
    EXPECT_EQ(rig.ours->getControlParameterIndex(*rig.delay->getSliderComponent()), 0);
    // The getter: -30 dB of -60..0.
    EXPECT_FLOAT_EQ(rig.levelSlider->getProportion(0), 0.5f);
    EXPECT_EQ(rig.levelSlider->getTextField()->textEditor.getText(), "-30 dB");
    EXPECT_EQ(rig.levelSlider->getControlParameterIndex(nullptr), -1);

    // An index past the list detaches; the step count stays.
    auto& m = *rig.slider("slider_mode");
    m.attachToParameter(999);
    EXPECT_EQ(m.getParameter(), nullptr);
    EXPECT_EQ(m.getControlParameterIndex(nullptr), -1);
    EXPECT_EQ(m.getNumberOfSteps(), 2);
}

TEST(SliderValueModel, FrameTickFollowsSourcesWithoutReportingUserChanges)
{
    SliderRig rig;
    for (auto* s : { rig.delay, rig.levelSlider })
    {
        int values = 0, user = 0;
        s->valueChanged.connect(s, [&](int, float) { ++values; });
        s->userValueChanged.connect(s, [&](int, float) { ++user; });
        // Both sliders took their source's value when they were built, so the first tick has
        // nothing new to report.
        s->frameTick();
        EXPECT_EQ(values, 0) << "an unchanged source emits nothing";
        // setValue() changes the parameter without telling its listeners, so the empty host log at
        // the end of the test can be blamed on nothing but the sliders.
        if (s == rig.delay)
            rig.parameter->setValue(0.5f); // as the host would
        else
            rig.level = -6.0f;
        s->frameTick();
        // The second tick finds the value already taken over, so the count must stay at 1.
        s->frameTick();
        EXPECT_EQ(values, 1);
        EXPECT_EQ(user, 0);
    }
    EXPECT_FLOAT_EQ(rig.delay->getValue(), 100.0f);
    EXPECT_EQ(rig.delay->getTextField()->textEditor.getText(), "100 ms");
    EXPECT_FLOAT_EQ(rig.levelSlider->getProportion(0), 0.9f);
    EXPECT_TRUE(rig.host.events.empty()) << "refreshes never tell the host";
}

TEST(SliderValueModel, EnabledStateAppliesOnce)
{
    SliderRig rig;
    auto& s = *rig.delay;
    s.setEnabledState(true, true, 0.4f);
    EXPECT_TRUE(s.isEnabledState());
    s.setEnabledState(false, false, 0.4f);
    EXPECT_FALSE(s.isEnabledState());
    EXPECT_NEAR(s.getSliderComponent()->getAlpha(), 0.4f, 0.01f);
    EXPECT_TRUE(s.getTextField()->textEditor.getText().isEmpty());
    // A different alpha is set by hand so that the next call can show it does nothing: had it been
    // applied again, the alpha would be 0.1.
    s.setAlpha(0.8f);
    s.setEnabledState(false, false, 0.1f);
    EXPECT_NEAR(s.getSliderComponent()->getAlpha(), 0.8f, 0.01f) << "the same state changes nothing";
    EXPECT_FALSE(s.getSliderComponent()->hitTest(20, 20)) << "a disabled slider takes no clicks";
    // drag() ignores the hit test, so this shows that the mouse handlers themselves refuse a
    // disabled slider. Neither the value nor the host may notice.
    drag(*s.getSliderComponent(), -100.0f);
    EXPECT_FLOAT_EQ(s.getProportion(0), 0.1f);
    EXPECT_TRUE(rig.host.events.empty());
    s.setEnabledState(true, true, 0.4f);
    EXPECT_EQ(s.getTextField()->textEditor.getText(), "20 ms");
}

TEST(SliderInput, DragsChangeTheParameterInsideOneGestureWithOneUndoStep)
{
    // Each drag starts from 0.1, and 333 pixels cover the whole range. Shift scales the movement
    // by 0.3, and ctrl on top by 0.3 again, hence 0.09. The full travel up would reach 1.1 and
    // half the travel down -0.4; both are held at the ends.
    const struct
    {
        const char* what;
        float dy;
        juce::ModifierKeys mods;
        float expected;
    } cases[] = {
        { "full travel up", -333.0f, {}, 1.0f },
        { "half travel down", 166.5f, {}, 0.0f },
        { "fine (shift)", -100.0f, juce::ModifierKeys::shiftModifier, 0.1f + 0.3f * 100.0f / 333.0f },
        { "finer (shift and ctrl)", -100.0f, juce::ModifierKeys(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier),
          0.1f + 0.09f * 100.0f / 333.0f },
        { "alt does nothing", -100.0f, juce::ModifierKeys::altModifier, 0.1f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SliderRig rig;
        drag(*rig.delay->getSliderComponent(), c.dy, c.mods);
        EXPECT_NEAR(rig.parameter->getValue(), c.expected, 1e-4f);
        EXPECT_NEAR(rig.delay->getProportion(0), c.expected, 1e-4f);
        EXPECT_EQ(rig.host.count("begin"), 1);
        EXPECT_EQ(rig.host.count("end"), 1);
        // bracketed() also wants at least one value, so even the drag with alt, which ends where
        // it began, has to send one to the host.
        EXPECT_TRUE(rig.host.bracketed());
        EXPECT_FALSE(rig.parameter->isInGesture());
        // A click without a move is one step too, from the value to itself.
        EXPECT_EQ(rig.undoAll(), 1);
        EXPECT_FLOAT_EQ(rig.parameter->getValue(), 0.1f);
        // Undo changes the parameter alone; the tick then brings the slider back in line with it.
        rig.delay->frameTick();
        EXPECT_FLOAT_EQ(rig.delay->getProportion(0), 0.1f);
    }
}

TEST(SliderInput, DragStopsAtTheEndsOrWrapsAround)
{
    SliderRig rig;
    auto& c = *rig.delay->getSliderComponent();
    drag(c, -450.0f);
    EXPECT_FLOAT_EQ(rig.delay->getProportion(0), 1.0f);
    // With these parameters, a whole turn and false as the last argument, the range closes into a
    // ring: 0.9 plus 0.3 runs past 1 and comes out at 0.2.
    rig.delay->setRotaryParameters(0.0f, juce::MathConstants<float>::twoPi, false);
    rig.delay->setValueFromProportion(0.9f, false, false, 0);
    drag(c, -0.3f * 333.0f);
    EXPECT_NEAR(rig.delay->getProportion(0), 0.2f, 1e-3f);
}

TEST(SliderInput, SmallMovesAddUpUntilTheyCrossAStep)
{
    SliderRig rig;
    auto& s = *rig.levelSlider;
    s.setNumberOfSteps(10);
    s.setValueFromProportion(0.0f, false, false, 0);
    auto& c = *s.getSliderComponent();
    const juce::Point<float> start { 20.0f, 20.0f };
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    c.hitTest(20, 20);
    c.mouseDown(PointerTesting::mouseEventOn(c, start, start, left));
    // A proportion leaves position 0 of 10 at 1/11, about 30.3 pixels, so 30 stays and 31 moves on
    // to 0.1. Counting then starts again from the quantised value: at 58 pixels, 0.1 + 27 / 333 =
    // 0.181 is just short of 2/11 = 0.1818, and at 59 it is 0.184. Measured from the press
    // instead, 59 pixels would give 0.177 and no second step.
    const std::pair<float, float> steps[] = { { 30.0f, 0.0f }, { 31.0f, 0.1f }, { 58.0f, 0.1f }, { 59.0f, 0.2f } };
    for (const auto& [pixels, expected] : steps)
    {
        c.mouseDrag(PointerTesting::mouseEventOn(c, start.translated(0.0f, -pixels), start, left));
        EXPECT_FLOAT_EQ(s.getProportion(0), expected) << pixels << " pixels";
    }
    c.mouseUp(PointerTesting::mouseEventOn(c, start.translated(0.0f, -59.0f), start, {}));
}

TEST(SliderInput, WheelTurnsStepTheValueInsideAGestureWithAnUndoStep)
{
    // A plain turn moves the value by 0.02. Shift multiplies that by 0.31, giving 0.0062, and ctrl
    // on top by 0.31 again, giving 0.001922. With steps set, a turn goes on by one whole step,
    // here from 0 to 1/4.
    const struct
    {
        const char* what;
        float deltaY;
        juce::ModifierKeys mods;
        int steps;
        float expected;
    } cases[] = {
        { "up", 0.5f, {}, 0, 0.12f },
        { "down", -0.5f, {}, 0, 0.08f },
        { "fine up", 0.5f, juce::ModifierKeys::shiftModifier, 0, 0.1062f },
        { "finer up", 0.5f, juce::ModifierKeys(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier), 0,
          0.1f + 0.001922f },
        { "no delta counts as down", 0.0f, {}, 0, 0.08f },
        { "one step of four", 0.5f, {}, 4, 0.25f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SliderRig rig;
        rig.delay->setNumberOfSteps(c.steps);
        if (c.steps != 0)
            rig.delay->setValueFromProportion(0.0f, false, false, 0);
        // Emptied after the preparation, so that bracketed() judges nothing but the wheel's own
        // events.
        rig.host.clear();
        const float before = rig.parameter->getValue();
        wheel(*rig.delay->getSliderComponent(), c.deltaY, c.mods);
        EXPECT_NEAR(rig.parameter->getValue(), c.expected, 1e-5f);
        EXPECT_TRUE(rig.host.bracketed());
        EXPECT_EQ(rig.undoAll(), 1);
        EXPECT_FLOAT_EQ(rig.parameter->getValue(), before);
    }
}

TEST(SliderInput, DoubleClickResetsToTheDefaultAsOneUndoStepAfterTheFirstClick)
{
    SliderRig rig;
    // Puts the parameter at 150 / 200 = 0.75 without an undo step, as the two undos below use up
    // the whole history.
    rig.delay->setValue(150.0f, true, false, 0);
    rig.host.clear();
    doubleClick(*rig.delay->getSliderComponent());
    EXPECT_FLOAT_EQ(rig.parameter->getValue(), rig.parameter->getDefaultValue());
    EXPECT_FLOAT_EQ(rig.delay->getValue(), 20.0f);
    EXPECT_EQ(rig.host.count("begin"), 2) << "the first click, then the second with the double-click";
    EXPECT_TRUE(rig.host.bracketed());
    EXPECT_FALSE(rig.parameter->isInGesture());
    EXPECT_TRUE(rig.processor->undoManager.undo());
    EXPECT_FLOAT_EQ(rig.parameter->getValue(), 0.75f) << "the step goes back to before the double-click";
    // The remaining step belongs to the first click, from 0.75 to 0.75. Both steps must be redone
    // to get back to the default.
    EXPECT_TRUE(rig.processor->undoManager.undo());
    EXPECT_FALSE(rig.processor->undoManager.canUndo());
    EXPECT_TRUE(rig.processor->undoManager.redo());
    EXPECT_TRUE(rig.processor->undoManager.redo());
    EXPECT_FLOAT_EQ(rig.parameter->getValue(), 0.1f);

    // A getter slider returns to its default value and reports the edit.
    int doubles = 0;
    std::vector<float> user;
    rig.levelSlider->doubleClicked.connect(rig.levelSlider, [&] { ++doubles; });
    rig.levelSlider->userValueChanged.connect(rig.levelSlider, [&](int, float v) { user.push_back(v); });
    doubleClick(*rig.levelSlider->getSliderComponent());
    EXPECT_EQ(doubles, 1);
    ASSERT_FALSE(user.empty());
    // The last report counts, since the two presses before the double-click may report values too.
    EXPECT_FLOAT_EQ(user.back(), -20.0f);
}

TEST(SliderInput, GetterSliderReportsEditsForThePageToKeep)
{
    SliderRig rig;
    auto& s = *rig.levelSlider;
    std::vector<std::pair<int, float>> user, ended;
    int downs = 0;
    s.userValueChanged.connect(&s, [&](int h, float v) { user.emplace_back(h, v); });
    s.dragEnded.connect(&s, [&](int h, float p) { ended.emplace_back(h, p); });
    s.mouseDownSignal.connect(&s, [&](int, const juce::MouseEvent&) { ++downs; });
    // A quarter of the travel up takes 0.5 to 0.75, which is 0.75 * 60 - 60 = -15 dB.
    drag(*s.getSliderComponent(), -0.25f * 333.0f);
    EXPECT_EQ(downs, 1);
    ASSERT_FALSE(user.empty());
    EXPECT_EQ(user.back().first, 0);
    EXPECT_NEAR(user.back().second, -15.0f, 0.05f);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_FLOAT_EQ(ended.front().second, 0.5f) << "the proportion the drag started from";
    EXPECT_FALSE(rig.processor->undoManager.canUndo()) << "the page records its own undo";
    // The page keeps the value; the getter follows it.
    rig.level = user.back().second;
    s.frameTick();
    EXPECT_NEAR(s.getValue(), -15.0f, 0.05f);
}

TEST(SliderInput, TypedValuesCommitWithinRangeInsideAGestureWithAnUndoStep)
{
    // The unit is ignored and a comma works as a point. 200 is still inside the range, whereas 250
    // and -1 are refused outright instead of being moved to the nearest end. "20" is what the
    // field already shows and counts as no edit, so it leaves neither a gesture nor an undo step.
    const struct
    {
        const char* typed;
        bool commits;
        float value;
    } cases[] = {
        { "35,5 ms", true, 35.5f }, { "120", true, 120.0f }, { "-", true, 0.0f },      { "200", true, 200.0f },
        { "1.5.2", false, 20.0f },  { "5-", false, 20.0f },  { "250", false, 20.0f }, { "-1", false, 20.0f },
        { "", false, 20.0f },       { "20", false, 20.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        SliderRig rig;
        auto& field = rig.delay->getTextField()->textEditor;
        rig.delay->getTextField()->onFocusGained(field);
        EXPECT_EQ(field.getText(), "20") << "the bare number to edit";
        field.setText(c.typed, false);
        commit(*rig.delay);
        EXPECT_NEAR(rig.delay->getValue(), c.value, 1e-3f);
        EXPECT_NEAR(rig.parameter->convertFromNormalised(rig.parameter->getValue()), c.value, 1e-3f);
        // The field returns to the full text either way: "35.5 ms" after a commit, "20 ms" after a
        // refusal.
        EXPECT_EQ(field.getText(), rig.delay->getValueText());
        if (c.commits)
        {
            EXPECT_TRUE(rig.host.bracketed());
            EXPECT_EQ(rig.undoAll(), 1);
            rig.delay->frameTick();
            EXPECT_NEAR(rig.delay->getValue(), 20.0f, 1e-3f);
        }
        else
        {
            EXPECT_TRUE(rig.host.events.empty());
            EXPECT_FALSE(rig.processor->undoManager.canUndo());
        }
    }
}

TEST(SliderInput, TypedValueKeepsTheUnshownDigitsWhenLeftUnchanged)
{
    SliderRig rig;
    // The same rule as with fixed decimals, here also for the host and the undo history: giving
    // back the shown text opens no gesture and records no step.
    rig.delay->setValue(123.456f, false, false, 0);
    EXPECT_EQ(rig.delay->getValueText(), "123.4 ms");
    typeInto(*rig.delay, "123.4");
    commit(*rig.delay);
    EXPECT_NEAR(rig.delay->getValue(), 123.456f, 1e-3f);
    EXPECT_TRUE(rig.host.events.empty());
    EXPECT_FALSE(rig.processor->undoManager.canUndo());
}

TEST(SliderInput, ClickingTheKnobWhileTypingCommitsTheTypedValueFirst)
{
    SliderRig rig;
    // No commit() follows, so the text is still pending when the press arrives.
    typeInto(*rig.delay, "50");
    drag(*rig.delay->getSliderComponent(), -33.0f);
    // The drag has to start from the typed 50 / 200 = 0.25. If the press left the text for later,
    // it would start from 0.1.
    EXPECT_NEAR(rig.delay->getProportion(0), 0.25f + 33.0f / 333.0f, 1e-4f);
    // One gesture for the typed value and one for the drag, in that order and not nested, with an
    // undo step each. The undos below therefore pass through 50 on the way back to 20.
    EXPECT_EQ(rig.host.count("begin"), 2);
    EXPECT_TRUE(rig.host.bracketed());
    // The later focus loss finds the value shown and changes nothing.
    commit(*rig.delay);
    EXPECT_EQ(rig.host.count("begin"), 2);
    EXPECT_TRUE(rig.processor->undoManager.undo());
    rig.delay->frameTick();
    EXPECT_NEAR(rig.delay->getValue(), 50.0f, 1e-3f);
    EXPECT_TRUE(rig.processor->undoManager.undo());
    rig.delay->frameTick();
    EXPECT_NEAR(rig.delay->getValue(), 20.0f, 1e-3f);
}

TEST(SliderLifecycle, RemovingASliderTakesItsValueFieldAlong)
{
    SliderRig rig;
    ASSERT_NE(rig.ours->findElement("slider_preDelay__textField"), nullptr);
    rig.ours->removeElement("slider_preDelay", false);
    EXPECT_EQ(rig.ours->findElement("slider_preDelay"), nullptr);
    // The slider is gone at once, but its field may need the message loop to run before it goes.
    // The wait ends as soon as the field has disappeared and gives up after about two more
    // seconds.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    for (int i = 0; i < 100 && rig.ours->findElement("slider_preDelay__textField") != nullptr; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(rig.ours->findElement("slider_preDelay__textField"), nullptr);
}

// The same edits as the toolkit delivers them from a window: hit tests, click
// counting and the double-click after the second mouse-up.
TEST(SliderInput, EditsThroughTheWindowReachTheHostAndTheUndoHistory)
{
    if (! DisplayTesting::hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    SliderRig rig;
    // Declared after the rig, so the window is taken down before the editor it shows.
    DisplayTesting::BorderlessWindow window(*rig.editor);
    auto* peer = rig.editor->getPeer();
    ASSERT_NE(peer, nullptr);
    const auto knob = rig.editor->getLocalPoint(rig.delay->getSliderComponent(), juce::Point<float>(20.0f, 20.0f));
    // The peer expects positions relative to its own window, so the knob's middle goes from the
    // slider to the editor, on to the screen and back into the peer.
    const auto at = peer->globalToLocal(rig.editor->localPointToGlobal(knob));
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    // The events carry made-up times, because JUCE decides by the time between presses whether
    // they form a double-click. Steps of 40 ms keep two clicks together however slowly the test
    // runs, and an extra second separates the parts.
    auto time = juce::Time::currentTimeMillis();
    const auto send = [&](juce::Point<float> p, juce::ModifierKeys mods) {
        time += 40;
        peer->handleMouseEvent(mouse, p, mods, 0.0f, 0.0f, time);
    };
    // A move without a button puts the mouse over the knob before the first press.
    send(at, {});

    // A drag up by a tenth of the travel, then a double-click.
    send(at, left);
    // Ten moves of 3.33 pixels make 33.3, a tenth of the travel, so the value goes from 0.1 to
    // 0.2.
    for (int i = 1; i <= 10; ++i)
        send(at.translated(0.0f, -3.33f * static_cast<float>(i)), left);
    send(at.translated(0.0f, -33.3f), {});
    EXPECT_NEAR(rig.parameter->getValue(), 0.2f, 1e-3f);
    time += 1000; // not part of the double-click
    send(at, {});
    for (int click = 0; click < 2; ++click)
    {
        send(at, left);
        send(at, {});
    }
    EXPECT_FLOAT_EQ(rig.parameter->getValue(), 0.1f);
    EXPECT_EQ(rig.host.count("begin"), 3) << "the drag, the first click, the second click with the double-click";
    EXPECT_TRUE(rig.host.bracketed());

    // A wheel turn up.
    juce::MouseWheelDetails wheelUp {};
    wheelUp.deltaY = 0.5f;
    time += 1000;
    peer->handleMouseWheel(mouse, at, time, wheelUp);
    EXPECT_NEAR(rig.parameter->getValue(), 0.12f, 1e-5f);
    EXPECT_TRUE(rig.host.bracketed());

    // Newest step first, each with the value found after undoing it. The first click went from 0.2
    // to 0.2, so undoing it changes nothing, but it still takes up a step. The drag's undo ends at
    // the default.
    const std::pair<float, const char*> history[] = { { 0.1f, "wheel" }, { 0.2f, "double-click" }, { 0.2f, "first click" },
                                                      { 0.1f, "drag" } };
    for (const auto& [value, step] : history)
    {
        EXPECT_TRUE(rig.processor->undoManager.undo()) << step;
        EXPECT_NEAR(rig.parameter->getValue(), value, 1e-3f) << "after undoing the " << step;
    }
    EXPECT_FALSE(rig.processor->undoManager.canUndo());
}

// A slider the page disables while the mouse holds it (a selection change, a
// mode switch) still closes what the press opened: the host's gesture on its
// parameter, or the page's own on a slider without one. Through the window,
// with the toolkit's click counting.
TEST(SliderInput, ASliderDisabledWhileHeldClosesItsGestureOnRelease)
{
    if (! DisplayTesting::hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    SliderRig rig;
    DisplayTesting::BorderlessWindow window(*rig.editor);
    DisplayTesting::parkPointer();
    auto* peer = rig.editor->getPeer();
    ASSERT_NE(peer, nullptr);
    // Goes up with a press and down with the end of a drag, so 0 after a case means that each
    // press was matched. It is never reset, and an imbalance would carry over into the next case.
    int pageGestures = 0;
    rig.levelSlider->mouseDownSignal.connect(rig.levelSlider, [&](int, const juce::MouseEvent&) { ++pageGestures; });
    rig.levelSlider->dragEnded.connect(rig.levelSlider, [&](int, float) { --pageGestures; });
    auto time = juce::Time::currentTimeMillis();
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    struct Case
    {
        const char* what;
        KZ::GUISlider* slider;
        int clicks; // the slider is disabled after the last click's press
        bool drag;
    };
    // The first two cases cover the host's gesture, once in a plain drag and once in the second
    // press of a double-click. The third uses the slider without a parameter, where the page's
    // signals are all there is to close.
    for (const auto& c : { Case { "a drag", rig.delay, 1, true }, Case { "a double-click", rig.delay, 2, false },
                           Case { "a page's drag", rig.levelSlider, 1, true } })
    {
        SCOPED_TRACE(c.what);
        rig.host.clear();
        // The case before leaves its slider disabled, and the first two share one, so it has to be
        // enabled again.
        c.slider->setEnabledState(true, true, 0.5f);
        const auto knob = rig.editor->getLocalPoint(c.slider->getSliderComponent(), juce::Point<float>(20.0f, 20.0f));
        const auto at = peer->globalToLocal(rig.editor->localPointToGlobal(knob));
        const auto send = [&](juce::Point<float> p, juce::ModifierKeys mods) {
            time += 40;
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, p, mods, 0.0f, 0.0f, time);
        };
        time += 1000; // no double-click with the case before
        send(at, {});
        for (int click = 1; click <= c.clicks; ++click)
        {
            send(at, left);
            if (c.drag)
                send(at.translated(0.0f, -20.0f), left);
            // Falls between the press, with its move if there is one, and the release. In the
            // double-click case the first click completes normally and the slider is disabled
            // during the second.
            if (click == c.clicks)
                c.slider->setEnabledState(false, true, 0.5f);
            send(c.drag ? at.translated(0.0f, -20.0f) : at, {});
        }
        // A move to an empty corner without a button ends the mouse's stay on the slider before
        // the gestures are checked.
        send({ 2.0f, 2.0f }, {});
        EXPECT_FALSE(rig.parameter->isInGesture());
        // The host log is emptied for each case. For the page's drag both counts should be 0, as
        // that slider has no parameter.
        EXPECT_EQ(rig.host.count("begin"), rig.host.count("end"));
        EXPECT_EQ(pageGestures, 0);
    }
}

TEST(SliderLifecycle, ASliderMadeAtRunTimeBringsItsValueField)
{
    SliderRig rig;
    // The slider comes after the editor was built, so this one call has to create the value field,
    // register it under its own id and lay out both parts. No tick follows, so the text must be
    // there already.
    auto* made = rig.ours->createElementAndLayout<KZ::GUISlider>(sliderAt("slider_late", 200, [](KZ::GUISlider& s) {
        s.attachToParameter(0);
        s.unit = "ms";
    }));
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->getTextField(), nullptr);
    EXPECT_EQ(rig.ours->findElement("slider_late__textField"), made->getTextField());
    EXPECT_EQ(made->getSliderComponent()->getBounds(), juce::Rectangle<int>(200, 20, 40, 40));
    EXPECT_EQ(made->getTextField()->getBounds(), juce::Rectangle<int>(190, 64, 60, 18));
    EXPECT_EQ(made->getTextField()->textEditor.getText(), "20 ms");
    // The element's bounds enclose both parts: x from 190 to 250, set by the field, and y from the
    // knob's top at 20 to the field's bottom at 64 + 18 = 82.
    EXPECT_EQ(made->getBounds(), juce::Rectangle<int>(190, 20, 60, 62));
}
