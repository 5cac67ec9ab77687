// The source setup and source delete dialogs, opened on the whole main editor
// as the sources list opens them.
#include "framework/core/PresetHandler.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIChannelAssignment.h"
#include "framework/gui/GUIColourSelector.h"
#include "framework/gui/GUIComboBox.h"
#include "framework/gui/GUIDialogWindow.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/GUITextField.h"
#include "host/ScreenCapture.h"
#include "plugin/editor/shell/PluginEditor.h"
#include "plugin/editor/sources/SourcesDialogIds.h"
#include "plugin/editor/widgets/PresetWidget.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourceData.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "tests/support/DisplayTesting.h"

#include <gtest/gtest.h>

using DisplayTesting::hasDisplay;
using DisplayTesting::pumpUntil;

namespace
{
constexpr const char* setupId = SourceSetupDialogIds::dialog;
constexpr const char* deleteId = "dialogWindow_sourceDelete";

juce::File layoutFolder()
{
    return KZ::PresetHandler::presetFolderFor(FormatHandler::makerName, FormatHandler::subFolder);
}

void writeLayout(const juce::File& file, int channels)
{
    juce::XmlElement root(FormatHandler::rootTag);
    root.setAttribute("numChannels", channels);
    for (int c = 0; c < channels; ++c)
    {
        auto* channel = root.createNewChildElement("C" + juce::String(c));
        channel->setAttribute("azimuth", -30.0 + 60.0 * c / std::max(1, channels - 1));
        channel->setAttribute("elevation", 0.0);
        channel->setAttribute("active", true);
    }
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE(root.writeTo(file));
}

void click(KZ::GUIButton& button)
{
    button.getInnerButton().buttonClicked(&button.getInnerButton());
}

// The layout folder must exist before the sources' preset handlers are made.
struct LayoutFolder
{
    LayoutFolder()
    {
        layoutFolder().deleteRecursively();
        layoutFolder().createDirectory();
    }
    ~LayoutFolder() { layoutFolder().deleteRecursively(); }
};

class SourceDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no display (run under Xvfb)";
        TestHost::initialiseX11();
        folder = std::make_unique<LayoutFolder>();
        processor = std::make_unique<PluginProcessor>();
        editor.reset(processor->createEditorIfNeeded());
        ours = dynamic_cast<PluginEditor*>(editor.get());
        ASSERT_NE(ours, nullptr);
        window = std::make_unique<DisplayTesting::BorderlessWindow>(*editor);
        auto* view = ours->getMainView();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DisplayTesting::settle(*view, 20000));
        ASSERT_NE(ours->getPages().sourceSetupDialog, nullptr);
        ASSERT_NE(ours->getPages().sourceDeleteDialog, nullptr);
    }

    void TearDown() override
    {
        window.reset();
        editor.reset();
        processor.reset();
        folder.reset();
    }

    template <typename T>
    T* find(const char* id) const
    {
        return dynamic_cast<T*>(ours->findElement(id));
    }

    SourcesManager& sources() { return processor->getSourcesManager(); }
    SourceSetupDialog& setup() { return *ours->getPages().sourceSetupDialog; }
    SourceDeleteDialog& remover() { return *ours->getPages().sourceDeleteDialog; }

    // n sources in all, source i named "S<i>".
    void makeSources(int n)
    {
        while (sources().getNumSources() < n)
            ASSERT_GE(sources().addSource(), 0);
        for (int i = 0; i < n; ++i)
            sources().setSourceName(i, "S" + juce::String(i));
    }

    void commitName(const juce::String& text)
    {
        auto* field = find<KZ::GUITextField>(SourceSetupDialogIds::nameField);
        ASSERT_NE(field, nullptr);
        field->textEditor.setText(text, true);
        // What Return and a click elsewhere end in, without the display's focus.
        field->textEditorFocusLost(field->textEditor);
    }

    int shownCount()
    {
        auto* slider = find<KZ::GUISlider>(SourceSetupDialogIds::countSlider);
        return slider != nullptr ? static_cast<int>(slider->getValue()) : -1;
    }

    void saveDialogShot(const char* id, const char* name)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
        auto* dialog = find<KZ::GUIDialogWindow>(id);
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(dialog->getWindow(), nullptr);
        auto* w = dialog->getWindow();
        const auto shot = w->createComponentSnapshot(w->getLocalBounds());
        EXPECT_TRUE(DisplayTesting::saveArtifact(shot, name));
        // Not one flat colour: the rows are drawn.
        EXPECT_NE(shot.getPixelAt(30, shot.getHeight() / 2), shot.getPixelAt(shot.getWidth() - 3, shot.getHeight() - 3));
    }

    std::unique_ptr<LayoutFolder> folder;
    std::unique_ptr<PluginProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    PluginEditor* ours = nullptr;
    std::unique_ptr<DisplayTesting::BorderlessWindow> window;
};
} // namespace

