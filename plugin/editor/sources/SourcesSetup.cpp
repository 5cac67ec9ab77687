#include "plugin/editor/sources/SourcesSetup.h"

#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIColourOverlay.h"
#include "framework/gui/GUIColourSelector.h"
#include "framework/gui/GUIComboBox.h"
#include "framework/gui/GUIDialogWindow.h"
#include "framework/gui/GUIDrawing.h"
#include "framework/gui/GUIImage.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/Palette.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/sources/SourcesSetupPictures.h"
#include "plugin/editor/widgets/PresetWidget.h"
#include "plugin/editor/widgets/WidgetDialogs.h"
#include "plugin/editor/widgets/WidgetPictures.h"
#include "plugin/model/PannerManager.h"
#include "plugin/model/SourceData.h"
#include "plugin/model/SourceDefaults.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"

namespace
{
using Anchors = std::vector<const KZ::AlignerReference*>;
using Rect = juce::Rectangle<int>;

const juce::Colour labelColour = KZ::Palette::accent;
const juce::Colour fieldColour = KZ::Palette::raised;
const juce::Colour transparent { 0x00000000 };
// Inside the editor's default width (1115), with the rows' controls inside its list.
constexpr int dialogWidth = 1090;

Rect anchorBounds(const Anchors& anchors)
{
    return ! anchors.empty() && anchors.front() != nullptr ? anchors.front()->getBounds() : Rect();
}

using WidgetDialogs::fixed;

void makeTransparent(juce::TextEditor& editor)
{
    editor.setColour(juce::TextEditor::backgroundColourId, transparent);
    editor.setColour(juce::TextEditor::outlineColourId, transparent);
    editor.setColour(juce::TextEditor::focusedOutlineColourId, transparent);
}

const char* const backgroundSuffixes[] = { WidgetPictures::rowTop.name, WidgetPictures::rowBottom.name,
                                           WidgetPictures::rowEdge.name };
const char* const lockedButtons[] = { "button_sourceSetup_format_add", "button_sourceSetup_format_del",
                                      "button_sourceSetup_formatsave" };
} // namespace

SourcesSetup::SourcesSetup(MainPageContext& context)
    : pages(context), editor(context.editor), processor(context.processor)
{
}

SourcesSetup::~SourcesSetup()
{
    *alive = false;
    // The editor dies after its page objects: dialogs still open must not
    // outlive the model and the handlers they call.
    if (! editor.isClosed())
        for (const char* id : { assignmentId, dialogId, maxObjectsId })
            if (editor.findElement(id) != nullptr)
                editor.removeElement(id, false);
}

SourcesManager& SourcesSetup::sources() const
{
    return processor.getSourcesManager();
}

KZ::GUIListBox* SourcesSetup::findList(const char* id) const
{
    return dynamic_cast<KZ::GUIListBox*>(editor.findElement(id));
}

void SourcesSetup::rebuildList(const char* id) const
{
    if (auto* list = findList(id))
        list->updateContent();
}

void SourcesSetup::refreshRows()
{
    rebuildList(listId);
}

int SourcesSetup::rowShownBy(const juce::String& rowElementId) const
{
    const auto found = shownRows.find(rowElementId);
    return found != shownRows.end() && found->second < sources().getNumSources() ? found->second : -1;
}

juce::String SourcesSetup::rowElementOf(int row) const
{
    if (auto* list = findList(listId))
        return list->getRowElementId(row);
    return {};
}

int SourcesSetup::linkedSendOf(int source) const
{
    return sources().getSourceSendIndex(source);
}

KZ::DrawingDescription SourcesSetup::roundedBack(const juce::String& id, const juce::String& parent, int depth,
                                                 Rect area, juce::Colour colour)
{
    KZ::DrawingDescription record;
    record.id = id;
    record.parent = parent;
    record.depth = depth;
    record.layout = fixed(area);
    record.painter = "painter";
    const auto size = area.withZeroOrigin().toFloat();
    record.paint = [size, colour](juce::Graphics& g) {
        g.setColour(colour);
        g.fillRoundedRectangle(size, 3.0f);
    };
    return record;
}

// Opening ----------------------------------------------------------------------

