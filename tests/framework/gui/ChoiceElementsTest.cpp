// Tick boxes and combo boxes in an editor, drawn by OpenGL and as components.
#include "framework/gui/GUIComboBox.h"
#include "framework/gui/GUITickBoxes.h"
#include "tests/framework/gui/ElementsOnDisplay.h"

namespace
{
using DisplayTesting::hasDisplay;
using DisplayTesting::pumpUntil;
using namespace ElementsOnDisplay;

// Stands in for the value the combo box follows; -1 means that it names no item.
struct Model
{
    int index = -1;
};

// The callbacks keep references to model and reported, so both must outlive the editor built from
// this description.
void describeChoices(KZ::GUIDescription& d, bool openGL, Model& model, std::vector<int>& reported)
{
    setSizes(d, 400, 300, openGL);
    // The combo box's texture entry refers to this target by name when OpenGL draws it.
    d.addDescriptor<KZ::OGLTargetDescriptor>("clabels");

    KZ::TickBoxesDescription ticks;
    ticks.id = "tickBoxes_inputs";
    ticks.references = { "" };
    ticks.count = 4;
    // Boxes are 24 wide at a step of 30, which leaves gaps of 6: box 3 covers x = 100 to 124.
    ticks.layout = [](int box, const std::vector<const KZ::AlignerReference*>&) {
        return juce::Rectangle<int>(10 + box * 30, 200, 24, 24);
    };
    ticks.onSelect = [&reported](int index) { reported.push_back(index); };
    // Sets neither a count nor a layout, to show that an element without boxes can be built and
    // used.
    KZ::TickBoxesDescription none;
    none.id = "tickBoxes_none";
    none.references = { "" };
    d.tickBoxes = { ticks, none };

    KZ::ComboBoxDescription combo;
    combo.id = "comboBox_mode";
    combo.references = { "" };
    combo.layout = [](int, const std::vector<const KZ::AlignerReference*>&) { return juce::Rectangle<int>(10, 20, 120, 24); };
    if (openGL)
        combo.textures = { { "clabels", { 0, 0, 240, 48 }, 0 } };
    // The empty text in the middle makes ids and positions differ: two items remain, with ids 1
    // and 3.
    combo.items = { "Alpha", "", "Charlie" };
    combo.text = "none";
    combo.selectedIndex = [&model] { return model.index; };
    KZ::ComboBoxDescription empty;
    empty.id = "comboBox_empty";
    empty.references = { "" };
    empty.layout = [](int, const std::vector<const KZ::AlignerReference*>&) { return juce::Rectangle<int>(200, 20, 120, 24); };
    d.comboBoxes = { combo, empty };
}

} // namespace

// The parameter chooses the drawing path: true for OpenGL, false for plain components. Both have
// to behave alike.
class ChoiceElementsOnDisplay : public ::testing::TestWithParam<bool>
{
protected:
    // Call it after the check for a display, as it sets up X11 and opens a real window. The
    // description is set before the editor is made from it, and the message loop then runs for 200
    // ms so that the window can appear before the mouse is used.
    MouseEditor& openEditor(bool openGL)
    {
        TestHost::initialiseX11();
        processor.describe = [this, openGL](KZ::GUIDescription& d) { describeChoices(d, openGL, model, reported); };
        open = std::make_unique<MouseEditor>(processor);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
        return *open;
    }

    // The order of these members matters: the editor is destroyed first, then the processor, and
    // last the data that their callbacks refer to.
    Model model;
    std::vector<int> reported;
    TestGuiProcessor processor;
    std::unique_ptr<MouseEditor> open;
};

