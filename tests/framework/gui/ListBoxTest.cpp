// The list box: rows made, reused and removed as the model and the scroll
// position change, and the selection rules of its row clicks.
#include "framework/gui/GUIDrawing.h"
#include "framework/gui/GUIGroupComponent.h"
#include "framework/gui/GUIListBox.h"
#include "framework/gui/GUIViewport.h"
#include "tests/framework/gui/EditorShots.h"
#include "tests/framework/gui/TestGuiProduct.h"
#include "tests/support/DisplayTesting.h"
#include "tests/support/PointerTesting.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using DisplayTesting::hasDisplay;

// Both colours have the same red and differ by 24 in blue, so green, 192 against 56, is what tells
// a selected row from a plain one in a picture.
const juce::Colour selectedColour { 0xff30c060 };
const juce::Colour plainColour { 0xff303848 };

// Rows of `step` pixels; each row element holds one drawing painted in the
// selected or plain colour of the row it shows.
class TestListModel : public KZ::GUIListBoxModel
{
public:
    // The model keeps a reference to the editor, and the paint functions it hands to the editor's
    // drawings capture the model. Neither may be used once the other is gone; ListFixture's
    // destructor sees to the order.
    explicit TestListModel(KZ::PluginEditorCommons& e) : editor(e) {}

    int getNumRows() override { return rows; }
    // Three pixels less than the step, so rows never touch: at step 33, row 3 covers y 99 to 129
    // and row 4 begins at 132.
    int getRowHeight(int) override { return step - 3; }
    int getRowPosition(int row, int, const std::vector<const KZ::AlignerReference*>&) override { return row * step; }
    bool isRowSelected(int row) override { return selected.count(row) != 0; }
    bool canSelectRow(int row) override { return unselectable.count(row) == 0; }
    // Counts calls, not changes: selecting a row twice or clearing one that was not selected
    // leaves the set alone but still adds to selectionCalls.
    void setRowSelected(int row, bool on) override
    {
        ++selectionCalls;
        if (on)
            selected.insert(row);
        else
            selected.erase(row);
    }
    // The drawing is named after the row element, not after the row number, because the element
    // may later show another row. refreshRow finds the drawing again by the same "_content"
    // suffix.
    void createRowContent(int row, const KZ::ElementDescription& rowDescription, int layer) override
    {
        created.push_back(row);
        KZ::DrawingDescription content;
        content.id = rowDescription.id + "_content";
        content.parent = rowDescription.id;
        content.depth = layer;
        // The row element is the one reference, which is why the layout below can take
        // anchors.front() as the row.
        content.references = { rowDescription.id };
        // The inner `row` is the rectangle of the row element and hides the row number outside. A
        // 240 by 30 row gives a drawing at (4, 2), 120 wide and 26 high.
        content.layout = [](int, const std::vector<const KZ::AlignerReference*>& anchors) {
            const auto row = anchors.front()->getBounds();
            return juce::Rectangle<int>(4, 2, row.getWidth() / 2, row.getHeight() - 4);
        };
        // The same name as the shader descriptor that ListFixture adds when openGL is on.
        content.painter = "rowPaint";
        // Copied, since the paint function outlives this call. It holds the element's id and not
        // the row, so each paint looks up the row shown at that moment.
        const auto rowId = rowDescription.id;
        content.paint = [this, rowId](juce::Graphics& g) { g.fillAll(colourOf(rowId)); };
        editor.createElementAndLayout<KZ::GUIDrawing>(content);
    }
    void refreshRow(int row, const KZ::ElementDescription& rowDescription) override
    {
        refreshed.push_back(row);
        // Must come before colourOf, which reads this entry; otherwise an element handed on would
        // take the colour of the row it showed before.
        shownRow[rowDescription.id] = row;
        if (auto* content = dynamic_cast<KZ::GUIDrawing*>(editor.findElement(rowDescription.id + "_content")))
        {
            const auto c = colourOf(rowDescription.id);
            // The colour goes out two ways: as four floats for the shader, whose code outputs
            // floatV4, and through the repaint, which makes the paint function ask colourOf again.
            content->setInstanceParams4(c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), 1.0f);
            content->getContentComponent()->repaint();
        }
    }
    // An element that was never refreshed has no entry here and counts as plain.
    juce::Colour colourOf(const juce::String& rowId) const
    {
        const auto shown = shownRow.find(rowId);
        return shown != shownRow.end() && selected.count(shown->second) != 0 ? selectedColour : plainColour;
    }
    void backgroundClicked(const juce::MouseEvent&) override { ++backgroundClicks; }

    KZ::PluginEditorCommons& editor;
    int rows = 5;
    int step = 33;
    std::set<int> selected;
    std::set<int> unselectable;
    std::vector<int> created;
    std::vector<int> refreshed;
    // Row element id to the row it showed last. Entries are not erased when an element is removed.
    std::map<juce::String, int> shownRow;
    int backgroundClicks = 0;
    int selectionCalls = 0;
};

