// The control attachment on its own: a slider and a switch bound to a plain
// model value through it, with every call of the binding logged.
#include "framework/gui/ControlAttachment.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUISlider.h"
#include "tests/framework/gui/TestGuiProduct.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct BoundModel
{
    float value = 0.25f;
    std::vector<std::string> calls;

    KZ::ControlBinding binding()
    {
        KZ::ControlBinding b;
        b.read = [this] { return value; };
        b.write = [this](float v) {
            calls.push_back("write");
            value = v;
        };
        b.beginGesture = [this] { calls.push_back("begin"); };
        b.endGesture = [this] { calls.push_back("end"); };
        b.requestAutomation = [this] { calls.push_back("automation"); };
        return b;
    }
};

juce::MouseEvent mouseAt(juce::Component& c, juce::ModifierKeys mods, int clicks = 1)
{
    const auto at = c.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
             at, now, clicks, false };
}

// An editor (not on screen) with "slider_bound" and the toggle "button_bound" on one model each.
struct AttachmentRig
{
    AttachmentRig()
    {
        processor = std::make_unique<TestGuiProcessor>();
        processor->describe = [this](KZ::GUIDescription& d) {
            setSizes(d, 200, 120, false);
            KZ::SliderDescription s;
            s.id = "slider_bound";
            s.references = { "" };
            s.layout = [](int part, const std::vector<const KZ::AlignerReference*>&) {
                return part == 0 ? juce::Rectangle<int>(20, 20, 40, 40) : juce::Rectangle<int>(10, 64, 60, 18);
            };
            s.setup = [this](KZ::GUISlider& slider) { KZ::SliderAttachment::attach(slider, knob.binding()); };
            d.sliders.push_back(std::move(s));
            KZ::ButtonDescription b;
            b.id = "button_bound";
            b.references = { "" };
            b.layout = [](int, const std::vector<const KZ::AlignerReference*>&) { return juce::Rectangle<int>(100, 20, 60, 20); };
            b.toggles = true;
            b.setup = [this](KZ::GUIButton& button) {
                KZ::ButtonAttachment::attach(
                    button, toggle.binding(), [](bool on) { return on ? 1.0f : 0.0f; }, [](float v) { return v > 0.5f; });
            };
            d.buttons.push_back(std::move(b));
        };
        editor.reset(processor->createEditorIfNeeded());
        ours = dynamic_cast<TestGuiEditor*>(editor.get());
    }

    KZ::GUISlider& slider() const { return *dynamic_cast<KZ::GUISlider*>(ours->findElement("slider_bound")); }
    KZ::GUIButton& button() const { return *dynamic_cast<KZ::GUIButton*>(ours->findElement("button_bound")); }

    BoundModel knob, toggle;
    std::unique_ptr<TestGuiProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    TestGuiEditor* ours = nullptr;
};

using Calls = std::vector<std::string>;
} // namespace

// The poll shows a model change without writing it back; a drag writes
// inside one gesture; an Alt-press offers the value and writes nothing.
TEST(ControlAttachment, PollShowsTheModelAndOnlyUserEditsWriteInsideTheGesture)
{
    AttachmentRig rig;
    auto& s = rig.slider();
    rig.knob.value = 0.75f;
    rig.ours->frameTick();
    EXPECT_FLOAT_EQ(s.getValue(), 0.75f);
    EXPECT_EQ(rig.knob.calls, Calls {});

    auto& c = *s.getSliderComponent();
    const auto centre = c.getLocalBounds().getCentre();
    ASSERT_TRUE(c.hitTest(centre.x, centre.y));
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    const auto down = mouseAt(c, left);
    c.mouseDown(down);
    c.mouseDrag(down.withNewPosition(down.position.translated(0.0f, 20.0f)));
    c.mouseUp(down);
    ASSERT_GE(rig.knob.calls.size(), 3u);
    EXPECT_EQ(rig.knob.calls.front(), "begin");
    EXPECT_EQ(rig.knob.calls.back(), "end");
    EXPECT_LT(rig.knob.value, 0.75f);

    rig.knob.calls.clear();
    const juce::ModifierKeys altLeft(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    c.mouseDown(mouseAt(c, altLeft));
    c.mouseUp(mouseAt(c, altLeft));
    EXPECT_EQ(rig.knob.calls, (Calls { "begin", "automation", "end" }));

    // The switch: a click writes the value it asks for, an Alt-click only offers it.
    auto& inner = rig.button().getInnerButton();
    inner.mouseDown(mouseAt(inner, left));
    inner.mouseUp(mouseAt(inner, left));
    EXPECT_EQ(rig.toggle.calls, (Calls { "begin", "write", "end" }));
    EXPECT_EQ(rig.toggle.value, 1.0f);
    rig.toggle.calls.clear();
    inner.mouseDown(mouseAt(inner, altLeft));
    inner.mouseUp(mouseAt(inner, altLeft));
    EXPECT_EQ(rig.toggle.calls, (Calls { "begin", "automation", "end" }));
    EXPECT_EQ(rig.toggle.value, 1.0f);
}

// A control removed while held (a page rebuilt, the editor closed) closes
// the gesture its press opened, once.
TEST(ControlAttachment, AControlThatGoesWhileHeldClosesItsGestureOnce)
{
    AttachmentRig rig;
    auto& c = *rig.slider().getSliderComponent();
    const auto centre = c.getLocalBounds().getCentre();
    ASSERT_TRUE(c.hitTest(centre.x, centre.y));
    c.mouseDown(mouseAt(c, juce::ModifierKeys::leftButtonModifier));
    auto& inner = rig.button().getInnerButton();
    inner.mouseDown(mouseAt(inner, juce::ModifierKeys::leftButtonModifier));
    rig.ours->removeElement("slider_bound", false);
    rig.ours->removeElement("button_bound", false);
    EXPECT_EQ(rig.knob.calls, (Calls { "begin", "end" }));
    // The switch clicks on the press.
    EXPECT_EQ(rig.toggle.calls, (Calls { "begin", "write", "end" }));
    rig.editor.reset();
    EXPECT_EQ(rig.knob.calls.size(), 2u);
}