void SourcesSetup::show()
{
    opening();
    selectedRows.clear();
    // Open already: its elements exist under their ids.
    if (editor.findElement(dialogId) != nullptr)
        return;
    auto* dialog = WidgetDialogs::open(editor, dialogId, { dialogWidth, 750 }, juce::Colour(0xff090b0d), "Sources Setup");
    if (dialog == nullptr)
        return;
    shownRows.clear();

    const auto topButton = [this](const SourcesSetupPictures::Piece& piece, int x, std::function<void()> action,
                                  Rect hintArea, std::vector<juce::String> hint) {
        KZ::ButtonDescription button;
        button.id = piece.name;
        button.parent = dialogId;
        button.layout = fixed({ x, 20, 120, 20 });
        button.depth = 1;
        button.textures = { { SourcesSetupPictures::atlas, piece.region, 1 } };
        button.frameCount = 1;
        button.setup = [this, action, hintArea, hint](KZ::GUIButton& b) {
            b.clicked.connect(&editor, [action](const juce::MouseEvent&) { action(); });
            b.setHint(hintArea, "hlabels", hint, {});
        };
        editor.createElementAndLayout<KZ::GUIButton>(button);
    };
    topButton(SourcesSetupPictures::sourceAdd, 20, [this] { addSource(); }, { 0, 20, 210, 100 },
              { "Adds a source to the list.", "Sources are logical groups of one", "or more objects. For example a",
                "stereo synth pad would be one", "source with two objects." });
    topButton(SourcesSetupPictures::sourceRemove, 150, [this] { removeSelectedSources(); }, { -20, 20, 120, 40 },
              { "Deletes selected", "sources. Be careful!" });
    topButton(SourcesSetupPictures::autoAssignAll, 280, [this] { sources().reassignAllInputChannels(); },
              { -100, 20, 270, 50 },
              { "Automatically assign the inputs of the plugin", "to the objects of the sources one after",
                "the other in consecutive order." });

    const auto inside = [](int, const Anchors& anchors) {
        const auto r = anchorBounds(anchors);
        return Rect(20, 60, r.getWidth() - 40, r.getHeight() - 90);
    };
    auto back = roundedBack("drawing_sourcessetup_back", dialogId, 0, { 0, 0, dialogWidth - 40, 660 }, juce::Colour(0x80232c32));
    back.references = { dialogId };
    back.layout = inside;
    editor.createElementAndLayout<KZ::GUIDrawing>(back);

    KZ::ListBoxDescription list;
    list.id = listId;
    list.parent = dialogId;
    list.references = { dialogId };
    list.layout = inside;
    list.depth = 10;
    list.model = this;
    list.painterName = "painter";
    list.multipleSelection = true;
    if (auto* box = editor.createElementAndLayout<KZ::GUIListBox>(list))
        box->setModel(this);
}

void SourcesSetup::showMaxObjectsDialog()
{
    if (editor.findElement(maxObjectsId) != nullptr)
        return;
    if (WidgetDialogs::open(editor, maxObjectsId, { 520, 80 }, juce::Colour(0xf2090b0d), "Maximum of Objects reached") == nullptr)
        return;
    KZ::TextFieldDescription text;
    text.id = "label_maxSrc";
    text.parent = maxObjectsId;
    text.layout = fixed({ 20, 40, 480, 30 });
    text.depth = 15;
    text.maxLength = 2000;
    text.onTextCommitted = [](const juce::String&) {};
    text.setup = [](KZ::GUITextField& field) {
        auto& te = field.textEditor;
        te.setMultiLine(true, true);
        te.setReadOnly(true);
        te.setCaretVisible(false);
        makeTransparent(te);
        te.setColour(juce::TextEditor::textColourId, juce::Colour(0xffffff00));
        te.setFont(juce::Font(12.0f));
        te.setJustification(juce::Justification::centred);
        te.setText("Maximum amount of objects (" + juce::String(SourcesManager::maxObjects) + ") reached!", false);
    };
    editor.createElementAndLayout<KZ::GUITextField>(text);
}

// The dialog's actions ------------------------------------------------------------

