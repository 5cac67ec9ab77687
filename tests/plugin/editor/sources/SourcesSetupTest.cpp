// The batch sources setup dialog and the channel assignment dialog, opened on
// the whole main editor on the display, with a real send plug-in on a link
// channel of the test's own for the send input.
#include "framework/core/PresetHandler.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIChannelAssignment.h"
#include "framework/gui/GUIColourOverlay.h"
#include "framework/gui/GUIColourSelector.h"
#include "framework/gui/GUIComboBox.h"
#include "framework/gui/GUIDialogWindow.h"
#include "framework/gui/GUIGroupComponent.h"
#include "framework/gui/GUIImage.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/GUITickBoxes.h"
#include "framework/gui/GUIViewport.h"
#include "framework/gui/Hint.h"
#include "host/ScreenCapture.h"
#include "link/ConnectionManager.h"
#include "plugin/editor/panner/SourcesView.h"
#include "plugin/editor/shell/PluginEditor.h"
#include "plugin/editor/sources/SourcesDialogIds.h"
#include "plugin/editor/widgets/PresetWidget.h"
#include "plugin/model/FormatHandler.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourceData.h"
#include "plugin/model/SourceDefaults.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"
#include "tests/link/LinkTestSupport.h"
#include "tests/send/SendTestSupport.h"
#include "tests/support/DisplayTesting.h"
#include "tests/support/PointerTesting.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>

namespace
{
using DisplayTesting::hasDisplay;
using DisplayTesting::pumpUntil;

constexpr double rate = 48000.0;
constexpr int block = 480;

std::vector<juce::String> linesOf(const KZ::GUILabel* label)
{
    std::vector<juce::String> lines;
    if (label != nullptr)
        for (const auto& line : label->lineLabels)
            lines.push_back(line->getText());
    return lines;
}

bool takesClicks(const juce::Component& c)
{
    bool self = false, children = false;
    c.getInterceptsMouseClicks(self, children);
    return self && c.isEnabled();
}

// A press of the row element's own component where the row shows no control,
// as the list box takes it.
void pressRow(KZ::GUIGroupComponent& row, bool shift)
{
    auto& c = row.getGroupComponent();
    const juce::Point<float> at(600.0f, 45.0f);
    ASSERT_EQ(c.getComponentAt(at.toInt()), &c) << "a row element takes the press itself";
    const juce::ModifierKeys mods(juce::ModifierKeys::leftButtonModifier | (shift ? juce::ModifierKeys::shiftModifier : 0));
    c.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &c, &c, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false));
}

void click(KZ::GUIButton& button)
{
    button.getInnerButton().buttonClicked(&button.getInnerButton());
}

void type(KZ::GUITextField& field, const juce::String& text)
{
    field.textEditor.setText(text, true);
    field.textEditorFocusLost(field.textEditor);
}

void choose(KZ::GUIComboBox& box, int index)
{
    box.comboBox.setSelectedItemIndex(index, juce::sendNotificationSync);
}

// What the user's close (Escape, the close button) does.
void closeWindowOf(PluginEditor& editor, const char* id)
{
    if (auto* dialog = dynamic_cast<KZ::GUIDialogWindow*>(editor.findElement(id)))
        delete dialog->getWindow();
}

void shoot(PluginEditor& editor, const char* id, const char* name)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    auto* dialog = dynamic_cast<KZ::GUIDialogWindow*>(editor.findElement(id));
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->getWindow(), nullptr);
    // Dialogs paint as components: the window's own snapshot shows what it draws.
    auto* window = dialog->getWindow();
    EXPECT_TRUE(DisplayTesting::saveArtifact(window->createComponentSnapshot(window->getLocalBounds()), name));
}

using PointerTesting::chooseWithPointer;
using PointerTesting::clickWithPointer;