TEST_P(ChoiceElementsOnDisplay, TickBoxesKeepAtMostOneTicked)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    const bool openGL = GetParam();
    auto& open = openEditor(openGL);
    auto* ticks = dynamic_cast<KZ::GUITickBoxes*>(open.ours->findElement("tickBoxes_inputs"));
    ASSERT_NE(ticks, nullptr);
    ASSERT_EQ(ticks->getNumBoxes(), 4);
    // The element's bounds are those of its first box, not of the whole row, which would be 114
    // wide.
    EXPECT_EQ(ticks->getBounds(), juce::Rectangle<int>(10, 200, 24, 24));
    auto* none = dynamic_cast<KZ::GUITickBoxes*>(open.ours->findElement("tickBoxes_none"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getNumBoxes(), 0);
    EXPECT_TRUE(none->getBounds().isEmpty());
    // There is no box 0 here, so the call has to return without doing anything.
    none->setBoxEnabled(0, false);

    // One character per box, "x" for ticked, so that a single comparison covers the whole row and
    // shows a second tick at once.
    const auto ticked = [&] {
        juce::String s;
        for (int i = 0; i < ticks->getNumBoxes(); ++i)
            s << (ticks->getBox(i)->getToggleState() ? "x" : ".");
        return s;
    };
    // A box's left edge plus half its side: 10 + 12 = 22 across and 200 + 12 = 212 down.
    const auto centre = [](int box) { return juce::Point<int>(22 + box * 30, 212); };

    struct Step
    {
        std::function<void()> act;
        const char* ticks;
        std::vector<int> reports;
    };
    // The steps build on one another: each starts from the ticks the one before it left, so their
    // order cannot be changed freely.
    const std::vector<Step> steps {
        { [&] { open.clickAt(centre(1)); }, ".x..", { 1 } },
        { [&] { open.clickAt(centre(2)); }, "..x.", { 2 } },
        // A click on the ticked box unticks it.
        { [&] { open.clickAt(centre(2)); }, "....", { -1 } },
        // Set from code: nothing reported, and a click then unticks.
        { [&] { ticks->setSelected(2); }, "..x.", {} },
        { [&] { open.clickAt(centre(2)); }, "....", { -1 } },
        { [&] { ticks->setSelected(0); }, "x...", {} },
        { [&] { ticks->setSelected(-1); }, "....", {} },
        // A disabled box cannot be clicked.
        { [&] { ticks->setBoxEnabled(3, false); open.clickAt(centre(3)); }, "....", {} },
        { [&] { ticks->setBoxEnabled(3, true); open.clickAt(centre(3)); }, "...x", { 3 } },
    };
    for (size_t i = 0; i < steps.size(); ++i)
    {
        // Emptied before acting, so that the comparison covers this step's reports alone and an
        // empty list means silence.
        reported.clear();
        steps[i].act();
        EXPECT_EQ(ticked(), steps[i].ticks) << "step " << i;
        EXPECT_EQ(reported, steps[i].reports) << "step " << i;
    }
    // Box 3 is still ticked from the last step. Box 1 is faded here, and the pixel counts below
    // leave it out.
    ticks->setBoxEnabled(1, false);
    EXPECT_NEAR(ticks->getBox(1)->getAlpha(), 0.25f, 0.01f);
    // The areas counted lie 4 pixels inside a box: box 3 starts at x = 100, so 104, and box 0 at
    // 10, so 14. Each holds 16 x 16 = 256 pixels, of which more than 100 must match.
    const auto shot = open.shot(openGL ? "tick-boxes-opengl.png" : "tick-boxes.png");
    // The ticked box in the on colour, an unticked one in the off colour.
    EXPECT_GT(countNear(shot, { 104, 204, 16, 16 }, juce::Colour(0xff66ccff)), 100);
    EXPECT_GT(countNear(shot, { 14, 204, 16, 16 }, juce::Colour(0xff24495c), 16), 100);
    EXPECT_EQ(countNear(shot, { 14, 204, 16, 16 }, juce::Colour(0xff66ccff)), 0);
}

