/*
 * Checks an editor built from a description: layout order, parent and reference lookup, stacking,
 * removal, size limits, visibility and clipping. Apart from one test that constructs the editor by
 * hand, each sets the processor's describe callback first and then opens an editor, because
 * opening already reads the description and lays the elements out. Elements report layouts and
 * destructions to the log in the processor, so results can still be read after the editor has
 * gone. The processor is declared before its editor in each test and therefore outlives it.
 */
#include "tests/framework/gui/TestGuiProduct.h"

#include <gtest/gtest.h>

namespace
{
std::unique_ptr<TestGuiEditor> openEditor(TestGuiProcessor& processor)
{
    // createEditor hands over a raw owning pointer, which the unique_ptr takes at once. The
    // static_cast checks nothing at run time: it relies on this processor creating a TestGuiEditor
    // and no other editor type.
    return std::unique_ptr<TestGuiEditor>(static_cast<TestGuiEditor*>(processor.createEditor()));
}

// A w x h PNG of one colour.
juce::MemoryBlock makePng(juce::Colour colour, int w, int h)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    image.clear(image.getBounds(), colour);
    juce::MemoryBlock block;
    // The stream writes straight into the block, and false makes it start at the beginning instead
    // of appending.
    juce::MemoryOutputStream stream(block, false);
    juce::PNGImageFormat().writeImageToStream(image, stream);
    return block;
}
} // namespace