// The main editor on the display with a link of the test's own, so that a
// send plug-in of the test can connect to it.
class SourcesSetupOnDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no display (run under Xvfb)";
        TestHost::initialiseX11();
        // Before the sources are made: their layout folder is looked up once.
        layoutFolder = KZ::PresetHandler::presetFolderFor(FormatHandler::makerName, FormatHandler::subFolder);
        ASSERT_TRUE(layoutFolder.createDirectory());
        link = ConnectionManager::getOrCreate([this] {
            return std::make_unique<SNSDK::SImplementation>(SNSDK::ConnectionHandler::Options { channel.magic, 0, 3000 });
        });
        processor = std::make_unique<PluginProcessor>();
        processor->prepareToPlay(rate, block);
        editor.reset(processor->createEditorIfNeeded());
        ours = dynamic_cast<PluginEditor*>(editor.get());
        ASSERT_NE(ours, nullptr);
        window = std::make_unique<DisplayTesting::BorderlessWindow>(*editor);
        auto* view = ours->getMainView();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(DisplayTesting::settle(*view, 20000));
        ASSERT_NE(ours->getPages().sourcesSetup, nullptr);
        setup = ours->getPages().sourcesSetup;
    }

    void TearDown() override
    {
        // The pointer leaves the editor and its dialogs, so no later test starts hovering them.
        if (pointerUsed)
            TestHost::clickScreenAt({ 1900, 1060 });
        PresetWidget::menuRunner() = menuRunner;
        PresetWidget::chooserRunner() = chooserRunner;
        window.reset();
        editor.reset();
        processor.reset();
        link = nullptr;
        layoutFolder.deleteRecursively();
    }

    SourcesManager& sources() { return processor->getSourcesManager(); }

    // Counts the source layouts sent to the MPEG-H program from now on.
    std::shared_ptr<int> countLayoutResends()
    {
        auto count = std::make_shared<int>(0);
        sources().resendMpeghLayout = [count, resend = sources().resendMpeghLayout] {
            ++*count;
            if (resend)
                resend();
        };
        return count;
    }

    template <typename T>
    T* find(const juce::String& id)
    {
        return dynamic_cast<T*>(ours->findElement(id));
    }

    // The row element of row r and one of its elements.
    juce::String row(int r)
    {
        auto* list = find<KZ::GUIListBox>(SourcesSetup::listId);
        return list != nullptr ? list->getRowElementId(r) : juce::String();
    }
    template <typename T>
    T* inRow(int r, const char* suffix)
    {
        return find<T>(row(r) + suffix);
    }

    // With the pointer: the sources page's "Sources Setup" button, as a user opens it.
    void openSetupWithPointer()
    {
        pointerUsed = true;
        ours->getHelpOverlays().close();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
        clickWithPointer(ours->findElement("button_sourceSetup"));
        auto* dialog = find<KZ::GUIDialogWindow>(SourcesSetup::dialogId);
        ASSERT_NE(dialog, nullptr) << "the click opens the dialog";
        ASSERT_TRUE(pumpUntil([dialog] { return dialog->getWindow() != nullptr && dialog->getWindow()->isShowing(); }));
        ours->frameTick();
    }

    // A send plug-in named "Pad" of two objects, connected and streaming.
    std::unique_ptr<Pellis::PluginProcessor> connectSend()
    {
        auto* server = dynamic_cast<SNSDK::SImplementation*>(link->getServer());
        EXPECT_NE(server, nullptr);
        if (server == nullptr)
            return nullptr;
        auto send = SendTest::makeSend({ channel.magic, server->getPort() }, 2, 2, rate, block);
        EXPECT_TRUE(LinkTest::pumpUntil([&] {
            return link->getClients().size() == 1 && ! link->getClients().front().groups.empty()
                   && link->getClients().front().segment != nullptr && send->getConnection().isStreaming();
        }, 10000));
        send->getConnection().setInstanceName("Pad");
        EXPECT_TRUE(LinkTest::pumpUntil([&] { return link->getClients().front().instanceName == "Pad"; }, 10000));
        return send;
    }

    void openSetup()
    {
        setup->show();
        ASSERT_NE(find<KZ::GUIDialogWindow>(SourcesSetup::dialogId), nullptr);
        ours->frameTick();
    }

    // Whole sources of the given object counts, one to begin with.
    void makeSources(std::vector<int> counts)
    {
        while (sources().getNumSources() < static_cast<int>(counts.size()))
            sources().addSource();
        for (size_t i = 0; i < counts.size(); ++i)
            ASSERT_TRUE(sources().setNumObjects(static_cast<int>(i), counts[i]));
    }

    const Link::ChannelConfig channel { LinkTest::uniqueMagic(), 0 };
    // The real menus and choosers, given back after each test.
    const PresetWidget::MenuRunner menuRunner = PresetWidget::menuRunner();
    const PresetWidget::ChooserRunner chooserRunner = PresetWidget::chooserRunner();
    juce::File layoutFolder;
    ConnectionManager::Ptr link;
    std::unique_ptr<PluginProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    PluginEditor* ours = nullptr;
    std::unique_ptr<DisplayTesting::BorderlessWindow> window;
    SourcesSetup* setup = nullptr;
    bool pointerUsed = false;
};
} // namespace

// One row per source, numbered from 1; adds stop at the object limit with
// the maximum-objects message, and a closed dialog leaves the element map.
TEST_F(SourcesSetupOnDisplay, AddsSourcesUpToTheObjectLimitAndThenSaysSo)
{
    makeSources({ 2, 3 });
    sources().setSourceName(1, "Strings");
    // The dialog is no place for automation writing.
    ASSERT_NE(ours->getPages().sourcesView, nullptr);
    ours->getPages().sourcesView->setAutomationMode(true);
    openSetup();
    EXPECT_FALSE(ours->getPages().sourcesView->isAutomationMode());
    auto* list = find<KZ::GUIListBox>(SourcesSetup::listId);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(row(0), "listboxviewport_listBox_sourcessetup_sources0");
    EXPECT_EQ(row(1), "listboxviewport_listBox_sourcessetup_sources1");
    ASSERT_NE(inRow<KZ::GUILabel>(0, SourcesSetupIds::Row::number), nullptr);
    EXPECT_EQ(linesOf(inRow<KZ::GUILabel>(0, SourcesSetupIds::Row::number)), std::vector<juce::String> { "1" });
    EXPECT_EQ(inRow<KZ::GUITextField>(1, SourcesSetupIds::Row::name)->textEditor.getText(), "Strings");
    EXPECT_EQ(inRow<KZ::GUISlider>(1, SourcesSetupIds::Row::count)->getValue(), 3.0f);
    shoot(*ours, SourcesSetup::dialogId, "sources-setup.png");

    auto* add = find<KZ::GUIButton>(SourcesSetupIds::sourceAdd);
    ASSERT_NE(add, nullptr);
    click(*add);
    EXPECT_EQ(sources().getNumSources(), 3);
    EXPECT_EQ(sources().getNumObjects(2), 1);
    EXPECT_NE(row(2), "");

    // 255 objects: one more fits, the next is refused with the message.
    ASSERT_TRUE(sources().setNumObjects(0, 250));
    EXPECT_EQ(sources().getTotalNumObjects(), 254);
    click(*add);
    EXPECT_EQ(sources().getTotalNumObjects(), 255);
    click(*add);
    EXPECT_EQ(sources().getTotalNumObjects(), 256);
    EXPECT_EQ(ours->findElement(SourcesSetup::maxObjectsId), nullptr);
    click(*add);
    EXPECT_EQ(sources().getNumSources(), 5);
    ASSERT_NE(find<KZ::GUIDialogWindow>(SourcesSetup::maxObjectsId), nullptr);
    auto* message = find<KZ::GUITextField>(SourcesSetupIds::maxObjectsText);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->textEditor.getText(), "Maximum amount of objects (256) reached!");
    shoot(*ours, SourcesSetup::maxObjectsId, "sources-setup-max-objects.png");

    closeWindowOf(*ours, SourcesSetup::maxObjectsId);
    ASSERT_TRUE(pumpUntil([&] { return ours->findElement(SourcesSetupIds::maxObjectsText) == nullptr; }));
    closeWindowOf(*ours, SourcesSetup::dialogId);
    ASSERT_TRUE(pumpUntil([&] { return ours->findElement(SourcesSetup::listId) == nullptr; }));
    EXPECT_EQ(ours->findElement(row(0) + SourcesSetupIds::Row::name), nullptr);
    EXPECT_EQ(sources().getNumSources(), 5);
}