KZ::ListBoxDescription makeList(bool multiple)
{
    // At step 33 the height of 200 needs seven rows to fill it (six end at 198). The default five
    // rows take 165 and leave empty canvas below.
    const juce::Rectangle<int> bounds { 20, 20, 240, 200 };
    KZ::ListBoxDescription d;
    d.id = "listBox_test";
    d.references = { "" };
    d.layout = [bounds](int, const std::vector<const KZ::AlignerReference*>&) { return bounds; };
    d.painterName = "painter";
    d.multipleSelection = multiple;
    return d;
}

const juce::String viewportId = "listboxviewport_listBox_test";

// A left press at (5, 5) of the component, meant to be handed straight to its mouseDown, so no
// window and no hit-testing are involved.
juce::MouseEvent pressOn(juce::Component& c, bool shift)
{
    const juce::ModifierKeys mods = shift ? juce::ModifierKeys(juce::ModifierKeys::shiftModifier
                                                               | juce::ModifierKeys::leftButtonModifier)
                                          : juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    return PointerTesting::mouseEventOn(c, { 5.0f, 5.0f }, mods);
}

struct ListFixture
{
    explicit ListFixture(bool multiple, int rows = 5, bool openGL = false)
    {
        processor.toolkitKinds = true;
        processor.realDrawings = true;
        // Captured by value because the function stays in the processor after the constructor has
        // returned.
        processor.describe = [=](KZ::GUIDescription& d) {
            setSizes(d, 400, 300, openGL);
            if (openGL)
            {
                addOpaqueBackground(d, 400, 300);
                auto& rows = d.addDescriptor<KZ::OGLShaderDescriptor>("rowPaint");
                rows.useFloatVec4 = true;
                rows.useClipWindow = true;
                rows.fragmentCode = [] { return juce::String("   color = floatV4;\n"); };
            }
            d.listBoxes = { makeList(multiple) };
        };
        editor.reset(static_cast<TestGuiEditor*>(processor.createEditor()));
        // Null if the element is missing or of another type. The constructor goes on regardless,
        // and the tests assert on the pointer.
        list = dynamic_cast<KZ::GUIListBox*>(editor->findElement("listBox_test"));
        model = std::make_unique<TestListModel>(*editor);
        // Set before setModel, which already creates the first row elements.
        model->rows = rows;
        if (list != nullptr)
            list->setModel(model.get());
    }

    // The list belongs to the editor, so the model is detached while the list still exists, and
    // then the editor goes. Left to the member order, the model would be destroyed first, while
    // the editor's paint functions still point to it.
    ~ListFixture()
    {
        if (list != nullptr)
            list->setModel(nullptr);
        editor.reset();
    }

    // Takes the element's number for the row number, which holds while no element has been handed
    // on to another row. After scrolling, ask the list with getRowElementId, as click does.
    KZ::GUIGroupComponent* row(int n) const
    {
        return dynamic_cast<KZ::GUIGroupComponent*>(editor->findElement(viewportId + juce::String(n)));
    }

    void click(int n, bool shift = false)
    {
        auto* group = dynamic_cast<KZ::GUIGroupComponent*>(editor->findElement(list->getRowElementId(n)));
        // Ends this helper only; the calling test carries on after the failure.
        ASSERT_NE(group, nullptr) << "row " << n;
        auto& component = group->getGroupComponent();
        component.mouseDown(pressOn(component, shift));
    }

    TestGuiProcessor processor;
    std::unique_ptr<TestGuiEditor> editor;
    KZ::GUIListBox* list = nullptr;
    std::unique_ptr<TestListModel> model;
};
} // namespace