// Compares the whole layout log with the expected ids, so a missing, repeated or misplaced layout
// fails the case. An element has to wait for the siblings it refers to, whatever order the
// description gives.
TEST(EditorLifecycle, LayoutPassesFollowTheReferences)
{
    struct Case
    {
        const char* name;
        std::vector<KZ::GroupDescription> boxes;
        std::vector<juce::String> expectedOrder;
    };
    // In the chain, box_a waits for box_b and box_b for box_c, so the first pass can place only
    // box_c, the second box_b and the third box_a. In the cycle neither box_a nor box_b ever
    // becomes ready; a pass that places nothing new has to end the loop, and the log holds box_c
    // alone.
    const Case cases[] = {
        { "an element anchored only to the editor is laid out in the first pass", { makeBox("box_a") }, { "box_a" } },
        { "siblings A -> B: B in the first pass, A in the second",
          { makeBox("box_a", {}, { "box_b" }), makeBox("box_b") }, { "box_b", "box_a" } },
        { "children right after their parent",
          { makeBox("group_a"), makeBox("group_a_kid", "group_a"), makeBox("zbox") }, { "group_a", "group_a_kid", "zbox" } },
        { "a reference under another parent holds nothing back",
          { makeBox("box_a", {}, { "group_c_kid" }), makeBox("group_c"), makeBox("group_c_kid", "group_c") },
          { "box_a", "group_c", "group_c_kid" } },
        { "a reference cycle ends the loop and leaves the others laid out",
          { makeBox("box_a", {}, { "box_b" }), makeBox("box_b", {}, { "box_a" }), makeBox("box_c") }, { "box_c" } },
        { "a chain of three siblings", { makeBox("box_a", {}, { "box_b" }), makeBox("box_b", {}, { "box_c" }), makeBox("box_c") },
          { "box_c", "box_b", "box_a" } },
        { "an unknown reference is the editor", { makeBox("box_a", {}, { "nothing_here" }) }, { "box_a" } },
        { "an unknown parent puts the element on the editor", { makeBox("box_a", "nowhere") }, { "box_a" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestGuiProcessor processor;
        // Capturing by reference is enough: the case table outlives both the processor and the
        // editor of this round.
        processor.describe = [&](KZ::GUIDescription& d) {
            setSizes(d, 300, 200, false);
            d.groups = c.boxes;
        };
        auto editor = openEditor(processor);
        EXPECT_EQ(processor.log.laidOut, c.expectedOrder);
        // However many passes a case takes, and even if a cycle leaves elements without layout,
        // wiring happens once and the editor counts as initialised.
        EXPECT_EQ(editor->wired, 1);
        EXPECT_TRUE(editor->isInitialised());
    }
}

TEST(EditorLifecycle, UnknownIdsResolveToTheEditor)
{
    TestGuiProcessor processor;
    processor.describe = [](KZ::GUIDescription& d) {
        setSizes(d, 300, 200, false);
        // box_b is described after box_a, which refers to it, so references can be resolved only
        // when all the elements exist.
        d.groups = { makeBox("box_a", "nowhere", { "missing", "", "box_b" }), makeBox("box_b") };
    };
    auto editor = openEditor(processor);
    auto* a = dynamic_cast<TestBox*>(editor->findElement("box_a"));
    ASSERT_NE(a, nullptr);
    // Converted to the base pointer type first, so that the comparison below is between pointers
    // to the same base part of the editor.
    const KZ::AlignerReference* self = editor.get();
    // One entry per id, in the order given: "missing" and the empty id both become the editor, and
    // box_b becomes the element. Unresolved ids are neither dropped nor stored as null.
    EXPECT_EQ(a->getReferences(), (std::vector<const KZ::AlignerReference*> { self, self, editor->findElement("box_b") }));
    // The two kinds of parent differ here. With an unknown parent id there is no parent element,
    // yet the component still needs a place in the component tree and becomes a direct child of
    // the editor.
    EXPECT_EQ(a->getParentElement(), nullptr);
    EXPECT_EQ(a->box.getParentComponent(), editor.get());
}

TEST(EditorLifecycle, RemovingAGroupRemovesTheSubtreeChildrenFirst)
{
    struct Case
    {
        const char* name;
        juce::String id;
        bool childrenOnly;
        std::vector<juce::String> destroyed;
        std::vector<juce::String> remaining;
        // Children the group must still list afterwards. It is compared only while the group
        // exists, so the 0 in the first row is never read.
        size_t groupChildren;
    };
    const Case cases[] = {
        { "the group with its children and grandchildren", "group", false, { "group_kid_grand", "group_kid", "group" },
          { "other", "stray" }, 0 },
        { "children only keeps the group", "group", true, { "group_kid_grand", "group_kid" }, { "group", "other", "stray" }, 0 },
        { "an unknown id removes nothing", "nothing", false, {}, { "group", "group_kid", "group_kid_grand", "other", "stray" }, 1 },
        // "stray" names a parent that does not exist and lives on the editor.
        { "an unknown id keeps the elements that name it", "nowhere", false, {},
          { "group", "group_kid", "group_kid_grand", "other", "stray" }, 1 },
        { "nor do its children only", "nowhere", true, {}, { "group", "group_kid", "group_kid_grand", "other", "stray" }, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestGuiProcessor processor;
        processor.describe = [](KZ::GUIDescription& d) {
            setSizes(d, 300, 200, false);
            d.groups = { makeBox("group"), makeBox("group_kid", "group"), makeBox("group_kid_grand", "group_kid"),
                         makeBox("other"), makeBox("stray", "nowhere") };
        };
        auto editor = openEditor(processor);
        editor->removeElement(c.id, c.childrenOnly);
        // Destruction runs from the deepest element upwards: group_kid_grand, then group_kid, then
        // group. A parent destroyed earlier would leave its children pointing at an element that
        // is gone.
        EXPECT_EQ(processor.log.destroyed, c.destroyed);
        std::vector<juce::String> remaining;
        for (const auto& entry : editor->getElements())
            remaining.push_back(entry.first);
        EXPECT_EQ(remaining, c.remaining);
        if (auto* group = editor->findElement("group"))
        {
            EXPECT_EQ(group->getChildren().size(), c.groupChildren);
        }
    }
}

// box_a and box_b name each other as parent, so a walk up the parents or down the children that
// trusts the ids would never end. The test finishing at all is part of the result.
TEST(EditorLifecycle, ParentIdsInACircleStillRemoveAndClose)
{
    TestGuiProcessor processor;
    processor.describe = [](KZ::GUIDescription& d) {
        setSizes(d, 300, 200, false);
        d.groups = { makeBox("box_a", "box_b"), makeBox("box_b", "box_a"), makeBox("box_c") };
    };
    auto editor = openEditor(processor);
    EXPECT_TRUE(editor->isOnMainSurface("box_a"));
    editor->removeElement("box_a", false);
    // Removing box_a takes box_b along, since box_b names it as parent. Only box_c is left for the
    // editor to destroy when it closes.
    EXPECT_EQ(editor->getElements().size(), 1u);
    editor.reset();
    // Two destructions from the removal and one from closing make three; a fourth would mean that
    // the circle led to an element twice.
    EXPECT_EQ(processor.log.destroyed.size(), 3u);
}

TEST(EditorLifecycle, LayersStackWithTheHighestInFront)
{
    TestGuiProcessor processor;
    processor.describe = [](KZ::GUIDescription& d) {
        setSizes(d, 300, 200, false);
        // Layers are given in the order 0, 2, 1, so stacking by order of description would put
        // box_1 in front of box_2 and fail.
        d.groups = { makeBox("box_0", {}, { "" }, 0), makeBox("box_2", {}, { "" }, 2), makeBox("box_1", {}, { "" }, 1) };
    };
    auto editor = openEditor(processor);
    auto indexOf = [&](const char* id) {
        // The position is that of the element's box component among the editor's children, where a
        // higher index is nearer the front. The cast result is dereferenced unchecked, so the id
        // must belong to a TestBox.
        return editor->getIndexOfChildComponent(&dynamic_cast<TestBox*>(editor->findElement(id))->box);
    };
    EXPECT_LT(indexOf("box_0"), indexOf("box_1"));
    EXPECT_LT(indexOf("box_1"), indexOf("box_2"));
    // In front of every other component but the resize corner, which stays on top of all.
    ASSERT_NE(editor->getResizeCorner(), nullptr);
    EXPECT_EQ(editor->getIndexOfChildComponent(editor->getResizeCorner()), editor->getNumChildComponents() - 1);
    // With n children the corner holds index n - 1 and the highest layer n - 2, so nothing can sit
    // between them.
    EXPECT_EQ(indexOf("box_2"), editor->getNumChildComponents() - 2);
    EXPECT_EQ(editor->getMaxLayer(), 2);
}

TEST(EditorLifecycle, ADuplicateResourceIdKeepsTheFirstPicture)
{
    // Each PNG has a single colour, so any pixel of the resulting picture tells which of the two
    // it was cut from.
    const auto red = makePng(juce::Colours::red, 8, 8);
    const auto blue = makePng(juce::Colours::blue, 8, 8);
    TestGuiProcessor processor;
    processor.describe = [&](KZ::GUIDescription& d) {
        setSizes(d, 300, 200, false);
        for (const auto* png : { &red, &blue })
        {
            auto& atlas = d.addDescriptor<KZ::OGLTextureAtlasDescriptor>("pic");
            // The descriptor gets a pointer into the PNG block. Both blocks are declared before
            // the processor, so they outlive everything that might read through it.
            atlas.imageData = png->getData();
            atlas.imageDataSize = static_cast<int>(png->getSize());
            atlas.region = { 0, 0, 4, 4 };
            atlas.halfX = 4;
            atlas.halfY = 4;
        }
        auto box = makeBox("box_a");
        box.textures = { { "pic", { 0, 0, 4, 4 }, 0 } };
        d.groups = { box };
    };
    auto editor = openEditor(processor);
    auto* image = editor->findImage("pic");
    ASSERT_NE(image, nullptr);
    // The 4 x 4 region decides the size, not the 8 x 8 PNG. The half-size picture is 2 wide, and
    // it has to come from the first descriptor as well: red in one and blue in the other would
    // mean mixed sources.
    EXPECT_EQ(image->getWidth(), 4);
    EXPECT_EQ(image->getPixelAt(1, 1), juce::Colours::red);
    auto* half = editor->findHalfSizeImage("pic");
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->getWidth(), 2);
    EXPECT_EQ(half->getPixelAt(0, 0), juce::Colours::red);
}

TEST(EditorLifecycle, RunTimeElementsAreBoundAttachedAndLaidOut)
{
    TestGuiProcessor processor;
    processor.describe = [](KZ::GUIDescription& d) {
        setSizes(d, 300, 200, false);
        d.groups = { makeBox("group") };
    };
    auto editor = openEditor(processor);
    // Drops the entries from opening, so that what follows shows only the layouts caused by the
    // late element.
    processor.log.laidOut.clear();
    auto* added = editor->addElementAndLayout(std::make_unique<TestBox>(makeBox("group_late", "group"), editor.get(),
                                                                        processor.log, juce::Colours::white, false));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->getParentElement(), editor->findElement("group"));
    // Adding an element lays out that element alone; its parent group, already in place, is not
    // laid out again.
    EXPECT_EQ(processor.log.laidOut, (std::vector<juce::String> { "group_late" }));
    EXPECT_TRUE(added->isVisible());

    processor.log.laidOut.clear();
    // The size must really change, since the toolkit calls resized() only then. The full layout
    // that follows includes the late element, after its parent.
    editor->setSize(320, 220);
    EXPECT_EQ(processor.log.laidOut, (std::vector<juce::String> { "group", "group_late" }));
}

TEST(EditorLifecycle, DialogWindowsAndTheirContentsAreNeverOnTheMainSurface)
{
    TestGuiProcessor processor;
    processor.describe = [](KZ::GUIDescription& d) {
        setSizes(d, 300, 200, false);
        d.groups = { makeBox("box_a"), makeBox("dialog_kid", "dialog"), makeBox("dialog_kid_grand", "dialog_kid") };
        KZ::DialogWindowDescription dialog;
        // Only the shared base part is assigned: makeBox returns a group description, and the
        // dialog's own fields keep their defaults.
        static_cast<KZ::ElementDescription&>(dialog) = makeBox("dialog");
        d.dialogWindows = { dialog };
    };
    auto editor = openEditor(processor);
    EXPECT_TRUE(editor->isOnMainSurface("box_a"));
    EXPECT_FALSE(editor->isOnMainSurface("dialog"));
    // The answer depends on the whole chain of parents. This element is two steps below the
    // dialog, so looking at its direct parent, an ordinary group, would wrongly put it on the main
    // surface.
    EXPECT_FALSE(editor->isOnMainSurface("dialog_kid_grand"));
}

TEST(EditorLifecycle, ResizedBeforeTheDescriptionDoesNothing)
{
    TestGuiProcessor processor;
    // Built directly instead of through createEditor, which leaves it without a description.
    // setSize calls resized() at once, so the layout code has to cope with a null description.
    TestGuiEditor editor(processor);
    editor.setSize(200, 100);
    EXPECT_EQ(editor.getGUIDescription(), nullptr);
    EXPECT_TRUE(processor.log.laidOut.empty());
}

TEST(EditorLifecycle, TheNextEditorOpensAtTheLastSize)
{
    TestGuiProcessor processor;
    processor.describe = [](KZ::GUIDescription& d) { setSizes(d, 300, 200, false); };
    {
        auto editor = openEditor(processor);
        EXPECT_EQ(editor->getWidth(), 300);
        // The size has to reach the processor before the scope ends, because this editor is
        // destroyed there and the next one can learn the size only from the processor.
        editor->setSize(400, 250);
    }
    auto editor = openEditor(processor);
    EXPECT_EQ(editor->getWidth(), 400);
    EXPECT_EQ(editor->getHeight(), 250);
}

TEST(EditorLifecycle, SizeSettingsGiveTheLimitsAndTheStartSize)
{
    struct Case
    {
        const char* name;
        // The first entry is the minimum and also the start size, the second the maximum.
        std::vector<juce::Rectangle<int>> sizes;
        bool fixedSize;
        // An empty rectangle stands for no remembered size.
        juce::Rectangle<int> remembered;
        bool resizable;
        // A maxWidth of 0 skips the check of the constrainer, as for the fixed size.
        int width, height, maxWidth;
    };
    // In the second row the maximum 100 x 100 lies below the minimum 300 x 200, so it is raised to
    // it; with both equal there is nothing to drag and the editor is not resizable. In the fourth,
    // 5000 x 5000 is cut to 600 x 400. In the fifth, the width of -5 discards the whole rectangle,
    // height included, and the start size applies.
    const Case cases[] = {
        { "minimum and maximum", { { 0, 0, 300, 200 }, { 0, 0, 600, 400 } }, false, {}, true, 300, 200, 600 },
        { "a smaller second entry gives minimum = maximum", { { 0, 0, 300, 200 }, { 0, 0, 100, 100 } }, false, {}, false,
          300, 200, 300 },
        { "fixed size has no limits", { { 0, 0, 300, 200 }, { 0, 0, 600, 400 } }, true, {}, false, 300, 200, 0 },
        { "a remembered size beyond the maximum is clamped", { { 0, 0, 300, 200 }, { 0, 0, 600, 400 } }, false,
          { 0, 0, 5000, 5000 }, true, 600, 400, 600 },
        { "a remembered negative size is ignored", { { 0, 0, 300, 200 }, { 0, 0, 600, 400 } }, false, { 0, 0, -5, 10 },
          true, 300, 200, 600 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestGuiProcessor processor;
        processor.editorBounds = c.remembered;
        processor.describe = [&](KZ::GUIDescription& d) {
            // The 1 x 1 size is replaced straight away; the call comes first because the lines
            // below write through d.sizeSettings.
            setSizes(d, 1, 1, false);
            d.sizeSettings->sizes = c.sizes;
            d.sizeSettings->fixedSize = c.fixedSize;
        };
        auto editor = openEditor(processor);
        EXPECT_EQ(editor->isResizable(), c.resizable);
        EXPECT_EQ(editor->getWidth(), c.width);
        EXPECT_EQ(editor->getHeight(), c.height);
        if (c.maxWidth > 0)
        {
            ASSERT_NE(editor->getConstrainer(), nullptr);
            EXPECT_EQ(editor->getConstrainer()->getMaximumWidth(), c.maxWidth);
        }
        // The toolkit's own corner stays out: the editor has its own.
        for (auto* child : editor->getChildren())
            EXPECT_EQ(dynamic_cast<juce::ResizableCornerComponent*>(child), nullptr);
    }
}

TEST(EditorLifecycle, ARepeatedIdFindsTheElementRegisteredFirst)
{
    TestGuiProcessor processor;
    processor.describe = [](KZ::GUIDescription& d) { setSizes(d, 300, 200, false); };
    auto editor = openEditor(processor);
    auto* first = editor->createElement<TestBox>(makeBox("box_twice", {}, { "" }, 3));
    auto* second = editor->createElement<TestBox>(makeBox("box_twice", {}, { "" }, 1));
    ASSERT_NE(first, nullptr);
    // Creating under a taken id returns the element that the id finds, which is the first,
    // although the second is registered too, as the count of 2 shows.
    EXPECT_EQ(second, first);
    EXPECT_EQ(editor->getElements().count("box_twice"), 2u);
    // The later element has layer 1, which must not lower the maximum of 3 set by the first.
    EXPECT_EQ(editor->getMaxLayer(), 3);
    // Removal by id takes every element registered under it, not just the one findElement returns.
    // Both pointers above are dangling from here on.
    editor->removeElement("box_twice", false);
    EXPECT_EQ(editor->getElements().count("box_twice"), 0u);
    EXPECT_EQ(processor.log.destroyed.size(), 2u);
}

TEST(EditorLifecycle, AFrameTickMayRemoveOtherElements)
{
    // Removes another element from inside its own tick, while the editor is going through its
    // elements. The editor's loop must therefore neither step through an entry erased meanwhile
    // nor tick a destroyed element.
    struct Remover : TestBox
    {
        using TestBox::TestBox;
        void frameTick() override
        {
            if (editor->findElement("box_b") != nullptr)
                editor->removeElement("box_b", false);
        }
    };
    TestGuiProcessor processor;
    processor.describe = [](KZ::GUIDescription& d) { setSizes(d, 300, 200, false); };
    auto editor = openEditor(processor);
    editor->addElementAndLayout(std::make_unique<Remover>(makeBox("box_a"), editor.get()));
    editor->addElementAndLayout(std::make_unique<TestBox>(makeBox("box_b"), editor.get()));
    editor->frameTick();
    EXPECT_EQ(editor->findElement("box_b"), nullptr);
    EXPECT_NE(editor->findElement("box_a"), nullptr);
}

TEST(EditorLifecycle, VisibilityFollowsTheParentUnlessTheChildKeepsItsOwn)
{
    TestGuiProcessor processor;
    processor.describe = [](KZ::GUIDescription& d) {
        setSizes(d, 300, 200, false);
        d.groups = { makeBox("group"), makeBox("group_follows", "group"), makeBox("group_keeps", "group") };
    };
    auto editor = openEditor(processor);
    auto* group = dynamic_cast<TestBox*>(editor->findElement("group"));
    auto* follows = dynamic_cast<TestBox*>(editor->findElement("group_follows"));
    auto* keeps = dynamic_cast<TestBox*>(editor->findElement("group_keeps"));
    // Set before the first change of visibility, because the flag decides whether a change at the
    // parent is passed on to this child.
    keeps->ignoreParentVisibility = true;

    // A fade leaves every toolkit flag alone and reaches the children that follow.
    group->setVisible(false, 250);
    EXPECT_TRUE(group->isVisible());
    EXPECT_TRUE(follows->isVisible());
    EXPECT_EQ(group->fades, (std::vector<std::pair<bool, int>> { { false, 250 } }));
    EXPECT_EQ(follows->fades, (std::vector<std::pair<bool, int>> { { false, 250 } }));
    EXPECT_TRUE(keeps->fades.empty());

    // A duration of 0 switches the flags at once instead of starting a fade, and follows the same
    // path down: the child that keeps its own visibility stays visible.
    group->setVisible(false, 0);
    EXPECT_FALSE(group->isVisible());
    EXPECT_FALSE(follows->isVisible());
    EXPECT_TRUE(keeps->isVisible());
    group->setVisible(true, 0);
    EXPECT_TRUE(follows->isVisible());
}

TEST(EditorLifecycle, ClipRectanglesIntersectDownTheTree)
{
    TestGuiProcessor processor;
    processor.describe = [](KZ::GUIDescription& d) {
        setSizes(d, 300, 200, false);
        d.groups = { makeBox("outer"), makeBox("outer_inner", "outer"), makeBox("outer_inner_leaf", "outer_inner") };
    };
    auto editor = openEditor(processor);
    auto* outer = dynamic_cast<TestBox*>(editor->findElement("outer"));
    auto* inner = dynamic_cast<TestBox*>(editor->findElement("outer_inner"));
    auto* leaf = editor->findElement("outer_inner_leaf");
    // With no clip area set on any level, the editor's own bounds are the limit.
    EXPECT_EQ(leaf->getClipRect(), juce::Rectangle<int>(0, 0, 300, 200));
    outer->clipArea = { 10, 10, 100, 100 };
    EXPECT_EQ(leaf->getClipRect(), juce::Rectangle<int>(10, 10, 100, 100));
    inner->clipArea = { 50, 60, 100, 100 };
    // The outer area spans x 10 to 110 and y 10 to 110, the inner one x 50 to 150 and y 60 to 160.
    // Their overlap is x 50 to 110 and y 60 to 110, hence 60 x 50. No layout runs in between, so
    // the rectangle is worked out from the current areas on each call.
    EXPECT_EQ(leaf->getClipRect(), juce::Rectangle<int>(50, 60, 60, 50));
    inner->clipArea = { 200, 150, 20, 20 };
    const auto disjoint = leaf->getClipRect();
    // The inner area starts at x 200, beyond the outer edge at 110. Both extents must be 0, never
    // negative; the position of the empty rectangle is left open.
    EXPECT_EQ(disjoint.getWidth(), 0);
    EXPECT_EQ(disjoint.getHeight(), 0);
}
