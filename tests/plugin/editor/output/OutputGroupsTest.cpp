// The reverb page's routing group, speaker layout list and meter group, on
// the main editor as the processor makes it.
#include "framework/core/PluginStateHandler.h"
#include "framework/core/PresetHandler.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIComboBox.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUIListBox.h"
#include "framework/gui/GUIMetering.h"
#include "framework/gui/GUITextField.h"
#include "host/ScreenCapture.h"
#include "plugin/editor/frame/AutomationGroupIds.h"
#include "plugin/editor/frame/OutputGroupIds.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/frame/ReverbPageIds.h"
#include "plugin/editor/output/MeterDisplay.h"
#include "plugin/editor/output/OutputGroupsDescription.h"
#include "plugin/editor/output/SpeakerSetup.h"
#include "plugin/editor/shell/PluginEditor.h"
#include "plugin/editor/widgets/PresetWidget.h"
#include "plugin/editor/widgets/WidgetIds.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/MPEGHManager.h"
#include "plugin/processor/OutputChannelLayoutManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "plugin/processor/ReverbManager.h"
#include "tests/support/DisplayTesting.h"
#include "tests/support/PointerTesting.h"
#include "tests/support/TestLayouts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using DisplayTesting::hasDisplay;
using DisplayTesting::pumpUntil;
using R = juce::Rectangle<int>;

namespace
{
// Both names are room parameter numbers of the reverb engine. They are passed to roomParameter and
// setRoomParameter, so the tests check what reached the engine and not just what the editor shows.
constexpr int spatialGrid = OutputChannelLayoutManager::spatialGridParameter;
constexpr int numberOfSpeakers = OutputChannelLayoutManager::numberOfSpeakersParameter;

// The user's folders and the program folder, private to the test.
struct PrivateFolders
{
    // The order matters. The variables are set before presetFolderFor is asked for the layouts
    // folder, and the fixture builds this object before a test body makes its processor, so both
    // look up their folders with the private values in place.
    PrivateFolders()
    {
        // createTempFile only picks an unused name, so the directory has to be created under it
        // before anything can be placed inside.
        root = juce::File::createTempFile("output-groups");
        root.createDirectory();
        for (const auto& [variable, sub] : { std::pair { "TESSARIL_PROGRAM_FOLDER", "program" },
                                             std::pair { "HOME", "home" }, std::pair { "XDG_CONFIG_HOME", "config" } })
        {
            root.getChildFile(sub).createDirectory();
            setenv(variable, root.getChildFile(sub).getFullPathName().toRawUTF8(), 1);
        }
        layouts = KZ::PresetHandler::presetFolderFor(OutputChannelLayoutManager::makerName,
                                                     OutputChannelLayoutManager::presetSubFolder);
        layouts.createDirectory();
        // Exactly two layouts are installed, and the tests rely on it: in the selector menu "02 -
        // Stereo" is choice 1 and "06 - 5.1" is choice 2.
        for (const char* name : { "02 - Stereo.xml", "06 - 5.1.xml" })
            juce::File(TESSARIL_SPEAKER_SETUPS_DIR).getChildFile(name).copyFileTo(layouts.getChildFile(name));
    }
    ~PrivateFolders()
    {
        unsetenv("TESSARIL_PROGRAM_FOLDER");
        root.deleteRecursively();
    }
    juce::File root, layouts;
};

juce::MouseEvent clickOn(juce::Component& c) { return PointerTesting::mouseEventOn(c, { 2.0f, 2.0f }); }

// An editor of a processor, on the display, with the reverb page and one of its tabs shown.
struct EditorOnDisplay
{
    // A constructor cannot use the ASSERT macros, so the outcome is left in ready and a test has
    // to check it before using the editor. It stays false when there is no main view or the view
    // does not settle. The processor is held by reference and must be declared before this object,
    // so that it is destroyed after it.
    explicit EditorOnDisplay(PluginProcessor& p) : processor(p)
    {
        TestHost::initialiseX11();
        editor.reset(processor.createEditorIfNeeded());
        ours = dynamic_cast<PluginEditor*>(editor.get());
        window = std::make_unique<DisplayTesting::BorderlessWindow>(*editor);
        view = ours->getMainView();
        ready = view != nullptr && DisplayTesting::settle(*view, 20000);
        // A fresh user folder opens the tutorial over everything.
        if (ours != nullptr)
            ours->getHelpOverlays().close();
    }
    // The window was built around a reference to the editor, so it goes first. The raw pointers
    // ours and view are stale once the editor is gone.
    ~EditorOnDisplay()
    {
        window.reset();
        editor.reset();
    }

    // Gives null both when no element has the id and when the element is of another type, so one
    // null check in the caller covers the two cases.
    template <typename T>
    T* find(const juce::String& id) const
    {
        return dynamic_cast<T*>(ours->findElement(id));
    }

    // Brings up the page without the navigation a user would click through. The tab number is
    // stored before onReverbPageShown runs, because that call has to find the wanted tab already
    // chosen. The ticks afterwards let the per-frame updates reach the elements. The tests use tab
    // 5 for routing, 3 for the automation list and 0 for the meters.
    void showReverbPage(int tab)
    {
        ours->getPages().reverbDisplayTab = tab;
        if (auto* sources = ours->findElement(SourcesPageIds::sourcesPanningViewport))
            sources->setVisible(false, 0);
        if (auto* page = ours->findElement(ReverbPageIds::reverbParametersViewport))
        {
            page->setInteractive(true);
            page->setVisible(true, 0);
        }
        ours->onReverbPageShown();
        for (int k = 0; k < 3; ++k)
            ours->frameTick();
    }

    // Types into a field and leaves it, which is what makes the editor take the value over. A
    // failed ASSERT in here ends only this helper; the calling test goes on.
    void commit(const juce::String& fieldId, const juce::String& text) const
    {
        auto* field = find<KZ::GUITextField>(fieldId);
        ASSERT_NE(field, nullptr) << fieldId;
        // The second argument makes the text editor report the change. The report arrives through
        // the message loop, so the loop has to run before the focus is taken away, or the uncut
        // text would be committed: "1234" would then not become "123".
        field->textEditor.setText(text, true);
        // The field cuts what is too long as the change arrives.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
        field->textEditorFocusLost(field->textEditor);
    }

    // Calls the button's click handler directly, so no real pointer is moved and the handler has
    // finished when this returns.
    void click(const juce::String& buttonId) const
    {
        auto* button = find<KZ::GUIButton>(buttonId);
        ASSERT_NE(button, nullptr) << buttonId;
        button->clicked(clickOn(button->getInnerButton()));
    }

    // Gives the id prefix of a list row. The elements inside a row are named by this prefix
    // followed by their own id. An empty string means there is no list or no such row, which the
    // tests use to see where the list ends.
    juce::String rowElement(int row) const
    {
        auto* list = find<KZ::GUIListBox>(SpeakerSetup::listId);
        return list != nullptr ? list->getRowElementId(row) : juce::String();
    }