void SourcesSetup::addSource()
{
    if (sources().getTotalNumObjects() >= SourcesManager::maxObjects)
    {
        showMaxObjectsDialog();
        return;
    }
    SourceDefaults::addSource(sources());
    refreshRows();
    rebuildList(SourcesPageIds::sourcesList);
}

void SourcesSetup::removeSelectedSources()
{
    // From the end, so the rows still to visit keep their sources; the last
    // remaining source stays whatever is selected.
    for (int row = getNumRows() - 1; row >= 0; --row)
        if (isRowSelected(row) && sources().getNumSources() > 1)
            sources().removeSource(row);
    selectedRows.clear();
    if (auto* list = findList(listId))
    {
        list->updateContent();
        list->clearSelection();
    }
    rebuildList(SourcesPageIds::sourcesList);
    auto& panner = processor.getPannerManager();
    if (! panner.isListenerSelected())
        panner.clearSelection(true);
}

void SourcesSetup::renameSource(int source, const juce::String& name)
{
    // Committing the number an unnamed source shows leaves it unnamed.
    if (source < 0 || source >= sources().getNumSources() || name == SourceDefaults::shownName(sources(), source))
        return;
    // The model marks the state changed and resends the MPEG-H source layout.
    sources().setSourceName(source, name);
    rebuildList(SourcesPageIds::sourcesList);
}

void SourcesSetup::setObjectCount(int source, int count)
{
    auto* data = sources().getSource(source);
    if (data == nullptr)
        return;
    // A source fed by a send keeps the send's count.
    const int room = SourcesManager::maxObjects - sources().countObjectsExcept(source);
    const int n = juce::jlimit(1, std::max(1, room), count);
    if (linkedSendOf(source) == 0 && n != sources().getNumObjects(source)
        && SourceDefaults::setNumObjects(sources(), source, n))
    {
        data->formatName = "Custom";
        // The host is told: a changed count is part of the project.
        if (sources().markStateChanged)
            sources().markStateChanged();
    }
    // What the model holds, at once, whatever the edit asked for.
    if (auto* slider = dynamic_cast<KZ::GUISlider*>(editor.findElement(rowElementOf(source) + "slider_sourceSetup_channelcount")))
        slider->setValue(static_cast<float>(sources().getNumObjects(source)), false, false);
    if (auto* list = findList(listId))
        list->updateRow(source);
}

void SourcesSetup::setPositioning(int source, bool relativeToListener)
{
    if (source >= 0 && source < sources().getNumSources())
        sources().setSourceSphericalPositioning(source, relativeToListener);
}

void SourcesSetup::setFollowsOrientation(int source, bool follows)
{
    if (source >= 0 && source < sources().getNumSources())
        sources().setSourceRelativePositioning(source, follows);
}

void SourcesSetup::setColour(int source, juce::Colour colour)
{
    if (source < 0 || source >= sources().getNumSources())
        return;
    sources().setSourceColour(source, colour);
    rebuildList(SourcesPageIds::sourcesList);
    refreshRows();
}

void SourcesSetup::chooseSourceFormat(int source, const juce::String& buttonId)
{
    auto* data = sources().getSource(source);
    auto* button = dynamic_cast<KZ::GUIButton*>(editor.findElement(buttonId));
    if (data == nullptr)
        return;
    PresetMenuContext context(data->formatHandler.getPresetHandler(), &editor);
    if (const auto* gui = editor.getGUIDescription())
        context.menuLookAndFeel = gui->lookAndFeel.get();
    // Resolved again when the menu answers: the list may have changed meanwhile.
    context.load = [this, guard = std::weak_ptr<bool>(alive), source, name = data->getName()](const juce::File& file) {
        const auto flag = guard.lock();
        if (flag == nullptr || ! *flag)
            return false;
        auto* target = sources().getSource(source);
        if (target == nullptr || target->getName() != name || ! target->formatHandler.loadFile(file))
            return false;
        target->formatName = file.getFileNameWithoutExtension();
        if (sources().markStateChanged)
            sources().markStateChanged();
        refreshRows();
        rebuildList(SourcesPageIds::sourcesList);
        return true;
    };
    PresetWidget::showPresetListMenu(context, button != nullptr ? &button->getInnerButton() : nullptr);
}

