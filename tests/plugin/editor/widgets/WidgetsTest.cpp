// The editor's widgets on a small editor that has only their elements, over
// the main editor's resources, driven by the real processor and its models.
#include "framework/core/PluginStateHandler.h"
#include "framework/core/PresetHandler.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIComboBox.h"
#include "framework/gui/GUIDialogWindow.h"
#include "framework/gui/GUIImage.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUIListBox.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/PluginEditorBase.h"
#include "host/ScreenCapture.h"
#include "plugin/editor/frame/AutomationGroupIds.h"
#include "plugin/editor/frame/MainFrameIds.h"
#include "plugin/editor/frame/MainGUIResources.h"
#include "plugin/editor/frame/MainPictures.h"
#include "plugin/editor/frame/OutputGroupIds.h"
#include "plugin/editor/widgets/ClassicModeDialog.h"
#include "plugin/editor/widgets/ErrorPopup.h"
#include "plugin/editor/widgets/HelpOverlays.h"
#include "plugin/editor/widgets/PresetWidget.h"
#include "plugin/editor/widgets/SnapshotListWidget.h"
#include "plugin/editor/widgets/WidgetIds.h"
#include "plugin/model/SnapshotManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "plugin/processor/ReverbManager.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

using DisplayTesting::hasDisplay;
using DisplayTesting::pumpUntil;

namespace
{
// Drives the error, preset, snapshot, help and mode widgets through a real PluginProcessor, in an
// editor whose description holds just the buttons, list and combo box they attach to. Where a test
// opens an editor, the processor is built first and OpenWidgetsEditor second, so the editor goes
// while the processor still exists. Tests act through the widgets' methods or click(), then read
// elements by id, the models and the files on disk. Results that arrive through the message loop
// are awaited with pumpUntil. The preset folder, the settings file and PresetWidget's static
// runners outlive a test, so tests set them up afresh or put them back.
class WidgetsEditor;

// The two classes need each other: the editor's base takes this type as a template argument, while
// this constructor takes the editor. The forward declaration breaks the circle, and the
// constructor's body has to come after WidgetsEditor because it calls getProcessor() on it.
class WidgetsDescription : public KZ::GUIDescription
{
public:
    explicit WidgetsDescription(WidgetsEditor& editor);
};

// Holds the widgets by value, so they are destroyed with the editor and before its base class
// part.
class WidgetsEditor : public KZ::PluginEditorBase<PluginProcessor, WidgetsEditor, WidgetsDescription>
{
public:
    // The widgets get a reference to an editor that is still being built. They are initialised in
    // the order of the members below, help first and classic last, whatever order is written here.
    explicit WidgetsEditor(PluginProcessor& p)
        : PluginEditorBase(p), help(*this, p), presets(*this, p), snapshots(*this, p), errors(*this, p),
          classic(*this, p)
    {
    }

    // Lets the list notice a selection that did not come from a click. The snapshot test moves the
    // parameter directly, runs one frameTick() and expects the new row to be lit, which depends on
    // this call.
    void onFrame(double, double, double) override { snapshots.followSelection(); }

    void wireElements() override
    {
        // The cast gives null for an element of another type as well as for an unknown id; in both
        // cases the list stays without a model.
        if (auto* list = dynamic_cast<KZ::GUIListBox*>(findElement(AutomationGroupIds::snapshotsList)))
            list->setModel(&snapshots);
        // The popup test posts two warnings before the editor exists and expects the dialog as
        // soon as it is built, so connecting has to take up what is already pending as well as
        // later posts.
        errors.connect();
    }

    // Null means either that no element has the id or that it has another type, so one null check
    // covers both. Elements of a dialog go with it: look them up again for the next dialog instead
    // of keeping the pointer.
    template <typename T>
    T* find(const juce::String& id) const
    {
        return dynamic_cast<T*>(findElement(id));
    }

    HelpOverlays help;
    PresetWidget presets;
    SnapshotListWidget snapshots;
    ErrorPopup errors;
    ClassicModeDialog classic;
};

// Turns a fixed rectangle into a layout rule. The rectangle is captured by value, so the rule
// outlives the caller's temporary, and both arguments are ignored, so the position depends on no
// other element.
KZ::LayoutRule at(juce::Rectangle<int> r)
{
    return [r](int, const std::vector<const KZ::AlignerReference*>&) { return r; };
}

WidgetsDescription::WidgetsDescription(WidgetsEditor& editor)
{
    MainGUIResources::build(*this, editor, false, MainPictures::get);
    for (const auto* id : { MainFrameIds::presetButton, MainFrameIds::presetOptionsButton })
    {
        KZ::ButtonDescription b;
        b.id = id;
        // Wrapping the id in a String compares text and not addresses. The preset button starts at
        // x = 500 and ends at 760, the options button starts at 800, so the two do not overlap.
        b.layout = at({ juce::String(id) == MainFrameIds::presetButton ? 500 : 800, 50, 260, 40 });
        b.depth = 5;
        buttons.push_back(b);
    }
    for (const auto* id : { MainFrameIds::sourceHandlingWindowButton, MainFrameIds::reverbParamWindowButton })
    {
        KZ::ButtonDescription b;
        b.id = id;
        // These two have to toggle, because the help test listens to toggledByClick on them to
        // record which page the tutorial asks for.
        b.toggles = true;
        // An id containing "source" goes to x = 20 and ends at 170, the other starts at x = 200.
        b.layout = at({ juce::String(id).contains("source") ? 20 : 200, 50, 150, 40 });
        b.depth = 5;
        buttons.push_back(b);
    }
    KZ::ListBoxDescription list;
    list.id = AutomationGroupIds::snapshotsList;
    list.layout = at({ 20, 120, 560, 500 });
    list.depth = 2;
    listBoxes.push_back(list);

    KZ::ComboBoxDescription mode;
    mode.id = OutputGroupIds::modeMeterpageComboBox;
    mode.layout = at({ 700, 200, 200, 30 });
    mode.depth = 2;
    mode.items = { "Object", "Classic" };
    auto& processor = editor.getProcessor();
    // The selector pulls its index from the processor: 1, "Classic", while getMode() is true,
    // otherwise 0, "Object". That is how a cancelled pick falls back on the next frame. The lambda
    // holds a reference to the processor, which therefore has to outlive the editor.
    mode.selectedIndex = [&processor] { return processor.getMode() ? 1 : 0; };
    comboBoxes.push_back(mode);
}

// Owns one editor together with the window that shows it, and takes both down in the right order
// at the end of a scope, also when an ASSERT leaves the test early.
struct OpenWidgetsEditor
{
    // The downcast is unchecked; it holds because the factory is instantiated with WidgetsEditor.
    // The unique_ptr takes over the raw pointer.
    explicit OpenWidgetsEditor(PluginProcessor& processor)
        : editor(static_cast<WidgetsEditor*>(KZ::makePluginEditor<WidgetsEditor>(processor))), window(*editor)
    {
    }
    // reset() deletes the editor while the window member still exists, so the window has to let go
    // of its content first. Swapping the two lines would leave it holding a deleted component.
    ~OpenWidgetsEditor()
    {
        window.clearContentComponent();
        editor.reset();
    }
    WidgetsEditor* operator->() const { return editor.get(); }