    // Takes a picture of one group as it appears on the screen, saves it, and fails if it looks
    // empty. The ticks and the settling come first, so that values set just before the call are
    // drawn.
    void shoot(const juce::String& groupId, const juce::String& file) const
    {
        for (int k = 0; k < 6; ++k)
            ours->frameTick();
        DisplayTesting::settle(*view, 20000);
        auto* group = ours->findElement(groupId);
        ASSERT_NE(group, nullptr);
        // The group's bounds are relative to the editor while the capture wants screen
        // coordinates, so the editor's position on the screen is added.
        const auto shot = TestHost::captureScreenArea(group->getBoundsInEditor() + editor->getScreenPosition());
        ASSERT_TRUE(shot.isValid());
        EXPECT_TRUE(DisplayTesting::saveArtifact(shot, file));
        // Drawn, not blank: more than one colour inside the group.
        std::set<juce::uint32> colours;
        // Looking at one pixel in nine is enough to count colours. A blank area yields a single
        // colour, and a flat panel with a plain border only a few, so both stay below the limit of
        // 20.
        for (int y = 0; y < shot.getHeight(); y += 3)
            for (int x = 0; x < shot.getWidth(); x += 3)
                colours.insert(shot.getPixelAt(x, y).getARGB());
        EXPECT_GT(colours.size(), 20u) << file;
    }

    PluginProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    // The same object as editor, seen as its concrete type. It owns nothing.
    PluginEditor* ours = nullptr;
    std::unique_ptr<DisplayTesting::BorderlessWindow> window;
    KZ::OpenGLComponent* view = nullptr;
    bool ready = false;
};

// Reads the value back from the engine itself, past the managers and the editor, so a change that
// stops halfway is noticed.
double roomParameter(PluginProcessor& p, int n)
{
    return p.getReverbManager().getEngine().getRoomParameter(n);
}

struct OutputGroups : ::testing::Test
{
    // Skipping here keeps the test body from running, so no editor is created without a display.
    // The layout and text tests above the fixture's own are plain TESTs and run without one.
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no display (run under Xvfb)";
    }
    // A fixture member outlives the locals of the test body, so processors and editors are gone
    // before the folders are deleted.
    PrivateFolders folders;
};

// Runs the menus and choosers of the preset widget as a test answers them.
struct ScriptedChoosers
{
    // The three runners belong to PresetWidget and are shared by its widgets, so the previous ones
    // are copied first and put back by the destructor. The replacements capture this object's
    // address; left installed, they would be called after it had gone.
    ScriptedChoosers()
        : menus(PresetWidget::menuRunner()), choosers(PresetWidget::chooserRunner()), commands(PresetWidget::commandRunner())
    {
        // Answers within the call, so a click on a load or save button has done its work when it
        // returns. The answer must therefore be set before the click. Titles and start folders are
        // collected in call order.
        PresetWidget::chooserRunner() = [this](const juce::String& title, const juce::File& start, const juce::String&,
                                               bool, std::function<void(const juce::File&)> done) {
            titles.add(title);
            starts.add(start.getFullPathName());
            done(answer);
        };
        // Records the command line joined with spaces and reports success without starting a
        // program.
        PresetWidget::commandRunner() = [this](const juce::StringArray& arguments) {
            commandsRun.add(arguments.joinIntoString(" "));
            return true;
        };
        // Notes the texts of the menu's own items and then picks menuChoice. Item numbers start at
        // 1; 0, the default, is what JUCE reports for a menu that was dismissed.
        PresetWidget::menuRunner() = [this](juce::PopupMenu& menu, juce::Component*, std::function<void(int)> done) {
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
                menuItems.add(it.getItem().text);
            done(menuChoice);
        };
    }
    ~ScriptedChoosers()
    {
        PresetWidget::menuRunner() = menus;
        PresetWidget::chooserRunner() = choosers;
        PresetWidget::commandRunner() = commands;
    }
    PresetWidget::MenuRunner menus;
    PresetWidget::ChooserRunner choosers;
    PresetWidget::CommandRunner commands;
    juce::File answer;
    int menuChoice = 0;
    juce::StringArray titles, starts, commandsRun, menuItems;
};
} // namespace

// The meter rule as the page lays it out: one row of narrow bars for many
// channels, the binaural pair beside them, and no division by zero however
// narrow the group gets.
TEST(OutputMeterLayout, BarsRowsAndTheBinauralPairFollowTheArea)
{
    using OutputGroupsDescription::binauralMeterPart;
    using OutputGroupsDescription::outputMeterPart;
    // The arguments are the part, the channel count, the group's area, Classic mode and binaural,
    // followed by one more flag. Part 0 is the whole block of meters.
    const R group { 0, 0, 400, 315 };
    // 64 channels, binaural off: gw 380, one row, bars 4 wide.
    EXPECT_EQ(outputMeterPart(1, 64, group, false, false, false).getWidth(), 4);
    // From the 400 by 315 group the block keeps 10 units free on the left and on the right, 90
    // above and 20 below: 400 - 20 = 380 and 315 - 90 - 20 = 205.
    EXPECT_EQ(outputMeterPart(0, 64, group, false, false, false), R(10, 90, 380, 205));
    // Binaural on: 60 units narrower.
    EXPECT_EQ(outputMeterPart(0, 64, group, false, true, false).getWidth(), 320);
    // The output block is computed with binaural on, because the pair is placed from the right
    // edge of that narrower block. With the wide block it would start further right.
    const auto outputs = outputMeterPart(0, 2, group, false, true, false);
    const auto left = binauralMeterPart(1, group, outputs, false, false);
    const auto right = binauralMeterPart(3, group, outputs, false, false);
    EXPECT_EQ(left.getX(), outputs.getRight() + 10);
    EXPECT_EQ(right.getX() - left.getX(), 20);
    // Classic mode moves the strips down by 30.
    EXPECT_EQ(outputMeterPart(2, 2, group, true, false, false).getY(), 120);
    EXPECT_EQ(outputMeterPart(2, 2, group, false, false, false).getY(), 90);
    // The widths lie around the 20 units of margin: 0 - 20 is negative, 20 - 20 is zero and 22 -
    // 20 leaves 2 units for 256 channels. Reaching the check at all shows that the division held;
    // the bound of -80 only rules out widths that have run away.
    for (int width : { 0, 1, 20, 22 })
        for (int part : { 0, 1, 2, 511 })
            EXPECT_GE(outputMeterPart(part, 256, { 0, 0, width, 315 }, false, false, true).getWidth(), -80) << width;
}