// Removal deletes the selected rows' sources, never the last remaining one;
// the panner keeps a listener selection and loses an object selection.
TEST_F(SourcesSetupOnDisplay, RemovesTheSelectedSourcesButNeverTheLastOne)
{
    makeSources({ 1, 1, 1, 1, 1 });
    for (int i = 0; i < 5; ++i)
        sources().setSourceName(i, "S" + juce::String(i + 1));
    openSetup();
    auto* list = find<KZ::GUIListBox>(SourcesSetup::listId);
    ASSERT_NE(list, nullptr);
    // A click selects its row alone, a shift-click adds or takes away one.
    pressRow(*inRow<KZ::GUIGroupComponent>(0, ""), false);
    EXPECT_EQ(setup->getSelectedRows(), std::vector<int> { 0 });
    pressRow(*inRow<KZ::GUIGroupComponent>(1, ""), false);
    pressRow(*inRow<KZ::GUIGroupComponent>(3, ""), true);
    pressRow(*inRow<KZ::GUIGroupComponent>(2, ""), true);
    pressRow(*inRow<KZ::GUIGroupComponent>(2, ""), true);
    setup->setRowSelected(1, true);
    EXPECT_EQ(setup->getSelectedRows(), (std::vector<int> { 1, 3 }));
    // Selected rows show their bands in full.
    for (int r = 0; r < 5; ++r)
        EXPECT_NEAR(inRow<KZ::GUIImage>(r, "background1")->getImageComponent()->getAlpha(), r == 1 || r == 3 ? 1.0f : 0.5f, 0.01f) << r;
    shoot(*ours, SourcesSetup::dialogId, "sources-setup-selection.png");
    auto& panner = processor->getPannerManager();
    panner.setListenerSelected(true);

    auto* remove = find<KZ::GUIButton>(SourcesSetupIds::sourceRemove);
    ASSERT_NE(remove, nullptr);
    click(*remove);
    ASSERT_EQ(sources().getNumSources(), 3);
    EXPECT_EQ(sources().getSourceName(0), "S1");
    EXPECT_EQ(sources().getSourceName(1), "S3");
    EXPECT_EQ(sources().getSourceName(2), "S5");
    EXPECT_TRUE(setup->getSelectedRows().empty());
    EXPECT_EQ(row(3), "");
    EXPECT_EQ(linesOf(inRow<KZ::GUILabel>(2, SourcesSetupIds::Row::number)), std::vector<juce::String> { "3" });
    EXPECT_TRUE(panner.isListenerSelected());

    // Every row selected: the first source stays.
    panner.select(1, 0, true, true);
    for (int r = 0; r < 3; ++r)
        setup->setRowSelected(r, true);
    click(*remove);
    ASSERT_EQ(sources().getNumSources(), 1);
    EXPECT_EQ(sources().getSourceName(0), "S1");
    EXPECT_TRUE(panner.getSelection().empty());
    EXPECT_NE(row(0), "");
}