// The dialog shows the source it was opened for, and every row edits that
// source in the model at once.
TEST_F(SourceDialogs, SetupShowsItsSourceAndEveryRowEditsIt)
{
    makeSources(3);
    ASSERT_TRUE(sources().setNumObjects(1, 4));
    sources().setSourceColour(1, juce::Colour(0xff401020));
    setup().show(1);
    ASSERT_NE(find<KZ::GUIDialogWindow>(setupId), nullptr);
    EXPECT_EQ(setup().getSource(), 1);
    EXPECT_EQ(find<KZ::GUITextField>(SourceSetupDialogIds::nameField)->textEditor.getText(), "S1");
    EXPECT_EQ(shownCount(), 4);
    auto* input = find<KZ::GUIComboBox>(SourceSetupDialogIds::inputChoice);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->getItemText(0), "Tessaril");
    EXPECT_EQ(input->getSelectedItemIndex(), 0);
    auto* grid = find<KZ::GUIChannelAssignment>(SourceSetupDialogIds::grid);
    ASSERT_NE(grid, nullptr);
    // Built on the message loop: a loaded machine takes longer.
    EXPECT_TRUE(DisplayTesting::pumpUntil([&] { return grid->getChannelCount() == 4; }, 5000));
    // The pure hue of a dark colour.
    auto* colour = find<KZ::GUIColourSelector>(SourceSetupDialogIds::colour);
    ASSERT_NE(colour, nullptr);
    EXPECT_FLOAT_EQ(colour->getColour().getSaturation(), 1.0f);
    EXPECT_FLOAT_EQ(colour->getColour().getBrightness(), 1.0f);
    EXPECT_NEAR(colour->getColour().getHue(), juce::Colour(0xff401020).getHue(), 0.01f);
    saveDialogShot(setupId, "source-setup-dialog.png");

    // Name: cut to 18 characters, the source takes it.
    commitName("A very long source name indeed");
    EXPECT_EQ(sources().getSourceName(1), "A very long source");
    EXPECT_EQ(sources().getSourceName(0), "S0");

    // Positioning: the listener-direction box shows only for listener positioning.
    auto* positioning = find<KZ::GUIComboBox>(SourceSetupDialogIds::positioning);
    auto* direction = find<KZ::GUIComboBox>(SourceSetupDialogIds::listenerDirection);
    ASSERT_NE(positioning, nullptr);
    ASSERT_NE(direction, nullptr);
    positioning->setSelectedItemIndex(1, true);
    EXPECT_TRUE(sources().isSourceSphericalPositioning(1));
    EXPECT_TRUE(DisplayTesting::pumpUntil([&] { return direction->comboBox.getAlpha() == 1.0f; }, 5000));
    direction->setSelectedItemIndex(1, true);
    EXPECT_TRUE(sources().isSourceRelativePositioning(1));
    positioning->setSelectedItemIndex(0, true);
    EXPECT_FALSE(sources().isSourceSphericalPositioning(1));
    EXPECT_TRUE(DisplayTesting::pumpUntil([&] { return direction->comboBox.getAlpha() == 0.0f; }, 5000));
    EXPECT_FALSE(sources().isSourceSphericalPositioning(0));

    // Colour: a pick goes into the source.
    colour->setHue(0.5f, true);
    EXPECT_EQ(sources().getSourceColour(1), juce::Colour(0.5f, 1.0f, 1.0f, static_cast<juce::uint8>(255)));

    // Grid: ticking object 2's box of input 1 routes it, renaming an object makes the format custom.
    grid->inputAssigned(2, 1);
    EXPECT_EQ(sources().getObjectChannelList(1)[2], 1);
    sources().getSource(1)->formatName = "5.1";
    grid->channelRenamed(0, "Left");
    EXPECT_EQ(sources().getObjectNames(1)[0], "Left");
    EXPECT_EQ(sources().getSource(1)->formatName, "Custom");
}

