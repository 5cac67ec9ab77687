/*
 * Runs the batch dialog that lists the sources as rows and edits them directly in the sources
 * model. show() opens it and installs this object as the list box's model; the list then has
 * createRowContent build a row's elements and refreshRow fill them for the source they show. Row
 * elements can come to show another source, so refreshRow records the current row in shownRows and
 * the handlers look it up there when they run. Edits change the model first and refresh the lists
 * afterwards, because the lists read their values back from it. Menus and file choosers answer
 * later, so their callbacks check the shared alive flag before they touch this object.
 */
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
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/sources/SourcesDialogIds.h"
#include "plugin/editor/sources/SourcesSetupDescription.h"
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
namespace Ids = SourcesSetupIds;
namespace Description = SourcesSetupDescription;
using WidgetDialogs::addToSetup;

// Picture names that, put after a row's id, give the ids of its background bands; refreshRow uses
// them to find and dim the bands.
const char* const backgroundSuffixes[] = { WidgetPictures::rowTop.name, WidgetPictures::rowBottom.name,
                                           WidgetPictures::rowEdge.name };
// A source fed by a send keeps the send's object count and cannot save it as a layout.
const char* const lockedButtons[] = { Ids::Row::objectAdd, Ids::Row::objectRemove, Ids::Row::saveLayout };
} // namespace

SourcesSetup::SourcesSetup(KZ::PluginEditorCommons& owner, PluginProcessor& p) : editor(owner), processor(p) {}

// Clearing the flag first makes a late answer from a menu or file chooser give up. Those callbacks
// hold it weakly, so they also notice when it has gone altogether.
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

// Null when the element is absent or is not a list box. Callers take that as nothing to refresh,
// so edits work whether or not a list is on screen.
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

// Gives -1 for an element that was never refreshed, and for one whose recorded row no longer
// exists: row 4 recorded with 3 sources left is -1. Callers then do nothing, so a press on a
// leftover row cannot reach past the end of the sources.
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

// 0 means that the source has its own inputs; any other value means that a send feeds it.
int SourcesSetup::linkedSendOf(int source) const
{
    return sources().getSourceSendIndex(source);
}

// Opening ----------------------------------------------------------------------

void SourcesSetup::show()
{
    // Comes before the check for an open dialog, so it also runs when show() is called again.
    opening();
    selectedRows.clear();
    // Open already: its elements exist under their ids.
    if (editor.findElement(dialogId) != nullptr)
        return;
    auto* dialog =
        WidgetDialogs::open(editor, dialogId, Description::size, Description::background, Description::title);
    if (dialog == nullptr)
        return;
    // Entries from an earlier opening would otherwise tie element ids to old rows until refreshRow
    // has run for them.
    shownRows.clear();

    auto d = Description::dialog();
    // The pairs hold references into d, so the click handlers added below land in the very records
    // the buttons are created from.
    const std::pair<KZ::ButtonDescription&, std::function<void()>> buttons[] = {
        { d.sourceAdd, [this] { addSource(); } },
        { d.sourceRemove, [this] { removeSelectedSources(); } },
        { d.autoAssignAll, [this] { sources().reassignAllInputChannels(); } },
    };
    for (const auto& [button, action] : buttons)
    {
        // Must come before the element is created: the handler is connected inside the setup
        // function, which the record has to carry by then.
        addToSetup<KZ::GUIButton>(button.setup, [this, action = action](KZ::GUIButton& b) {
            b.clicked.connect(&editor, [action](const juce::MouseEvent&) { action(); });
        });
        editor.createElementAndLayout<KZ::GUIButton>(button);
    }
    editor.createElementAndLayout<KZ::GUIDrawing>(d.back);
    // The list asks this object for its rows, so this object has to outlive the list; the
    // destructor removes the dialog for that reason.
    d.list.model = this;
    if (auto* box = editor.createElementAndLayout<KZ::GUIListBox>(d.list))
        box->setModel(this);
}