    // Has to stay declared before window: members are initialised in this order, and window's
    // initialiser dereferences the editor.
    std::unique_ptr<WidgetsEditor> editor;
    DisplayTesting::BorderlessWindow window;
};

// Builds the path from ReverbManager's own constants, so the tests do not keep a second spelling
// of it. Tests delete this folder recursively and fill it anew, so nothing kept in it survives a
// run.
juce::File presetFolder()
{
    return KZ::PresetHandler::presetFolderFor(ReverbManager::makerName, ReverbManager::presetSubFolder);
}

// A null label gives an empty list, so a missing element turns up as a failed comparison and not
// as a crash. A label with one blank line gives one empty string, which is a different result.
std::vector<juce::String> linesOf(const KZ::GUILabel* label)
{
    std::vector<juce::String> lines;
    if (label != nullptr)
        for (const auto& line : label->lineLabels)
            lines.push_back(line->getText());
    return lines;
}

juce::String buttonText(WidgetsEditor& editor, const char* id)
{
    auto* button = editor.find<KZ::GUIButton>(id);
    const auto lines = linesOf(button != nullptr ? button->getLabel() : nullptr);
    return lines.empty() ? juce::String("<none>") : lines.front();
}

// Calls the inner button's handler directly instead of sending a mouse event, so hit testing takes
// no part. Whether a real click would arrive is checked separately, with getComponentAt() or
// getInterceptsMouseClicks().
void click(KZ::GUIButton& button)
{
    button.getInnerButton().buttonClicked(&button.getInnerButton());
}

// Tests expect 1 here after a dialog has been replaced, to show that the old one left no second
// entry under the same id; find() returns a single pointer and could not tell.
int countElements(WidgetsEditor& editor, const juce::String& id)
{
    return static_cast<int>(editor.getElements().count(id));
}

// What the user's close (Escape, the close button) does: the window goes.
void closeWindowOf(WidgetsEditor& editor, const char* id)
{
    // Deletes the window and not the dialog element. The element and its labels and buttons go
    // afterwards, so callers wait with pumpUntil before they check for them. Nothing happens if
    // the dialog is not there.
    if (auto* dialog = editor.find<KZ::GUIDialogWindow>(id))
        delete dialog->getWindow();
}

// Once a few frames show the current state.
void saveShot(WidgetsEditor& editor, const char* name)
{
    if (auto* view = editor.getMainView())
    {
        DisplayTesting::settle(*view);
    }
    // Reads the pixels at the editor's place on the screen. The picture is there to be looked at:
    // an invalid capture is dropped without failing the test.
    const auto shot = TestHost::captureScreenArea(editor.getScreenBounds());
    if (shot.isValid())
        DisplayTesting::saveArtifact(shot, name);
}

// This has to be a macro, because GTEST_SKIP() returns from the function it stands in, and that
// must be the test body. It expands to an if and a second statement, so it belongs at the top of a
// test and not under an unbraced condition.
#define SKIP_WITHOUT_DISPLAY()                                                                                          \
    if (! hasDisplay())                                                                                                 \
    GTEST_SKIP() << "no display (run under Xvfb)";                                                                      \
    TestHost::initialiseX11()
} // namespace

// Warnings raised while no editor was open come up in id order, one at a
// time; "OK" and the window's own close each remove exactly the shown one,
// and the next pending one follows without a further event.
TEST(ErrorPopup, ShowsPendingWarningsOneAtATimeAndTheNextAfterEachDismissal)
{
    SKIP_WITHOUT_DISPLAY();
    PluginProcessor processor;
    // Posted against the id order, b before a, so that a_first coming up first shows that the id
    // decides and not the time of posting.
    processor.postWarning("b_second", { "second" });
    processor.postWarning("a_first", { "first", "line two" });
    OpenWidgetsEditor editor(processor);

    ASSERT_NE(editor->find<KZ::GUIDialogWindow>(WidgetIds::errorDialog), nullptr);
    EXPECT_EQ(editor->errors.getErrorId(), "a_first");
    EXPECT_EQ(linesOf(editor->find<KZ::GUILabel>(WidgetIds::errorLabel)),
              (std::vector<juce::String> { "first", "line two" }));

    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    if (auto* window = editor->find<KZ::GUIDialogWindow>(WidgetIds::errorDialog)->getWindow())
    {
        // The dialog paints as components: its own snapshot shows what it draws.
        DisplayTesting::saveArtifact(window->createComponentSnapshot(window->getLocalBounds()),
                                     "widgets-error-popup.png");
    }

    // Raised while open: waits.
    processor.postWarning("c_third", { "third" });
    EXPECT_EQ(countElements(*editor.editor, WidgetIds::errorDialog), 1);
    EXPECT_EQ(editor->errors.getErrorId(), "a_first");

    auto* ok = editor->find<KZ::GUIButton>(WidgetIds::closeErrorButton);
    ASSERT_NE(ok, nullptr);
    // The caption lies over the button but leaves the clicks to it.
    auto& inner = ok->getInnerButton();
    // This is the hit test that click() bypasses: the point at the button's centre has to resolve
    // to the inner button, although the caption is drawn above it.
    ASSERT_NE(inner.getParentComponent(), nullptr);
    EXPECT_EQ(inner.getParentComponent()->getComponentAt(inner.getBounds().getCentre()), &inner);
    click(*ok);
    ASSERT_TRUE(pumpUntil([&] { return editor->errors.getErrorId() == "b_second"; }));
    // Three warnings were posted and one is dismissed, so b_second and c_third remain. A dismissal
    // that cleared the whole list, or also took the next one shown, would fail here.
    EXPECT_EQ(processor.getWarnings().count("a_first"), 0u);
    EXPECT_EQ(processor.getWarnings().size(), 2u);
    EXPECT_EQ(linesOf(editor->find<KZ::GUILabel>(WidgetIds::errorLabel)), (std::vector<juce::String> { "second" }));
    EXPECT_EQ(countElements(*editor.editor, WidgetIds::errorDialog), 1);
    EXPECT_EQ(countElements(*editor.editor, WidgetIds::errorLabel), 1);

    closeWindowOf(*editor.editor, WidgetIds::errorDialog);
    ASSERT_TRUE(pumpUntil([&] { return editor->errors.getErrorId() == "c_third"; }));
    EXPECT_EQ(processor.getWarnings().count("b_second"), 0u);

    click(*editor->find<KZ::GUIButton>(WidgetIds::closeErrorButton));
    // Waits for both conditions together, since the warning and the dialog element need not go in
    // the same step.
    ASSERT_TRUE(pumpUntil(
        [&] { return processor.getWarnings().empty() && editor->findElement(WidgetIds::errorDialog) == nullptr; }));
    // Gives a late message another 50 ms, so a dialog that came back after the last dismissal
    // would be caught by the next check.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(editor->findElement(WidgetIds::errorDialog), nullptr);
    // Nothing of the dialogs is left behind.
    for (const auto& entry : editor->getElements())
        EXPECT_FALSE(entry.first.contains("closeError") || entry.first.contains(WidgetIds::errorLabel)) << entry.first;
}

