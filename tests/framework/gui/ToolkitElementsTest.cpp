// The toolkit's containers (viewport, group, dialog window) and the resize corner.
#include "framework/gui/GUIDialogWindow.h"
#include "framework/gui/GUIGroupComponent.h"
#include "framework/gui/GUIViewport.h"
#include "framework/gui/ResizeCorner.h"
#include "host/ScreenCapture.h"
#include "tests/framework/gui/TestGuiProduct.h"
#include "tests/support/DisplayTesting.h"
#include "tests/support/PointerTesting.h"

#include <gtest/gtest.h>

namespace
{
// The processor hands over a raw pointer and the caller gets ownership. The cast is unchecked, so
// it relies on the processor creating a TestGuiEditor. Tests declare the processor before the
// editor, so the editor is destroyed first, and they set processor.describe before calling this.
std::unique_ptr<TestGuiEditor> openEditor(TestGuiProcessor& processor)
{
    return std::unique_ptr<TestGuiEditor>(static_cast<TestGuiEditor*>(processor.createEditor()));
}

// Builds a layout rule that ignores both of its arguments and gives back the fixed rectangle. The
// rectangle is captured by value, so the rule can outlive this call.
KZ::LayoutRule at(juce::Rectangle<int> r)
{
    return [r](int, const std::vector<const KZ::AlignerReference*>&) { return r; };
}

// The first two margins act on the left and top edges, the last two on the right and bottom, as
// the canvas cases below show. The keep flag ends up in trimToContent, which pins the content to
// the margins. The bounds are relative to the parent element when one is named.
KZ::ViewportDescription makeViewport(const juce::String& id, juce::Rectangle<int> bounds, std::array<int, 4> margins = {},
                                     bool keep = false, bool vertical = true, const juce::String& parent = {})
{
    KZ::ViewportDescription d;
    d.id = id;
    d.parent = parent;
    d.references = { "" };
    d.layout = at(bounds);
    d.margins = margins;
    d.trimToContent = keep;
    d.showVerticalScrollBar = vertical;
    return d;
}

// Takes makeBox's defaults and replaces just the layout, so the box lands at exact coordinates
// inside its parent.
KZ::GroupDescription boxAt(const juce::String& id, const juce::String& parent, juce::Rectangle<int> bounds)
{
    auto d = makeBox(id, parent);
    d.layout = at(bounds);
    return d;
}

// Takes the press position first and the current one second, the reverse of
// PointerTesting::mouseEventOn, hence the swapped arguments. Passing the same point twice gives an
// event without any drag distance.
juce::MouseEvent mouseEvent(juce::Component& c, juce::Point<float> downAt, juce::Point<float> now)
{
    return PointerTesting::mouseEventOn(c, now, downAt, {});
}

using DisplayTesting::hasDisplay;
using DisplayTesting::pumpUntil;
} // namespace