TEST(OutputMeterLayout, LevelsShowMinus60ToZeroDecibelsOnASquareLaw)
{
    // The fraction is ((dB + 60) / 60) squared. A peak of 0.0316228 is -30 dB, half of the range,
    // and 0.5 squared is 0.25. A peak of 0.001 is -60 dB and gives 0. Silence would be minus
    // infinity and NaN has no level, so both have to end at 0 and not reach the drawing.
    const struct
    {
        float peak, fraction;
    } cases[] = { { 1.0f, 1.0f }, { 0.001f, 0.0f }, { 0.0f, 0.0f }, { 0.0316228f, 0.25f },
                  { std::numeric_limits<float>::quiet_NaN(), 0.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR(MeterDisplay::levelFraction(c.peak), c.fraction, 1.0e-4f) << c.peak;
}

TEST(SpeakerSetupText, CountsAnglesAndTheirTexts)
{
    // The leading number is read, after blanks, and what follows it is ignored, so "12x" is 12.
    // Text without a number and negative numbers give 0. There is no upper limit at this stage:
    // 999 stays 999, and the range 1..256 is applied when the count is set.
    const struct
    {
        const char* text;
        int count;
    } counts[] = { { "0", 0 }, { "-5", 0 }, { "abc", 0 }, { "999", 999 }, { "12x", 12 }, { "", 0 }, { " 7", 7 } };
    for (const auto& c : counts)
        EXPECT_EQ(SpeakerSetup::parseChannelCount(c.text), c.count) << c.text;

    // An angle is held within plus or minus the limit, so "-95" with 90 becomes -90. Text that is
    // no number gives 0, and so does "1e999": it overflows, and is treated as unreadable and not
    // as a very large angle that would end at 180.
    const struct
    {
        const char* text;
        float limit, degrees;
    } angles[] = { { "200", 180.0f, 180.0f }, { "-95", 90.0f, -90.0f }, { "abc", 180.0f, 0.0f },
                   { "22.5", 180.0f, 22.5f }, { "1e999", 180.0f, 0.0f }, { "-30", 180.0f, -30.0f } };
    for (const auto& a : angles)
        EXPECT_FLOAT_EQ(SpeakerSetup::parseAngle(a.text, a.limit), a.degrees) << a.text;

    // Angles are written with up to six significant digits and without trailing zeros, so whole
    // degrees show no decimal point and a third is cut to 0.333333.
    EXPECT_EQ(SpeakerSetup::formatAngle(30.0f), "30");
    EXPECT_EQ(SpeakerSetup::formatAngle(22.5f), "22.5");
    EXPECT_EQ(SpeakerSetup::formatAngle(-110.0f), "-110");
    EXPECT_EQ(SpeakerSetup::formatAngle(1.0f / 3.0f), "0.333333");
}

// A layout the user saves lands only inside the speaker-setups folder, as a
// ".xml" file; a path that leaves it (outside, "..", a link) is refused.
TEST(SpeakerSetupText, SavedLayoutsStayInsideTheSpeakerSetupsFolder)
{
    // The folder sits one level below the temporary root, so there is a place outside it, still
    // private to the test, that a save could wrongly reach.
    const auto root = juce::File::createTempFile("save-target");
    const auto folder = root.getChildFile("Speaker Setups");
    // Creating the subfolder also creates the speaker-setups folder above it.
    folder.getChildFile("Mine").createDirectory();
    root.getChildFile("elsewhere").createDirectory();
    // A link inside the folder to a directory outside it. The path link/Cinema.xml looks like a
    // child of the folder, but a file written there would land in "elsewhere".
    ASSERT_TRUE(root.getChildFile("elsewhere").createSymbolicLink(folder.getChildFile("link"), true));
    ASSERT_TRUE(root.getChildFile("outside.xml").create().wasOk());
    // The same with a file: saving over trap.xml would overwrite outside.xml, so checking the
    // parent directory alone would not be enough.
    ASSERT_TRUE(root.getChildFile("outside.xml").createSymbolicLink(folder.getChildFile("trap.xml"), true));
    const auto at = [&](const juce::String& relative) {
        return juce::File(folder.getFullPathName() + "/" + relative);
    };
    // A missing ending is added and a foreign one is kept in front of it, so Cinema.txt becomes
    // Cinema.txt.xml, while .XML counts as the right ending and keeps its capitals. Subfolders are
    // allowed if they exist; Missing is refused and not created. A bare ".xml" is refused because
    // it has no name in front of the ending.
    const struct
    {
        juce::File chosen;
        juce::String expected; // relative to the folder; empty: refused
    } cases[] = {
        { at("Cinema.xml"), "Cinema.xml" },
        { at("Cinema"), "Cinema.xml" },
        { at("Cinema.txt"), "Cinema.txt.xml" },
        { at("Mine/Studio.XML"), "Mine/Studio.XML" },
        { at("../Cinema.xml"), "" },
        { at("Mine/../../Cinema.xml"), "" },
        { root.getChildFile("Cinema.xml"), "" },
        { at("link/Cinema.xml"), "" },
        { at("trap.xml"), "" },
        { at("Missing/Cinema.xml"), "" },
        { at(".xml"), "" },
    };
    for (const auto& c : cases)
    {
        const auto target = SpeakerSetup::saveTarget(folder, c.chosen);
        // The message after the check is only built when the check fails, which is when target
        // holds a file, so reading it there does not touch an empty optional.
        if (c.expected.isEmpty())
            EXPECT_FALSE(target.has_value()) << c.chosen.getFullPathName() << " -> " << target->getFullPathName();
        else
        {
            ASSERT_TRUE(target.has_value()) << c.chosen.getFullPathName();
            EXPECT_EQ(target->getRelativePathFrom(folder.getLinkedTarget()), c.expected);
        }
    }
    // With no folder to stay inside there is no valid target, however good the chosen name is.
    EXPECT_FALSE(SpeakerSetup::saveTarget(juce::File(), at("Cinema.xml")).has_value());
    root.deleteRecursively();
}

// The channel count from the field and the buttons, clamped to 1..256, and
// the list with one row per speaker.
TEST_F(OutputGroups, TheChannelCountIsClampedAndTheListFollowsIt)
{
    PluginProcessor processor;
    EditorOnDisplay e(processor);
    ASSERT_TRUE(e.ready);
    e.showReverbPage(5);
    auto& output = processor.getOutputChannelLayoutManager();
    auto* group = e.ours->findElement(OutputGroupIds::routingGroup);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isVisible());
    EXPECT_TRUE(e.find<KZ::GUIButton>(OutputGroupIds::reverbRoutingButton)->isShownOn());

    // "0", "-3" and "abc" are raised to the minimum of one speaker, and 999 is lowered to 256.
    // "1234" shows that the cut comes before the limit: the field keeps three characters, so the
    // result is 123 and not 256.
    const struct
    {
        const char* text;
        size_t count;
    } typed[] = { { "0", 1 }, { "-3", 1 }, { "abc", 1 }, { "999", 256 }, { "12", 12 }, { "1234", 123 } };
    for (const auto& t : typed)
    {
        e.commit(OutputGroupIds::speakersetupChannelamountTextField, t.text);
        EXPECT_EQ(output.getSpeakers().size(), t.count) << t.text;
        // The field has to show the count in use, not the typed text. This must also happen when
        // the count stays the same: "-3" and "abc" are committed while there is already one
        // speaker, and still have to turn into "1".
        EXPECT_EQ(e.find<KZ::GUITextField>(OutputGroupIds::speakersetupChannelamountTextField)->textEditor.getText(),
                  juce::String(static_cast<int>(t.count)));
        EXPECT_EQ(roomParameter(processor, numberOfSpeakers), static_cast<double>(t.count));
    }

    // The buttons obey the same limits as the field: adding at 256 and removing at 1 change
    // nothing. Two more additions from 1 then give the three speakers checked below.
    e.commit(OutputGroupIds::speakersetupChannelamountTextField, "256");
    e.click(OutputGroupIds::speakersetupAddchannelButton);
    EXPECT_EQ(output.getSpeakers().size(), 256u);
    e.commit(OutputGroupIds::speakersetupChannelamountTextField, "1");
    e.click(OutputGroupIds::speakersetupRemovechannelButton);
    EXPECT_EQ(output.getSpeakers().size(), 1u);
    e.click(OutputGroupIds::speakersetupAddchannelButton);
    e.click(OutputGroupIds::speakersetupAddchannelButton);
    ASSERT_EQ(output.getSpeakers().size(), 3u);
    // New speakers: no name, straight ahead, rendered.
    EXPECT_EQ(output.getSpeakers()[2].name, "");
    EXPECT_EQ(output.getSpeakers()[2].azimuth, 0.0f);
    EXPECT_TRUE(output.getSpeakers()[2].active);

    auto* list = e.find<KZ::GUIListBox>(SpeakerSetup::listId);
    ASSERT_NE(list, nullptr);
    // The rows are supplied by the editor's speaker setup, so the list has no copy of the speakers
    // that could fall behind.
    EXPECT_EQ(list->getModel(), e.ours->speakerSetup.get());
    // Rows count from 0, so three speakers fill rows 0 to 2 and row 3 has no element. After one
    // removal row 2 is gone as well.
    EXPECT_NE(e.rowElement(2), "");
    EXPECT_EQ(e.rowElement(3), "");
    e.click(OutputGroupIds::speakersetupRemovechannelButton);
    EXPECT_EQ(e.rowElement(2), "");
    EXPECT_EQ(e.find<KZ::GUILabel>(e.rowElement(1) + OutputGroupIds::speakersetupChannelnrLabel)->getDescription().id,
              e.rowElement(1) + OutputGroupIds::speakersetupChannelnrLabel);

    // A click that turns the already active tab off keeps the group and lights the tab again.
    auto* tab = e.find<KZ::GUIButton>(OutputGroupIds::reverbRoutingButton);
    // A click on a lit toggle switches it off by itself. The frame tick brings it back in line
    // with the tab that is still chosen, so the page is never left without a lit tab here.
    tab->toggledByClick(false, clickOn(tab->getInnerButton()));
    e.ours->frameTick();
    EXPECT_TRUE(group->isVisible());
    EXPECT_TRUE(tab->isShownOn());
}

TEST_F(OutputGroups, TheSpatialGridWritesRoomParameter27)
{
    PluginProcessor processor;
    EditorOnDisplay e(processor);
    ASSERT_TRUE(e.ready);
    e.showReverbPage(5);
    auto* grid = e.find<KZ::GUIComboBox>(OutputGroupIds::modeSpatialgridComboBox);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getItemText(0), "Half Sphere");
    EXPECT_EQ(grid->getItemText(1), "Full Sphere");
    // The engine's value is not the item's index: Full Sphere, index 1, is stored as 2, and Half
    // Sphere, index 0, as 0.
    grid->setSelectedItemIndex(1, true);
    EXPECT_EQ(roomParameter(processor, spatialGrid), 2.0);
    grid->setSelectedItemIndex(0, true);
    EXPECT_EQ(roomParameter(processor, spatialGrid), 0.0);
    // The way back from the engine to the box. A stored 1 has no item of its own and shows as Half
    // Sphere. The order makes each step tell: the box starts at index 0, must stay there for 1,
    // move for 2 and return for 0.
    for (const auto& [stored, shown] : { std::pair { 1.0, 0 }, std::pair { 2.0, 1 }, std::pair { 0.0, 0 } })
    {
        processor.getReverbManager().getEngine().setRoomParameter(spatialGrid, stored);
        e.ours->frameTick();
        EXPECT_EQ(grid->getSelectedItemIndex(), shown) << stored;
    }
}