// Puts the preset widget's runners back as they were when it goes.
struct KeepPresetRunners
{
    // The runners are shared by all PresetWidgets, and the tests replace them with lambdas that
    // hold references to locals. Left in place, they would be called by a later test after those
    // locals are gone. A destructor also covers a test that an ASSERT ends early.
    ~KeepPresetRunners()
    {
        PresetWidget::menuRunner() = menus;
        PresetWidget::chooserRunner() = choosers;
        PresetWidget::commandRunner() = commands;
    }
    // The current runners are taken when the object is made, so it has to be created before the
    // first replacement; afterwards it would save the replacement itself.
    PresetWidget::MenuRunner menus = PresetWidget::menuRunner();
    PresetWidget::ChooserRunner choosers = PresetWidget::chooserRunner();
    PresetWidget::CommandRunner commands = PresetWidget::commandRunner();
};

// A preset folder with a sub-folder lists folders first, then files in
// natural order; ids and paths stay in step, a chosen item loads and shows
// its name, a damaged file says why in the error popup.
TEST(PresetWidget, ListsLoadsSavesAndReportsThroughTheMenusAndChoosers)
{
    SKIP_WITHOUT_DISPLAY();
    // Created before the editor and therefore destroyed after it, so the runners do not change
    // while a widget still exists.
    const KeepPresetRunners keep;
    const auto folder = presetFolder();
    // The ids expected below number every entry in the folder, so one leftover file from an
    // earlier test would shift them.
    folder.deleteRecursively();
    ASSERT_TRUE(folder.getChildFile("Halls").createDirectory());
    ASSERT_TRUE(folder.getChildFile("Empty").createDirectory());
    PluginProcessor processor;
    auto& reverb = processor.getReverbManager();
    // The names each probe a rule of the listing: 9 before 10 needs natural order, a before B
    // needs case to be ignored, and My.Hall.xml has to lose its last extension and keep its first
    // dot.
    for (const auto* name : { "Halls/Big.xml", "Room.xml", "9.xml", "10.xml", "a.xml", "B.xml", "My.Hall.xml" })
        ASSERT_TRUE(reverb.savePreset(folder.getChildFile(name))) << name;
    ASSERT_TRUE(folder.getChildFile("x.txt").replaceWithText("not listed"));
    // The tag is not closed. The file is still listed, by its extension, and fails when it is
    // picked.
    ASSERT_TRUE(folder.getChildFile("Damaged.xml").replaceWithText("<morvaneAudioTessarilPreset"));

    OpenWidgetsEditor editor(processor);
    juce::PopupMenu shown;
    std::function<void(int)> answer;
    juce::Component* target = nullptr;
    // Replaces the real popup: it keeps the menu, its target and the callback and returns at once.
    // The test then plays the user by calling answer(id), with 0 for a dismissed menu. The menu is
    // copied because it comes in by reference and is read after the call has returned.
    PresetWidget::menuRunner() = [&](juce::PopupMenu& menu, juce::Component* at, std::function<void(int)> done) {
        shown = menu;
        target = at;
        answer = std::move(done);
    };

    editor->presets.openPresetMenu();
    ASSERT_TRUE(answer);
    EXPECT_EQ(target, &editor->find<KZ::GUIButton>(MainFrameIds::presetButton)->getInnerButton());
    std::vector<std::pair<juce::String, int>> top;
    // Without the recursive flag the iterator stays on the top level, so Halls needs an iterator
    // of its own. Items that open a sub-menu are recorded as -1, which keeps their item ids out of
    // the comparison.
    juce::PopupMenu::MenuItemIterator items(shown);
    std::vector<std::pair<juce::String, int>> inHalls;
    while (items.next())
    {
        const auto& item = items.getItem();
        top.push_back({ item.text, item.subMenu != nullptr ? -1 : item.itemID });
        if (item.text == "Halls" && item.subMenu != nullptr)
        {
            juce::PopupMenu::MenuItemIterator sub(*item.subMenu);
            while (sub.next())
                inHalls.push_back({ sub.getItem().text, sub.getItem().itemID });
        }
    }
    // Empty holds nothing (id 1 is its folder); Big = 2 in Halls, Halls' folder = 3.
    const std::vector<std::pair<juce::String, int>> expected { { "Empty", -1 }, { "Halls", -1 }, { "9", 4 },
                                                               { "10", 5 },     { "a", 6 },      { "B", 7 },
                                                               { "Damaged", 8 }, { "My.Hall", 9 }, { "Room", 10 } };
    EXPECT_EQ(top, expected);
    EXPECT_EQ(inHalls, (std::vector<std::pair<juce::String, int>> { { "Big", 2 } }));

    // Id 10 is Room: Empty takes 1, Big 2 and Halls itself 3, then the seven files of the top
    // level take 4 to 10. If ids and paths were out of step by one, another file would load here.
    answer(10);
    EXPECT_EQ(juce::File(reverb.getPresetHandler()->getCurrentPresetPath()), folder.getChildFile("Room.xml"));
    EXPECT_EQ(buttonText(*editor.editor, MainFrameIds::presetButton), "Room");

    // A folder's own id and a dismissed menu load nothing.
    editor->presets.openPresetMenu();
    // Id 3 lies within the range handed out but belongs to the folder Halls, so a range check
    // alone would not keep it from being loaded.
    answer(3);
    editor->presets.openPresetMenu();
    answer(0);
    EXPECT_EQ(buttonText(*editor.editor, MainFrameIds::presetButton), "Room");
    EXPECT_TRUE(processor.getWarnings().empty());

    editor->presets.openPresetMenu();
    // Id 8 is the damaged file. The load fails, so the button goes on showing Room, and the reason
    // travels as the warning "presetLoad" to the popup, with the file name as the second of three
    // lines.
    answer(8);
    EXPECT_EQ(buttonText(*editor.editor, MainFrameIds::presetButton), "Room");
    ASSERT_EQ(processor.getWarnings().count("presetLoad"), 1u);
    ASSERT_TRUE(pumpUntil([&] { return editor->find<KZ::GUIDialogWindow>(WidgetIds::errorDialog) != nullptr; }));
    const auto shownLines = linesOf(editor->find<KZ::GUILabel>(WidgetIds::errorLabel));
    ASSERT_EQ(shownLines.size(), 3u);
    EXPECT_EQ(shownLines[1], "Damaged.xml");
    editor->errors.dismiss();

    // Options: Save through the chooser, Load through it, Open Folder through xdg-open's argument list.
    struct Request
    {
        juce::String title;
        juce::File start;
        juce::String pattern;
        bool forSaving;
    };
    std::vector<Request> requests;
    juce::File chosen;
    // Answers inside the call, so the outcome can be checked as soon as answer() returns. chosen
    // is captured by reference and read at that moment, so each step sets it beforehand; an empty
    // File plays the user's cancel.
    PresetWidget::chooserRunner() = [&](const juce::String& title, const juce::File& start, const juce::String& pattern,
                                        bool forSaving, std::function<void(const juce::File&)> done) {
        requests.push_back({ title, start, pattern, forSaving });
        done(chosen);
    };
    juce::StringArray command;
    // Records the argument list without starting a process. Returning true reports that the
    // command was started, which keeps the alert away.
    PresetWidget::commandRunner() = [&](const juce::StringArray& arguments) {
        command = arguments;
        return true;
    };

    // In the options menu id 1 saves, 2 loads and 3 opens the folder. A saved file becomes the
    // current preset, so the button takes its name without a load.
    chosen = folder.getChildFile("New One.xml");
    editor->presets.openOptionsMenu();
    EXPECT_EQ(target, &editor->find<KZ::GUIButton>(MainFrameIds::presetOptionsButton)->getInnerButton());
    answer(1);
    EXPECT_TRUE(chosen.existsAsFile());
    EXPECT_EQ(buttonText(*editor.editor, MainFrameIds::presetButton), "New One");

    chosen = folder.getChildFile("9.xml");
    editor->presets.openOptionsMenu();
    answer(2);
    EXPECT_EQ(buttonText(*editor.editor, MainFrameIds::presetButton), "9");

    // Cancelled: nothing.
    chosen = juce::File();
    editor->presets.openOptionsMenu();
    answer(2);
    EXPECT_EQ(buttonText(*editor.editor, MainFrameIds::presetButton), "9");

    // One save and two loads. The cancelled load counts too, since its chooser was opened before
    // the user gave up.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].title, "Save Preset");
    EXPECT_TRUE(requests[0].forSaving);
    EXPECT_EQ(requests[1].title, "Load Preset");
    EXPECT_FALSE(requests[1].forSaving);
    for (const auto& r : requests)
    {
        EXPECT_EQ(r.start, folder);
        EXPECT_EQ(r.pattern, "*.xml");
    }

    editor->presets.openOptionsMenu();
    answer(3);
    // The path is an argument of its own, so a folder name with spaces needs no quoting.
    EXPECT_EQ(command, juce::StringArray(juce::String("xdg-open"), folder.getFullPathName()));

    // A file that cannot be written: the alert, and the name stays.
    chosen = folder.getChildFile("no such folder").getChildFile("x.xml");
    // The parent folder of the chosen file does not exist, so the write fails whatever rights the
    // test runs with.
    editor->presets.openOptionsMenu();
    answer(1);
    EXPECT_EQ(buttonText(*editor.editor, MainFrameIds::presetButton), "9");
    // The alert uses these two ids for each of its messages: nopresetfileWindow for the window and
    // sourceSetupMsgLabel for the text, also where the message is not about a missing folder.
    const auto alert = linesOf(editor->find<KZ::GUILabel>(WidgetIds::sourceSetupMsgLabel));
    ASSERT_EQ(alert.size(), 2u);
    EXPECT_TRUE(alert[0].startsWith("Preset file could not be written."));
    EXPECT_EQ(editor->find<KZ::GUIDialogWindow>(WidgetIds::nopresetfileWindow)->getWindow()->getBackgroundColour(),
              juce::Colour(0xff630000));
    closeWindowOf(*editor.editor, WidgetIds::nopresetfileWindow);
    ASSERT_TRUE(pumpUntil([&] { return editor->findElement(WidgetIds::sourceSetupMsgLabel) == nullptr; }));
}