// Builds a new editor for each case, lets two frame ticks fit the canvas, then compares canvas
// size and child positions with the table.
TEST(Viewport, FitsItsCanvasToTheContentEveryFrame)
{
    struct Case
    {
        const char* name;
        std::array<int, 4> margins;
        bool keep;
        std::vector<juce::Rectangle<int>> children;
        // Matched to children by index and measured in canvas coordinates, since the boxes are
        // parented to the canvas.
        std::vector<juce::Point<int>> expectedPositions;
        juce::Point<int> expectedCanvasSize; // -1: the viewport's size less the bar
    };
    // Case two: the leftmost box sits at -40, so everything moves right by 40 and the sibling goes
    // from 10 to 50. Case three: the right edge is 20 + 400 = 420, while the bottom, 80, stays
    // within the 100 high view. Case four: the content starts at 25, 30, so the second box moves
    // to 100 - 25 = 75 and 100 - 30 = 70, and the 300 x 200 extent grows by 10 each way to 310 x
    // 210. Case five: y 2 lies inside the margin of 5 and is pushed out, x 20 does not.
    const Case cases[] = {
        { "no children: the viewport's size less the enabled bar", {}, false, {}, {}, { -1, -1 } },
        { "content left of the origin comes back, with its siblings", {}, false,
          { { -40, 10, 50, 20 }, { 10, 5, 30, 30 } }, { { 0, 10 }, { 50, 5 } }, { -1, -1 } },
        { "content at positive positions stays", {}, false, { { 20, 30, 400, 50 } }, { { 20, 30 } }, { 420, -1 } },
        { "pinned to the margins, extended by the right and bottom margins", { 0, 0, 10, 10 }, true,
          { { 25, 30, 300, 200 }, { 100, 100, 20, 20 } }, { { 0, 0 }, { 75, 70 } }, { 310, 210 } },
        { "unpinned margins move content only when it lies inside them", { 5, 5, 0, 0 }, false,
          { { 20, 2, 30, 30 } }, { { 20, 5 } }, { -1, -1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestGuiProcessor processor;
        processor.describe = [&](KZ::GUIDescription& d) {
            setSizes(d, 400, 300, false);
            d.viewports = { makeViewport("viewport_a", { 10, 10, 200, 100 }, c.margins, c.keep) };
            // The ids number the boxes from zero so that the checks further down can find them by
            // the same index.
            for (size_t i = 0; i < c.children.size(); ++i)
                d.groups.push_back(boxAt("box_" + juce::String(static_cast<int>(i)), "viewport_a", c.children[i]));
        };
        auto editor = openEditor(processor);
        auto* viewport = dynamic_cast<KZ::GUIViewport*>(editor->findElement("viewport_a"));
        ASSERT_NE(viewport, nullptr);
        // Twice: a fitted canvas stays fitted (content never walks away).
        editor->frameTick();
        editor->frameTick();
        // The thickness is read from the live viewport, so the expected width does not depend on a
        // hard-coded bar size.
        const int bar = viewport->getViewport().getScrollBarThickness();
        // Just the width loses the bar, because the vertical bar is the one makeViewport enables
        // by default; a -1 in y therefore means the full 100.
        const juce::Point<int> expectedSize(c.expectedCanvasSize.x < 0 ? 200 - bar : c.expectedCanvasSize.x,
                                            c.expectedCanvasSize.y < 0 ? 100 : c.expectedCanvasSize.y);
        EXPECT_EQ(viewport->getCanvas().getWidth(), expectedSize.x);
        EXPECT_EQ(viewport->getCanvas().getHeight(), expectedSize.y);
        for (size_t i = 0; i < c.expectedPositions.size(); ++i)
        {
            auto* box = dynamic_cast<TestBox*>(editor->findElement("box_" + juce::String(static_cast<int>(i))));
            // A failed assertion leaves the whole test, so the cases after it do not run either.
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->box.getParentComponent(), &viewport->getCanvas());
            EXPECT_EQ(box->box.getPosition(), c.expectedPositions[i]) << "box " << i;
        }
    }
}

// Checks nested clipping in two coordinate systems, then that a scroll moves the instances but
// leaves the clip window where it was.
TEST(Viewport, DescendantsClipToItsWindowAndFollowTheScroll)
{
    TestGuiProcessor processor;
    processor.describe = [](KZ::GUIDescription& d) {
        setSizes(d, 400, 300, true);
        // Registered because the textures of both boxes refer to this descriptor by its id.
        d.addDescriptor<KZ::OGLShaderDescriptor>("quads");
        // The inner viewport's bounds are relative to the outer canvas: x 150 becomes 30 + 150 =
        // 180 in the editor. It is 300 high, so the outer window has to cut it at the bottom as
        // well as on the right.
        d.viewports = { makeViewport("viewport_outer", { 30, 20, 200, 100 }),
                        makeViewport("viewport_inner", { 150, 0, 100, 300 }, {}, false, false, "viewport_outer") };
        // At 400 high the box makes the outer canvas taller than its 100 high window, which leaves
        // room for the scroll by 50 below.
        auto inOuter = boxAt("box_outer", "viewport_outer", { 0, 0, 120, 400 });
        inOuter.textures = { { "quads", {}, 0 } };
        auto inInner = boxAt("box_inner", "viewport_inner", { 0, 0, 80, 80 });
        inInner.textures = { { "quads", {}, 0 } };
        d.groups = { inOuter, inInner };
    };
    auto editor = openEditor(processor);
    auto* outer = dynamic_cast<KZ::GUIViewport*>(editor->findElement("viewport_outer"));
    auto* boxOuter = dynamic_cast<TestBox*>(editor->findElement("box_outer"));
    auto* boxInner = dynamic_cast<TestBox*>(editor->findElement("box_inner"));
    ASSERT_TRUE(outer != nullptr && boxOuter != nullptr && boxInner != nullptr);
    // The tick fits the canvases to their content first, then the instance update works from the
    // settled layout.
    editor->frameTick();
    outer->updateInstances(true);

    const int h = editor->getMainView()->getSurfaceHeight();
    // The clip windows below are measured from the bottom of the surface, so their numbers hold
    // just for this height.
    ASSERT_EQ(h, 300);
    // The outer window; the inner one (from x 180) cut by the outer's right edge at 230.
    EXPECT_EQ(boxOuter->getClipRect(), juce::Rectangle<int>(30, 20, 200, 100));
    EXPECT_EQ(boxInner->getClipRect(), juce::Rectangle<int>(180, 20, 50, 100));
    // Left, top, right, bottom with y counted upwards: the top edge is 300 - 20 = 280 and the
    // bottom edge 300 - 120 = 180.
    EXPECT_EQ(boxOuter->getInstanceClipWindow(), (std::array<float, 4> { 30.0f, 280.0f, 230.0f, 180.0f }));
    EXPECT_EQ(boxInner->getInstanceClipWindow(), (std::array<float, 4> { 180.0f, 280.0f, 230.0f, 180.0f }));

    // Scrolling: the instances have their new place by the time listeners hear of it.
    std::vector<juce::Rectangle<int>> heard;
    juce::Rectangle<int> boxInEditorWhenHeard;
    KZ::Receiver listener;
    // Reads the box's bounds inside the callback, not after it. Looking at them once
    // setViewPosition has returned would not show whether the move came before the signal.
    outer->visibleAreaMoved.connect(&listener, [&](const juce::Rectangle<int>& area) {
        heard.push_back(area);
        boxInEditorWhenHeard = boxOuter->getBoundsInEditor();
    });
    outer->setViewPosition({ 0, 50 });
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard.front().getY(), 50);
    // The box starts at the viewport's y of 20 and the canvas moves up by 50, which gives -30. The
    // bounds last pushed to the instance have to agree.
    EXPECT_EQ(boxInEditorWhenHeard.getY(), 20 - 50);
    EXPECT_EQ(boxOuter->lastPushedBounds.getY(), 20 - 50);
    EXPECT_EQ(boxOuter->getClipRect(), juce::Rectangle<int>(30, 20, 200, 100));
}