// A second call while the notice is open leaves the open one in place. The number in its text is
// the same constant addSource checks against.
void SourcesSetup::showMaxObjectsDialog()
{
    if (editor.findElement(maxObjectsId) != nullptr)
        return;
    if (WidgetDialogs::open(editor, maxObjectsId, Description::maxObjectsSize, Description::maxObjectsBackground,
                            Description::maxObjectsTitle)
        == nullptr)
        return;
    editor.createElementAndLayout<KZ::GUITextField>(Description::maxObjectsText(SourcesManager::maxObjects));
}

// The dialog's actions ------------------------------------------------------------

void SourcesSetup::addSource()
{
    // At the limit there is no room for even a single further object, so nothing is added and the
    // user is told why.
    if (sources().getTotalNumObjects() >= SourcesManager::maxObjects)
    {
        showMaxObjectsDialog();
        return;
    }
    SourceDefaults::addSource(sources());
    refreshRows();
    rebuildList(SourcesPageIds::sourcesList);
}

// With four sources and rows 1 and 3 selected, row 3 goes first and row 1 still means the same
// source. With all four selected, rows 3, 2 and 1 go and row 0 is kept by the count check.
void SourcesSetup::removeSelectedSources()
{
    // From the end, so the rows still to visit keep their sources; the last
    // remaining source stays whatever is selected.
    for (int row = getNumRows() - 1; row >= 0; --row)
        if (isRowSelected(row) && sources().getNumSources() > 1)
            sources().removeSource(row);
    // The selection is kept as row numbers, which after a removal would point at other sources. It
    // is cleared after the loop, because the loop reads it.
    selectedRows.clear();
    if (auto* list = findList(listId))
    {
        list->updateContent();
        list->clearSelection();
    }
    rebuildList(SourcesPageIds::sourcesList);
    auto& panner = processor.getPannerManager();
    // The panner's selection may refer to objects that have just gone, so it is dropped. A
    // selected listener is not part of a source and stays selected.
    if (! panner.isListenerSelected())
        panner.clearSelection(true);
}

// Leaving the field without a change ends here too, so it does not mark the state as changed. The
// dialog's own rows are not refreshed, as the field already holds the new text.
void SourcesSetup::renameSource(int source, const juce::String& name)
{
    // Committing the number an unnamed source shows leaves it unnamed.
    if (source < 0 || source >= sources().getNumSources() || name == SourceDefaults::shownName(sources(), source))
        return;
    // The model marks the state changed and resends the MPEG-H source layout.
    sources().setSourceName(source, name);
    rebuildList(SourcesPageIds::sourcesList);
}

// Clamps the wanted count, applies it if the source may change, and then writes the model's count
// back to the row's slider. That last step also runs when nothing was changed, so a refused or
// clamped entry does not stay on display.
void SourcesSetup::setObjectCount(int source, int count)
{
    auto* data = sources().getSource(source);
    if (data == nullptr)
        return;
    // A source fed by a send keeps the send's count.
    const int room = SourcesManager::maxObjects - sources().countObjectsExcept(source);
    // If the limit is 256 and the other sources hold 250, the room is 6: a wish for 10 becomes 6
    // and a wish for 0 becomes 1. When the others fill the limit the room is 0, and std::max keeps
    // the upper bound from falling below the lower one.
    const int n = juce::jlimit(1, std::max(1, room), count);
    // The checks run in this order so that setNumObjects is not called for a send-fed source or an
    // unchanged count. If it returns false, the format name and the state stay as they are.
    if (linkedSendOf(source) == 0 && n != sources().getNumObjects(source)
        && SourceDefaults::setNumObjects(sources(), source, n))
    {
        // The objects no longer match the layout that was loaded, so its name must not stay.
        data->formatName = "Custom";
        // The host is told: a changed count is part of the project.
        if (sources().markStateChanged)
            sources().markStateChanged();
    }
    // What the model holds, at once, whatever the edit asked for.
    if (auto* slider = dynamic_cast<KZ::GUISlider*>(editor.findElement(rowElementOf(source) + Ids::Row::count)))
        slider->setValue(static_cast<float>(sources().getNumObjects(source)), false, false);
    if (auto* list = findList(listId))
        list->updateRow(source);
}