// Per row: the name, the object count within the object limit, the
// positioning reference and the colour go straight into the source model and
// mark the plug-in state as changed.
TEST_F(SourcesSetupOnDisplay, RowEditsReachTheSourceModel)
{
    makeSources({ 240, 10, 4 });
    openSetup();

    const auto resends = countLayoutResends();
    processor->forgetStateChanged();
    auto* name = inRow<KZ::GUITextField>(2, SourcesSetupIds::Row::name);
    ASSERT_NE(name, nullptr);
    type(*name, "Choir");
    EXPECT_EQ(sources().getSourceName(2), "Choir");
    EXPECT_TRUE(processor->isStateChangedPending());
    EXPECT_EQ(*resends, 1);

    // 250 objects elsewhere: 10 becomes 6, shown at once; the format reads "Custom".
    sources().getSource(2)->formatName = "5.1";
    processor->forgetStateChanged();
    auto* count = inRow<KZ::GUISlider>(2, SourcesSetupIds::Row::count);
    ASSERT_NE(count, nullptr);
    count->setValue(10.0f, false, true);
    EXPECT_EQ(sources().getNumObjects(2), 6);
    EXPECT_EQ(count->getValue(), 6.0f);
    EXPECT_EQ(sources().getSource(2)->formatName, "Custom");
    EXPECT_TRUE(processor->isStateChangedPending());

    // The count buttons stop at the limit and at one object.
    auto* more = inRow<KZ::GUIButton>(2, SourcesSetupIds::Row::objectAdd);
    auto* fewer = inRow<KZ::GUIButton>(1, SourcesSetupIds::Row::objectRemove);
    ASSERT_NE(more, nullptr);
    ASSERT_NE(fewer, nullptr);
    click(*more);
    EXPECT_EQ(sources().getNumObjects(2), 6);
    for (int k = 0; k < 12; ++k)
        click(*fewer);
    EXPECT_EQ(sources().getNumObjects(1), 1);
    EXPECT_EQ(inRow<KZ::GUISlider>(1, SourcesSetupIds::Row::count)->getValue(), 1.0f);
    click(*more);
    EXPECT_EQ(sources().getNumObjects(2), 7);

    // Room hides the orientation choice; Listener offers it.
    auto* positioning = inRow<KZ::GUIComboBox>(0, SourcesSetupIds::Row::positioning);
    auto* ldir = inRow<KZ::GUIComboBox>(0, SourcesSetupIds::Row::listenerDirection);
    ASSERT_NE(positioning, nullptr);
    ASSERT_NE(ldir, nullptr);
    choose(*positioning, 1);
    EXPECT_TRUE(sources().isSourceSphericalPositioning(0));
    EXPECT_EQ(ldir->comboBox.getAlpha(), 1.0f);
    choose(*ldir, 1);
    EXPECT_TRUE(sources().isSourceRelativePositioning(0));
    choose(*positioning, 0);
    EXPECT_FALSE(sources().isSourceSphericalPositioning(0));
    EXPECT_EQ(ldir->comboBox.getAlpha(), 0.0f);
    EXPECT_FALSE(takesClicks(ldir->comboBox));

    // A picked hue colours the source and the row's strip.
    auto* hue = inRow<KZ::GUIColourSelector>(1, SourcesSetupIds::Row::colour);
    ASSERT_NE(hue, nullptr);
    processor->forgetStateChanged();
    hue->setHue(1.0f / 3.0f, true);
    const auto green = juce::Colour::fromHSV(1.0f / 3.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(sources().getSourceColour(1), green);
    EXPECT_TRUE(processor->isStateChangedPending());
    shoot(*ours, SourcesSetup::dialogId, "sources-setup-edited.png");
}

// "Load" offers the layout files of the sources' layout folder at the button
// and gives the source one object per active speaker of the chosen file.
TEST_F(SourcesSetupOnDisplay, LoadsASpeakerLayoutIntoTheRowsSource)
{
    layoutFolder.getChildFile("Quad.xml")
        .replaceWithText("<morvaneAudioSpeakerConfig numChannels=\"4\">"
                         "<C0 name=\"L\" active=\"1\" azimuth=\"45\" elevation=\"0\"/>"
                         "<C1 name=\"R\" active=\"1\" azimuth=\"-45\" elevation=\"0\"/>"
                         "<C2 name=\"Ls\" active=\"1\" azimuth=\"135\" elevation=\"0\"/>"
                         "<C3 name=\"Rs\" active=\"1\" azimuth=\"-135\" elevation=\"0\"/>"
                         "</morvaneAudioSpeakerConfig>");
    // Each row's assign and load buttons follow its source's layouts, the
    // setup dialog of that source included, until the rows go.
    auto& layoutChanged = sources().getSource(0)->formatHandler.layoutChanged;
    const auto followers = layoutChanged.getNumConnections();
    openSetup();
    EXPECT_EQ(layoutChanged.getNumConnections(), followers + 2);
    ours->sourceSetupDialog->show(0);

    juce::StringArray offered;
    juce::Component* shownAt = nullptr;
    PresetWidget::menuRunner() = [&](juce::PopupMenu& menu, juce::Component* at, std::function<void(int)> done) {
        shownAt = at;
        for (juce::PopupMenu::MenuItemIterator items(menu); items.next();)
            offered.add(items.getItem().text);
        done(1);
    };
    auto* load = inRow<KZ::GUIButton>(0, SourcesSetupIds::Row::loadLayout);
    ASSERT_NE(load, nullptr);
    click(*load);
    EXPECT_EQ(offered, juce::StringArray { "Quad" });
    EXPECT_EQ(shownAt, &load->getInnerButton());
    EXPECT_EQ(sources().getNumObjects(0), 4);
    EXPECT_EQ(sources().getSource(0)->formatName, "Quad");
    EXPECT_EQ(inRow<KZ::GUISlider>(0, SourcesSetupIds::Row::count)->getValue(), 4.0f);
    EXPECT_EQ(find<KZ::GUISlider>(SourceSetupDialogIds::countSlider)->getValue(), 4.0f) << "the setup dialog's count";

    // "Save" writes the source's objects as a layout file of their directions.
    const auto saved = layoutFolder.getChildFile("Mine.xml");
    PresetWidget::chooserRunner() = [&](const juce::String&, const juce::File&, const juce::String&, bool forSaving,
                                        std::function<void(const juce::File&)> done) {
        EXPECT_TRUE(forSaving);
        done(saved);
    };
    click(*inRow<KZ::GUIButton>(0, SourcesSetupIds::Row::saveLayout));
    const auto xml = juce::XmlDocument::parse(saved);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), FormatHandler::rootTag);
    EXPECT_EQ(xml->getIntAttribute("numChannels"), 4);

    ours->removeElement(SourcesSetup::dialogId, false);
    EXPECT_EQ(layoutChanged.getNumConnections(), followers + 1) << "the rows' went with them, the dialog's stays";
}