TEST_P(ChoiceElementsOnDisplay, ComboBoxIdsSelectionAndValueSource)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    const bool openGL = GetParam();
    auto& open = openEditor(openGL);
    auto* combo = dynamic_cast<KZ::GUIComboBox*>(open.ours->findElement("comboBox_mode"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->isDrawnByOpenGL(), openGL);
    // An instance id of 0 or more goes with the OpenGL path; drawn as a component the box has a
    // negative one.
    EXPECT_EQ(combo->getInstanceId() >= 0, openGL);
    std::vector<int> selections;
    int presses = 0;
    combo->selectionChanged.connect(combo, [&](int i) { selections.push_back(i); });
    combo->mousePressed.connect(combo, [&](const juce::MouseEvent&) { ++presses; });

    // Ids from 1 in the description's order; the empty text uses up id 2.
    EXPECT_EQ(combo->getItemId(0), 1);
    EXPECT_EQ(combo->getItemId(1), 3);
    EXPECT_EQ(combo->getItemText(1), "Charlie");
    EXPECT_EQ(combo->indexOfItemText("Charlie"), 1);
    EXPECT_EQ(combo->indexOfItemText("Bravo"), -1);
    // Position 7 does not exist: the answer is id 0, which JUCE uses for "no item", and an empty
    // text.
    EXPECT_EQ(combo->getItemId(7), 0);
    EXPECT_EQ(combo->getItemText(7), "");
    // The first item is shown from the start, unreported.
    EXPECT_EQ(combo->getSelectedItemIndex(), 0);
    EXPECT_TRUE(selections.empty());
    // Index 1 addresses the missing id 2: nothing changes.
    combo->setItemEnabled(1, false);
    EXPECT_TRUE(combo->comboBox.isItemEnabled(3));
    // Index 0 belongs to id 1, which exists, so this time the call takes effect. It is undone
    // below for the steps that follow.
    combo->setItemEnabled(0, false);
    EXPECT_FALSE(combo->comboBox.isItemEnabled(1));
    combo->setItemEnabled(0, true);

    // The value source: a change shows at the next frame, unreported; -1 leaves the selection.
    model.index = 1;
    // The value source is read on a frame tick, so setting model.index alone changes nothing yet.
    combo->frameTick();
    EXPECT_EQ(combo->getText(), "Charlie");
    model.index = -1;
    combo->frameTick();
    EXPECT_EQ(combo->getSelectedItemIndex(), 1);
    EXPECT_TRUE(selections.empty());

    // The user's choice is reported; the source then returning it changes nothing.
    combo->comboBox.setSelectedId(1, juce::sendNotificationSync);
    // The synchronous notification runs the listeners before the call returns, so the report can
    // be checked without pumping messages.
    EXPECT_EQ(selections, std::vector<int>({ 0 }));
    model.index = 0;
    combo->frameTick();
    // Even a forced refresh must stay silent when the source agrees with the box, or a choice
    // would be reported twice.
    combo->requestRefresh(true);
    EXPECT_EQ(selections, std::vector<int>({ 0 }));
    EXPECT_EQ(combo->getSelectedItemIndex(), 0);

    // From code: reported only when asked.
    combo->setSelectedItemIndex(1, false);
    EXPECT_EQ(combo->getSelectedItemIndex(), 1);
    // No tick is called between these steps, as it would let the value source replace the
    // selection.
    combo->setSelectedItemIndex(0, true);
    EXPECT_EQ(selections, std::vector<int>({ 0, 0 }));
    // Index 5 is past the end, so the selection is dropped. The report was asked for, but there is
    // no item to name.
    combo->setSelectedItemIndex(5, true);
    EXPECT_EQ(combo->getSelectedItemIndex(), -1);
    EXPECT_EQ(selections, std::vector<int>({ 0, 0 })) << "no selection reports nothing";
    // From no selection at all, the next tick takes the source's item again.
    model.index = 1;
    combo->frameTick();
    EXPECT_EQ(combo->getText(), "Charlie");

    // A press through the window reports itself and opens the menu.
    open.mouse({ 390, 290 }, false);
    // The point lies inside the box, which covers x = 10 to 130 and y = 20 to 44.
    open.clickAt({ 60, 32 });
    EXPECT_EQ(presses, 1);
    auto* modal = juce::ModalComponentManager::getInstance();
    // The menu opens later than the click and counts as a modal component, so the test waits for
    // that count to rise.
    EXPECT_TRUE(pumpUntil([&] { return modal->getNumModalComponents() > 0; }, 5000)) << "the menu opens";
    juce::PopupMenu::dismissAllActiveMenus();
    // Waits until the menu has closed, so that it cannot cover the box in the picture taken below.
    EXPECT_TRUE(pumpUntil([&] { return modal->getNumModalComponents() == 0; }, 5000));
    EXPECT_EQ(combo->getSelectedItemIndex(), 1) << "a dismissed menu changes nothing";

    const auto shot = open.shot(openGL ? "combo-box-opengl.png" : "combo-box.png");
    // The box's ground and its text in the text colour.
    EXPECT_GT(countNear(shot, { 12, 22, 100, 20 }, juce::Colour(0xff232c32), 12), 300);
    EXPECT_GT(countNear(shot, { 12, 22, 90, 20 }, juce::Colour(0xff66ccff)), 15);

    // An empty box ignores the mouse until it has an item; ids restart after clear.
    auto* empty = dynamic_cast<KZ::GUIComboBox*>(open.ours->findElement("comboBox_empty"));
    ASSERT_NE(empty, nullptr);
    // Both start as true, so a false afterwards must have been written by the call.
    bool clicks = true, childClicks = true;
    empty->comboBox.getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_FALSE(clicks);
    combo->clear();
    combo->comboBox.getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_FALSE(clicks);
    // One item is enough to make the box take the mouse again, and its id is 1 although ids up to
    // 3 were used before clear().
    combo->addItem("X");
    EXPECT_EQ(combo->getItemId(0), 1);
    combo->comboBox.getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_TRUE(clicks);
    if (auto* view = open.ours->getMainView())
    {
        EXPECT_EQ(view->glErrors.load(), 0);
    }
}

// The names end up in the test ids in place of 0 and 1, so a failure shows its drawing path;
// GoogleTest accepts only letters, digits and underscores here.
INSTANTIATE_TEST_SUITE_P(BothPaths, ChoiceElementsOnDisplay, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "OpenGL" : "Components"; });