// An index without a source is ignored. The row's orientation choice depends on this value; the
// caller in createRowContent refreshes it afterwards.
void SourcesSetup::setPositioning(int source, bool relativeToListener)
{
    if (source >= 0 && source < sources().getNumSources())
        sources().setSourceSphericalPositioning(source, relativeToListener);
}

// Does not check how the source is positioned. The row's choice box takes no input while the
// source relates to the room, and that is where the rule is kept.
void SourcesSetup::setFollowsOrientation(int source, bool follows)
{
    if (source >= 0 && source < sources().getNumSources())
        sources().setSourceRelativePositioning(source, follows);
}

void SourcesSetup::setColour(int source, juce::Colour colour)
{
    if (source < 0 || source >= sources().getNumSources())
        return;
    // The colour has to be in the model before the lists refresh, since refreshRow reads the strip
    // and the hue from the source.
    sources().setSourceColour(source, colour);
    rebuildList(SourcesPageIds::sourcesList);
    refreshRows();
}

// Offers the layout files of the source's own preset handler. A missing button does not stop it;
// the menu is then given no element to open at. Unlike saving, loading is not refused here for a
// source fed by a send.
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
        // Has to come before any use of this object: the lock fails once the flag has been
        // destroyed, and a false value means that the destructor has begun.
        const auto flag = guard.lock();
        if (flag == nullptr || ! *flag)
            return false;
        auto* target = sources().getSource(source);
        // The index alone is not enough. If source 2 is removed while the menu is open, the former
        // source 3 sits at index 2, and its different name rejects the choice. loadFile stands
        // last, so the file is not read before these checks pass.
        if (target == nullptr || target->getName() != name || ! target->formatHandler.loadFile(file))
            return false;
        // The format is shown under the file's name, so a file "cube.ext" gives "cube".
        target->formatName = file.getFileNameWithoutExtension();
        if (sources().markStateChanged)
            sources().markStateChanged();
        refreshRows();
        rebuildList(SourcesPageIds::sourcesList);
        return true;
    };
    PresetWidget::showPresetListMenu(context, button != nullptr ? &button->getInnerButton() : nullptr);
}

// Saving writes a file and leaves the source as it is, so no list is refreshed and the state is
// not marked as changed.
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
        // A source that has gone, another name at the index or a missing preset handler all end in
        // null here, and the save then reports false.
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

// Keeps a row in the selection at most once and takes in only rows that exist. A call that changes
// nothing returns before the redraw, while deselecting works even for a row beyond the end.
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