// The grid: one row per object and one column per plug-in input, hints with
// the stereo bus's channel names; ticks route, renames name the object (and
// are saved with the project), automatic numbering fills from the first input.
TEST_F(SourcesSetupOnDisplay, TheChannelAssignmentRoutesAndRenamesObjects)
{
    makeSources({ 2, 1 });
    for (int o = 0; o < 2; ++o)
        ASSERT_TRUE(sources().setObjectInputChannel(0, o, -1));
    ASSERT_TRUE(sources().setObjectInputChannel(1, 0, 1));
    openSetup();
    auto* assign = inRow<KZ::GUIButton>(0, SourcesSetupIds::Row::assign);
    ASSERT_NE(assign, nullptr);
    click(*assign);
    ASSERT_NE(find<KZ::GUIDialogWindow>(SourcesSetup::assignmentId), nullptr);
    EXPECT_EQ(setup->getAssignedSource(), 0);
    ours->frameTick();
    auto* grid = find<KZ::GUIChannelAssignment>(SourcesSetup::gridId);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getChannelCount(), 2);
    EXPECT_EQ(grid->getInputCount(), processor->getTotalNumInputChannels());
    auto* name = find<KZ::GUILabel>(SourcesSetupIds::assignmentName);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(linesOf(name), std::vector<juce::String> { "Source: Source 1" });
    auto* input = find<KZ::GUIComboBox>(SourcesSetupIds::assignmentInput);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->comboBox.getNumItems(), 1);
    EXPECT_EQ(input->getItemText(0), "Tessaril");
    EXPECT_EQ(input->getSelectedItemIndex(), 0);
    // One stereo input bus: the column hints name its channels.
    ASSERT_EQ(processor->getBusCount(true), 1);
    for (const auto& [column, expected] : { std::pair<int, const char*> { 0, "Left" }, { 1, "Right" } })
    {
        const auto id = juce::String(SourcesSetup::gridId) + "input" + juce::String(column);
        auto* label = find<KZ::GUILabel>(id);
        ASSERT_NE(label, nullptr) << id;
        ASSERT_NE(label->hint, nullptr) << id;
        label->hint->show();
        label->hint->timerCallback();
        EXPECT_EQ(linesOf(find<KZ::GUILabel>(id + "hintlabel")), std::vector<juce::String> { expected }) << id;
        label->hint->hide();
    }

    // Input 2 is the other source's: offered to no object of this one.
    auto* rowOne = find<KZ::GUITickBoxes>(juce::String(SourcesSetup::gridId) + "tickbox1");
    ASSERT_NE(rowOne, nullptr);
    ASSERT_GE(rowOne->getNumBoxes(), 2);
    EXPECT_FALSE(rowOne->getBox(1)->isEnabled());
    // A tick gives the object that input; the other source may no longer use it.
    rowOne->getBox(0)->triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return sources().getObjectChannelList(0)[1] == 0; }, 5000));
    EXPECT_FALSE(sources().getFreeInputChannels(1)[0]);
    EXPECT_EQ(sources().getObjectChannelList(0)[0], -1);

    // A renamed object is saved with the project and announced to the MPEG-H program.
    const auto resends = countLayoutResends();
    processor->forgetStateChanged();
    auto* objectName = find<KZ::GUITextField>(juce::String(SourcesSetup::gridId) + "channelName0");
    ASSERT_NE(objectName, nullptr);
    type(*objectName, "Kick");
    EXPECT_EQ(sources().getObjectNames(0)[0], "Kick");
    EXPECT_NE(sources().getObjectNames(0)[1], "Kick");
    EXPECT_TRUE(processor->isStateChangedPending());
    EXPECT_EQ(*resends, 1);
    shoot(*ours, SourcesSetup::assignmentId, "sources-channel-assignment.png");

    auto* automatic = find<KZ::GUIButton>(SourcesSetupIds::assignmentAutoAssign);
    ASSERT_NE(automatic, nullptr);
    // From the first object's input (none: the lowest free one), as far as inputs are free.
    sources().setObjectInputChannel(0, 1, -1);
    click(*automatic);
    EXPECT_EQ(sources().getObjectChannelList(0), (std::vector<int> { 0, -1 }));

    // The columns follow the plug-in's input layout.
    auto layout = processor->getBusesLayout();
    layout.inputBuses.getReference(0) = juce::AudioChannelSet::quadraphonic();
    ASSERT_TRUE(processor->setBusesLayout(layout));
    ASSERT_TRUE(pumpUntil([&] { return grid->getInputCount() == 4; }, 5000));

    closeWindowOf(*ours, SourcesSetup::assignmentId);
    ASSERT_TRUE(pumpUntil([&] { return ours->findElement(SourcesSetup::gridId) == nullptr; }));
    EXPECT_EQ(setup->getAssignedSource(), -1);
}