void SourcesSetup::saveSourceFormat(int source)
{
    auto* data = sources().getSource(source);
    if (data == nullptr || linkedSendOf(source) != 0)
        return;
    PresetMenuContext context(data->formatHandler.getPresetHandler(), &editor);
    // The chooser answers later: the source is looked up again then.
    context.save = [this, guard = std::weak_ptr<bool>(alive), source, name = data->getName()](const juce::File& file) {
        const auto flag = guard.lock();
        auto* target = flag != nullptr && *flag ? sources().getSource(source) : nullptr;
        auto* handler = target != nullptr && target->getName() == name ? target->formatHandler.getPresetHandler() : nullptr;
        return handler != nullptr && handler->savePreset(file);
    };
    PresetWidget::showSavePresetDialog(context);
}

// The list model ---------------------------------------------------------------

int SourcesSetup::getNumRows()
{
    return sources().getNumSources();
}

bool SourcesSetup::isRowSelected(int row)
{
    return std::find(selectedRows.begin(), selectedRows.end(), row) != selectedRows.end();
}

void SourcesSetup::setRowSelected(int row, bool selected)
{
    const auto found = std::find(selectedRows.begin(), selectedRows.end(), row);
    if (selected && found == selectedRows.end() && row >= 0 && row < getNumRows())
        selectedRows.push_back(row);
    else if (! selected && found != selectedRows.end())
        selectedRows.erase(found);
    else
        return;
    // The row's bands show the selection.
    if (auto* list = findList(listId))
        list->updateRow(row);
}