// Two boxes with equal bounds differ in ignoreParentVisibility alone, so any difference in
// visibility comes from that flag.
TEST(Viewport, HidingItHidesTheCanvasAndTheChildren)
{
    TestGuiProcessor processor;
    processor.describe = [](KZ::GUIDescription& d) {
        setSizes(d, 400, 300, false);
        d.viewports = { makeViewport("viewport_a", { 10, 10, 200, 100 }) };
        auto keeps = boxAt("box_keeps", "viewport_a", { 0, 0, 20, 20 });
        d.groups = { boxAt("box_follows", "viewport_a", { 0, 0, 20, 20 }), keeps };
    };
    auto editor = openEditor(processor);
    auto* viewport = editor->findElement("viewport_a");
    auto* follows = dynamic_cast<TestBox*>(editor->findElement("box_follows"));
    auto* keeps = dynamic_cast<TestBox*>(editor->findElement("box_keeps"));
    // Has to be set before the viewport is hidden, since hiding is what passes the new visibility
    // down to the children.
    keeps->ignoreParentVisibility = true;
    viewport->setVisible(false, 0);
    EXPECT_FALSE(dynamic_cast<KZ::GUIViewport*>(viewport)->getCanvas().isVisible());
    EXPECT_FALSE(follows->box.isVisible());
    EXPECT_TRUE(keeps->box.isVisible());
}

