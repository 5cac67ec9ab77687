// The channel-assignment grid: its strips and rows built from the callbacks,
// which boxes may be chosen, the scroll the strips follow and the signals.
#include "framework/gui/GUIChannelAssignment.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/GUIViewport.h"
#include "tests/framework/gui/EditorShots.h"
#include "tests/framework/gui/TestGuiProduct.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

namespace
{
using DisplayTesting::hasDisplay;
using DisplayTesting::pumpUntil;

// The grid's child elements take this id as a prefix: "v1" to "v3" for the strips, then
// "channelNum0", "channelName0", "input0" and "tickbox0" counting from 0. Lookups in these tests
// put such names together by hand.
const juce::String gridId = "sourceSetup_channelAssignment_channelselector";
// Side of one grid square in pixels. The layout callbacks and the pixel positions sampled on the
// display both derive from it.
constexpr int cell = 20;

// Grid at (10, 10): input numbers above the boxes, channel numbers and names left of them.
juce::Rectangle<int> gridPart(int part)
{
    // Part 1 is the strip of input numbers, 2 the strip of channel numbers and names, 3 the tick
    // area, and 0 the whole grid. Part 1 shares x and width with part 3, and part 2 shares y and
    // height with it, so labels line up with their boxes when the strips scroll along. The tick
    // area shows 330 / 20 = 16.5 columns and 260 / 20 = 13 rows; larger grids have to scroll.
    switch (part)
    {
        case 1: return { 140, 10, 330, cell };
        case 2: return { 10, 30, 130, 260 };
        case 3: return { 140, 30, 330, 260 };
        default: return { 10, 10, 460, 280 };
    }
}

// An editor holding one grid whose data lives in the fixture's vectors. The grid asks for them
// through callbacks that capture this, so a fixture must stay where it was built, and a changed
// vector shows after refresh().
struct GridFixture
{
    GridFixture(bool openGL, int channels, int inputs)
    {
        // These switches and the describe callback are set before createEditor(), which builds the
        // editor from them.
        processor.toolkitKinds = true;
        processor.realDrawings = true;
        processor.describe = [openGL](KZ::GUIDescription& d) {
            setSizes(d, 480, 300, openGL);
            if (openGL)
                addOpaqueBackground(d, 480, 300);
        };
        editor.reset(static_cast<TestGuiEditor*>(processor.createEditor()));
        for (int i = 0; i < channels; ++i)
            names.push_back("Object " + juce::String(i + 1));
        // The lists are filled before the grid is created, because its callbacks read them. The
        // length of available gives the number of input columns; -1 in assigned means that the row
        // has no input.
        available.assign(static_cast<size_t>(inputs), true);
        assigned.assign(static_cast<size_t>(channels), -1);
        // The grid is added to an editor that already exists;
        // BuiltWithTheEditorItFillsOnTheFirstFrame covers the other way in, through the editor's
        // description. The pointer may be null, so tests assert on it before use.
        grid = editor->createElementAndLayout<KZ::GUIChannelAssignment>(describe());
        if (grid != nullptr)
        {
            // Both signals are stored with the indices they carry, so a test can check the row and
            // box as well as the fact of a report.
            grid->inputAssigned.connect(&page, [this](int channel, int input) { assignments.push_back({ channel, input }); });
            grid->channelRenamed.connect(&page, [this](int channel, const juce::String& name) {
                renames.push_back({ channel, name });
            });
        }
        editor->frameTick();
    }

    KZ::ChannelAssignmentDescription describe()
    {
        KZ::ChannelAssignmentDescription d;
        d.id = gridId;
        d.references = { "" };
        d.layout = [](int part, const std::vector<const KZ::AlignerReference*>&) { return gridPart(part); };
        d.horizontalScrollBar = true;
        d.verticalScrollBar = true;
        // These three return copies of the vectors as they stand at the time of the call, which is
        // how a test feeds new data into an existing grid.
        d.getChannelNames = [this] { return names; };
        d.getAvailableInputs = [this] { return available; };
        d.getAssignedInputs = [this] { return assigned; };
        // The bounds callbacks from here on give positions within the strips' canvases, not within
        // the editor: input 3 is at x = 60 in its strip, whatever the strip's own place or scroll.
        d.inputLabelBounds = [](int input, const auto&) { return juce::Rectangle<int>(input * cell, 0, cell, cell); };
        d.channelNumberBounds = [](int channel, const auto&) { return juce::Rectangle<int>(0, channel * cell, 24, cell); };
        d.channelNameBounds = [](int channel, const auto&) {
            return juce::Rectangle<int>(24, channel * cell + 1, 100, cell - 2);
        };
        // Boxes sit 2 pixels inside their square. Box 3 of row 2 gives x = 3 x 20 + 2 = 62, y = 2
        // x 20 + 2 = 42 and a side of 20 - 4 = 16.
        d.tickBoxBounds = [](int channel, int box, const auto&) {
            return juce::Rectangle<int>(box * cell + 2, channel * cell + 2, cell - 4, cell - 4);
        };
        // Keeps the input indices handed to the hook, as proof that the grid calls it for its
        // labels.
        d.setupInputLabel = [this](KZ::GUILabel&, int input) { labelledInputs.push_back(input); };
        return d;
    }