// Add and remove stay within 1 and the 256 objects of all sources together.
TEST_F(SourceDialogs, ObjectCountKeepsOneObjectAndTheLimitOfAllSources)
{
    makeSources(2);
    ASSERT_TRUE(sources().setNumObjects(0, 250));
    ASSERT_TRUE(sources().setNumObjects(1, 6));
    setup().show(1);
    auto* add = find<KZ::GUIButton>(SourceSetupDialogIds::addObject);
    auto* remove = find<KZ::GUIButton>(SourceSetupDialogIds::removeObject);
    ASSERT_NE(add, nullptr);
    ASSERT_NE(remove, nullptr);

    const struct
    {
        KZ::GUIButton* button;
        int clicks, expected;
    } steps[] = { { add, 1, 6 }, { remove, 2, 4 }, { remove, 10, 1 }, { add, 1, 2 } };
    for (const auto& step : steps)
    {
        for (int k = 0; k < step.clicks; ++k)
            click(*step.button);
        EXPECT_EQ(sources().getNumObjects(1), step.expected);
        EXPECT_EQ(shownCount(), step.expected);
    }
    EXPECT_EQ(sources().getNumObjects(0), 250);
    EXPECT_EQ(sources().getSource(1)->formatName, "Custom");

    // Alone, a source stops at 256.
    ASSERT_TRUE(sources().setNumObjects(0, 1));
    ASSERT_TRUE(sources().setNumObjects(1, 255));
    setup().refreshObjectCount(1);
    click(*add);
    click(*add);
    EXPECT_EQ(sources().getNumObjects(1), 255);
    ASSERT_TRUE(sources().setNumObjects(0, 0));
    setup().refreshObjectCount(1);
    click(*add);
    click(*add);
    EXPECT_EQ(sources().getNumObjects(1), 256);

    // Applying the count for another source never takes this dialog's slider,
    // nor does the return to Object mode, which refreshes the first source.
    ASSERT_TRUE(sources().setNumObjects(1, 3));
    ASSERT_TRUE(sources().setNumObjects(0, 2));
    setup().refreshObjectCount(1);
    setup().applyObjectCount(0);
    ours->getClassicModeDialog().show(false);
    EXPECT_EQ(sources().getNumObjects(0), 2);
    EXPECT_EQ(sources().getNumObjects(1), 3);
    EXPECT_EQ(shownCount(), 3);
}

// A send feeds the source: the count and the grid are the send's, the
// controls that would change them are off; a send that would pass the
// object limit is listed but cannot be chosen.
TEST_F(SourceDialogs, ChoosingASendLocksTheObjectControlsAndTessarilRestoresThem)
{
    makeSources(2);
    ASSERT_TRUE(sources().setNumObjects(0, 200));
    ASSERT_TRUE(sources().setNumObjects(1, 2));
    sources().getSends = [] {
        return std::vector<SourcesManager::SendInfo> { { 11, "Drums", 4 }, { 12, "Orchestra", 60 } };
    };
    setup().show(1);
    auto* input = find<KZ::GUIComboBox>(SourceSetupDialogIds::inputChoice);
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->comboBox.getNumItems(), 3);
    EXPECT_EQ(input->getItemText(1), "1: Drums");
    EXPECT_EQ(input->getItemText(2), "2: Orchestra");
    EXPECT_TRUE(input->comboBox.isItemEnabled(input->getItemId(1)));
    EXPECT_FALSE(input->comboBox.isItemEnabled(input->getItemId(2)));

    input->setSelectedItemIndex(1, true);
    EXPECT_EQ(sources().getSource(1)->inputUID, 11);
    EXPECT_EQ(sources().getNumObjects(1), 4);
    EXPECT_EQ(find<KZ::GUITextField>(SourceSetupDialogIds::nameField)->textEditor.getText(), "Drums");
    auto* slider = find<KZ::GUISlider>(SourceSetupDialogIds::countSlider);
    EXPECT_FALSE(slider->isEnabledState());
    EXPECT_EQ(shownCount(), 4);
    EXPECT_EQ(find<KZ::GUIButton>(SourceSetupDialogIds::autoAssign)->getInnerButton().getAlpha(), 0.0f);
    EXPECT_NEAR(find<KZ::GUIButton>(SourceSetupDialogIds::addObject)->getInnerButton().getAlpha(), 0.5f, 0.01f);
    click(*find<KZ::GUIButton>(SourceSetupDialogIds::addObject));
    EXPECT_EQ(sources().getNumObjects(1), 4);
    // In the hidden grid's place: which send feeds the source.
    auto* notice = find<KZ::GUILabel>(SourceSetupDialogIds::sendNotice);
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    ASSERT_FALSE(notice->lineLabels.empty());
    EXPECT_EQ(notice->lineLabels.front()->getText(), "Send 1: Drums feeds this source:");
    saveDialogShot(setupId, "source-setup-dialog-send.png");

    // A send that renames itself: its item follows, and the name of the source it feeds.
    sources().getSends = [] {
        return std::vector<SourcesManager::SendInfo> { { 11, "Bass", 4 }, { 12, "Orchestra", 60 } };
    };
    processor->getConnectionManager().instanceNameChanged(11, "Bass");
    ASSERT_TRUE(pumpUntil([&] { return input->getItemText(1) == "1: Bass"; }, 5000));
    EXPECT_EQ(find<KZ::GUITextField>(SourceSetupDialogIds::nameField)->textEditor.getText(), "Bass");
    EXPECT_EQ(input->getSelectedItemIndex(), 1);

    input->setSelectedItemIndex(0, true);
    EXPECT_EQ(sources().getSource(1)->inputUID, 0);
    EXPECT_FALSE(notice->isVisible());
    EXPECT_TRUE(slider->isEnabledState());
    EXPECT_EQ(find<KZ::GUIButton>(SourceSetupDialogIds::autoAssign)->getInnerButton().getAlpha(), 1.0f);
    sources().getSends = nullptr;
}