TEST(GroupElement, ReportsPressesOnItsFreeAreaAndPassesInteractivityOn)
{
    TestGuiProcessor processor;
    // With this flag the group is found as a KZ::GUIGroupComponent; tests that leave it off cast
    // their groups to TestBox.
    processor.toolkitKinds = true;
    processor.describe = [](KZ::GUIDescription& d) {
        setSizes(d, 400, 300, false);
        auto group = boxAt("group_main", {}, { 10, 10, 200, 150 });
        group.text = "Main";
        d.groups = { group };
        d.viewports = { makeViewport("viewport_kid", { 10, 30, 50, 50 }, {}, false, true, "group_main") };
    };
    auto editor = openEditor(processor);
    auto* group = dynamic_cast<KZ::GUIGroupComponent*>(editor->findElement("group_main"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getGroupComponent().getText(), "Main");
    EXPECT_EQ(group->getGroupComponent().getBounds(), juce::Rectangle<int>(10, 10, 200, 150));
    auto* kid = dynamic_cast<KZ::GUIViewport*>(editor->findElement("viewport_kid"));
    ASSERT_NE(kid, nullptr);
    // The child viewport hangs directly in the group's component, so its bounds of 10, 30, 50, 50
    // are in the group's coordinates.
    EXPECT_EQ(kid->getViewport().getParentComponent(), &group->getGroupComponent());

    int presses = 0;
    KZ::Receiver listener;
    group->getGroupComponent().onMouseDown.connect(&listener, [&](const juce::MouseEvent&) { ++presses; });
    auto& comp = group->getGroupComponent();
    // A press on the free area reaches the group; one on the child does not.
    EXPECT_EQ(comp.getComponentAt(150, 100), &comp);
    // Calling mouseDown directly bypasses JUCE's hit testing, which is why getComponentAt is
    // checked separately for both points.
    comp.mouseDown(mouseEvent(comp, { 150.0f, 100.0f }, { 150.0f, 100.0f }));
    EXPECT_EQ(presses, 1);
    // The point 20, 40 lies within the child, which spans x 10 to 60 and y 30 to 80.
    EXPECT_NE(comp.getComponentAt(20, 40), &comp);
    group->setInteractive(false);
    // The direct call still counts with interactivity off, taking the total to 2: the setting does
    // not gate the handler itself.
    comp.mouseDown(mouseEvent(comp, { 150.0f, 100.0f }, { 150.0f, 100.0f }));
    EXPECT_EQ(presses, 2);
}

TEST(ResizeCorner, TakesTheMouseOnItsWholeSquare)
{
    juce::Component editor;
    KZ::ResizeCorner corner(editor, nullptr);
    corner.setSize(16, 16);
    // The points 0, 0 and 0, 11 and 8, 3 lie in the upper left half, which a triangular grip would
    // miss. The range is half open: 15 is the last coordinate inside a side of 16, and 16 is
    // already out.
    const struct
    {
        int x, y;
        bool inside;
    } points[] = { { 0, 0, true }, { 0, 11, true }, { 15, 0, true }, { 8, 3, true }, { 15, 15, true }, { 16, 8, false },
                   { 8, 16, false }, { -1, 8, false } };
    for (const auto& p : points)
        EXPECT_EQ(corner.hitTest(p.x, p.y), p.inside) << p.x << ", " << p.y;
    // With no width even x 0 is outside, so a corner that has not been given a size takes no mouse
    // input.
    corner.setSize(0, 16);
    EXPECT_FALSE(corner.hitTest(0, 15));
}

TEST(ResizeCorner, DragsResizeFromTheMouseDownBounds)
{
    // Counts layouts through resized(). JUCE's setBounds calls it just when the size changes, so a
    // release that keeps the size has to trigger it explicitly to be counted.
    struct CountingEditor : juce::Component
    {
        void resized() override { ++layouts; }
        int layouts = 0;
    };
    struct Case
    {
        const char* name;
        bool aspect;
        bool limits;
        // Distance from the press position, not an absolute position.
        juce::Point<float> drag;
        juce::Point<int> expected;
    };
    // The start size is 800 x 500. With the aspect lock the larger distance is added to the width:
    // 30 beats 10, giving 830, and the height is 830 * 500 / 800 = 518 in integer arithmetic. When
    // y leads with 40, that amount still goes to the width: 840, and a height of 525. Without
    // limits 800 - 2000 would be negative and stops at 0.
    const Case cases[] = {
        { "free drag adds both distances", false, true, { 30.0f, 10.0f }, { 830, 510 } },
        { "aspect lock: the larger distance, height from the first size's ratio", true, true, { 30.0f, 10.0f },
          { 830, 830 * 500 / 800 } },
        { "aspect lock with the larger distance in y", true, true, { 5.0f, 40.0f }, { 840, 840 * 500 / 800 } },
        { "far up-left without limits never goes negative", false, false, { -2000.0f, -3000.0f }, { 0, 0 } },
        { "far up-left with limits stops at the minimum", false, true, { -2000.0f, -3000.0f }, { 800, 500 } },
        { "far out with limits stops at the maximum", false, true, { 5000.0f, 5000.0f }, { 1600, 1000 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CountingEditor editor;
        // The origin is away from zero so that a resize which also moved the editor would show in
        // the position check.
        editor.setBounds(5, 7, 800, 500);
        juce::ComponentBoundsConstrainer constrainer;
        constrainer.setSizeLimits(800, 500, 1600, 1000);
        // A null constrainer means no size limits, and a ratio of 0.0 means a free drag.
        KZ::ResizeCorner corner(editor, c.limits ? &constrainer : nullptr, c.aspect ? 800.0 / 500.0 : 0.0);
        corner.setSize(16, 16);
        const juce::Point<float> down(10.0f, 10.0f);
        corner.mouseDown(mouseEvent(corner, down, down));
        corner.mouseDrag(mouseEvent(corner, down, down + c.drag));
        EXPECT_EQ(editor.getWidth(), c.expected.x);
        EXPECT_EQ(editor.getHeight(), c.expected.y);
        EXPECT_EQ(editor.getPosition(), juce::Point<int>(5, 7));
        // Taken after the drag, so layouts caused by the drag itself do not count towards the
        // release.
        const int before = editor.layouts;
        corner.mouseUp(mouseEvent(corner, down, down + c.drag));
        // Releasing always lays the editor out.
        EXPECT_EQ(editor.layouts, before + 1);
    }
}

TEST(ResizeCorner, SitsInTheEditorsCornerWhenTheEditorIsResizable)
{
    TestGuiProcessor processor;
    processor.describe = [](KZ::GUIDescription& d) {
        setSizes(d, 800, 500, false);
        d.resizeCornerSize = 16;
    };
    auto editor = openEditor(processor);
    auto* corner = editor->getResizeCorner();
    ASSERT_NE(corner, nullptr);
    // The corner hugs the bottom right: 800 - 16 = 784 and 500 - 16 = 484. After the resize the
    // same sum gives 984 and 584.
    EXPECT_EQ(corner->getBounds(), juce::Rectangle<int>(784, 484, 16, 16));
    editor->setSize(1000, 600);
    EXPECT_EQ(corner->getBounds(), juce::Rectangle<int>(984, 584, 16, 16));
    // JUCE draws the last child on top and offers it the mouse first, so the corner has to stay
    // last to remain reachable above the other elements.
    EXPECT_EQ(editor->getChildren().getLast(), corner);

    TestGuiProcessor fixedProcessor;
    fixedProcessor.describe = [](KZ::GUIDescription& d) {
        setSizes(d, 800, 500, false);
        // A fixed size yields no corner at all, so callers of getResizeCorner must be ready for
        // null.
        d.sizeSettings->fixedSize = true;
    };
    auto fixed = openEditor(fixedProcessor);
    EXPECT_EQ(fixed->getResizeCorner(), nullptr);
    EXPECT_EQ(fixed->getWidth(), 800);
}

TEST(ResizeCorner, AnAspectLockedEditorKeepsTheFirstSizesRatioAndLaysOutOnRelease)
{
    TestGuiProcessor processor;
    processor.describe = [](KZ::GUIDescription& d) {
        setSizes(d, 800, 500, false);
        d.sizeSettings->keepAspectRatio = true;
        d.resizeCornerSize = 16;
        // Gives the layout log an element to record, which the count at release depends on.
        d.groups = { makeBox("box_a") };
    };
    auto editor = openEditor(processor);
    auto* corner = editor->getResizeCorner();
    ASSERT_NE(corner, nullptr);
    const juce::Point<float> down(12.0f, 12.0f);
    corner->mouseDown(mouseEvent(*corner, down, down));
    corner->mouseDrag(mouseEvent(*corner, down, down + juce::Point<float>(30.0f, 10.0f)));
    EXPECT_EQ(editor->getWidth(), 830);
    // Integer division again: 830 * 500 / 800 gives 518.
    EXPECT_EQ(editor->getHeight(), 830 * 500 / 800);
    // Beyond the maximum the limits win.
    corner->mouseDrag(mouseEvent(*corner, down, down + juce::Point<float>(3000.0f, 10.0f)));
    // The second drag is measured from the same press, so it asks for 800 + 3000 and not 830 +
    // 3000. The limits cut that to 1600 x 1000.
    EXPECT_EQ(editor->getWidth(), 1600);
    EXPECT_EQ(editor->getHeight(), 1000);
    const auto layouts = processor.log.laidOut.size();
    // The release reports the press position, yet the size stays as the last drag left it; one
    // further layout is logged all the same.
    corner->mouseUp(mouseEvent(*corner, down, down));
    EXPECT_EQ(processor.log.laidOut.size(), layouts + 1);
    EXPECT_EQ(corner->getBounds(), juce::Rectangle<int>(1584, 984, 16, 16));
}

// Follows a dialog through two ways of closing: its window is deleted, which posts the element's
// removal for later, and its element is removed, which closes the window at once.
TEST(DialogWindow, ClosingRemovesItsOwnSubtreeOnceAndNothingElse)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    TestGuiProcessor processor;
    processor.toolkitKinds = true;
    processor.describe = [](KZ::GUIDescription& d) { setSizes(d, 400, 300, false); };
    auto editor = openEditor(processor);

    KZ::DialogWindowDescription record;
    record.id = "dialog_x";
    record.title = "Delete";
    record.backgroundColour = juce::Colour(0xff1b2228);
    record.layout = at({ 0, 0, 240, 120 });
    auto* first = editor->createElementAndLayout<KZ::GUIDialogWindow>(record);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isDrawnByOpenGL());
    auto child = boxAt("dialog_x_label", "dialog_x", { 10, 10, 100, 20 });
    auto* firstChild = editor->createElementAndLayout<KZ::GUIGroupComponent>(child);
    ASSERT_NE(firstChild, nullptr);
    // The child joins the content component before show() is called, so a dialog can be filled
    // while it has no window.
    EXPECT_EQ(firstChild->getGroupComponent().getParentComponent(), first->getContentComponent());

    int closes = 0;
    KZ::Receiver listener;
    first->onClose.connect(&listener, [&] { ++closes; });
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();
    first->show();
    // A repeated show() must reuse the open window; the desktop count therefore rises by one, not
    // two.
    first->show();
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), windowsBefore + 1);
    ASSERT_NE(first->getWindow(), nullptr);
    EXPECT_EQ(first->getWindow()->findColour(juce::ResizableWindow::backgroundColourId), juce::Colour(0xff1b2228));

    // The window goes; before its removal runs, a newer dialog of the same id opens.
    delete first->getWindow();
    EXPECT_EQ(first->getWindow(), nullptr);
    auto* second = editor->createElementAndLayout<KZ::GUIDialogWindow>(record);
    ASSERT_NE(second, nullptr);
    // Both dialogs are registered under one id until the posted removal runs, so a lookup by id
    // could return either. Comparing pointers picks out the newer one.
    auto* newer = [&]() -> KZ::GUIElement* {
        for (const auto& entry : editor->getElements())
            if (entry.first == "dialog_x" && entry.second.get() != first)
                return entry.second.get();
        return nullptr;
    }();
    ASSERT_NE(newer, nullptr);
    auto* newerDialog = dynamic_cast<KZ::GUIDialogWindow*>(newer);
    newerDialog->show();

    // Running the message loop lets the posted removal happen. The test does not touch first or
    // firstChild after this point.
    ASSERT_TRUE(pumpUntil([&] { return closes == 1; }, 5000));
    // Another 50 ms give a duplicate close signal the chance to arrive before the count is checked
    // again.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(closes, 1);
    // The removal has to go by element and not by id, otherwise it would take the newer dialog.
    // The label belonged to the first dialog and goes with it.
    EXPECT_EQ(editor->findElement("dialog_x"), newer);
    EXPECT_EQ(editor->findElement("dialog_x_label"), nullptr);
    EXPECT_NE(newerDialog->getWindow(), nullptr);

    // Removing an open dialog closes its window, with no second removal later.
    juce::Component::SafePointer<juce::Component> window(newerDialog->getWindow());
    int newerCloses = 0;
    newerDialog->onClose.connect(&listener, [&] { ++newerCloses; });
    editor->removeElement("dialog_x", false);
    // Checked without running the message loop, so the window has to be gone and the close
    // reported by the time removeElement returns.
    EXPECT_EQ(window.getComponent(), nullptr);
    EXPECT_EQ(newerCloses, 1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), windowsBefore);
}