// The menus and the arrows list "*.xml" files only: a name typed without the
// extension is saved with it, shows in the menu and is where the arrows step from.
TEST(PresetWidget, ASaveWithoutTheExtensionShowsInTheMenuAndTheArrows)
{
    SKIP_WITHOUT_DISPLAY();
    const KeepPresetRunners keep;
    const auto folder = presetFolder().getChildFile("Factory Presets");
    presetFolder().deleteRecursively();
    ASSERT_TRUE(folder.createDirectory());
    PluginProcessor processor;
    auto& reverb = processor.getReverbManager();
    // The new name falls between these two: a, my test, z. One step forward from it has to reach z
    // and one step back from there has to return to it, which fails if the saved file is missing
    // from the arrows' list.
    for (const auto* name : { "a.xml", "z.xml" })
        ASSERT_TRUE(reverb.savePreset(folder.getChildFile(name)));

    OpenWidgetsEditor editor(processor);
    std::function<void(int)> answer;
    juce::PopupMenu shown;
    PresetWidget::menuRunner() = [&](juce::PopupMenu& menu, juce::Component*, std::function<void(int)> done) {
        shown = menu;
        answer = std::move(done);
    };
    PresetWidget::chooserRunner() = [&](const juce::String&, const juce::File&, const juce::String&, bool,
                                        std::function<void(const juce::File&)> done) {
        done(folder.getChildFile("my test"));
    };
    editor->presets.openOptionsMenu();
    answer(1);
    EXPECT_TRUE(folder.getChildFile("my test.xml").existsAsFile());
    EXPECT_FALSE(folder.getChildFile("my test").exists());
    EXPECT_EQ(buttonText(*editor.editor, MainFrameIds::presetButton), "my test");

    editor->presets.openPresetMenu();
    juce::StringArray listed;
    // The recursive flag is needed, because the file sits in the sub-menu of "Factory Presets".
    // Items that merely open a sub-menu are left out.
    for (juce::PopupMenu::MenuItemIterator items(shown, true); items.next();)
        if (items.getItem().subMenu == nullptr)
            listed.add(items.getItem().text);
    EXPECT_TRUE(listed.contains("my test")) << listed.joinIntoString(", ");

    ASSERT_TRUE(reverb.stepPreset(true));
    EXPECT_EQ(buttonText(*editor.editor, MainFrameIds::presetButton), "z");
    ASSERT_TRUE(reverb.stepPreset(false));
    EXPECT_EQ(buttonText(*editor.editor, MainFrameIds::presetButton), "my test");
}