void SourcesSetup::createRowContent(int row, const KZ::ElementDescription& rowDescription, int d)
{
    const juce::String rowId = rowDescription.id;
    const auto rowOf = [this, rowId] { return rowShownBy(rowId); };

    const auto band = [&](const WidgetPictures::Piece& piece, std::function<Rect(Rect)> place) {
        KZ::ImageDescription record;
        record.id = rowId + piece.name;
        record.parent = rowId;
        record.references = { rowId };
        record.depth = d;
        record.textures = { { "gui", piece.region, 1 } };
        record.placement = juce::RectanglePlacement::stretchToFit;
        record.layout = [place](int, const Anchors& anchors) { return place(anchorBounds(anchors)); };
        editor.createElementAndLayout<KZ::GUIImage>(record);
    };
    band(WidgetPictures::rowTop, [](Rect r) { return Rect(4, 0, r.getWidth() - 20, 50); });
    band(WidgetPictures::rowBottom, [](Rect r) { return Rect(4, 50, r.getWidth() - 20, 10); });
    band(WidgetPictures::rowEdge, [](Rect r) { return Rect(r.getWidth() - 16, 0, 5, 60); });

    // Plain colour areas; they leave the presses to the row.
    const auto overlay = [&](const char* suffix, juce::Colour colour, std::function<Rect(Rect)> place) {
        KZ::ColourOverlayDescription record;
        record.id = rowId + suffix;
        record.parent = rowId;
        record.references = { rowId };
        record.depth = d;
        record.colour = colour;
        record.resourceName = "painter";
        record.layout = [place](int, const Anchors& anchors) { return place(anchorBounds(anchors)); };
        if (auto* element = editor.createElementAndLayout<KZ::GUIColourOverlay>(record))
            if (auto* c = element->getContentComponent())
                c->setInterceptsMouseClicks(false, false);
    };
    // A tint over the bands of a selected row, so the selection reads at a glance.
    overlay("selection", juce::Colours::transparentBlack, [](Rect r) { return Rect(4, 0, r.getWidth() - 20, 60); });
    overlay("colour", juce::Colours::white, [](Rect) { return Rect(0, 0, 2, 60); });

    const auto label = [&](const juce::String& suffix, Rect r, const juce::String& text) {
        KZ::LabelDescription record;
        record.id = rowId + suffix;
        record.parent = rowId;
        record.depth = d + 1;
        record.layout = fixed(r);
        record.lines = { text };
        record.textColour = labelColour;
        record.setup = [](KZ::GUILabel& l) { l.setJustification(juce::Justification::centredRight); };
        editor.createElementAndLayout<KZ::GUILabel>(record);
    };
    const auto field = [&](const juce::String& suffix, Rect r, int depth) {
        editor.createElementAndLayout<KZ::GUIDrawing>(roundedBack(rowId + suffix, rowId, depth, r, fieldColour));
    };
    const auto button = [&](const SourcesSetupPictures::Piece& piece, Rect r, std::function<void(int)> action,
                            Rect hintArea, std::vector<juce::String> hint, const juce::String& hintParent) {
        KZ::ButtonDescription record;
        record.id = rowId + piece.name;
        record.parent = rowId;
        record.depth = d + 1;
        record.layout = fixed(r);
        record.textures = { { SourcesSetupPictures::atlas, piece.region, 1 } };
        record.frameCount = 1;
        record.setup = [this, rowOf, action, hintArea, hint, hintParent](KZ::GUIButton& b) {
            b.clicked.connect(this, [rowOf, action](const juce::MouseEvent&) {
                if (const int row = rowOf(); row >= 0)
                    action(row);
            });
            b.setHint(hintArea, "hlabels", hint, hintParent);
        };
        return editor.createElementAndLayout<KZ::GUIButton>(record);
    };
    // A layout loaded into the row's source, by this row or elsewhere, is told
    // to the sources list and the setup dialog. The button receives, so
    // the connection ends with the row; the source is found again by identity,
    // as rows come to show other sources.
    const auto followLayouts = [this, row](KZ::GUIButton* receiver) {
        auto* data = sources().getSource(row);
        if (receiver == nullptr || data == nullptr)
            return;
        data->formatHandler.layoutChanged.connect(receiver, [this, data] {
            for (int s = 0; s < sources().getNumSources(); ++s)
                if (sources().getSource(s) == data)
                    sourceObjectsChanged(s);
        });
    };

    label("label__srcnr", { 5, 20, 30, 20 }, {});
    label("label_sourceSetup_name", { 40, 20, 45, 20 }, "Name:");
    field("drawing_tfname_back", { 90, 20, 150, 20 }, d + 2);

    KZ::TextFieldDescription name;
    name.id = rowId + "textField_sourceSetup_name";
    name.parent = rowId;
    name.depth = d + 3;
    name.layout = fixed({ 90, 19, 150, 20 });
    name.maxLength = 18;
    name.onTextCommitted = [](const juce::String&) {};
    name.setup = [this, rowOf](KZ::GUITextField& f) {
        makeTransparent(f.textEditor);
        f.textEditor.setColour(juce::TextEditor::textColourId, labelColour);
        f.textEditor.applyColourToAllText(labelColour);
        // Only what the user typed renames; the rows' own texts come back as refreshes.
        f.editingEnded.connect(this, [this, rowOf, &f] {
            if (const int row = rowOf(); row >= 0)
                renameSource(row, f.getLastCommittedText());
        });
    };
    editor.createElementAndLayout<KZ::GUITextField>(name);

    label("label_sourceSetup_format", { 240, 20, 60, 20 }, "Objects:");
    const auto stepCount = [this, rowId](int step) {
        return [this, rowId, step](int) {
            auto* slider = dynamic_cast<KZ::GUISlider*>(editor.findElement(rowId + "slider_sourceSetup_channelcount"));
            if (slider == nullptr)
                return;
            const float v = slider->getValue() + static_cast<float>(step);
            slider->setValue(juce::jlimit(1.0f, static_cast<float>(SourcesManager::maxObjects), std::trunc(v)), false, true);
        };
    };
    button(SourcesSetupPictures::objectAdd, { 305, 20, 30, 20 }, stepCount(1), { -10, -10, 180, 20 },
           { "Add an object to the source." }, {});
    button(SourcesSetupPictures::objectRemove, { 338, 20, 30, 20 }, stepCount(-1), { -50, -10, 250, 20 },
           { "Remove the last object from the source." }, {});
    field("drawing_tfcnt_back", { 372, 20, 30, 20 }, d + 1);

    KZ::SliderDescription count;
    count.id = rowId + "slider_sourceSetup_channelcount";
    count.parent = rowId;
    count.depth = d + 2;
    count.layout = [](int part, const Anchors&) { return part == 1 ? Rect(372, 18, 30, 20) : Rect(392, 20, 0, 20); };
    count.setup = [this, rowOf](KZ::GUISlider& s) {
        s.setValueToProportionFunction([](int, float v) { return (v - 1.0f) / 255.0f; });
        s.setProportionToValueFunction([](int, float p) { return std::trunc(255.0f * p + 1.0f + 1.0e-3f); });
        s.setNumberOfSteps(255);
        s.setValueSource([this, rowOf](int) {
            const int row = rowOf();
            return static_cast<float>(row >= 0 ? sources().getNumObjects(row) : 1);
        });
        // User edits only: the handler writes the clamped count back.
        s.userValueChanged.connect(&s, [this, rowOf](int, float v) {
            if (const int row = rowOf(); row >= 0)
                setObjectCount(row, static_cast<int>(v));
        });
        if (auto* text = s.getTextField())
        {
            makeTransparent(text->textEditor);
            text->textEditor.setColour(juce::TextEditor::textColourId, labelColour);
            text->textEditor.applyColourToAllText(labelColour);
            text->textEditor.setJustification(juce::Justification::centred);
        }
    };
    editor.createElementAndLayout<KZ::GUISlider>(count);

    followLayouts(button(SourcesSetupPictures::assign, { 410, 20, 60, 20 }, [this](int row) { showChannelAssignment(row); },
                         { -50, -30, 250, 40 },
                         { "Open the window for manually assigning", "plugin inputs to this source's objects." },
                         dialogId));
    followLayouts(button(SourcesSetupPictures::loadLayout, { 476, 20, 65, 20 },
                         [this, rowId](int row) { chooseSourceFormat(row, rowId + SourcesSetupPictures::loadLayout.name); },
                         { -100, -40, 300, 50 },
                         { "Select a speaker layout from one of the", "files on disk and position the objects of this",
                           "source so that each source represents a speaker." },
                         dialogId));
    button(SourcesSetupPictures::saveLayout, { 546, 20, 65, 20 }, [this](int row) { saveSourceFormat(row); },
           { -140, -80, 280, 90 },
           { "Save the current positions of the objects", "of this source as a speaker layout. Important,",
             "the distances of the objects are not saved!", "Only their azimuth and elevation in relation",
             "to the listener are saved." },
           dialogId);

    label("label_sourceSetup_pos", { 600, 20, 100, 20 }, "Positioning:");

    // A two-item choice of the row's source: getter and setter take the row it shows now.
    const auto choice = [&](const char* suffix, Rect r, std::vector<juce::String> items, std::function<int(int)> get,
                            std::function<void(int, int)> set, Rect hintArea, std::vector<juce::String> hint) {
        KZ::ComboBoxDescription record;
        record.id = rowId + suffix;
        record.parent = rowId;
        record.depth = d + 2;
        record.layout = fixed(r);
        record.items = std::move(items);
        record.selectedIndex = [rowOf, get] {
            const int row = rowOf();
            return row >= 0 ? get(row) : 0;
        };
        record.onSelect = [rowOf, set](int index) {
            if (const int row = rowOf(); row >= 0)
                set(row, index);
        };
        record.setup = [hintArea, hint](KZ::GUIComboBox& box) { box.setHint(hintArea, "hlabels", hint, {}); };
        editor.createElementAndLayout<KZ::GUIComboBox>(record);
    };
    const juce::String ldirId = rowId + "comboBox_sourceSetup_ldir";
    choice(
        "comboBox_sourceSetup_positioning", { 705, 20, 80, 20 }, { "Room", "Listener" },
        [this](int row) { return sources().isSourceSphericalPositioning(row) ? 1 : 0; },
        [this, ldirId](int row, int index) {
            setPositioning(row, index == 1);
            if (auto* ldir = dynamic_cast<KZ::GUIComboBox*>(editor.findElement(ldirId)))
                ldir->requestRefresh(true);
        },
        { -100, -60, 280, 70 },
        { "Objects can be positioned in relation to either", "the room or the listener. If listener is selected",
          "the objects keep their position relative to the", "listener when the listener is moving around." });
    choice(
        "comboBox_sourceSetup_ldir", { 790, 20, 140, 20 }, { "Position only", "Position & Orientation" },
        [this, ldirId](int row) {
            // Only a source placed around the listener can follow its orientation.
            const bool listener = sources().isSourceSphericalPositioning(row);
            if (auto* box = dynamic_cast<KZ::GUIComboBox*>(editor.findElement(ldirId)))
            {
                box->setInteractive(listener);
                box->setAlpha(listener ? 1.0f : 0.0f);
            }
            return sources().isSourceRelativePositioning(row) ? 1 : 0;
        },
        [this](int row, int index) { setFollowsOrientation(row, index == 1); }, { -100, -60, 270, 70 },
        { "If objects are positioned in relation to the", "listener you can select if this only takes the",
          "listener position into account or also", "it's orientation (Yaw, Pitch, Roll)." });

    KZ::ColourSelectorDescription hue;
    hue.id = rowId + "colourSelector_sourceSetup";
    hue.parent = rowId;
    hue.depth = d + 5;
    hue.layout = fixed({ 938, 20, 85, 20 });
    if (auto* selector = editor.createElementAndLayout<KZ::GUIColourSelector>(hue))
        selector->colourChanged.connect(this, [this, rowOf](const juce::Colour& colour) {
            if (const int row = rowOf(); row >= 0)
                setColour(row, colour);
        });
}