// Names, azimuths and elevations typed into the rows reach the speakers,
// limited to their ranges; Skip greys the row and takes the speaker out of
// the engine's count.
TEST_F(OutputGroups, RowsEditNamesDirectionsAndSkip)
{
    PluginProcessor processor;
    EditorOnDisplay e(processor);
    ASSERT_TRUE(e.ready);
    e.showReverbPage(5);
    auto& output = processor.getOutputChannelLayoutManager();
    e.ours->speakerSetup->setChannelCount(4);
    // Row 1 belongs to the speaker with index 1. Its element id is the prefix for the fields used
    // below.
    const auto row = e.rowElement(1);
    ASSERT_NE(row, "");

    // The two angles have different ranges: azimuth ends at 180 and elevation at 90 degrees, on
    // both sides of zero. The texts go through the same reading as in the text tests, so "abc"
    // sets the azimuth to 0 and does not keep the former value.
    e.commit(row + OutputGroupIds::speakersetupAzimuthTextField, "200");
    EXPECT_EQ(output.getSpeakers()[1].azimuth, 180.0f);
    e.commit(row + OutputGroupIds::speakersetupElevationTextField, "-95");
    EXPECT_EQ(output.getSpeakers()[1].elevation, -90.0f);
    e.commit(row + OutputGroupIds::speakersetupAzimuthTextField, "abc");
    EXPECT_EQ(output.getSpeakers()[1].azimuth, 0.0f);
    e.commit(row + OutputGroupIds::speakersetupAzimuthTextField, "-22.5");
    EXPECT_EQ(output.getSpeakers()[1].azimuth, -22.5f);
    // The name is cut to its first 20 characters, which here ends right after "Surround".
    e.commit(row + OutputGroupIds::speakersetupChannelnameTextField, "Left Height Surround X");
    EXPECT_EQ(output.getSpeakers()[1].name, "Left Height Surround");
    // The engine has to hold the edited angle at the speaker's own index, and the later name edit
    // must not have disturbed it.
    EXPECT_EQ(processor.getReverbManager().getEngine().getSpeakerParameter(1, OutputChannelLayoutManager::speakerAzimuthKind),
              -22.5);

    // The row's fields keep the speaker's atlas areas by the row element's number.
    auto* azimuth = e.find<KZ::GUITextField>(row + OutputGroupIds::speakersetupAzimuthTextField);
    // The pointer is fetched before the rows are refreshed and read afterwards, here and in the
    // skip checks below. This works only because a refresh keeps the field of an existing row and
    // does not build a new one.
    ASSERT_NE(azimuth, nullptr);
    e.ours->speakerSetup->updateChannelCount(true);
    EXPECT_EQ(azimuth->textEditor.getText(), "-22.5");

    // The count is compared with its value before the click. With four speakers it goes from 4 to
    // 3 and back to 4.
    const double before = roomParameter(processor, numberOfSpeakers);
    auto* skip = e.find<KZ::GUIButton>(row + OutputGroupIds::speakersetupChannelSkipButton);
    ASSERT_NE(skip, nullptr);
    // Skip is the reverse of active: switching the button on makes the speaker inactive. The
    // speaker keeps its place in the list, with its name and angles, so the indices of the others
    // do not move; its fields are dimmed and locked until it is switched back.
    skip->toggledByClick(true, clickOn(skip->getInnerButton()));
    EXPECT_FALSE(output.getSpeakers()[1].active);
    EXPECT_EQ(roomParameter(processor, numberOfSpeakers), before - 1.0);
    EXPECT_FALSE(azimuth->textEditor.isEnabled());
    EXPECT_NEAR(azimuth->textEditor.getAlpha(), 0.25f, 0.01f);
    // The tick refreshes the button from the speaker's state, so it must still be lit afterwards.
    e.ours->frameTick();
    EXPECT_TRUE(skip->isShownOn());
    skip->toggledByClick(false, clickOn(skip->getInnerButton()));
    EXPECT_TRUE(output.getSpeakers()[1].active);
    EXPECT_EQ(roomParameter(processor, numberOfSpeakers), before);
    EXPECT_TRUE(azimuth->textEditor.isEnabled());
    EXPECT_FLOAT_EQ(azimuth->textEditor.getAlpha(), 1.0f);
}