TEST(ListBox, RowsSurviveUpdatesAndOnlyMissingRowsAreCreated)
{
    ListFixture f(false);
    ASSERT_NE(f.list, nullptr);
    auto* viewport = f.list->getInnerViewport();
    ASSERT_NE(viewport, nullptr);
    EXPECT_EQ(viewport->getId(), viewportId);
    EXPECT_EQ(f.list->getBounds(), juce::Rectangle<int>(20, 20, 240, 200));
    EXPECT_EQ(f.model->created, (std::vector<int> { 0, 1, 2, 3, 4 }));
    ASSERT_NE(f.row(0), nullptr);
    EXPECT_EQ(f.row(0)->getGroupComponent().getParentComponent(), &viewport->getCanvas());
    // In canvas coordinates: 3 * 33 = 99 down, the list's full width, and 33 - 3 = 30 high.
    EXPECT_EQ(f.row(3)->getBounds(), juce::Rectangle<int>(0, 99, 240, 30));

    // Kept to show by its address that the update leaves the element in place instead of building
    // it anew.
    auto* kept = f.row(1);
    f.model->rows = 3;
    f.model->refreshed.clear();
    f.list->updateContent(); // at once, not on the next frame
    EXPECT_EQ(f.row(3), nullptr);
    EXPECT_EQ(f.row(4), nullptr);
    EXPECT_EQ(f.editor->findElement(viewportId + "4_content"), nullptr);
    EXPECT_EQ(f.row(1), kept);
    EXPECT_EQ(f.model->refreshed, (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ(f.list->getNumRowElements(), 3);

    f.model->rows = 5;
    f.list->updateContent();
    // Rows 3 and 4 are appended a second time; 0 to 2 were still there and are not created again.
    EXPECT_EQ(f.model->created, (std::vector<int> { 0, 1, 2, 3, 4, 3, 4 }));
    ASSERT_NE(f.row(4), nullptr);
    EXPECT_EQ(f.row(4)->getBounds().getY(), 132);
    EXPECT_NE(f.editor->findElement(viewportId + "4_content"), nullptr);
}

TEST(ListBox, ClicksFollowTheSelectionRules)
{
    struct Step
    {
        // Steps build on one another within a case: `expected` is the whole selection after the
        // click, not the change it made.
        int row;
        bool shift;
        std::set<int> expected;
    };
    struct Case
    {
        const char* name;
        bool multiple;
        std::set<int> unselectable;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        { "single: a click selects that row alone", false, {}, { { 1, false, { 1 } }, { 2, false, { 2 } } } },
        { "single: shift changes nothing", false, {}, { { 1, false, { 1 } }, { 3, true, { 3 } } } },
        { "multiple: shift toggles the clicked row and keeps the others", true, {},
          { { 0, false, { 0 } }, { 2, true, { 0, 2 } }, { 4, true, { 0, 2, 4 } }, { 2, true, { 0, 4 } } } },
        { "multiple: a click without shift selects only that row", true, {},
          { { 0, false, { 0 } }, { 3, true, { 0, 3 } }, { 1, false, { 1 } } } },
        { "a row that may not be selected keeps the selection as it was", true, { 2 },
          { { 1, false, { 1 } }, { 2, false, { 1 } }, { 2, true, { 1 } } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so no selection carries over.
        ListFixture f(c.multiple);
        ASSERT_NE(f.list, nullptr);
        f.model->unselectable = c.unselectable;
        for (const auto& step : c.steps)
        {
            f.model->refreshed.clear();
            f.click(step.row, step.shift);
            EXPECT_EQ(f.model->selected, step.expected) << "after a click on row " << step.row;
            // The clicked row always shows its new state.
            ASSERT_FALSE(f.model->refreshed.empty());
            EXPECT_EQ(f.model->refreshed.back(), step.row);
        }
    }

    // A plain click clears every row first, each with a refresh.
    ListFixture f(false);
    f.click(1);
    f.model->refreshed.clear();
    f.click(2);
    // Rows 0 to 4 from the clearing pass, whether they were selected or not, then row 2 again once
    // it is selected.
    EXPECT_EQ(f.model->refreshed, (std::vector<int> { 0, 1, 2, 3, 4, 2 }));
    EXPECT_EQ(f.list->getFirstSelectedRow(), 2);
}

TEST(ListBox, StaleSelectionsBackgroundClicksAndRebuiltRowsClickOnce)
{
    ListFixture f(true);
    ASSERT_NE(f.list, nullptr);
    // A row that may no longer be selected loses its selection when updated.
    f.model->selected = { 1, 3 };
    // Changed behind the list's back; updateRow is what makes it ask canSelectRow again.
    f.model->unselectable = { 3 };
    f.list->updateRow(3);
    EXPECT_EQ(f.model->selected, (std::set<int> { 1 }));

    // The empty canvas below the rows.
    auto* viewport = f.list->getInnerViewport();
    ASSERT_NE(viewport, nullptr);
    viewport->getCanvas().mouseDown(pressOn(viewport->getCanvas(), false));
    EXPECT_EQ(f.model->backgroundClicks, 1);

    // However often the rows were rebuilt, one click is handled once.
    for (int i = 0; i < 4; ++i)
        f.list->updateContent();
    f.model->selectionCalls = 0;
    // With shift, the clicked row alone is touched, so one call is expected. Handled twice, the
    // click would count 2 and toggle the row back off.
    f.click(4, true);
    EXPECT_EQ(f.model->selectionCalls, 1);

    f.model->rows = 0;
    f.list->updateContent();
    EXPECT_EQ(f.list->getNumRowElements(), 0);
    EXPECT_EQ(f.list->getFirstSelectedRow(), -1);
    f.list->setModel(nullptr);
    EXPECT_EQ(f.list->getFirstSelectedRow(), -1);
    // Without a model the canvas takes clicks and nothing happens.
    viewport->getCanvas().mouseDown(pressOn(viewport->getCanvas(), false));
    // Still 1 from the click above: the detached model hears nothing.
    EXPECT_EQ(f.model->backgroundClicks, 1);
}

TEST(ListBox, AThousandRowsScrollThroughAFewRowElements)
{
    ListFixture f(false, 1000);
    ASSERT_NE(f.list, nullptr);
    auto* viewport = f.list->getInnerViewport();
    ASSERT_NE(viewport, nullptr);
    f.editor->frameTick();
    // 200 pixels of 33-pixel rows, and a few spare.
    const int elements = f.list->getNumRowElements();
    // Rows 0 to 6 reach into the first 200 pixels, as row 6 starts at 198.
    EXPECT_GE(elements, 7);
    EXPECT_LE(elements, 12);
    const auto createdAtFirst = f.model->created.size();
    // The canvas is as tall as the whole list.
    EXPECT_GE(viewport->getCanvas().getHeight(), 999 * 33);

    // The jumps go both ways and are hundreds of rows long, so no row is in view at two targets in
    // turn. Row 980 can still reach the top: 32340 is less than the canvas height minus 200.
    for (const int target : { 500, 980, 20, 700 })
    {
        SCOPED_TRACE(target);
        viewport->setViewPosition({ 0, target * 33 });
        f.editor->frameTick();
        const auto id = f.list->getRowElementId(target);
        ASSERT_TRUE(id.isNotEmpty());
        auto* group = dynamic_cast<KZ::GUIGroupComponent*>(f.editor->findElement(id));
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->getBounds().getY(), target * 33);
        EXPECT_EQ(f.model->shownRow[id], target);
        EXPECT_LE(f.list->getNumRowElements(), 12);
        // An empty id means that no element shows the row. For target 20 this asks for row -80,
        // which has none either.
        EXPECT_TRUE(f.list->getRowElementId(target - 100).isEmpty());
        // A click on the row found there selects that row.
        f.click(target);
        EXPECT_EQ(f.list->getFirstSelectedRow(), target);
    }
    // Scrolling hands elements on instead of making new ones.
    EXPECT_LE(f.model->created.size(), createdAtFirst + 4);
    // Twelve rows with a group and a drawing each make 24, which leaves 16 for everything else.
    EXPECT_LE(f.editor->getElements().size(), 40u);
}

TEST(ListBoxOnDisplay, ShowsTheSelectedRowAsItScrolls)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    for (const bool openGL : { false, true })
    {
        SCOPED_TRACE(openGL ? "OpenGL" : "component");
        ListFixture f(false, 40, openGL);
        ASSERT_NE(f.list, nullptr);
        // Declared after the fixture, so the window goes before the editor it shows.
        DisplayTesting::BorderlessWindow window(*f.editor);
        f.click(2);
        auto* viewport = f.list->getInnerViewport();
        ASSERT_NE(viewport, nullptr);
        // May be null, hence the check before glErrors is read.
        auto* view = f.editor->getMainView();
        // Row 2's content sits at canvas y 68..94, the list at (20, 20).
        const std::vector<std::tuple<int, int, juce::Colour>> first = { { 40, 20 + 66 + 10, selectedColour },
                                                                        { 40, 20 + 33 + 10, plainColour } };
        auto shot = EditorShots::shootUntil(*f.editor, view, openGL ? "list-box-opengl.png" : "list-box.png",
                                            [&](const juce::Image& p) { return EditorShots::showsColours(p, first); });
        EditorShots::expectColours(shot, first);

        // Scrolled so that row 30 is at the top, shown by an element handed on from another row.
        viewport->setViewPosition({ 0, 30 * 33 });
        // The canvas of 40 rows is about 1320 high, so 990 is within reach and is not cut short.
        ASSERT_EQ(viewport->getViewport().getViewPositionY(), 30 * 33);
        f.click(30);
        // These points fall on rows 30, 31 and 32. The last, at y 96, was the selected colour in
        // the first picture, so a picture from before the scroll cannot pass.
        const std::vector<std::tuple<int, int, juce::Colour>> scrolled = {
            { 40, 20 + 10, selectedColour }, { 40, 20 + 33 + 10, plainColour }, { 40, 20 + 66 + 10, plainColour }
        };
        shot = EditorShots::shootUntil(*f.editor, view, openGL ? "list-box-opengl-scrolled.png" : "list-box-scrolled.png",
                                       [&](const juce::Image& p) { return EditorShots::showsColours(p, scrolled); });
        EditorShots::expectColours(shot, scrolled);
        if (view != nullptr)
        {
            EXPECT_EQ(view->glErrors.load(), 0);
        }
    }
}