// The menu is built on the message thread as it opens: a folder linked to "/"
// or to its own parent, or one of thousands of files, gives a bounded menu at
// once, with an item saying that more is in the folder.
TEST(PresetWidget, MenusOfLinkedOrCrowdedFoldersStayBounded)
{
    SKIP_WITHOUT_DISPLAY();
    const auto folder = presetFolder();
    // make fills the emptied folder, and cut tells whether the menu is expected to carry a "More
    // files" item.
    struct Case
    {
        const char* name;
        std::function<void()> make;
        bool cut;
    };
    const Case cases[] = {
        { "link to the root", [&] { ASSERT_TRUE(juce::File("/").createSymbolicLink(folder.getChildFile("root"), true)); },
          true },
        { "link to its parent",
          [&] {
              ASSERT_TRUE(folder.getChildFile("Halls").createDirectory());
              ASSERT_TRUE(folder.getChildFile("Halls/Big.xml").replaceWithText("<x/>"));
              // Halls/again leads back to the top folder, so a plain descent would go Halls,
              // again, Halls, again without end. cut is false here: the circle has to be stopped
              // without a "More files" item, and Big.xml has to remain listed.
              ASSERT_TRUE(folder.createSymbolicLink(folder.getChildFile("Halls/again"), true));
          },
          false },
        { "thousands of files",
          [&] {
              // Three times as many files as the 1000 the menu is expected to offer. Empty files
              // will do, because they are counted as menu items and not loaded.
              for (int k = 0; k < 3000; ++k)
                  ASSERT_TRUE(folder.getChildFile("p" + juce::String(k) + ".xml").create());
          },
          true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The folder may still hold the link to "/" from the case before. deleteRecursively() does
        // not follow links unless told to, so the link goes and its target stays; do not pass true
        // here.
        folder.deleteRecursively();
        ASSERT_TRUE(folder.createDirectory());
        // An ASSERT inside make() leaves that lambda and not the test, so after a failed setup the
        // checks below still run and may fail as well.
        c.make();
        juce::PopupMenu menu;
        juce::StringArray paths;
        int nextId = 1;
        PresetMenuContext context(nullptr, nullptr);
        PresetWidget::fillPresetMenu(menu, folder, paths, nextId, context);
        // Ids start at 1 and each id taken adds one path, so after n paths nextId is n + 1. A gap
        // would make a chosen item load its neighbour's file.
        EXPECT_EQ(paths.size(), nextId - 1);
        // Leaves room for one path beyond 1000 files, since a folder can take an id of its own
        // without being loadable, as Halls does with id 3 in the test above.
        EXPECT_LE(paths.size(), 1001);
        int more = 0, loadable = 0;
        for (juce::PopupMenu::MenuItemIterator items(menu, true); items.next();)
        {
            more += items.getItem().text.startsWith("More files") ? 1 : 0;
            // Counts what a click could load, so sub-menus and disabled items are left out.
            loadable += items.getItem().subMenu == nullptr && items.getItem().isEnabled ? 1 : 0;
        }
        EXPECT_EQ(more, c.cut ? 1 : 0);
        if (juce::String(c.name) == "thousands of files")
        {
            EXPECT_EQ(loadable, 1000);
        }
        if (juce::String(c.name) == "link to its parent")
        {
            EXPECT_TRUE(paths.contains(folder.getChildFile("Halls/Big.xml").getFullPathName()));
        }
    }
    // Takes away the links and the 3000 files, so that later tests do not list them.
    folder.deleteRecursively();
}

// Where no file manager can be started, "Open Folder" says where the folder is.
TEST(PresetWidget, OpenFolderWithoutAFileManagerSaysWhereTheFolderIs)
{
    SKIP_WITHOUT_DISPLAY();
    const KeepPresetRunners keep;
    presetFolder().deleteRecursively();
    ASSERT_TRUE(presetFolder().createDirectory());
    PluginProcessor processor;
    OpenWidgetsEditor editor(processor);
    std::function<void(int)> answer;
    PresetWidget::menuRunner() = [&](juce::PopupMenu&, juce::Component*, std::function<void(int)> done) {
        answer = std::move(done);
    };
    // false tells the widget that nothing was started. It then shows the alert, whose third line
    // is the full path, so the user can go there by hand.
    PresetWidget::commandRunner() = [](const juce::StringArray&) { return false; };
    editor->presets.openOptionsMenu();
    answer(3);
    const auto lines = linesOf(editor->find<KZ::GUILabel>(WidgetIds::sourceSetupMsgLabel));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0].startsWith("The folder could not be opened"));
    EXPECT_EQ(lines[2], presetFolder().getFullPathName());
}

// Two editors' choosers open at once: each stays until its own answer, and
// the answered ones are gone.
TEST(PresetWidget, EachOpenChooserStaysUntilItsOwnAnswer)
{
    SKIP_WITHOUT_DISPLAY();
    // Looks for the boxes among the desktop's top-level components, independently of the widget,
    // so that its openChooserCount() can be compared with what is really on the screen.
    const auto openBoxes = [] {
        std::vector<juce::FileChooserDialogBox*> boxes;
        for (int k = 0; k < juce::Desktop::getInstance().getNumComponents(); ++k)
            if (auto* box = dynamic_cast<juce::FileChooserDialogBox*>(juce::Desktop::getInstance().getComponent(k)))
                boxes.push_back(box);
        return boxes;
    };
    if (juce::File("/usr/bin/zenity").exists() || juce::File("/usr/bin/kdialog").exists())
        GTEST_SKIP() << "the system's own chooser would open outside this process";
    int answers = 0;
    // The runner in force is used here without a replacement. Each call returns before its answer
    // comes, so both choosers are open together; a runner with room for one chooser would lose the
    // first when the second opens.
    for (const auto* title : { "first", "second" })
        PresetWidget::chooserRunner()(title, juce::File::getSpecialLocation(juce::File::tempDirectory), "*.xml", true,
                                      [&answers](const juce::File& file) {
                                          EXPECT_EQ(file, juce::File());
                                          ++answers;
                                      });
    ASSERT_TRUE(pumpUntil([&] { return openBoxes().size() == 2; })) << openBoxes().size() << " choosers open";
    EXPECT_EQ(PresetWidget::openChooserCount(), 2u);
    // Ending the modal state with 0 cancels a box, so each callback gets an empty File. The list
    // is made once, before the loop starts, so boxes that go away do not disturb it.
    for (auto* box : openBoxes())
        box->exitModalState(0);
    // Waits for the answers and for the release of the choosers, since a callback that has run
    // does not by itself show that its chooser is gone.
    ASSERT_TRUE(pumpUntil([&] { return answers == 2 && PresetWidget::openChooserCount() == 0; }));
    EXPECT_TRUE(openBoxes().empty());
}