// Directions edited in the list are the directions the engine renders onto:
// swapping two speakers' azimuths in the rows swaps where the sound lands,
// on a layout wider than a host bus carries (below the plug-in format).
TEST_F(OutputGroups, TheEngineRendersOntoTheEditedDirections)
{
    // With 24 speakers the spacing is 360 / 24 = 15 degrees, and every channel has a partner
    // exactly opposite, 12 channels away.
    constexpr int speakers = 24;
    PluginProcessor processor;
    ASSERT_TRUE(processor.setBusesLayout(discreteLayout(2, speakers)));
    auto& output = processor.getOutputChannelLayoutManager();
    auto* source = processor.getSourcesManager().getSource(0);
    ASSERT_NE(source, nullptr);
    // The source is set to one side, so its sound favours one part of the ring. The new angle is
    // then passed on to the source's objects and the manager is told, so that the engine knows it
    // before the first rendering.
    source->azimuthParameter->setChannelValue(0, 90.0f, true, true);
    source->updateAllObjects();
    processor.getSourcesManager().objectParameterChanged(0, 0);

    EditorOnDisplay e(processor);
    ASSERT_TRUE(e.ready);
    e.showReverbPage(5);
    auto& setup = *e.ours->speakerSetup;
    setup.setChannelCount(speakers);
    for (int k = 0; k < speakers; ++k)
    {
        // A closed ring at ear height: channel 0 is at -180 degrees, channel 12 at 0 and channel
        // 23 at 165. No two channels share a direction, so the loudest one points to a single
        // azimuth.
        setup.setSpeakerAzimuth(k, juce::String(-180 + 15 * k));
        setup.setSpeakerElevation(k, "0");
    }

    // Plays one impulse and returns the index of the channel that got the most energy. Each call
    // prepares and releases the processor, so the second rendering picks up the edited directions
    // and starts without the first one's reverb tail.
    const auto render = [&] {
        processor.setNonRealtime(true);
        processor.prepareToPlay(48000.0, 512);
        juce::AudioBuffer<float> buffer(speakers, 512);
        juce::MidiBuffer midi;
        std::vector<double> energy(speakers, 0.0);
        for (int b = 0; b < 12; ++b)
        {
            // The buffer is input and output at once. Without clearing it, the output of one block
            // would be fed back in as the input of the next.
            buffer.clear();
            // Four silent blocks come first, so the measurement does not cover the start-up. The
            // impulse opens block 4, and energy is summed over blocks 4 to 11, 8 * 512 = 4096
            // samples.
            if (b == 4)
                buffer.setSample(0, 0, 1.0f);
            processor.processBlock(buffer, midi);
            if (b >= 4)
                for (int ch = 0; ch < speakers; ++ch)
                    for (int i = 0; i < 512; ++i)
                        energy[static_cast<size_t>(ch)] += buffer.getSample(ch, i) * buffer.getSample(ch, i);
        }
        processor.releaseResources();
        return static_cast<int>(std::max_element(energy.begin(), energy.end()) - energy.begin());
    };
    const int loudest = render();
    // The channel on the opposite side of the ring. If 18 were the loudest, at 90 degrees, this
    // would give (18 + 12) % 24 = 6, at -90 degrees.
    const int far = (loudest + speakers / 2) % speakers;
    ASSERT_NE(loudest, far);
    const auto azimuthText = [&](int k) { return SpeakerSetup::formatAngle(output.getSpeakers()[static_cast<size_t>(k)].azimuth); };
    // Both texts are taken before either speaker is changed. Reading the second one after the
    // first write would give the two speakers the same angle.
    const auto a = azimuthText(loudest), b = azimuthText(far);
    setup.setSpeakerAzimuth(loudest, b);
    setup.setSpeakerAzimuth(far, a);
    // The source has not moved, so the sound must now come from the other channel, the one that
    // took over the direction.
    EXPECT_EQ(render(), far) << "was " << loudest;
}

// A layout named by a restored state that cannot be loaded raises the alert
// once: at once when the editor is open, else when it next opens; a good one never.
TEST_F(OutputGroups, AFailedLayoutRestoreRaisesTheAlertAtEveryOpeningUntilALaterOneSucceeds)
{
    // Makes a saved state that names a layout, using a processor of its own that is gone when the
    // state is returned. The file has to be present while this runs, because the layout is loaded
    // before it is stored.
    const auto stateNaming = [](const juce::String& layout) {
        PluginProcessor source;
        source.getOutputChannelLayoutManager().loadSpeakerLayout(
            KZ::PresetHandler::presetFolderFor(OutputChannelLayoutManager::makerName,
                                               OutputChannelLayoutManager::presetSubFolder)
                .getChildFile(layout));
        juce::MemoryBlock state;
        source.getStateInformation(state);
        return state;
    };
    const auto good = stateNaming("06 - 5.1.xml");
    const auto missing = stateNaming("02 - Stereo.xml");
    // Only now is the file taken away, so the state made above names a layout that can no longer
    // be found.
    folders.layouts.getChildFile("02 - Stereo.xml").moveFileTo(folders.root.getChildFile("moved.xml"));

    // This processor lives through all the editors below and carries the result of the last
    // restore from one to the next.
    PluginProcessor processor;
    // The alert is raised from the frame ticks and not while the editor is built, so a few ticks
    // run before it is looked for.
    const auto alertShown = [](EditorOnDisplay& e) {
        for (int k = 0; k < 3; ++k)
            e.ours->frameTick();
        return e.ours->findElement(SpeakerSetup::alertId) != nullptr;
    };
    processor.setStateInformation(good.getData(), static_cast<int>(good.getSize()));
    {
        EditorOnDisplay e(processor);
        ASSERT_TRUE(e.ready);
        EXPECT_FALSE(alertShown(e));
    }
    // This restore happens with no editor open, so the failure has to be remembered until one is
    // made.
    processor.setStateInformation(missing.getData(), static_cast<int>(missing.getSize()));
    {
        EditorOnDisplay e(processor);
        ASSERT_TRUE(e.ready);
        EXPECT_TRUE(alertShown(e));
        auto* message = e.find<KZ::GUILabel>(OutputGroupIds::nospeakerlayoutfileMsgLabel);
        ASSERT_NE(message, nullptr);
    }
    {
        // Opened again: told again, until a restore succeeds.
        EditorOnDisplay e(processor);
        ASSERT_TRUE(e.ready);
        EXPECT_TRUE(alertShown(e));
        // The alert is taken away by hand, so that the checks that follow see whether a new one is
        // raised and do not find the old one.
        e.ours->removeElement(SpeakerSetup::alertId, false);
        processor.setStateInformation(good.getData(), static_cast<int>(good.getSize()));
        EXPECT_FALSE(alertShown(e));
        // Restored while open: told at once.
        processor.setStateInformation(missing.getData(), static_cast<int>(missing.getSize()));
        // With the editor already open, the news may need the message loop to arrive, so the check
        // is repeated while messages are handled and not made just once.
        ASSERT_TRUE(pumpUntil([&] { return alertShown(e); }));
    }
    {
        EditorOnDisplay e(processor);
        ASSERT_TRUE(e.ready);
        EXPECT_TRUE(alertShown(e));
    }
    // One successful restore clears the remembered failure, so the next editor opens without the
    // alert.
    processor.setStateInformation(good.getData(), static_cast<int>(good.getSize()));
    EditorOnDisplay again(processor);
    ASSERT_TRUE(again.ready);
    EXPECT_FALSE(alertShown(again));
}