// The dialog never edits a source it was not opened for: it follows its
// source down when an earlier one goes and closes when its own goes.
TEST_F(SourceDialogs, SetupFollowsItsSourceAndClosesWhenItIsDeletedElsewhere)
{
    makeSources(3);
    const int survivorObjects = sources().getNumObjects(1);
    setup().show(2);
    ASSERT_TRUE(sources().removeSource(0));
    EXPECT_EQ(setup().getSource(), 1);
    commitName("Renamed");
    EXPECT_EQ(sources().getSourceName(1), "Renamed");
    EXPECT_EQ(sources().getSourceName(0), "S1");

    ASSERT_TRUE(sources().removeSource(1));
    EXPECT_EQ(setup().getSource(), -1);
    // Until the window has gone its controls change nothing.
    commitName("Stale");
    click(*find<KZ::GUIButton>(SourceSetupDialogIds::addObject));
    EXPECT_EQ(sources().getSourceName(0), "S1");
    EXPECT_EQ(sources().getNumObjects(0), survivorObjects);
    EXPECT_TRUE(pumpUntil([&] { return ours->findElement(setupId) == nullptr; }));
    EXPECT_EQ(sources().getNumSources(), 1);

    // Opening it for a source that does not exist opens nothing.
    setup().show(5);
    EXPECT_EQ(ours->findElement(setupId), nullptr);

    // The sources rebuilt as one from a layout: a dialog of a later source closes.
    makeSources(3);
    setup().show(2);
    juce::XmlElement layout(FormatHandler::rootTag);
    layout.setAttribute("numChannels", 2);
    sources().loadSourcesLayout(&layout, true);
    ASSERT_EQ(sources().getNumSources(), 1);
    EXPECT_EQ(setup().getSource(), -1);
    EXPECT_TRUE(pumpUntil([&] { return ours->findElement(setupId) == nullptr; }));
}

