// Both editors draw only when what they show changes: nothing at rest, a
// frame for a change and then rest again, meters that fall until they rest,
// and nothing at all while the host hides the window they sit in. Each sits
// in a host's window as a VST3 host on Linux embeds it, and is turned by the
// mouse wheel through its window as a user turns it.
#include "framework/gui/GUIMetering.h"
#include "framework/gui/GUISlider.h"
#include "host/ScreenCapture.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/shell/PluginEditor.h"
#include "plugin/model/PannerManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "send/editor/PluginEditor.h"
#include "tests/send/SendTestSupport.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using DisplayTesting::hasDisplay;
using DisplayTesting::pumpUntil;

namespace
{
void wait(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

// One of the two editors, made by its processor as a host makes it, in a host's window.
struct OpenedEditor
{
    virtual ~OpenedEditor()
    {
        window.reset();
        editor.reset();
    }

    // The knob the wheel turns, and what its processor plays.
    virtual const char* knobId() const = 0;
    virtual void play(float amplitude) = 0;

    void open(juce::AudioProcessor& processor)
    {
        TestHost::initialiseX11();
        editor.reset(processor.createEditorIfNeeded());
        ours = dynamic_cast<KZ::PluginEditorCommons*>(editor.get());
        ASSERT_NE(ours, nullptr);
        view = ours->getMainView();
        ASSERT_NE(view, nullptr);
        window = std::make_unique<DisplayTesting::HostWindow>(*editor);
        // Long enough for what opening starts (the send's "no audio" notice after ten silent ticks).
        ASSERT_TRUE(DisplayTesting::settle(*view, 20000, 500));
    }

    KZ::GUISlider& knob() const
    {
        auto* slider = dynamic_cast<KZ::GUISlider*>(ours->findElement(knobId()));
        EXPECT_NE(slider, nullptr) << knobId();
        return *slider;
    }

    // A wheel step over the knob, delivered through the editor's window.
    void turn(float delta)
    {
        auto* peer = editor->getPeer();
        ASSERT_NE(peer, nullptr);
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = delta;
        // In the window: the surface's content may be drawn zoomed.
        const auto at = editor->getLocalArea(view, knob().getBoundsInEditor()).getCentre().toFloat();
        peer->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, at, juce::Time::currentTimeMillis(), wheel);
    }

    juce::Image shot(const juce::String& name) const
    {
        auto picture = TestHost::captureScreenArea(editor->getScreenBounds());
        EXPECT_TRUE(DisplayTesting::saveArtifact(picture, name));
        return picture;
    }

    // Whether two shots differ inside the knob's area.
    bool knobDiffers(const juce::Image& a, const juce::Image& b) const
    {
        const auto area = editor->getLocalArea(view, knob().getBoundsInEditor()).getIntersection(a.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return true;
        return false;
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    KZ::PluginEditorCommons* ours = nullptr;
    KZ::OpenGLComponent* view = nullptr;
    std::unique_ptr<DisplayTesting::HostWindow> window;
};

struct MainEditor : OpenedEditor
{
    // `tour`: the first-start tour stays open, as a new user opens the editor.
    explicit MainEditor(bool tour = false)
    {
        processor.prepareToPlay(48000.0, 512);
        open(processor);
        if (auto* main = dynamic_cast<PluginEditor*>(ours); main != nullptr && ! tour)
            main->getHelpOverlays().close();
        // The position knobs turn the selection.
        processor.getPannerManager().selectSource(0);
        if (view != nullptr)
            DisplayTesting::settle(*view, 20000, 500);
    }
    ~MainEditor() override
    {
        window.reset();
        editor.reset();
        processor.releaseResources();
    }
    const char* knobId() const override { return "slider_sourceX"; }
    void play(float amplitude) override
    {
        juce::AudioBuffer<float> block(2, 512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample(c, i, amplitude * std::sin(0.05f * static_cast<float>(i + 100 * c)));
        juce::MidiBuffer midi;
        processor.processBlock(block, midi);
    }
    PluginProcessor processor;
};

struct SendEditor : OpenedEditor
{
    SendEditor() : send(SendTest::makeSend(SendTest::unusedChannel())) { open(*send); }
    // The editor goes before its processor, as a host closes them.
    ~SendEditor() override
    {
        window.reset();
        editor.reset();
    }
    const char* knobId() const override { return "slider_gain"; }
    void play(float amplitude) override
    {
        juce::AudioBuffer<float> block(2, 480);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 480; ++i)
                block.setSample(c, i, amplitude * std::sin(0.0654f * static_cast<float>(i)));
        SendTest::process(*send, block);
    }
    std::unique_ptr<Pellis::PluginProcessor> send;
};

std::unique_ptr<OpenedEditor> openEditor(bool main)
{
    if (main)
        return std::make_unique<MainEditor>();
    return std::make_unique<SendEditor>();
}

class EditorAtRest : public ::testing::TestWithParam<bool>
{
};
} // namespace

TEST_P(EditorAtRest, DrawsNothingUntilAChangeThenOneFrameAndRestsAgain)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    auto e = openEditor(GetParam());
    ASSERT_TRUE(e->view != nullptr && e->view->isShown());
    auto& view = *e->view;

    // At rest: not one frame, not even one the toolkit composites for itself.
    int started = view.framesStarted.load();
    wait(1000);
    EXPECT_EQ(view.framesStarted.load(), started) << "frames at rest";
    const auto before = e->shot(juce::String("rest-") + (GetParam() ? "main" : "send") + "-before.png");

    // A wheel step turns the knob: it is drawn, then the editor rests again.
    const float value = e->knob().getValue();
    const int rendered = view.framesRendered.load();
    e->turn(0.25f);
    EXPECT_NE(e->knob().getValue(), value);
    ASSERT_TRUE(DisplayTesting::settle(view));
    EXPECT_GT(view.framesRendered.load(), rendered);
    const auto after = e->shot(juce::String("rest-") + (GetParam() ? "main" : "send") + "-turned.png");
    EXPECT_TRUE(e->knobDiffers(before, after)) << "the turned knob is on the screen";
    started = view.framesStarted.load();
    wait(1000);
    EXPECT_EQ(view.framesStarted.load(), started) << "frames after the change";
}

TEST_P(EditorAtRest, HiddenByTheHostDrawsNothingAndShowsTheLatestStateAgain)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    auto e = openEditor(GetParam());
    ASSERT_TRUE(e->view != nullptr);
    auto& view = *e->view;
    const juce::String name = GetParam() ? "main" : "send";
    const auto before = e->shot("hidden-" + name + "-before.png");