TEST(DialogWindow, EscapeClosesOnlyWhenTheDescriptionAllowsIt)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    for (const bool escapeCloses : { false, true })
    {
        SCOPED_TRACE(escapeCloses ? "escape closes" : "escape disabled");
        TestGuiProcessor processor;
        processor.toolkitKinds = true;
        processor.describe = [](KZ::GUIDescription& d) { setSizes(d, 400, 300, false); };
        auto editor = openEditor(processor);
        KZ::DialogWindowDescription record;
        record.id = "dialog_esc";
        record.escapeKeyTriggersCloseButton = escapeCloses;
        record.layout = at({ 0, 0, 200, 100 });
        auto* dialog = editor->createElementAndLayout<KZ::GUIDialogWindow>(record);
        dialog->show();
        ASSERT_NE(dialog->getWindow(), nullptr);
        juce::Component* window = dialog->getWindow();
        // The key is handed straight to the window, so the test does not depend on keyboard focus.
        window->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        // When escape is disabled, the wait has to run out to show that nothing happens, so it is
        // short. The long limit applies to the closing case, where pumpUntil returns as soon as
        // the element is gone.
        const bool removed = pumpUntil([&] { return editor->findElement("dialog_esc") == nullptr; }, escapeCloses ? 5000 : 300);
        EXPECT_EQ(removed, escapeCloses);
    }
}