// Without a preset folder every road shows the alert instead, and repeated
// alerts leave one alert's elements in the editor.
TEST(PresetWidget, AMissingFolderShowsTheAlertOnEveryRoad)
{
    SKIP_WITHOUT_DISPLAY();
    const KeepPresetRunners keep;
    // The folder has to stay away for the whole test, so the checks also depend on the processor
    // and the editor not creating it when they open.
    presetFolder().deleteRecursively();
    PluginProcessor processor;
    OpenWidgetsEditor editor(processor);
    std::function<void(int)> answer;
    PresetWidget::menuRunner() = [&](juce::PopupMenu&, juce::Component*, std::function<void(int)> done) {
        answer = std::move(done);
    };
    int choosers = 0, commands = 0;
    // Takes whatever arguments come and just counts. The total has to stay 0: the folder has to be
    // checked before a chooser or a command is started.
    PresetWidget::chooserRunner() = [&](auto&&...) { ++choosers; };
    // Counts the call and reports success in one expression, as the incremented value is at least
    // 1.
    PresetWidget::commandRunner() = [&](const juce::StringArray&) { return ++commands > 0; };

    // The first road has to show the alert without an answer from the menu, while the other three
    // reach it through the option ids 1, 2 and 3.
    const std::vector<std::function<void()>> roads {
        [&] { editor->presets.openPresetMenu(); },
        [&] { editor->presets.openOptionsMenu(); answer(1); },
        [&] { editor->presets.openOptionsMenu(); answer(2); },
        [&] { editor->presets.openOptionsMenu(); answer(3); },
    };
    for (size_t road = 0; road < roads.size(); ++road)
    {
        SCOPED_TRACE(road);
        roads[road]();
        // The alert is left open between the rounds, so from the second round on a new one meets
        // the old one. A count of 2 would mean that their elements pile up in the editor.
        EXPECT_EQ(countElements(*editor.editor, WidgetIds::nopresetfileWindow), 1);
        EXPECT_EQ(countElements(*editor.editor, WidgetIds::sourceSetupMsgLabel), 1);
        const auto lines = linesOf(editor->find<KZ::GUILabel>(WidgetIds::sourceSetupMsgLabel));
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "Preset folder does not exist! Please reinstall the plugin properly");
    }
    EXPECT_EQ(choosers, 0);
    EXPECT_EQ(commands, 0);
}

// Object mode at once; Classic mode only through "button_OK"; cancel and the
// window's own close leave Object mode, and the selector shows the mode in force.
TEST(ClassicModeDialog, ProceedSwitchesCancelAndCloseKeepObjectMode)
{
    SKIP_WITHOUT_DISPLAY();
    PluginProcessor processor;
    OpenWidgetsEditor editor(processor);
    auto* selector = editor->find<KZ::GUIComboBox>(OutputGroupIds::modeMeterpageComboBox);
    ASSERT_NE(selector, nullptr);

    editor->classic.show(false);
    EXPECT_FALSE(processor.getMode());
    EXPECT_EQ(editor->findElement(WidgetIds::auxmodeonWindow), nullptr);

    for (const bool viaButton : { true, false })
    {
        SCOPED_TRACE(viaButton);
        editor->classic.show(true);
        ASSERT_NE(editor->find<KZ::GUIDialogWindow>(WidgetIds::auxmodeonWindow), nullptr);
        EXPECT_EQ(linesOf(editor->find<KZ::GUILabel>(WidgetIds::auxmodeLabel)).size(), 5u);
        // Puts the selector on Classic while the processor stays in Object mode. Without this
        // mismatch the later check for index 0 would pass even if nothing set the selector back.
        selector->setSelectedItemIndex(1, false); // what the user picked
        if (viaButton)
            click(*editor->find<KZ::GUIButton>(WidgetIds::cancelButton));
        else
            closeWindowOf(*editor.editor, WidgetIds::auxmodeonWindow);
        ASSERT_TRUE(pumpUntil([&] { return editor->findElement(WidgetIds::auxmodeonWindow) == nullptr; }));
        EXPECT_FALSE(processor.getMode());
        EXPECT_EQ(editor->findElement(WidgetIds::okButton), nullptr);
        // One frame lets the selector ask selectedIndex in the description again, which gives 0
        // because getMode() is still false.
        editor->frameTick();
        EXPECT_EQ(selector->getSelectedItemIndex(), 0);
    }

    editor->classic.show(true);
    // The mode has to change within the click itself, so it is checked at once; the window goes
    // later and is waited for.
    click(*editor->find<KZ::GUIButton>(WidgetIds::okButton));
    EXPECT_TRUE(processor.getMode());
    ASSERT_TRUE(pumpUntil([&] { return editor->findElement(WidgetIds::auxmodeonWindow) == nullptr; }));
    editor->frameTick();
    EXPECT_EQ(selector->getSelectedItemIndex(), 1);
    EXPECT_EQ(editor->findElement(WidgetIds::auxmodeLabel), nullptr);
}

namespace
{
// Reads the opacity from wherever the image is drawn: from its GL instance if it has one,
// otherwise from its JUCE component. -1 means that neither was found, and as no opacity is
// negative, a missing image fails a comparison with 1.0 or 0.5.
float alphaOf(KZ::GUIImage* image)
{
    if (image == nullptr)
        return -1.0f;
    if (auto* element = image->getGLElement(); element != nullptr && image->getMainInstance() >= 0)
    {
        // The pointer from findInstance() is used only while the render lock is held; the value is
        // copied out before the lock is released.
        const KZ::ScopedRenderLock lock(element->getHost().getRenderLock());
        if (auto* instance = element->findInstance(image->getMainInstance()))
            return instance->alpha.load();
    }
    return image->getImageComponent() != nullptr ? image->getImageComponent()->getAlpha() : -1.0f;
}
} // namespace