    // The host hides its window; the editor is not told, its components stay visible.
    e->window->setShown(false);
    ASSERT_TRUE(pumpUntil([&] { return ! view.isShown(); }, 2000));
    EXPECT_TRUE(e->editor->isVisible());
    wait(200);
    const int started = view.framesStarted.load();
    const int rendered = view.framesRendered.load();
    // Audio plays, the knob turns: what the editor shows changes, and nothing is drawn.
    const float value = e->knob().getValue();
    for (int step = 0; step < 3; ++step)
    {
        e->play(0.5f);
        e->turn(0.25f);
        wait(300);
    }
    EXPECT_NE(e->knob().getValue(), value);
    wait(500);
    EXPECT_EQ(view.framesStarted.load(), started) << "frames while hidden";
    EXPECT_EQ(view.framesRendered.load(), rendered);

    // Shown again, it draws what changed meanwhile.
    e->window->setShown(true);
    ASSERT_TRUE(pumpUntil([&] { return view.isShown(); }, 2000));
    ASSERT_TRUE(DisplayTesting::settle(view));
    EXPECT_GT(view.framesRendered.load(), rendered);
    const auto after = e->shot("hidden-" + name + "-shown-again.png");
    EXPECT_TRUE(e->knobDiffers(before, after)) << "the knob as it was turned while hidden";
}

// The first-start tour covers the editor and OpenGL draws all of it: its
// repaints make the toolkit composite nothing over the scene (a composite of
// the whole editor on the render thread, which holds the message thread
// meanwhile, delayed the first frame of an editor opened with the tour).
TEST(MainEditorTour, RepaintingTheTourStartsNoFrame)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    MainEditor e(true);
    ASSERT_TRUE(e.view != nullptr && e.view->isShown());
    auto* tour = e.ours->findElement("viewport_srcOver");
    ASSERT_NE(tour, nullptr) << "the tour shows on a first start";
    ASSERT_FALSE(tour->getComponents().empty());
    ASSERT_TRUE(DisplayTesting::settle(*e.view, 20000, 500));
    const int started = e.view->framesStarted.load();
    for (auto* component : tour->getComponents())
        component->repaint();
    wait(500);
    EXPECT_EQ(e.view->framesStarted.load(), started);
}

// A knob step and what the editor's tick derives from it (the panner's
// object the main editor's knob moves) come in one frame, not one each.
TEST_P(EditorAtRest, EachKnobStepIsDrawnInOneFrame)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    auto e = openEditor(GetParam());
    ASSERT_TRUE(e->view != nullptr && e->view->isShown());
    auto& view = *e->view;
    for (int step = 0; step < 3; ++step)
    {
        const float value = e->knob().getValue();
        const int rendered = view.framesRendered.load();
        e->turn(step == 1 ? -0.25f : 0.25f);
        EXPECT_NE(e->knob().getValue(), value);
        ASSERT_TRUE(DisplayTesting::settle(view));
        EXPECT_EQ(view.framesRendered.load() - rendered, 1) << "step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(BothEditors, EditorAtRest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Main" : "Send"; });

// The sources' meters rise with a block, then fall at their pace while the
// frames go on, and once they are down the editor rests.
TEST(MainEditorAtRest, MetersFallToRestThenItRests)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    MainEditor e;
    ASSERT_NE(e.view, nullptr);
    auto& view = *e.view;
    auto* list = e.ours->findElement(SourcesPageIds::sourcesList);
    ASSERT_NE(list, nullptr);
    KZ::GUIMetering* meter = nullptr;
    for (const auto& entry : e.ours->getElements())
        if (auto* m = dynamic_cast<KZ::GUIMetering*>(entry.second.get()); m != nullptr && entry.first.endsWith("metering"))
            meter = m;
    ASSERT_NE(meter, nullptr);

    const int rendered = view.framesRendered.load();
    e.play(0.7f);
    ASSERT_TRUE(pumpUntil([&] { return ! meter->getMeters().empty() && meter->getMeters()[0].level > 0.5f; }, 5000));
    // Falling at 0.36 of the scale a second takes about two seconds; the frames follow it down.
    ASSERT_TRUE(DisplayTesting::settle(view, 10000, 300));
    for (const auto& m : meter->getMeters())
        EXPECT_EQ(m.level, 0.0f);
    EXPECT_GT(view.framesRendered.load(), rendered + 10) << "the fall was drawn";
    const int started = view.framesStarted.load();
    wait(1000);
    EXPECT_EQ(view.framesStarted.load(), started) << "frames after the meters came to rest";
}