// A real send plug-in connects on the test's link: the channel assignment
// lists it, choosing it gives the source the send's objects and name, hides
// the grid and locks the row's count controls, and the send's track then
// reaches the main plug-in's outputs. A send that would pass the object limit
// is listed but cannot be chosen.
TEST_F(SourcesSetupOnDisplay, ASourceTakesItsAudioFromAConnectedSend)
{
    auto* server = dynamic_cast<SNSDK::SImplementation*>(link->getServer());
    ASSERT_NE(server, nullptr);
    auto send = SendTest::makeSend({ channel.magic, server->getPort() }, 2, 2, rate, block);
    ASSERT_TRUE(LinkTest::pumpUntil([&] {
        return link->getClients().size() == 1 && ! link->getClients().front().groups.empty()
               && link->getClients().front().segment != nullptr && send->getConnection().isStreaming();
    }, 10000));
    send->getConnection().setInstanceName("Pad");
    ASSERT_TRUE(LinkTest::pumpUntil([&] { return link->getClients().front().instanceName == "Pad"; }, 10000));
    const juce::String sendName = "Pad";
    const int sendObjects = static_cast<int>(link->getClients().front().groups.front().objects.size());
    ASSERT_EQ(sendObjects, 2);

    makeSources({ 2, 3 });
    openSetup();
    click(*inRow<KZ::GUIButton>(1, SourcesSetupIds::Row::assign));
    ours->frameTick();
    auto* input = find<KZ::GUIComboBox>(SourcesSetupIds::assignmentInput);
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->comboBox.getNumItems(), 2);
    EXPECT_EQ(input->getItemText(1), "1: " + sendName);
    EXPECT_TRUE(input->comboBox.isItemEnabled(2));

    choose(*input, 1);
    EXPECT_EQ(sources().getSourceSendIndex(1), 1);
    EXPECT_EQ(sources().getNumObjects(1), sendObjects);
    EXPECT_EQ(sources().getSourceName(1), sendName);
    EXPECT_EQ(linesOf(find<KZ::GUILabel>(SourcesSetupIds::assignmentName)),
              std::vector<juce::String> { "Source: " + sendName });
    EXPECT_EQ(inRow<KZ::GUITextField>(1, SourcesSetupIds::Row::name)->textEditor.getText(), sendName);
    auto* automatic = find<KZ::GUIButton>(SourcesSetupIds::assignmentAutoAssign);
    ASSERT_NE(automatic, nullptr);
    EXPECT_FALSE(takesClicks(automatic->getInnerButton()));
    EXPECT_EQ(automatic->getInnerButton().getAlpha(), 0.0f);
    // The send decides the count: the row's count controls and layout save are locked.
    EXPECT_FALSE(inRow<KZ::GUISlider>(1, SourcesSetupIds::Row::count)->isEnabledState());
    click(*inRow<KZ::GUIButton>(1, SourcesSetupIds::Row::objectAdd));
    EXPECT_EQ(sources().getNumObjects(1), sendObjects);
    EXPECT_NEAR(inRow<KZ::GUIButton>(1, SourcesSetupIds::Row::objectAdd)->getInnerButton().getAlpha(), 0.5f, 0.01f);
    shoot(*ours, SourcesSetup::assignmentId, "sources-channel-assignment-send.png");

    // The send renamed while bound: the choice, the dialog and the row follow.
    send->getConnection().setInstanceName("Drums");
    ASSERT_TRUE(LinkTest::pumpUntil([&] { return input->getItemText(1) == "1: Drums"; }, 10000));
    EXPECT_EQ(input->getSelectedItemIndex(), 1);
    EXPECT_EQ(sources().getSourceName(1), "Drums");
    EXPECT_EQ(linesOf(find<KZ::GUILabel>(SourcesSetupIds::assignmentName)),
              std::vector<juce::String> { "Source: Drums" });
    EXPECT_EQ(inRow<KZ::GUITextField>(1, SourcesSetupIds::Row::name)->textEditor.getText(), "Drums");

    // The send's sine reaches the outputs through the chosen source.
    const int blocks = 60;
    juce::AudioBuffer<float> output(2, blocks * block);
    juce::AudioBuffer<float> track(2, block);
    juce::AudioBuffer<float> hostBuffer(2, block);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < block; ++i)
            for (int ch = 0; ch < 2; ++ch)
                track.setSample(ch, i, 0.5f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * (b * block + i) / rate)));
        SendTest::process(*send, track);
        hostBuffer.clear(); // the main plug-in's own inputs stay silent
        processor->processBlock(hostBuffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom(ch, b * block, hostBuffer, ch, 0, block);
    }
    const int start = blocks * block - 24000;
    EXPECT_GT(output.getRMSLevel(0, start, 24000) + output.getRMSLevel(1, start, 24000), 0.01f);

    // Back to the plug-in's inputs: the grid and the count controls come back.
    choose(*input, 0);
    EXPECT_EQ(sources().getSourceSendIndex(1), 0);
    EXPECT_EQ(automatic->getInnerButton().getAlpha(), 1.0f);
    EXPECT_TRUE(inRow<KZ::GUISlider>(1, SourcesSetupIds::Row::count)->isEnabledState());

    // With 255 objects in the other sources the send's two are too many: listed, disabled.
    ASSERT_TRUE(sources().setNumObjects(1, 1));
    ASSERT_TRUE(sources().setNumObjects(0, 255));
    link->configurationChanged(0);
    ASSERT_EQ(input->comboBox.getNumItems(), 2);
    EXPECT_FALSE(input->comboBox.isItemEnabled(2));
    choose(*input, 1);
    EXPECT_EQ(sources().getSourceSendIndex(1), 0);
    EXPECT_EQ(input->getSelectedItemIndex(), 0);
}

// Closing the editor with both dialogs open takes them down before the
// object whose handlers they call.
TEST_F(SourcesSetupOnDisplay, TheEditorClosesWithTheDialogsOpen)
{
    makeSources({ 2, 2 });
    openSetup();
    click(*inRow<KZ::GUIButton>(1, SourcesSetupIds::Row::assign));
    ASSERT_NE(find<KZ::GUIDialogWindow>(SourcesSetup::assignmentId), nullptr);
    ours->frameTick();
    window.reset();
    editor.reset();
    ours = nullptr;
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    // The sources stay with the processor.
    EXPECT_EQ(sources().getNumSources(), 2);
    editor.reset(processor->createEditorIfNeeded());
    ours = dynamic_cast<PluginEditor*>(editor.get());
    ASSERT_NE(ours, nullptr);
    EXPECT_EQ(ours->findElement(SourcesSetup::dialogId), nullptr);
}