// Builds the elements of one row element and connects them. The handlers keep the element's id
// instead of the row number, because the same elements may later show another source;
// followLayouts is the exception and binds to the source found at creation. Values are not set
// here but read through the value sources or written by refreshRow.
void SourcesSetup::createRowContent(int row, const KZ::ElementDescription& rowDescription, int d)
{
    const juce::String rowId = rowDescription.id;
    // Copies the id, as the handlers that hold this function run long after the description passed
    // in may have gone.
    const auto rowOf = [this, rowId] { return rowShownBy(rowId); };
    auto r = Description::row(rowId, d);

    for (const auto& band : r.bands)
        editor.createElementAndLayout<KZ::GUIImage>(band);
    // Plain colour areas; they leave the presses to the row.
    for (const auto* overlay : { &r.selection, &r.colourStrip })
        if (auto* element = editor.createElementAndLayout<KZ::GUIColourOverlay>(*overlay))
            if (auto* c = element->getContentComponent())
                c->setInterceptsMouseClicks(false, false);

    // A row's button acts on the row it shows when pressed.
    const auto button = [this, rowOf](KZ::ButtonDescription& record, std::function<void(int)> action) {
        // The lookup happens at the press, not at the connection, so a row that now shows source 5
        // acts on source 5, and one without a source does nothing.
        addToSetup<KZ::GUIButton>(record.setup, [this, rowOf, action](KZ::GUIButton& b) {
            b.clicked.connect(this, [rowOf, action](const juce::MouseEvent&) {
                if (const int shown = rowOf(); shown >= 0)
                    action(shown);
            });
        });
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
        // The pointer is only compared with the sources now in the model. If the source was at
        // index 3 and an earlier one has been removed, the loop finds it at 2 and reports 2.
        data->formatHandler.layoutChanged.connect(receiver, [this, data] {
            for (int s = 0; s < sources().getNumSources(); ++s)
                if (sources().getSource(s) == data)
                    sourceObjectsChanged(s);
        });
    };

    editor.createElementAndLayout<KZ::GUILabel>(r.number);
    editor.createElementAndLayout<KZ::GUILabel>(r.nameLabel);
    editor.createElementAndLayout<KZ::GUIDrawing>(r.nameBack);

    addToSetup<KZ::GUITextField>(r.name.setup, [this, rowOf](KZ::GUITextField& f) {
        // Only what the user typed renames; the rows' own texts come back as refreshes.
        f.editingEnded.connect(this, [this, rowOf, &f] {
            if (const int shown = rowOf(); shown >= 0)
                renameSource(shown, f.getLastCommittedText());
        });
    });
    editor.createElementAndLayout<KZ::GUITextField>(r.name);

    editor.createElementAndLayout<KZ::GUILabel>(r.countLabel);
    const juce::String countId = r.count.id;
    // Makes the handler for a step of +1 or -1. It moves the row's slider instead of the model, so
    // buttons and typed counts take the same way through setObjectCount and its limits. The row
    // number passed in goes unused, because the slider is found by its id.
    const auto stepCount = [this, countId](int step) {
        return [this, countId, step](int) {
            auto* slider = editor.find<KZ::GUISlider>(countId);
            if (slider == nullptr)
                return;
            const float v = slider->getValue() + static_cast<float>(step);
            // Drops any fraction and then clamps: 4 and +1 give 5, while 1 and -1 give 0 and so 1.
            // The last argument is true here but false in setObjectCount: the step must count as a
            // user edit, the write-back must not, or it would come back as a new edit.
            slider->setValue(juce::jlimit(1.0f, static_cast<float>(SourcesManager::maxObjects), std::trunc(v)), false, true);
        };
    };
    button(r.objectAdd, stepCount(1));
    button(r.objectRemove, stepCount(-1));
    editor.createElementAndLayout<KZ::GUIDrawing>(r.countBack);

    addToSetup<KZ::GUISlider>(r.count.setup, [this, rowOf](KZ::GUISlider& s) {
        // A row without a source reports 1, the lowest valid count.
        s.setValueSource([this, rowOf](int) {
            const int shown = rowOf();
            return static_cast<float>(shown >= 0 ? sources().getNumObjects(shown) : 1);
        });
        // User edits only: the handler writes the clamped count back.
        s.userValueChanged.connect(&s, [this, rowOf](int, float v) {
            if (const int shown = rowOf(); shown >= 0)
                setObjectCount(shown, static_cast<int>(v));
        });
    });
    editor.createElementAndLayout<KZ::GUISlider>(r.count);

    followLayouts(button(r.assign, [this](int shown) { showChannelAssignment(shown); }));
    // The button's id goes along so that the menu can open at the button that was pressed.
    followLayouts(
        button(r.loadLayout, [this, menuId = r.loadLayout.id](int shown) { chooseSourceFormat(shown, menuId); }));
    button(r.saveLayout, [this](int shown) { saveSourceFormat(shown); });

    editor.createElementAndLayout<KZ::GUILabel>(r.positioningLabel);

    // The row's two-item choices: getter and setter take the row it shows now.
    const auto choice = [this, rowOf](KZ::ComboBoxDescription& record, std::function<int(int)> get,
                                      std::function<void(int, int)> set) {
        // Read again at each refresh, so the box follows the row's current source; without one it
        // shows the first item.
        record.selectedIndex = [rowOf, get] {
            const int shown = rowOf();
            return shown >= 0 ? get(shown) : 0;
        };
        record.onSelect = [rowOf, set](int index) {
            if (const int shown = rowOf(); shown >= 0)
                set(shown, index);
        };
        editor.createElementAndLayout<KZ::GUIComboBox>(record);
    };
    const juce::String ldirId = r.listenerDirection.id;
    choice(
        r.positioning, [this](int shown) { return sources().isSourceSphericalPositioning(shown) ? 1 : 0; },
        [this, ldirId](int shown, int index) {
            // The model is changed before the second box refreshes, as that box's getter reads the
            // new positioning to decide whether it is usable.
            setPositioning(shown, index == 1);
            if (auto* ldir = editor.find<KZ::GUIComboBox>(ldirId))
                ldir->requestRefresh(true);
        });
    choice(
        r.listenerDirection,
        [this, ldirId](int shown) {
            // Only a source placed around the listener can follow its orientation.
            const bool listener = sources().isSourceSphericalPositioning(shown);
            // This getter also shows or hides its own box, so a refresh is enough to bring both up
            // to date. Alpha 0 hides the box but keeps its place in the row, and the stored
            // orientation choice is left untouched.
            if (auto* box = editor.find<KZ::GUIComboBox>(ldirId))
            {
                box->setInteractive(listener);
                box->setAlpha(listener ? 1.0f : 0.0f);
            }
            return sources().isSourceRelativePositioning(shown) ? 1 : 0;
        },
        [this](int shown, int index) { setFollowsOrientation(shown, index == 1); });

    // Connected after creation, unlike the buttons, because the signal belongs to the element
    // itself.
    if (auto* selector = editor.createElementAndLayout<KZ::GUIColourSelector>(r.colour))
        selector->colourChanged.connect(this, [this, rowOf](const juce::Colour& colour) {
            if (const int shown = rowOf(); shown >= 0)
                setColour(shown, colour);
        });
}