TEST(DialogWindow, ARemovalPostedBeforeTheEditorClosedDoesNothing)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    TestGuiProcessor processor;
    processor.toolkitKinds = true;
    processor.describe = [](KZ::GUIDescription& d) { setSizes(d, 400, 300, false); };
    auto editor = openEditor(processor);
    KZ::DialogWindowDescription record;
    record.id = "dialog_late";
    record.layout = at({ 0, 0, 200, 100 });
    auto* dialog = editor->createElementAndLayout<KZ::GUIDialogWindow>(record);
    dialog->show();
    delete dialog->getWindow(); // posts the removal
    // The editor is destroyed while the removal still waits in the message queue, so the posted
    // call has to notice that its targets are gone.
    editor.reset();
    // The posted removal finds neither editor nor element (a sanitizer build catches any use).
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    SUCCEED();
}

TEST(DialogWindow, ShowsOnScreenInTheEditorsLook)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    TestGuiProcessor processor;
    processor.toolkitKinds = true;
    processor.describe = [](KZ::GUIDescription& d) { setSizes(d, 400, 300, false); };
    auto editor = openEditor(processor);
    editor->setTopLeftPosition(0, 0);
    // Puts the editor itself on the desktop, which gives it the screen bounds that the dialog is
    // centred over.
    editor->addToDesktop(0);
    editor->setVisible(true);

    KZ::DialogWindowDescription record;
    record.id = "dialog_shown";
    record.title = "Remove source";
    record.backgroundColour = juce::Colour(0xff1b2228);
    record.layout = at({ 0, 0, 320, 140 });
    auto* dialog = editor->createElementAndLayout<KZ::GUIDialogWindow>(record);
    auto group = boxAt("dialog_shown_group", "dialog_shown", { 16, 12, 288, 110 });
    group.text = "Source 3";
    auto* inner = editor->createElementAndLayout<KZ::GUIGroupComponent>(group);
    inner->getGroupComponent().setColour(juce::GroupComponent::outlineColourId, juce::Colour(0xff2e424c));
    inner->getGroupComponent().setColour(juce::GroupComponent::textColourId, juce::Colour(0xff8fa5b0));
    dialog->show();
    auto* window = dialog->getWindow();
    ASSERT_NE(window, nullptr);
    // Centred over the editor.
    EXPECT_NEAR(window->getScreenBounds().getCentreX(), editor->getScreenBounds().getCentreX(), 2);
    // Gives the window time to be mapped and painted; a capture taken straight after show() could
    // miss its contents.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);

    const auto shot = TestHost::captureScreenArea(window->getScreenBounds());
    ASSERT_TRUE(shot.isValid());
    // Saved before the pixel checks, so the picture is there to look at when one of them fails.
    EXPECT_TRUE(DisplayTesting::saveArtifact(shot, "dialog-window.png"));

    const int titleHeight = window->getTitleBarHeight();
    // The sample lies 60 below the title bar, inside the group, which spans y 12 to 122 of the
    // content. It misses the outline and the caption, and the dialog's background has to show
    // through.
    EXPECT_EQ(shot.getPixelAt(shot.getWidth() / 2, titleHeight + 60).getARGB(), 0xff1b2228u);
    bool blueTitle = false;
    // Searches just the title bar and stops at the first match. The colour is tested by ranges
    // because smoothed glyph edges blend with the background and seldom hit an exact value.
    for (int y = 0; y < titleHeight && ! blueTitle; ++y)
        for (int x = 0; x < shot.getWidth() && ! blueTitle; ++x)
        {
            const auto c = shot.getPixelAt(x, y);
            blueTitle = c.getBlue() > 200 && c.getGreen() > 150 && c.getRed() < 140;
        }
    EXPECT_TRUE(blueTitle) << "no title text in the table's blue";
    editor->removeElement("dialog_shown", false);
    editor->removeFromDesktop();
}