// Opened with the pointer, the dialog lies inside the editor at its default
// size with every row's controls inside the list; its rows and the channel
// assignment name the sources as the sources list does. A row's "+" puts the
// new object on a place of its own, and the channel assignment says when no
// input is left for the source's objects.
TEST_F(SourcesSetupOnDisplay, TheDialogsFitTheEditorAndNameTheSourcesAsTheListDoes)
{
    makeSources({ 2, 2 });
    // The other source takes both inputs; the first source's objects have none.
    for (int o = 0; o < 2; ++o)
    {
        ASSERT_TRUE(sources().setObjectInputChannel(0, o, -1));
        ASSERT_TRUE(sources().setObjectInputChannel(1, o, o));
    }
    ASSERT_EQ(processor->getTotalNumInputChannels(), 2);
    openSetupWithPointer();
    if (HasFatalFailure())
        return;
    auto* window = find<KZ::GUIDialogWindow>(SourcesSetup::dialogId)->getWindow();
    EXPECT_TRUE(editor->getScreenBounds().contains(window->getScreenBounds()))
        << window->getScreenBounds().toString() << " in " << editor->getScreenBounds().toString();
    for (int r = 0; r < 2; ++r)
    {
        SCOPED_TRACE(r);
        auto* rowElement = find<KZ::GUIGroupComponent>(row(r));
        ASSERT_NE(rowElement, nullptr);
        const auto rowArea = rowElement->getGroupComponent().getScreenBounds();
        EXPECT_TRUE(window->getScreenBounds().contains(rowArea)) << rowArea.toString();
        auto* hue = inRow<KZ::GUIColourSelector>(r, SourcesSetupIds::Row::colour);
        ASSERT_NE(hue, nullptr);
        // Left of the row's edge picture, which takes the last 16 pixels.
        EXPECT_LE(hue->getHueSelector().getScreenBounds().getRight(), rowArea.getRight() - 16);
        EXPECT_EQ(inRow<KZ::GUITextField>(r, SourcesSetupIds::Row::name)->textEditor.getText(),
                  "Source " + juce::String(r + 1));
    }
    shoot(*ours, SourcesSetup::dialogId, "sources-setup-fits.png");

    // The row's "+": a third object, clear of every other object and the listener.
    clickWithPointer(inRow<KZ::GUIButton>(0, SourcesSetupIds::Row::objectAdd));
    ASSERT_EQ(sources().getNumObjects(0), 3);
    const auto& room = sources().getModel();
    const float need = SourceDefaults::clearance(room.getRoomWidth(), room.getRoomLength());
    const auto at = [this](int s, int o) {
        return juce::Point<float>(sources().getObjectPositionValue1(s, o, true, true),
                                  sources().getObjectPositionValue2(s, o, true, true));
    };
    EXPECT_GE(at(0, 2).getDistanceFrom(at(-1, 0)), need);
    for (const auto& [s, o] : { std::pair<int, int> { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 } })
        EXPECT_GE(at(0, 2).getDistanceFrom(at(s, o)), need) << s << "/" << o;

    clickWithPointer(inRow<KZ::GUIButton>(0, SourcesSetupIds::Row::assign));
    ASSERT_NE(find<KZ::GUIDialogWindow>(SourcesSetup::assignmentId), nullptr);
    ours->frameTick();
    EXPECT_EQ(linesOf(find<KZ::GUILabel>(SourcesSetupIds::assignmentName)),
              std::vector<juce::String> { "Source: Source 1" });
    auto* full = find<KZ::GUILabel>(SourcesSetupIds::assignmentFullNotice);
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(full->isVisible());
    EXPECT_EQ(linesOf(full), std::vector<juce::String> {
                                 "All 2 inputs are taken: 3 objects have no input. Free inputs in other sources or give the plug-in more." });
    EXPECT_FALSE(find<KZ::GUILabel>(SourcesSetupIds::assignmentSendNotice)->isVisible());
    shoot(*ours, SourcesSetup::assignmentId, "sources-channel-assignment-full.png");

    // An input freed elsewhere can be ticked: the notice goes; taken again, it is back.
    ASSERT_TRUE(sources().setObjectInputChannel(1, 1, -1));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_FALSE(full->isVisible());
    ASSERT_TRUE(sources().setObjectInputChannel(1, 1, 1));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_TRUE(full->isVisible());
    // So it is when the host gives the plug-in more inputs.
    auto layout = processor->getBusesLayout();
    layout.inputBuses.getReference(0) = juce::AudioChannelSet::quadraphonic();
    ASSERT_TRUE(processor->setBusesLayout(layout));
    EXPECT_TRUE(pumpUntil([&] { return ! full->isVisible(); }, 5000));
    closeWindowOf(*ours, SourcesSetup::assignmentId);
    ASSERT_TRUE(pumpUntil([&] { return ours->findElement(SourcesSetup::gridId) == nullptr; }));
}

// A source bound to a send: instead of an empty panel the channel assignment
// says which send feeds it; back on the plug-in's inputs the grid returns.
TEST_F(SourcesSetupOnDisplay, TheChannelAssignmentOfASendFedSourceNamesTheSend)
{
    const auto send = connectSend();
    ASSERT_NE(send, nullptr);
    makeSources({ 2, 1 });
    openSetupWithPointer();
    if (HasFatalFailure())
        return;
    clickWithPointer(inRow<KZ::GUIButton>(1, SourcesSetupIds::Row::assign));
    ASSERT_NE(find<KZ::GUIDialogWindow>(SourcesSetup::assignmentId), nullptr);
    ours->frameTick();
    auto* notice = find<KZ::GUILabel>(SourcesSetupIds::assignmentSendNotice);
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());

    chooseWithPointer(find<KZ::GUIComboBox>(SourcesSetupIds::assignmentInput), 1);
    ASSERT_EQ(sources().getSourceSendIndex(1), 1);
    EXPECT_TRUE(notice->isVisible());
    const auto lines = linesOf(notice);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].startsWith("Send 1: Pad feeds this source")) << lines[0];
    EXPECT_EQ(find<KZ::GUIChannelAssignment>(SourcesSetup::gridId)->getTickArea()->getViewport().getAlpha(), 0.0f);
    EXPECT_FALSE(find<KZ::GUILabel>(SourcesSetupIds::assignmentFullNotice)->isVisible());
    shoot(*ours, SourcesSetup::assignmentId, "sources-channel-assignment-send-named.png");

    // Back to the plug-in's inputs with the pointer again: the dialog opened
    // from the setup window stays above it once a menu has closed.
    chooseWithPointer(find<KZ::GUIComboBox>(SourcesSetupIds::assignmentInput), 0);
    EXPECT_EQ(sources().getSourceSendIndex(1), 0);
    EXPECT_FALSE(notice->isVisible());
    closeWindowOf(*ours, SourcesSetup::assignmentId);
    ASSERT_TRUE(pumpUntil([&] { return ours->findElement(SourcesSetup::gridId) == nullptr; }));
}