    // Null when the grid has no such row, which is what a test expects once the channel count has
    // shrunk.
    KZ::GUIChannelTickBoxes* row(int channel) const
    {
        return dynamic_cast<KZ::GUIChannelTickBoxes*>(editor->findElement(gridId + "tickbox" + juce::String(channel)));
    }

    // Counts the editor's elements whose description names the given parent. A row of tick boxes
    // is one element however many boxes it holds, so two channels of four inputs count as 2 in the
    // tick area.
    int childrenOf(const juce::String& parent) const
    {
        int n = 0;
        for (const auto& entry : editor->getElements())
            n += entry.second->getDescription().parent == parent ? 1 : 0;
        return n;
    }

    // Makes the grid reread the vectors, then runs one frame so that the result is in place before
    // a test looks at it. Call it after changing names, available or assigned, and look rows up
    // again afterwards.
    void refresh()
    {
        grid->rebuild();
        editor->frameTick();
    }

    // Declared before the editor so that it is destroyed after it; a JUCE processor has to outlive
    // its editor.
    TestGuiProcessor processor;
    std::unique_ptr<TestGuiEditor> editor;
    KZ::GUIChannelAssignment* grid = nullptr;
    KZ::Receiver page;
    std::vector<juce::String> names;
    std::vector<bool> available;
    std::vector<int> assigned;
    // Pairs of channel and input in the order reported; input -1 means the row was cleared.
    std::vector<std::pair<int, int>> assignments;
    std::vector<std::pair<int, juce::String>> renames;
    std::vector<int> labelledInputs;
};

// First line of a label's text. "(none)" stands for a missing element, one of another type or a
// label without lines, so a failed comparison prints something readable instead of crashing on a
// null pointer.
juce::String labelText(KZ::PluginEditorCommons& editor, const juce::String& id)
{
    auto* label = dynamic_cast<KZ::GUILabel*>(editor.findElement(id));
    return label != nullptr && ! label->lineLabels.empty() ? label->lineLabels.front()->getText() : juce::String("(none)");
}
} // namespace

