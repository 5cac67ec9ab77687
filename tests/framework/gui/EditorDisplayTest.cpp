// The editor on a real display with an OpenGL 3.2 core context (Xvfb and Mesa here).
#include "host/ScreenCapture.h"
#include "tests/framework/gui/TestGuiProduct.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

namespace
{
using DisplayTesting::hasDisplay;
using DisplayTesting::pumpUntil;

// An outer box that follows the editor's size and an inner box fixed within it. Both use the same
// drawing, and their different colours let a single pixel tell which of them is on top.
void describePanel(KZ::GUIDescription& d)
{
    setSizes(d, 400, 300, true);
    auto& quads = d.addDescriptor<KZ::OGLShaderDescriptor>("quads");
    quads.useVisibility = true;
    auto panel = makeBox("group_panel", {}, { "" }, 0);
    // The text serves as the box's colour in ARGB hex; the pixel checks below expect the same
    // value.
    panel.text = "ff2080ff";
    panel.textures = { { "quads", {}, 0 } };
    // Keeps margins of 50 and 40 pixels: an editor of 400 x 300 gives a panel of 300 x 220, one of
    // 600 x 400 gives 500 x 320.
    panel.layout = [](int, const std::vector<const KZ::AlignerReference*>& r) {
        const auto editor = r.at(0)->getBounds();
        return juce::Rectangle<int>(50, 40, editor.getWidth() - 100, editor.getHeight() - 80);
    };
    auto inner = makeBox("group_panel_inner", "group_panel", {}, 1);
    inner.text = "ffe0a020";
    inner.textures = { { "quads", {}, 0 } };
    // Relative to the panel, so the box covers x 70 to 130 and y 60 to 120 in the editor.
    inner.layout = [](int, const std::vector<const KZ::AlignerReference*>&) { return juce::Rectangle<int>(20, 20, 60, 60); };
    d.groups = { panel, inner };
}
} // namespace

TEST(EditorOnDisplay, OpensRendersAndCloses50Times)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    TestGuiProcessor processor;
    processor.describe = describePanel;

    // One processor serves all the rounds, so anything an editor left behind in it would show up
    // in the next round.
    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE(round);
        // The log is emptied so that the destruction checks at the end of the round see this
        // round's elements alone.
        processor.log = {};
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
        auto* ours = dynamic_cast<TestGuiEditor*>(editor.get());
        ASSERT_NE(ours, nullptr);
        auto* view = ours->getMainView();
        ASSERT_NE(view, nullptr);
        // Two boxes that name the same drawing share one element, as two instances of it.
        ASSERT_EQ(view->getElements().size(), 1u);
        {
            const KZ::ScopedRenderLock lock(view->getRenderLock());
            EXPECT_EQ(view->getElements().front()->getNumInstances(), 2);
        }

        DisplayTesting::BorderlessWindow window(*editor);

        // Rendering runs apart from this code, so the test waits for drawn frames before it reads
        // errors or pixels.
        ASSERT_TRUE(DisplayTesting::settle(*view, 20000) && pumpUntil([&] { return ours->frames >= 3; }, 20000))
            << "frames rendered: " << view->framesRendered.load();
        EXPECT_EQ(view->glErrors.load(), 0);
        for (const auto& element : view->getElements())
            EXPECT_TRUE(element->getShaderError().isEmpty()) << element->getShaderError();

        if (round == 0)
        {
            // Reads the pixels from the screen, so the check covers what was really presented and
            // not just the component's state.
            const auto shot = TestHost::captureScreenArea(editor->getScreenBounds());
            ASSERT_TRUE(shot.isValid());
            EXPECT_TRUE(DisplayTesting::saveArtifact(shot, "editor-base.png"));
            // The panel, the inner box in front of it, the editor's background around them.
            EXPECT_EQ(shot.getPixelAt(60, 50).getARGB(), 0xff2080ffu);
            EXPECT_EQ(shot.getPixelAt(100, 90).getARGB(), 0xffe0a020u);
            EXPECT_EQ(shot.getPixelAt(10, 10).getARGB(), 0xff000000u);
            // Just outside the panel, which ends at x 350 and y 260.
            EXPECT_EQ(shot.getPixelAt(360, 270).getARGB(), 0xff000000u);
        }

        // The editor leaves the window before it is deleted, as the window itself lives until the
        // end of the round.
        window.clearContentComponent();
        editor.reset();
        // A processor that still held the old editor would hand it out again from
        // createEditorIfNeeded in the next round.
        EXPECT_EQ(processor.getActiveEditor(), nullptr);
        // Children first, and every element went while the surface it drew into was still there.
        EXPECT_EQ(processor.log.destroyed, (std::vector<juce::String> { "group_panel_inner", "group_panel" }));
        EXPECT_EQ(processor.log.surfaceAliveAtDestruction, (std::vector<bool> { true, true }));
    }
}

TEST(EditorOnDisplay, ResizingLaysOutAndRedrawsAtTheNewSize)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    TestGuiProcessor processor;
    processor.describe = describePanel;
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
    auto* ours = dynamic_cast<TestGuiEditor*>(editor.get());
    DisplayTesting::BorderlessWindow window(*editor);
    auto* view = ours->getMainView();
    ASSERT_TRUE(DisplayTesting::settle(*view, 20000));

    editor->setSize(600, 400);
    EXPECT_EQ(view->getWidth(), 600);
    const auto* panel = dynamic_cast<TestBox*>(ours->findElement("group_panel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->box.getBounds(), juce::Rectangle<int>(50, 40, 500, 320));
    // The new layout is known at once, but the picture on screen is not, so the capture has to
    // wait again.
    ASSERT_TRUE(DisplayTesting::settle(*view, 20000));
    const auto shot = TestHost::captureScreenArea(editor->getScreenBounds());
    ASSERT_TRUE(shot.isValid());
    // Inside the panel at its new size, which ends at (550, 360), and outside the old one, which
    // ended at (350, 260).
    EXPECT_EQ(shot.getPixelAt(540, 350).getARGB(), 0xff2080ffu);
    EXPECT_EQ(view->glErrors.load(), 0);
    window.clearContentComponent();
}

TEST(EditorOnDisplay, HidingAndShowingDrawsAgainWithANewContext)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    TestGuiProcessor processor;
    processor.describe = describePanel;
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
    auto* view = dynamic_cast<TestGuiEditor*>(editor.get())->getMainView();
    DisplayTesting::BorderlessWindow window(*editor);
    ASSERT_TRUE(DisplayTesting::settle(*view, 20000));

    // Hiding closes the context (the elements drop their GL objects); showing makes a new one.
    window.setVisible(false);
    // Lets the messages of the hiding be handled before the window is shown again.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    window.setVisible(true);
    ASSERT_TRUE(DisplayTesting::settle(*view, 20000));
    // One context from the first showing and one from the second.
    EXPECT_EQ(view->contextsCreated.load(), 2);
    const auto shot = TestHost::captureScreenArea(editor->getScreenBounds());
    ASSERT_TRUE(shot.isValid());
    // The same colours as before the hiding show that the elements rebuilt their GL objects in the
    // new context.
    EXPECT_EQ(shot.getPixelAt(60, 50).getARGB(), 0xff2080ffu);
    EXPECT_EQ(shot.getPixelAt(100, 90).getARGB(), 0xffe0a020u);
    EXPECT_EQ(view->glErrors.load(), 0);
    window.clearContentComponent();
}