// The layout menu offers a file when its channels fit beside the other
// sources; a chosen file sets the objects and names the format after it.
TEST_F(SourceDialogs, LayoutMenuOffersWhatFitsAndAChosenFileNamesTheFormat)
{
    const auto eight = layoutFolder().getChildFile("Cinema/7.1.xml");
    const auto six = layoutFolder().getChildFile("5.1.xml");
    const auto broken = layoutFolder().getChildFile("broken.xml");
    writeLayout(eight, 8);
    writeLayout(six, 6);
    ASSERT_TRUE(broken.replaceWithText("not a layout <<"));
    auto& model = sources();
    makeSources(2);
    auto& dialog = setup();

    const struct
    {
        int others;
        bool eightOffered;
    } cases[] = { { 248, true }, { 249, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.others);
        ASSERT_TRUE(model.setNumObjects(1, 1));
        ASSERT_TRUE(model.setNumObjects(0, c.others));
        const auto context = dialog.makeSpeakerLayoutContext(1);
        ASSERT_TRUE(context.itemFilter);
        EXPECT_EQ(context.itemFilter(eight), c.eightOffered);
        EXPECT_TRUE(context.itemFilter(six));
        EXPECT_FALSE(context.itemFilter(broken));
    }

    // Answered as the user would: the menu lists the sub-folder first, then the files.
    ASSERT_TRUE(model.setNumObjects(0, 2));
    dialog.show(1);
    auto& runner = PresetWidget::menuRunner();
    const auto previous = runner;
    juce::StringArray shown;
    runner = [&shown](juce::PopupMenu& menu, juce::Component*, std::function<void(int)> done) {
        for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
            if (it.getItem().subMenu == nullptr)
                shown.add(it.getItem().text);
        // Ids: 7.1 is 1, the folder 2, then 5.1 and broken.
        done(1);
    };
    dialog.showSpeakerLayoutMenu(1, SourceSetupDialogIds::layoutMenu);
    runner = previous;
    EXPECT_EQ(shown, juce::StringArray({ "7.1", "5.1", "broken" }));
    EXPECT_EQ(model.getNumObjects(1), 8);
    EXPECT_EQ(model.getSource(1)->formatName, "7.1");
    EXPECT_EQ(model.getNumObjects(0), 2);

    // Saving writes the objects' directions, never their distances.
    auto& chooser = PresetWidget::chooserRunner();
    const auto previousChooser = chooser;
    const auto saved = layoutFolder().getChildFile("mine.xml");
    chooser = [&saved](const juce::String&, const juce::File&, const juce::String&, bool forSaving,
                       std::function<void(const juce::File&)> done) { done(forSaving ? saved : juce::File()); };
    dialog.saveSpeakerLayout(1);
    chooser = previousChooser;
    const auto written = juce::parseXML(saved);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->getTagName(), FormatHandler::rootTag);
    EXPECT_EQ(written->getIntAttribute("numChannels"), 8);
    EXPECT_TRUE(saved.loadFileAsString().contains("azimuth"));
    EXPECT_FALSE(saved.loadFileAsString().contains("distance"));

    // A source deleted while its menu is open is not loaded into afterwards.
    auto context = dialog.makeSpeakerLayoutContext(1);
    ASSERT_TRUE(model.removeSource(1));
    EXPECT_FALSE(context.load(six));
    EXPECT_FALSE(context.itemFilter(six));
}

// Deleting removes the fully selected sources, highest index first, never
// the last one, and clears the selection unless it is the listener alone.
TEST_F(SourceDialogs, DeleteRemovesFullySelectedSourcesButNeverTheLastOne)
{
    auto& panner = processor->getPannerManager();
    makeSources(1);
    remover().showDeleteDialog();
    EXPECT_EQ(ours->findElement(deleteId), nullptr);

    makeSources(3);
    panner.selectSource(0);
    panner.addSourceToSelection(2);
    remover().showDeleteDialog();
    ASSERT_NE(find<KZ::GUIDialogWindow>(deleteId), nullptr);
    EXPECT_EQ(find<KZ::GUILabel>("label_sourceDelete")->getTextColour(), juce::Colour(0x8066ccff));
    saveDialogShot(deleteId, "source-delete-dialog.png");
    // Cancel leaves everything as it was.
    click(*find<KZ::GUIButton>("button_cancelD"));
    ASSERT_TRUE(pumpUntil([&] { return ours->findElement(deleteId) == nullptr; }));
    EXPECT_EQ(sources().getNumSources(), 3);
    EXPECT_TRUE(panner.isSourceFullySelected(2));

    remover().showDeleteDialog();
    click(*find<KZ::GUIButton>("button_okD"));
    EXPECT_EQ(sources().getNumSources(), 1);
    EXPECT_EQ(sources().getSourceName(0), "S1");
    EXPECT_TRUE(panner.getSelection().empty());
    ASSERT_TRUE(pumpUntil([&] { return ours->findElement(deleteId) == nullptr; }));

    // Partly selected: stays. Everything selected: source 0 stays.
    makeSources(3);
    ASSERT_TRUE(sources().setNumObjects(1, 2));
    panner.select(1, 0, true, true);
    remover().deleteSelectedSources();
    EXPECT_EQ(sources().getNumSources(), 3);
    for (int i = 0; i < 3; ++i)
        panner.addSourceToSelection(i);
    remover().deleteSelectedSources();
    EXPECT_EQ(sources().getNumSources(), 1);
    EXPECT_EQ(sources().getSourceName(0), "S0");

    // The listener alone: nothing goes, it stays selected.
    makeSources(2);
    panner.setListenerSelected(true);
    remover().deleteSelectedSources();
    EXPECT_EQ(sources().getNumSources(), 2);
    EXPECT_TRUE(panner.isListenerSelected());
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
}