// Rows follow the snapshots: numbers, names, the lit selected row; clicks
// select, names rename (20 characters), copy goes into the live snapshot,
// delete never removes the last one and store stops at 100.
TEST(SnapshotListWidget, RowsSelectRenameCopyDeleteAndStore)
{
    SKIP_WITHOUT_DISPLAY();
    PluginProcessor processor;
    auto& manager = processor.getSnapshotManager();
    auto& handler = processor.getStateHandler();
    OpenWidgetsEditor editor(processor);
    auto* list = editor->find<KZ::GUIListBox>(AutomationGroupIds::snapshotsList);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(manager.getNumSnapshots(), 1);

    editor->snapshots.storeSnapshot();
    editor->snapshots.storeSnapshot();
    ASSERT_EQ(manager.getNumSnapshots(), 3);
    editor->frameTick();
    ASSERT_EQ(list->getNumRowElements(), 3);

    editor->snapshots.setRowSelected(1, true);
    // The slot follows the selection through the message loop, so the change is awaited before the
    // rows are read.
    ASSERT_TRUE(pumpUntil([&] { return handler.getCurrentSlot() == 1; }));
    list->updateContent();
    for (int row = 0; row < 3; ++row)
    {
        SCOPED_TRACE(row);
        // The elements of a row are named by the row's id and a suffix. Rows count from 0 and
        // their labels from 1, so row 0 shows "1 :".
        const auto id = list->getRowElementId(row);
        EXPECT_EQ(linesOf(editor->find<KZ::GUILabel>(id + "num")), (std::vector<juce::String> { juce::String(row + 1) + " :" }));
        for (const auto* suffix : { "background1", "background2", "background3" })
            EXPECT_FLOAT_EQ(alphaOf(editor->find<KZ::GUIImage>(id + suffix)), row == 1 ? 1.0f : 0.5f) << suffix;
    }

    // Moved from elsewhere (automation): the next frame lights the new row.
    editor->frameTick();
    // The parameter moves without setRowSelected(), so it is left to followSelection() in the next
    // frame to light row 0. The frame before lets the list settle on row 1 first, which makes this
    // a real change.
    manager.getSnapshotParameter().setValue(0.0f, true, true, true);
    editor->frameTick();
    EXPECT_FLOAT_EQ(alphaOf(editor->find<KZ::GUIImage>(list->getRowElementId(0) + "background1")), 1.0f);
    EXPECT_FLOAT_EQ(alphaOf(editor->find<KZ::GUIImage>(list->getRowElementId(1) + "background1")), 0.5f);
    // Back to row 1, which the deselection check and the renaming below work on.
    editor->snapshots.setRowSelected(1, true);
    ASSERT_TRUE(pumpUntil([&] { return handler.getCurrentSlot() == 1; }));

    // A deselection is ignored.
    editor->snapshots.setRowSelected(1, false);
    EXPECT_EQ(manager.getSelectedSnapshot(), 1);

    // Renaming through the field as the user leaves it.
    auto* name = editor->find<KZ::GUITextField>(list->getRowElementId(1) + "name");
    ASSERT_NE(name, nullptr);
    // Twenty-five letters, a to y, go in and the first 20 are kept, so the name ends at t.
    name->textEditor.setText("abcdefghijklmnopqrstuvwxy", true);
    // The callback is called directly, so the test does not depend on the window having the
    // keyboard focus.
    name->textEditorFocusLost(name->textEditor);
    EXPECT_EQ(manager.getSnapshotName(1), "abcdefghijklmnopqrst");
    // An empty name is accepted and stored as it is; neither the former name nor a default comes
    // back.
    name->textEditor.setText("", true);
    name->textEditorFocusLost(name->textEditor);
    EXPECT_EQ(manager.getSnapshotName(1), "");

    // Copy: row 0's settings over the live snapshot 2.
    editor->snapshots.setRowSelected(2, true);
    ASSERT_TRUE(pumpUntil([&] { return handler.getCurrentSlot() == 2; }));
    handler.setSlotName(0, "zero");
    // The steps before may have marked the state as changed. Clearing the mark makes sure that the
    // one found after the click comes from the copy.
    processor.forgetStateChanged();
    click(*editor->find<KZ::GUIButton>(list->getRowElementId(0) + "copyfrom"));
    EXPECT_TRUE(processor.isStateChangedPending());
    // The copy changes what the live snapshot holds and not which one is live: slot and selection
    // both stay at 2 although row 0's button was clicked.
    EXPECT_EQ(handler.getCurrentSlot(), 2);
    EXPECT_EQ(manager.getSelectedSnapshot(), 2);

    // Delete the selected last one of three: two left, the new last selected.
    editor->snapshots.deleteSelectedSnapshot();
    EXPECT_EQ(manager.getNumSnapshots(), 2);
    EXPECT_EQ(manager.getSelectedSnapshot(), 1);
    editor->frameTick();
    EXPECT_EQ(list->getNumRowElements(), 2);
    // Two snapshots are left and two deletions follow: the first leaves one, the second has to do
    // nothing.
    editor->snapshots.deleteSelectedSnapshot();
    editor->snapshots.deleteSelectedSnapshot();
    EXPECT_EQ(manager.getNumSnapshots(), 1);

    // One snapshot plus 105 would make 106, so the last six calls have to be turned down without
    // harm to the list.
    for (int k = 0; k < 105; ++k)
        editor->snapshots.storeSnapshot();
    EXPECT_EQ(manager.getNumSnapshots(), SnapshotManager::maxSnapshots);
    editor->frameTick();
    EXPECT_LE(list->getNumRowElements(), SnapshotManager::maxSnapshots);

    saveShot(*editor.editor, "widgets-snapshot-list.png");
}

// The settings file is the user's: a FIFO there, a link to /dev/zero, or text
// that JUCE's reader never returns from hung the editor's opening, and with it
// the host. Such a file is neither read nor replaced; the tutorial shows.
TEST(HelpOverlays, ASettingsFileThatIsNoReadableFileIsLeftAloneAndTheTutorialShows)
{
    SKIP_WITHOUT_DISPLAY();
    const auto file = HelpOverlays::globalSettingsFile();
    // mkfifo() and the link below do not create missing parent folders.
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    // A hang is the fault itself: end the run with a message instead of waiting for CTest.
    std::atomic<bool> done { false };
    // Checks 600 times at 100 ms, which gives all three kinds together about 60 seconds. It needs
    // its own thread because a hang blocks the test's thread, and abort() because a thread stuck
    // in a read cannot be made to return from outside.
    std::thread watchdog([&done] {
        for (int k = 0; k < 600 && ! done; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (! done)
        {
            std::fputs("the editor hung on its settings file\n", stderr);
            std::abort();
        }
    });

    // A FIFO keeps its reader waiting for a writer and /dev/zero has no end, while the third is a
    // short regular file, so looking at the file type alone does not cover it.
    enum class Kind { fifo, devZero, instructionThenText };
    for (auto kind : { Kind::fifo, Kind::devZero, Kind::instructionThenText })
    {
        SCOPED_TRACE(static_cast<int>(kind));
        // Frees the name for the next kind, as mkfifo() fails on one that exists.
        file.deleteFile();
        if (kind == Kind::fifo)
            ASSERT_EQ(::mkfifo(file.getFullPathName().toRawUTF8(), 0600), 0);
        else if (kind == Kind::devZero)
            ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(file, true));
        else
            ASSERT_TRUE(file.replaceWithText("<?x y?>text"));
        PluginProcessor processor;
        {
            OpenWidgetsEditor editor(processor);
            editor->help.show(false);
            EXPECT_NE(editor->findElement(WidgetIds::srcOverViewport), nullptr);
            // Closing is what the overlays remember in their settings, and the end of the block
            // destroys the editor. Both come before the file is examined, so a write at either
            // moment would show.
            editor->help.close();
        }
        struct stat info {};
        // lstat() examines the name itself. stat() would follow the link and describe /dev/zero,
        // and could not tell whether the link is still in place.
        ASSERT_EQ(::lstat(file.getFullPathName().toRawUTF8(), &info), 0);
        if (kind == Kind::fifo)
            EXPECT_TRUE(S_ISFIFO(info.st_mode));
        else if (kind == Kind::devZero)
            EXPECT_TRUE(S_ISLNK(info.st_mode));
        else
            EXPECT_EQ(file.loadFileAsString(), "<?x y?>text");
    }
    // Set before join(): the watchdog then ends at its next check, about 100 ms later at most,
    // instead of running out its time and aborting.
    done = true;
    watchdog.join();
    file.deleteFile();
}