void SourcesSetup::refreshRow(int row, const KZ::ElementDescription& rowDescription)
{
    const juce::String rowId = rowDescription.id;
    shownRows[rowId] = row;
    auto* source = sources().getSource(row);
    if (source == nullptr)
        return;
    const bool selected = isRowSelected(row);
    for (const auto* suffix : backgroundSuffixes)
        if (auto* image = dynamic_cast<KZ::GUIImage*>(editor.findElement(rowId + suffix)))
            image->setAlpha(selected ? 1.0f : 0.5f);
    if (auto* number = dynamic_cast<KZ::GUILabel*>(editor.findElement(rowId + "label__srcnr")))
        number->setText({ juce::String(row + 1) }, true);
    if (auto* name = dynamic_cast<KZ::GUITextField*>(editor.findElement(rowId + "textField_sourceSetup_name")))
        name->setText(SourceDefaults::shownName(sources(), row));
    if (auto* tint = dynamic_cast<KZ::GUIColourOverlay*>(editor.findElement(rowId + "selection")))
        tint->setColour(selected ? labelColour.withAlpha(0.12f) : juce::Colours::transparentBlack);
    if (auto* strip = dynamic_cast<KZ::GUIColourOverlay*>(editor.findElement(rowId + "colour")))
        strip->setColour(source->colour);
    if (auto* hue = dynamic_cast<KZ::GUIColourSelector*>(editor.findElement(rowId + "colourSelector_sourceSetup")))
    {
        hue->setHue(source->colour.getHue(), false);
        hue->getHueSelector().repaint();
    }

    // A source fed by a send keeps the send's object count and cannot save it as a layout.
    const bool own = linkedSendOf(row) == 0;
    if (auto* slider = dynamic_cast<KZ::GUISlider*>(editor.findElement(rowId + "slider_sourceSetup_channelcount")))
    {
        slider->refreshFromSource();
        slider->setEnabledState(own, true, 1.0f);
        slider->setAlpha(own ? 1.0f : 0.5f);
    }
    for (const auto* suffix : lockedButtons)
        if (auto* b = dynamic_cast<KZ::GUIButton*>(editor.findElement(rowId + suffix)))
            b->setInteractive(own);
    for (const auto* suffix : lockedButtons)
        if (auto* b = dynamic_cast<KZ::GUIButton*>(editor.findElement(rowId + suffix)))
            b->setAlpha(own ? 1.0f : 0.5f);
    for (const auto* suffix : { "comboBox_sourceSetup_positioning", "comboBox_sourceSetup_ldir" })
        if (auto* box = dynamic_cast<KZ::GUIComboBox*>(editor.findElement(rowId + suffix)))
            box->requestRefresh(true);
}