// The layout buttons: the selector menu loads a layout and names it, load and
// save go through choosers in the folder, and a save outside it writes nothing.
TEST_F(OutputGroups, LayoutsLoadAndSaveOnlyInsideTheSpeakerSetupsFolder)
{
    PluginProcessor processor;
    EditorOnDisplay e(processor);
    ASSERT_TRUE(e.ready);
    e.showReverbPage(5);
    // Installed after the editor was made, which works because the widgets ask for the runner when
    // they are clicked.
    ScriptedChoosers script;
    auto& output = processor.getOutputChannelLayoutManager();

    script.menuChoice = 2; // "06 - 5.1"
    e.click(OutputGroupIds::speakerSetupSelectorButton);
    // The menu shows the file names without their ending, in order, and nothing besides the two
    // installed layouts.
    ASSERT_EQ(script.menuItems, juce::StringArray({ "02 - Stereo", "06 - 5.1" }));
    EXPECT_EQ(output.getSpeakers().size(), 6u);
    EXPECT_EQ(e.find<KZ::GUILabel>(OutputGroupIds::speakersetupSelectorTextLabel)->getDescription().id,
              OutputGroupIds::speakersetupSelectorTextLabel);
    EXPECT_EQ(e.find<KZ::GUITextField>(OutputGroupIds::speakersetupChannelamountTextField)->textEditor.getText(), "6");

    script.answer = folders.layouts.getChildFile("02 - Stereo.xml");
    e.click(OutputGroupIds::speakersetupLoadButton);
    EXPECT_EQ(script.titles[0], "Load Preset");
    // The chooser opens in the speaker-setups folder.
    EXPECT_EQ(script.starts[0], folders.layouts.getFullPathName());
    EXPECT_EQ(output.getSpeakers().size(), 2u);

    e.ours->speakerSetup->setChannelCount(3);
    // The name is given without an ending, as a user might type it. The file that appears has to
    // be Three.xml, by the rule of saveTarget.
    script.answer = folders.layouts.getChildFile("Three");
    e.click(OutputGroupIds::speakersetupSaveButton);
    EXPECT_EQ(script.titles[1], "Save Preset");
    EXPECT_TRUE(folders.layouts.getChildFile("Three.xml").existsAsFile());
    EXPECT_EQ(e.find<KZ::GUITextField>(OutputGroupIds::speakersetupChannelamountTextField)->textEditor.getText(), "3");

    const auto outside = folders.root.getChildFile("Escaped.xml");
    // The path starts with the layouts folder and then climbs out of it, so a check that compared
    // only the beginning of the text would let it through.
    script.answer = juce::File(folders.layouts.getFullPathName() + "/../../Escaped.xml");
    e.click(OutputGroupIds::speakersetupSaveButton);
    EXPECT_FALSE(outside.existsAsFile());
    EXPECT_FALSE(folders.layouts.getParentDirectory().getChildFile("Escaped.xml").existsAsFile());
    // A refused save is not silent: the alert window tells the user that nothing was written.
    EXPECT_NE(e.ours->findElement(WidgetIds::nopresetfileWindow), nullptr);

    e.click(OutputGroupIds::speakersetupOpenfolderButton);
    ASSERT_EQ(script.commandsRun.size(), 1);
    EXPECT_EQ(script.commandsRun[0], "xdg-open " + folders.layouts.getFullPathName());

    // Without the folder: the alert instead of a chooser or the file browser.
    e.ours->removeElement(WidgetIds::nopresetfileWindow, false);
    folders.layouts.deleteRecursively();
    for (const char* id : { OutputGroupIds::speakersetupOpenfolderButton, OutputGroupIds::speakersetupLoadButton,
                            OutputGroupIds::speakersetupSaveButton })
    {
        e.click(id);
        EXPECT_NE(e.ours->findElement(WidgetIds::nopresetfileWindow), nullptr) << id;
        // The alert is closed after each button, so the next one has to raise its own.
        e.ours->removeElement(WidgetIds::nopresetfileWindow, false);
    }
    // The counts have not moved since the folder was deleted: one command from the earlier click,
    // and three chooser titles from one load, one accepted save and one refused save.
    EXPECT_EQ(script.commandsRun.size(), 1);
    EXPECT_EQ(script.titles.size(), 3);
}