// The tutorial shows by itself until it is closed once: pages switch the
// editor's page, the arrows stop at the ends, and "Overlays" remembers the close.
TEST(HelpOverlays, GuidesThroughThePagesUntilClosedAndRemembersIt)
{
    SKIP_WITHOUT_DISPLAY();
    const auto file = HelpOverlays::globalSettingsFile();
    const auto xdg = juce::SystemStats::getEnvironmentVariable("XDG_CONFIG_HOME", {});
    // Ends the test before the settings file is deleted if the environment names no settings
    // folder of its own.
    ASSERT_TRUE(xdg.isNotEmpty());
    EXPECT_EQ(file, juce::File(xdg).getChildFile("Morvane Audio/Tessaril Corvallo.globalsettings"));
    file.deleteFile();

    PluginProcessor processor;
    // Declared outside the block, so it outlives the editor whose connections write into it.
    std::vector<juce::String> pageRequests;
    {
        OpenWidgetsEditor editor(processor);
        // Records the page buttons as they are switched on and leaves out the switching off. The
        // id is captured by value, because the loop variable is gone by the time a button toggles.
        for (const auto* id : { MainFrameIds::sourceHandlingWindowButton, MainFrameIds::reverbParamWindowButton })
            editor->find<KZ::GUIButton>(id)->toggledByClick.connect(
                editor.editor.get(), [&pageRequests, id](bool on, const juce::MouseEvent&) {
                    if (on)
                        pageRequests.push_back(id);
                });
        // The file has just been deleted, so this value is the default: the tutorial is on until
        // it has been closed.
        EXPECT_TRUE(editor->help.getSettings().getBoolValue(HelpOverlays::settingsKey));
        editor->help.show(false);
        ASSERT_NE(editor->findElement(WidgetIds::srcOverViewport), nullptr);
        EXPECT_EQ(editor->help.getPage(), 1);
        ASSERT_NE(editor->find<KZ::GUIImage>(WidgetIds::srcOverBackImage), nullptr);
        EXPECT_EQ(pageRequests, std::vector<juce::String> { MainFrameIds::sourceHandlingWindowButton });
        auto* back = editor->find<KZ::GUIButton>(WidgetIds::overBackButton);
        auto* forward = editor->find<KZ::GUIButton>(WidgetIds::overFwdButton);
        ASSERT_NE(back, nullptr);
        ASSERT_NE(forward, nullptr);
        // An arrow at its end is switched off by no longer taking mouse clicks. The flag starts as
        // true, so the false below has to come from the call.
        bool backClicks = true, backChildren = true;
        back->getInnerButton().getInterceptsMouseClicks(backClicks, backChildren);
        EXPECT_FALSE(backClicks);

        // Seven steps lead from page 1 to page 8, the last one.
        for (int k = 0; k < 7; ++k)
            click(*forward);
        EXPECT_EQ(editor->help.getPage(), 8);
        EXPECT_EQ(countElements(*editor.editor, WidgetIds::srcOverBackImage), 1);
        EXPECT_EQ(pageRequests.back(), MainFrameIds::reverbParamWindowButton);
        EXPECT_EQ(std::count(pageRequests.begin(), pageRequests.end(), MainFrameIds::reverbParamWindowButton), 2);
        bool clicksOn = true, clicksChildren = true;
        forward->getInnerButton().getInterceptsMouseClicks(clicksOn, clicksChildren);
        EXPECT_FALSE(clicksOn);
        back->getInnerButton().getInterceptsMouseClicks(clicksOn, clicksChildren);
        EXPECT_TRUE(clicksOn);
        // Called without the button, so the method has to stop at page 8 by itself and not rely on
        // the arrow being switched off.
        editor->help.forward();
        EXPECT_EQ(editor->help.getPage(), 8);
        click(*back);
        EXPECT_EQ(editor->help.getPage(), 7);

        saveShot(*editor.editor, "widgets-help-overlay.png");

        processor.setMode(true);
        // Emptied so that the single entry expected below comes from the close itself, which asks
        // for the reverb parameter page here while the mode is on.
        pageRequests.clear();
        click(*editor->find<KZ::GUIButton>(WidgetIds::overCloseButton));
        EXPECT_EQ(pageRequests, std::vector<juce::String> { MainFrameIds::reverbParamWindowButton });
        EXPECT_EQ(editor->findElement(WidgetIds::srcOverViewport), nullptr);
        EXPECT_EQ(editor->findElement(WidgetIds::srcOverBackImage), nullptr);
        EXPECT_EQ(editor->findElement(WidgetIds::overCloseButton), nullptr);
        // Written by the file itself, a few seconds after the change.
        ASSERT_TRUE(pumpUntil([&] {
            // A new PropertiesFile in each round reads the disk, while getSettings() would show
            // the value in memory. containsKey() is needed as well, because a missing key also
            // reads as false.
            const juce::PropertiesFile stored(file, HelpOverlays::settingsOptions());
            return stored.containsKey("Overlays") && ! stored.getBoolValue("Overlays");
        }));
    }
    {
        // A second editor on the same processor starts from the stored value, so show(false) has
        // to leave the tutorial closed and show(true) has to override it.
        OpenWidgetsEditor editor(processor);
        editor->help.show(false);
        EXPECT_EQ(editor->findElement(WidgetIds::srcOverViewport), nullptr);
        // Forced: on again, and a new editor starts at page 1.
        editor->help.show(true);
        EXPECT_NE(editor->findElement(WidgetIds::srcOverViewport), nullptr);
        EXPECT_EQ(editor->help.getPage(), 1);
        EXPECT_TRUE(editor->help.getSettings().getBoolValue(HelpOverlays::settingsKey));
    }
    // Read once the second editor is gone and without waiting, so the forced value has to be on
    // the disk by the time the editor has been destroyed.
    EXPECT_TRUE(juce::PropertiesFile(file, HelpOverlays::settingsOptions()).getBoolValue("Overlays"));
}