// Fills a row's existing elements from the source it now shows. It can run repeatedly and for
// changing rows, so every state is set both ways, on and off, or the look of the previous source
// would remain.
void SourcesSetup::refreshRow(int row, const KZ::ElementDescription& rowDescription)
{
    const juce::String rowId = rowDescription.id;
    // Has to come first: the slider and the choice boxes refreshed below find their source through
    // this entry and would otherwise read the previous one.
    shownRows[rowId] = row;
    auto* source = sources().getSource(row);
    if (source == nullptr)
        return;
    const bool selected = isRowSelected(row);
    for (const auto* suffix : backgroundSuffixes)
        if (auto* image = dynamic_cast<KZ::GUIImage*>(editor.findElement(rowId + suffix)))
            image->setAlpha(selected ? 1.0f : 0.5f);
    // Rows count from 0 but are shown from 1, so row 0 reads "1".
    if (auto* number = dynamic_cast<KZ::GUILabel*>(editor.findElement(rowId + Ids::Row::number)))
        number->setText({ juce::String(row + 1) }, true);
    if (auto* name = dynamic_cast<KZ::GUITextField*>(editor.findElement(rowId + Ids::Row::name)))
        name->setText(SourceDefaults::shownName(sources(), row));
    if (auto* tint = dynamic_cast<KZ::GUIColourOverlay*>(editor.findElement(rowId + Ids::Row::selection)))
        tint->setColour(selected ? Description::labelColour.withAlpha(0.12f) : juce::Colours::transparentBlack);
    if (auto* strip = dynamic_cast<KZ::GUIColourOverlay*>(editor.findElement(rowId + Ids::Row::colourStrip)))
        strip->setColour(source->colour);
    if (auto* hue = dynamic_cast<KZ::GUIColourSelector*>(editor.findElement(rowId + Ids::Row::colour)))
    {
        // The selector receives the hue alone; saturation and brightness of the source's colour
        // are not passed on.
        hue->setHue(source->colour.getHue(), false);
        hue->getHueSelector().repaint();
    }

    // A source fed by a send keeps the send's object count and cannot save it as a layout.
    const bool own = linkedSendOf(row) == 0;
    if (auto* slider = dynamic_cast<KZ::GUISlider*>(editor.findElement(rowId + Ids::Row::count)))
    {
        // Reads the count through the slider's value source, so the number also follows a send-fed
        // source whose count cannot be edited here.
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
    // Refreshing the second box also decides whether it is visible, as its getter does that for
    // the source now shown.
    for (const auto* suffix : { Ids::Row::positioning, Ids::Row::listenerDirection })
        if (auto* box = dynamic_cast<KZ::GUIComboBox*>(editor.findElement(rowId + suffix)))
            box->requestRefresh(true);
}