namespace
{
// The X server's view of the windows, on a connection of the test's own.
class XServer
{
public:
    XServer() : display(XOpenDisplay(nullptr)) {}
    ~XServer()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    static ::Window windowOf(juce::Component* c)
    {
        auto* peer = c != nullptr ? c->getPeer() : nullptr;
        return peer != nullptr ? static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle()))
                               : ::Window {};
    }

    bool viewable(juce::Component* c) const
    {
        XWindowAttributes attributes {};
        const auto w = windowOf(c);
        return w != 0 && XGetWindowAttributes(display, w, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    ::Window transientFor(juce::Component* c) const
    {
        ::Window owner = 0;
        const auto w = windowOf(c);
        return w != 0 && XGetTransientForHint(display, w, &owner) != 0 ? owner : ::Window {};
    }

    // Whether `upper` lies above `lower` among the root's children.
    bool above(::Window upper, ::Window lower) const
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
            return false;
        int u = -1, l = -1;
        for (unsigned int i = 0; i < count; ++i)
        {
            if (children[i] == upper)
                u = static_cast<int>(i);
            if (children[i] == lower)
                l = static_cast<int>(i);
        }
        if (children != nullptr)
            XFree(children);
        return u > l && l >= 0;
    }

    Display* const display;
};
} // namespace

// Both dialogs follow the editor's window as a host shows it: the window
// manager is asked to keep them above the window that holds the editor and
// no other, they are stacked above it, they leave the screen while the host
// hides that window (its own, or the one it embeds the editor in) and come
// back with it, still open, and they close with the editor.
TEST_F(SourcesSetupOnDisplay, TheDialogsFollowTheEditorsWindow)
{
    XServer x;
    ASSERT_NE(x.display, nullptr);
    makeSources({ 2, 2 });
    openSetup();
    click(*inRow<KZ::GUIButton>(1, SourcesSetupIds::Row::assign));
    std::vector<juce::Component::SafePointer<juce::DialogWindow>> dialogs;
    for (const char* id : { SourcesSetup::dialogId, SourcesSetup::assignmentId })
    {
        auto* dialog = find<KZ::GUIDialogWindow>(id);
        ASSERT_NE(dialog, nullptr) << id;
        ASSERT_NE(dialog->getWindow(), nullptr) << id;
        dialogs.emplace_back(dialog->getWindow());
    }
    const auto allOnScreen = [&](bool shown) {
        return pumpUntil([&] {
            for (auto& d : dialogs)
                if (d == nullptr || x.viewable(d.getComponent()) != shown)
                    return false;
            return true;
        }, 3000);
    };
    ASSERT_TRUE(allOnScreen(true));
    const auto host = XServer::windowOf(window.get());
    for (auto& d : dialogs)
    {
        EXPECT_EQ(x.transientFor(d.getComponent()), host);
        EXPECT_FALSE(d->isAlwaysOnTop());
    }
    // The host raises its window: the dialogs go back above it.
    window->toFront(false);
    ours->frameTick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
    for (auto& d : dialogs)
        EXPECT_TRUE(x.above(XServer::windowOf(d.getComponent()), host));

    // The host hides its window and shows it again.
    window->setVisible(false);
    EXPECT_TRUE(allOnScreen(false));
    EXPECT_NE(find<KZ::GUIDialogWindow>(SourcesSetup::dialogId), nullptr) << "hidden, not closed";
    window->setVisible(true);
    EXPECT_TRUE(allOnScreen(true));

    // A host that embeds the editor in a window of its own and unmaps that.
    window.reset();
    EXPECT_TRUE(allOnScreen(false));
    const auto embedding = XCreateSimpleWindow(x.display, DefaultRootWindow(x.display), 0, 0, 1200, 900, 0, 0, 0);
    XMapWindow(x.display, embedding);
    XSync(x.display, False);
    editor->addToDesktop(0, reinterpret_cast<void*>(static_cast<juce::pointer_sized_uint>(embedding)));
    editor->setVisible(true);
    EXPECT_TRUE(allOnScreen(true));
    for (auto& d : dialogs)
        EXPECT_EQ(x.transientFor(d.getComponent()), embedding);
    XUnmapWindow(x.display, embedding);
    XSync(x.display, False);
    EXPECT_TRUE(allOnScreen(false));
    XMapWindow(x.display, embedding);
    XSync(x.display, False);
    EXPECT_TRUE(allOnScreen(true));

    // Closed with the editor.
    editor.reset();
    ours = nullptr;
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    for (auto& d : dialogs)
        EXPECT_EQ(d.getComponent(), nullptr);
    XDestroyWindow(x.display, embedding);
    XSync(x.display, False);
}