// A layout changed in the editor is no longer its file: both format selectors
// say so until it is saved under a name or another layout loads.
TEST_F(OutputGroups, FormatSelectorsSayCustomOnceTheLayoutIsEditedUntilItIsSavedOrLoaded)
{
    PluginProcessor processor;
    auto& output = processor.getOutputChannelLayoutManager();
    const auto names = [](EditorOnDisplay& e) {
        juce::StringArray shown;
        for (const char* id :
             { OutputGroupIds::speakersetupSelectorTextLabel, OutputGroupIds::speakersetupSelectormeterpageTextLabel })
        {
            auto* label = e.find<KZ::GUILabel>(id);
            shown.add(label != nullptr && ! label->lineLabels.empty() ? label->lineLabels.front()->getText() : "<none>");
        }
        return shown;
    };
    const auto both = [](const char* name) { return juce::StringArray(name, name); };
    {
        EditorOnDisplay e(processor);
        ASSERT_TRUE(e.ready);
        e.showReverbPage(5);
        ScriptedChoosers script;
        EXPECT_EQ(names(e), both("02 - Stereo"));
        e.click(OutputGroupIds::speakersetupAddchannelButton);
        ASSERT_EQ(output.getSpeakers().size(), 3u);
        // Adding a speaker is an edit, so neither selector may go on showing the file's name. No
        // tick runs in between: the names change together with the layout.
        EXPECT_EQ(names(e), both("Custom"));

        script.answer = folders.layouts.getChildFile("Three");
        e.click(OutputGroupIds::speakersetupSaveButton);
        EXPECT_EQ(names(e), both("Three"));
        // A changed angle counts as an edit too, even though the number of speakers stays the
        // same. After this the layout no longer matches the file saved as Three.
        e.ours->speakerSetup->setSpeakerAzimuth(2, "110");
        EXPECT_EQ(names(e), both("Custom"));
    }
    {
        // A new editor starts from the same.
        EditorOnDisplay e(processor);
        ASSERT_TRUE(e.ready);
        // The edited mark outlives the first editor, so it has to be kept with the processor's
        // layout and not in the editor's elements.
        EXPECT_EQ(names(e), both("Custom"));
        // Loaded through the manager and not through a button, and the open editor's selectors
        // still have to follow.
        ASSERT_TRUE(output.loadSpeakerLayout(folders.layouts.getChildFile("02 - Stereo.xml")));
        EXPECT_EQ(names(e), both("02 - Stereo"));
    }
}

// Both format selectors name the layout a fresh instance renders to, the
// default file's or, with no layouts installed, the built-in stereo it holds.
TEST_F(OutputGroups, FormatSelectorsNameTheLayoutOfAFreshInstance)
{
    // The installed case must come first, because the second pass deletes the layouts folder for
    // good. Each pass makes a new processor, which looks for its default layout as it starts.
    for (const bool installed : { true, false })
    {
        if (! installed)
            folders.layouts.deleteRecursively();
        PluginProcessor processor;
        // Two speakers in both cases: with no file to load, the processor still has its built-in
        // stereo to render to.
        ASSERT_EQ(processor.getOutputChannelLayoutManager().getSpeakers().size(), 2u);
        EditorOnDisplay e(processor);
        ASSERT_TRUE(e.ready);
        for (const char* id :
             { OutputGroupIds::speakersetupSelectorTextLabel, OutputGroupIds::speakersetupSelectormeterpageTextLabel })
        {
            auto* label = e.find<KZ::GUILabel>(id);
            ASSERT_NE(label, nullptr) << id;
            ASSERT_FALSE(label->lineLabels.empty()) << id;
            EXPECT_EQ(label->lineLabels.front()->getText(), "02 - Stereo") << id << (installed ? "" : " (none installed)");
        }
    }
}

// The lists' panels are a faint tint over the lower panel, not black wells:
// below the rows the panel shows about as light as the ground beside the list.
TEST_F(OutputGroups, ListPanelsTintTheGroundInsteadOfHidingIt)
{
    PluginProcessor processor;
    EditorOnDisplay e(processor);
    ASSERT_TRUE(e.ready);
    // Perceived brightness from 0 to 255. The weights add up to 1, so a pure grey keeps its own
    // value.
    const auto luminance = [](juce::Colour c) { return 0.3f * c.getRed() + 0.59f * c.getGreen() + 0.11f * c.getBlue(); };
    // One list on each of two tabs: the speaker list on the routing tab and the snapshot list on
    // the automation tab.
    for (const auto& [tab, panelId] : { std::pair { 5, OutputGroupIds::snapshotsBackRoutingDrawing },
                                        std::pair { 3, AutomationGroupIds::snapshotsBackDrawing } })
    {
        e.showReverbPage(tab);
        for (int k = 0; k < 6; ++k)
            e.ours->frameTick();
        DisplayTesting::settle(*e.view, 20000);
        auto* panel = e.ours->findElement(panelId);
        ASSERT_NE(panel, nullptr) << panelId;
        const auto area = panel->getBoundsInEditor();
        // The whole editor is captured, so the panel's bounds in the editor can be used directly
        // as pixel positions in the picture.
        const auto shot = TestHost::captureScreenArea(e.editor->getScreenBounds());
        ASSERT_TRUE(shot.isValid());
        EXPECT_TRUE(DisplayTesting::saveArtifact(shot, juce::String("list-panel-") + panelId + ".png"));
        // The two samples lie at the same height, 20 units above the panel's lower edge: one in
        // the middle of the panel under the rows, the other 8 units to the left of it. At the same
        // height a vertical gradient in the ground affects both alike.
        const auto inside = luminance(shot.getPixelAt(area.getCentreX(), area.getBottom() - 20));
        const auto beside = luminance(shot.getPixelAt(area.getX() - 8, area.getBottom() - 20));
        // Both checks are needed. Being close to the ground would also hold for black on black,
        // and being brighter than 20 would also hold for an opaque light panel.
        EXPECT_GT(inside, 20.0f) << panelId;
        EXPECT_NEAR(inside, beside, 12.0f) << panelId;
    }
}