// Checks the elements a build creates, then rebuilds with more and with fewer channels to see that
// rows are neither left over nor doubled.
TEST(ChannelAssignment, BuildsNumberedAndNamedRowsAndInputColumns)
{
    GridFixture f(false, 3, 4);
    ASSERT_NE(f.grid, nullptr);
    for (const char* strip : { "v1", "v2", "v3" })
        EXPECT_NE(dynamic_cast<KZ::GUIViewport*>(f.editor->findElement(gridId + strip)), nullptr) << strip;
    EXPECT_EQ(f.grid->getTickArea()->getBounds(), gridPart(3));
    EXPECT_EQ(f.grid->getBounds(), gridPart(0));
    // Texts count from 1, ids from 0.
    EXPECT_EQ(labelText(*f.editor, gridId + "channelNum0"), "1");
    EXPECT_EQ(labelText(*f.editor, gridId + "channelNum2"), "3");
    EXPECT_EQ(labelText(*f.editor, gridId + "input0"), "1");
    EXPECT_EQ(labelText(*f.editor, gridId + "input3"), "4");
    EXPECT_EQ(f.editor->findElement(gridId + "input4"), nullptr);
    auto* name = dynamic_cast<KZ::GUITextField*>(f.editor->findElement(gridId + "channelName1"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->textEditor.getText(), "Object 2");
    // The description sets neither a length limit nor a colour, so this and the background below
    // are the grid's own defaults for name fields.
    EXPECT_EQ(name->maxLength, 18);
    EXPECT_EQ(name->textEditor.findColour(juce::TextEditor::backgroundColourId), juce::Colour(0xff232c32));
    ASSERT_NE(f.row(2), nullptr);
    EXPECT_EQ(f.row(2)->getNumBoxes(), 4);
    // Relative to the canvas of the tick area, which is the box's parent as the next check shows.
    EXPECT_EQ(f.row(2)->getBox(3)->getBounds(), juce::Rectangle<int>(62, 42, 16, 16));
    EXPECT_EQ(f.row(2)->getBox(0)->getParentComponent(), &f.grid->getTickArea()->getCanvas());
    EXPECT_FALSE(f.labelledInputs.empty());

    // Fewer channels: exactly that many numbers, names and rows.
    f.names.resize(8, "More");
    // Growing to 8 first gives the later shrink something to remove. The strip v2 holds a number
    // and a name per channel: 8 x 2 = 16 here, and 2 x 2 = 4 after the shrink.
    f.assigned.resize(8, -1);
    f.refresh();
    EXPECT_EQ(f.childrenOf(gridId + "v2"), 16);
    f.names.resize(2);
    f.assigned.resize(2);
    f.refresh();
    EXPECT_EQ(f.childrenOf(gridId + "v2"), 4);
    EXPECT_EQ(f.childrenOf(gridId + "v3"), 2);
    // The input labels depend on the inputs alone, so the four of them survive both rebuilds
    // unchanged in number.
    EXPECT_EQ(f.childrenOf(gridId + "v1"), 4);
    EXPECT_EQ(f.row(2), nullptr);
    EXPECT_EQ(f.grid->getChannelCount(), 2);
}

// A box is enabled when its input is available and no other row holds it. A row's own choice does
// not count against itself.
TEST(ChannelAssignment, AnInputChosenInOneRowIsDisabledInTheOthers)
{
    struct Case
    {
        const char* name;
        std::vector<bool> available;
        std::vector<int> assigned;
        // Per row: enabled boxes as a string of 1 and 0, and the ticked box.
        std::vector<std::pair<const char*, int>> expected;
    };
    // In the second case input 2 is unavailable and rows 0 and 1 hold inputs 2 and 1. Row 0 loses
    // box 1 to row 1 and box 2 to availability, giving "1001", but its tick stays on box 2. Row 1
    // keeps its own box 1 and loses box 2: "1101". In the first case rows 0 and 2 share input 0
    // and both keep it enabled, while row 1 loses it.
    const Case cases[] = {
        { "input 0 taken by rows 0 and 2", { true, true, true, true }, { 0, -1, 0 },
          { { "1111", 0 }, { "0111", -1 }, { "1111", 0 } } },
        { "an unavailable input is off everywhere, yet stays shown where chosen", { true, true, false, true }, { 2, 1, -1 },
          { { "1001", 2 }, { "1101", 1 }, { "1001", -1 } } },
        { "channels beyond the assignment list have none", { true, true, true, true }, { 3 },
          { { "1111", 3 }, { "1110", -1 }, { "1110", -1 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GridFixture f(false, 3, 4);
        ASSERT_NE(f.grid, nullptr);
        // The fixture starts with everything free, so the case's data arrives through a rebuild
        // rather than at creation.
        f.available = c.available;
        f.assigned = c.assigned;
        f.refresh();
        for (int i = 0; i < 3; ++i)
        {
            auto* row = f.row(i);
            ASSERT_NE(row, nullptr);
            juce::String enabled;
            int ticked = -1;
            for (int b = 0; b < row->getNumBoxes(); ++b)
            {
                auto* box = row->getBox(b);
                enabled << (box->isEnabled() ? "1" : "0");
                // Disabled boxes are drawn at a quarter of full opacity. JUCE keeps a component's
                // alpha in 8 bits, so 0.25 comes back as about 0.251 and needs the tolerance.
                EXPECT_NEAR(box->getAlpha(), box->isEnabled() ? 1.0f : 0.25f, 0.01f);
                // A second ticked box turns the result into -2, which matches no expected value,
                // so a row with two ticks fails.
                if (box->getToggleState())
                    ticked = ticked == -1 ? b : -2;
            }
            EXPECT_EQ(enabled, juce::String(c.expected[static_cast<size_t>(i)].first)) << "row " << i;
            EXPECT_EQ(ticked, c.expected[static_cast<size_t>(i)].second) << "row " << i;
        }
    }
}

// The assigned vector stays at -1 here and no rebuild runs, so the ticks seen between clicks are
// the row's own state.
TEST(ChannelAssignment, ClicksAndRenamesReachThePageWithRowIndices)
{
    GridFixture f(false, 3, 4);
    ASSERT_NE(f.grid, nullptr);
    auto* row = f.row(1);
    ASSERT_NE(row, nullptr);
    // triggerClick() only posts the click, so messages are pumped for up to five seconds until a
    // new report arrives. Comparing the number of reports, not their content, also catches a
    // repeat of the same pair.
    auto clickBox = [&](int b) {
        const auto before = f.assignments.size();
        row->getBox(b)->triggerClick();
        return pumpUntil([&] { return f.assignments.size() > before; }, 5000);
    };
    ASSERT_TRUE(clickBox(2));
    EXPECT_EQ(f.assignments.back(), std::make_pair(1, 2));
    ASSERT_TRUE(clickBox(3));
    EXPECT_EQ(f.assignments.back(), std::make_pair(1, 3));
    // Choosing box 3 has to release box 2, although the page is told about the new input alone.
    EXPECT_FALSE(row->getBox(2)->getToggleState());
    // A click on the ticked box clears the row.
    ASSERT_TRUE(clickBox(3));
    EXPECT_EQ(f.assignments.back(), std::make_pair(1, -1));
    // Set by the grid, a box reports nothing until clicked, then unticks.
    row->setSelected(0);
    // Three clicks so far, three reports: setSelected() added none.
    EXPECT_EQ(f.assignments.size(), 3u);
    ASSERT_TRUE(clickBox(0));
    EXPECT_EQ(f.assignments.back(), std::make_pair(1, -1));

    auto* name = dynamic_cast<KZ::GUITextField*>(f.editor->findElement(gridId + "channelName2"));
    ASSERT_NE(name, nullptr);
    // The focus handler is called directly, since without a window no real focus change takes
    // place. The rename is there as soon as the call returns, and once only.
    name->textEditor.setText("Drums", true);
    name->textEditorFocusLost(name->textEditor);
    ASSERT_EQ(f.renames.size(), 1u);
    EXPECT_EQ(f.renames.front(), std::make_pair(2, juce::String("Drums")));

    // A row that outlives its grid reports to nobody.
    f.editor->removeElement(*f.grid);
    // The grid is gone from the editor, so the fixture's pointer is cleared. The text field behind
    // name is still used below, so this test relies on it staying alive without the grid.
    f.grid = nullptr;
    name->textEditor.setText("Bass", true);
    name->textEditorFocusLost(name->textEditor);
    EXPECT_EQ(f.renames.size(), 1u);
}

// Uses 24 rows and 256 columns so that the content exceeds the 330 by 260 tick area both ways and
// can really scroll.
TEST(ChannelAssignment, TheStripsFollowTheTickAreaOverTwoHundredFiftySixInputs)
{
    GridFixture f(false, 24, 256);
    ASSERT_NE(f.grid, nullptr);
    EXPECT_EQ(f.grid->getInputCount(), 256);
    EXPECT_NE(f.editor->findElement(gridId + "input255"), nullptr);
    ASSERT_NE(f.row(23), nullptr);
    EXPECT_EQ(f.row(23)->getNumBoxes(), 256);
    // The canvases fit their content on the next frame.
    f.editor->frameTick();
    auto* area = f.grid->getTickArea();
    auto* channels = f.grid->getChannelStrip();
    auto* inputs = f.grid->getInputStrip();
    ASSERT_TRUE(area != nullptr && channels != nullptr && inputs != nullptr);
    // The last box starts at 255 x 20 + 2 = 5102 and is 16 wide, so the canvas must reach at least
    // 5118 for it to be scrolled into view.
    EXPECT_GE(area->getCanvas().getWidth(), 255 * cell + 18);
    // One scroll in both directions at once: the channel strip takes over just the vertical part
    // and the input strip just the horizontal one.
    area->setViewPosition({ 40, 90 });
    EXPECT_EQ(channels->getViewport().getViewPosition(), juce::Point<int>(0, 90));
    EXPECT_EQ(inputs->getViewport().getViewPosition(), juce::Point<int>(40, 0));
    // Far to the right, the numbers of the inputs there with their boxes.
    area->setViewPosition({ 200 * cell, 0 });
    // 200 x 20 = 4000 lies below the furthest possible scroll of about 5118 - 330 = 4788, so the
    // viewport has no reason to clamp it.
    EXPECT_EQ(area->getViewport().getViewPositionX(), 200 * cell);
    EXPECT_EQ(inputs->getViewport().getViewPosition(), juce::Point<int>(200 * cell, 0));
}

// Here the grid is part of the editor's description, and the first frame has to fill it without
// any call to rebuild().
TEST(ChannelAssignment, BuiltWithTheEditorItFillsOnTheFirstFrame)
{
    TestGuiProcessor processor;
    processor.toolkitKinds = true;
    // Captured by reference in the grid's callbacks, so it is declared before the editor and
    // outlives it.
    std::vector<juce::String> names { "L", "R" };
    processor.describe = [&](KZ::GUIDescription& d) {
        setSizes(d, 480, 300, false);
        KZ::ChannelAssignmentDescription g;
        g.id = gridId;
        g.references = { "" };
        g.layout = [](int part, const std::vector<const KZ::AlignerReference*>&) { return gridPart(part); };
        g.getChannelNames = [&] { return names; };
        g.getAvailableInputs = [] { return std::vector<bool>(3, true); };
        g.getAssignedInputs = [] { return std::vector<int> { 1, -1 }; };
        g.inputLabelBounds = [](int j, const auto&) { return juce::Rectangle<int>(j * cell, 0, cell, cell); };
        g.channelNumberBounds = [](int i, const auto&) { return juce::Rectangle<int>(0, i * cell, 24, cell); };
        g.channelNameBounds = [](int i, const auto&) { return juce::Rectangle<int>(24, i * cell, 100, cell); };
        g.tickBoxBounds = [](int i, int b, const auto&) { return juce::Rectangle<int>(b * cell, i * cell, cell, cell); };
        d.channelAssignments = { g };
    };
    std::unique_ptr<TestGuiEditor> editor(static_cast<TestGuiEditor*>(processor.createEditor()));
    editor->frameTick();
    auto* row = dynamic_cast<KZ::GUIChannelTickBoxes*>(editor->findElement(gridId + "tickbox0"));
    ASSERT_NE(row, nullptr);
    auto* area = dynamic_cast<KZ::GUIViewport*>(editor->findElement(gridId + "v3"));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(row->getBox(0)->getParentComponent(), &area->getCanvas());
    // Row 0 holds input 1, so its box 1 is ticked and the same box in row 1 is disabled.
    EXPECT_TRUE(row->getBox(1)->getToggleState());
    EXPECT_FALSE(dynamic_cast<KZ::GUIChannelTickBoxes*>(editor->findElement(gridId + "tickbox1"))->getBox(1)->isEnabled());
}

TEST(ChannelAssignmentOnDisplay, ShowsTheChosenAndTheDisabledBoxes)
{
    // Comes before any X11 call, so that a machine without a display skips the test instead of
    // failing in the setup.
    if (! hasDisplay())
        GTEST_SKIP() << "no display (run under Xvfb)";
    TestHost::initialiseX11();
    for (const bool openGL : { false, true })
    {
        SCOPED_TRACE(openGL ? "OpenGL" : "component");
        GridFixture f(openGL, 6, 12);
        ASSERT_NE(f.grid, nullptr);
        // Rows 0, 2 and 5 get a choice. Input 11 on row 5 puts a tick in the far corner, where an
        // error in the row or column step would add up most.
        f.assigned = { 0, -1, 3, -1, -1, 11 };
        f.available[5] = false;
        f.refresh();
        // Declared after the fixture so that the window goes away before the editor it shows.
        DisplayTesting::BorderlessWindow window(*f.editor);
        // Box centres: x = 140 + box x 20 + 10, y = 30 + row x 20 + 10.
        const auto checks = [](const juce::Image& p) {
            // The last row's last box is sampled at x = 150 + 11 x 20 = 370, y = 40 + 5 x 20 =
            // 140. Twelve columns take 240 of the 330 pixels, so nothing needs scrolling.
            const auto centre = [&](int row, int box) { return p.getPixelAt(150 + box * cell, 40 + row * cell); };
            const auto on = centre(0, 0);
            const auto off = centre(1, 1);
            const auto disabled = centre(1, 0); // input 0 is row 0's
            // Blue tells the three states apart, with gaps between the ranges: above 200 for
            // chosen, 60 to 130 for free, below 50 for disabled.
            return EditorShots::Checks {
                { "chosen box lit", on.getBlue() > 200 && on.getGreen() > 150 },
                { "free box dark blue", off.getBlue() < 130 && off.getBlue() > 60 },
                { "taken box faded", disabled.getBlue() < 50 },
                { "last row's last box lit", centre(5, 11).getBlue() > 200 },
            };
        };
        // The checks serve twice: as the condition for accepting a picture, and below as the
        // assertions on the one returned.
        const auto shot = EditorShots::shootUntil(*f.editor, f.editor->getMainView(),
                                                  openGL ? "channel-assignment-opengl.png" : "channel-assignment.png",
                                                  [&](const juce::Image& p) { return EditorShots::allHold(checks(p)); });
        ASSERT_TRUE(shot.isValid());
        EditorShots::expectChecks(checks(shot));
    }
}