// The meter group: the mode moves the format rows, the binaural choice adds
// its two meters, the levels come from what the audio thread published, and
// a stopped audio thread gives way to the "no audio" note.
TEST_F(OutputGroups, MetersFollowTheModeTheBinauralChoiceAndTheAudio)
{
    PluginProcessor processor;
    EditorOnDisplay e(processor);
    ASSERT_TRUE(e.ready);
    e.showReverbPage(0);
    auto& output = processor.getOutputChannelLayoutManager();

    const auto y = [&](const char* id) { return e.ours->findElement(id)->getBounds().getY(); };
    const auto shown = [&](const char* id) { return e.ours->findElement(id)->isVisible(); };
    EXPECT_EQ(y(OutputGroupIds::formatMeterpageLabel), 51);
    EXPECT_EQ(y(OutputGroupIds::speakerSetupSelectorMeterpageButton), 50);
    EXPECT_FALSE(shown(OutputGroupIds::informatMeterpageLabel));
    // Classic mode puts an input format row at the top, at 50, and moves the output format row
    // down by 30: 51 becomes 81 and 50 becomes 80. The rows move with the call itself, before any
    // tick.
    processor.setMode(true);
    EXPECT_EQ(y(OutputGroupIds::formatMeterpageLabel), 81);
    EXPECT_EQ(y(OutputGroupIds::speakerSetupSelectorMeterpageButton), 80);
    EXPECT_TRUE(shown(OutputGroupIds::informatMeterpageLabel));
    EXPECT_EQ(y(OutputGroupIds::inspeakerSetupSelectorMeterpageButton), 50);
    // Unlike the rows, the mode box is read after a tick, which brings its selection in line with
    // the processor.
    e.ours->frameTick();
    EXPECT_EQ(e.find<KZ::GUIComboBox>(OutputGroupIds::modeMeterpageComboBox)->getSelectedItemIndex(), 1);
    processor.setMode(false);
    EXPECT_EQ(y(OutputGroupIds::formatMeterpageLabel), 51);
    EXPECT_FALSE(shown(OutputGroupIds::inspeakerSetupSelectorMeterpageButton));

    // The input format (Classic mode only): the first source takes the chosen layout.
    {
        // The block limits the replaced runners to this step; they are put back at its end.
        ScriptedChoosers script;
        script.menuChoice = 2; // "06 - 5.1"
        processor.setMode(true);
        e.click(OutputGroupIds::inspeakerSetupSelectorMeterpageButton);
        EXPECT_EQ(script.menuItems, juce::StringArray({ "02 - Stereo", "06 - 5.1" }));
        auto* source = processor.getSourcesManager().getSource(0);
        ASSERT_NE(source, nullptr);
        // The choice goes to the format of the first source, not to the speakers the processor
        // renders to.
        EXPECT_EQ(source->formatHandler.getPresetHandler()->getCurrentPresetName(), "06 - 5.1");
        processor.setMode(false);
    }

    // Binaural: the output meters narrow by 60 and the pair shows beside them.
    auto* meters = e.find<KZ::GUIMetering>(OutputGroupIds::outputMeter);
    ASSERT_NE(meters, nullptr);
    // Taken while binaural is off, as the width the narrowing is measured from.
    const int wide = meters->getBounds().getWidth();
    e.find<KZ::GUIComboBox>(OutputGroupIds::bmodeMeterpageComboBox)->setSelectedItemIndex(1, true);
    EXPECT_EQ(output.getOutputFormat(), 1);
    EXPECT_EQ(meters->getBounds().getWidth(), wide - 60);
    EXPECT_TRUE(shown(OutputGroupIds::outputBinMeter));
    e.find<KZ::GUIComboBox>(OutputGroupIds::bmodeMeterpageComboBox)->setSelectedItemIndex(0, true);
    EXPECT_FALSE(shown(OutputGroupIds::outputBinMeter));
    // Looked up while the pair is hidden. Hidden elements are still found, and the pointer is used
    // again once binaural is switched on.
    auto* ears = e.find<KZ::GUIMetering>(OutputGroupIds::outputBinMeter);
    ASSERT_NE(ears, nullptr);

    // Levels: a full-scale peak fills the bar and latches the over light.
    output.getSpeakerMeters().publish(1, 1.0f);
    processor.blockProcessed = true;
    e.ours->frameTick();
    ASSERT_EQ(meters->getMeters().size(), output.getSpeakers().size());
    EXPECT_FLOAT_EQ(meters->getMeters()[1].level, 1.0f);
    EXPECT_TRUE(meters->getMeters()[1].over);
    EXPECT_FALSE(meters->getMeters()[0].over);
    // A real block publishes its peaks.
    processor.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> noise(2, 512);
    juce::MidiBuffer midi;
    // A fixed seed makes the noise the same on each run. Less 0.5, the samples lie between -0.5
    // and 0.5.
    juce::Random random(3);
    const auto play = [&] {
        for (int b = 0; b < 40; ++b)
        {
            // The buffer is filled again for each block, because processBlock replaces the input
            // with its output.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    noise.setSample(ch, i, random.nextFloat() - 0.5f);
            processor.processBlock(noise, midi);
        }
    };
    play();
    e.ours->frameTick();
    EXPECT_GT(meters->getMeters()[0].level, 0.0f);
    EXPECT_TRUE(shown(OutputGroupIds::outputMeter));
    // And in a binaural mode both ears publish theirs.
    output.setOutputFormat(1);
    play();
    e.ours->frameTick();
    ASSERT_EQ(ears->getMeters().size(), 2u);
    EXPECT_GT(ears->getMeters()[0].level, 0.0f);
    EXPECT_GT(ears->getMeters()[1].level, 0.0f);
    EXPECT_TRUE(shown(OutputGroupIds::outputBinMeter));

    // No block for ten frames: the note instead of the meters.
    processor.releaseResources();
    // One tick more than the limit, so the count of frames without a block has passed it by the
    // end of the loop.
    for (int k = 0; k < PluginEditor::framesUntilNoAudio + 1; ++k)
        e.ours->frameTick();
    EXPECT_TRUE(shown(OutputGroupIds::noAudioLabel));
    EXPECT_FALSE(shown(OutputGroupIds::outputMeter));
    EXPECT_FALSE(shown(OutputGroupIds::outputBinMeter));
    // A single processed block is enough to bring the meters back. The ear pair returns as well,
    // since the binaural format is still chosen.
    processor.blockProcessed = true;
    e.ours->frameTick();
    EXPECT_FALSE(shown(OutputGroupIds::noAudioLabel));
    EXPECT_TRUE(shown(OutputGroupIds::outputMeter));
    EXPECT_TRUE(shown(OutputGroupIds::outputBinMeter));

    // The MPEG-H program's names show in the field unless the user is typing.
    processor.getMpeghManager().instanceNameChanged("Stage Left");
    EXPECT_EQ(e.find<KZ::GUITextField>(OutputGroupIds::instanceNameMeterpageTextField)->textEditor.getText(),
              "Stage Left");
}

// A screenshot of each group, with a layout that fills the list and meters that show.
TEST_F(OutputGroups, ScreenshotsOfTheRoutingAndMeterGroups)
{
    PluginProcessor processor;
    EditorOnDisplay e(processor);
    ASSERT_TRUE(e.ready);
    e.showReverbPage(5);
    auto& setup = *e.ours->speakerSetup;
    setup.setChannelCount(8);
    const char* names[] = { "L", "R", "C", "LFE", "Ls", "Rs", "Lh", "Rh" };
    // The last two speakers share the azimuths of the first two and differ from them by their
    // elevation of 45 degrees.
    const int azimuths[] = { -30, 30, 0, 0, -110, 110, -30, 30 };
    for (int k = 0; k < 8; ++k)
    {
        setup.setSpeakerName(k, names[k]);
        setup.setSpeakerAzimuth(k, juce::String(azimuths[k]));
        setup.setSpeakerElevation(k, k >= 6 ? "45" : "0");
    }
    setup.onSpeakerToggled(3, true);
    setup.updateChannelCount(true);
    auto& meters = processor.getOutputChannelLayoutManager().getSpeakerMeters();
    // The peaks rise in steps from 0.1 to 0.8, so the bars form a staircase. All stay under 1.0,
    // so no peak here is at full scale. On the meter's scale 0.1 is -20 dB, (40 / 60) squared, or
    // about 0.44 of the height.
    for (int k = 0; k < 8; ++k)
        meters.publish(k, 0.1f + 0.1f * static_cast<float>(k));
    processor.blockProcessed = true;
    e.shoot(OutputGroupIds::routingGroup, "output-routing-group.png");
    // Taking the first picture ran several ticks, so the peaks and the flag are set again; the
    // meter picture then shows fresh levels and not the "no audio" note.
    for (int k = 0; k < 8; ++k)
        meters.publish(k, 0.1f + 0.1f * static_cast<float>(k));
    processor.blockProcessed = true;
    e.shoot(OutputGroupIds::reverbMeterDisplayGroup, "output-meter-group.png");
    // The whole lower panel: the routing tab lit beside the other tabs.
    e.shoot(ReverbPageIds::reverbDisplayGroup, "output-reverb-display.png");
}
