/*
 * Runs the window in which one source is set up: name, input, object count, channel routing,
 * positioning and colour. The source is held as an index together with the address of its data,
 * and resolve accepts it while both still agree, so handlers that run late do nothing to a
 * different source. Edits go to the sources manager, whose signals bring the controls up to date
 * again. Work that must not run inside a signal, such as removing the window or rebuilding the
 * grid, is posted to the message thread and checked again when it runs.
 */
#include "plugin/editor/sources/SourceSetupDialog.h"

#include "framework/core/PluginStateHandler.h"
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIChannelAssignment.h"
#include "framework/gui/GUIColourSelector.h"
#include "framework/gui/GUIComboBox.h"
#include "framework/gui/GUIDialogWindow.h"
#include "framework/gui/GUIDrawing.h"
#include "framework/gui/GUIImage.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/GUIListBox.h"
#include "framework/gui/GUIPanner.h"
#include "framework/gui/GUISlider.h"
#include "framework/gui/GUITextField.h"
#include "framework/gui/PluginEditorCommons.h"
#include "link/ConnectionManager.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/sources/SourceSetupDialogDescription.h"
#include "plugin/editor/sources/SourcesDialogIds.h"
#include "plugin/editor/widgets/PresetWidget.h"
#include "plugin/editor/widgets/WidgetDialogs.h"
#include "plugin/model/SourceData.h"
#include "plugin/model/SourceDefaults.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"

namespace
{
namespace Ids = SourceSetupDialogIds;
namespace Description = SourceSetupDialogDescription;

// Takes the count from the handle's position, a proportion of the track, and drops any fraction
// that is left after the conversion.
int sliderCount(KZ::GUISlider& slider)
{
    return static_cast<int>(Description::proportionToCount(0, slider.getProportion(0)));
}

using WidgetDialogs::addToSetup;
} // namespace

// These connections last as long as this object, not just while a window is open, so the handlers
// must also cope with no source being set.
SourceSetupDialog::SourceSetupDialog(KZ::PluginEditorCommons& owner, PluginProcessor& p) : editor(owner), processor(p)
{
    // Emitted under the kernel lock: only bookkeeping here, the window goes later.
    processor.getSourcesManager().sourceRemoved.connect(this, [this](int removed) {
        // The index follows the removal. With the dialog on source 3, removing 1 makes it 2,
        // removing 4 changes nothing, and removing 3 itself forgets the source and closes. The
        // identity stays the same when the index moves, as it is still the same source.
        if (source < 0)
            return;
        if (removed == source)
        {
            source = -1;
            identity = nullptr;
            close();
        }
        else if (removed < source)
            --source;
    });
    // Sources rebuilt as a whole (a layout for all of them, Classic mode) are other sources.
    processor.getSourcesManager().objectsChanged.connect(this, [this](bool, int) {
        // Comparing the address lets the dialog stay open through a change that kept the source's
        // data object, and closes it when another object now stands at that index.
        if (source >= 0 && processor.getSourcesManager().getSource(source) != identity)
        {
            source = -1;
            identity = nullptr;
            close();
        }
    });
    processor.getStateHandler().afterRestore.connect(this, [this] {
        // Forgotten without a comparison, whether or not a window is open. Until the posted
        // closing runs, resolve returns null and the controls change nothing.
        source = -1;
        identity = nullptr;
        close();
    });
}

// Messages still waiting, and a name field that commits late, hold their own copy of this flag and
// test it before they touch the object.
SourceSetupDialog::~SourceSetupDialog()
{
    *alive = false;
}

// The element itself is the record of being open, so there is no separate flag that could disagree
// with it.
bool SourceSetupDialog::isOpen() const
{
    return editor.findElement(dialogId) != nullptr;
}

// The gate for the dialog's handlers: s must be the dialog's own source, and the model must still
// hold the same data object at that index. With the dialog on source 2, resolve(1) is null even
// though source 1 exists. The identity is compared here, not dereferenced, so a stale address does
// no harm.
SourceData* SourceSetupDialog::resolve(int s) const
{
    if (s < 0 || s != source)
        return nullptr;
    auto* data = processor.getSourcesManager().getSource(s);
    return data != nullptr && data == identity ? data : nullptr;
}

// Gives the index while the window is open and its source still resolves, otherwise -1, which
// callers use as "no dialog".
int SourceSetupDialog::getSource() const
{
    return isOpen() && resolve(source) != nullptr ? source : -1;
}

// Runs the action from the message loop, after the current handler has returned. The flag is
// tested first because the action uses this object; the editor must also still exist and not be
// closed.
void SourceSetupDialog::postToDialog(std::function<void()> action)
{
    juce::Component::SafePointer<KZ::PluginEditorCommons> owner(&editor);
    juce::MessageManager::callAsync([owner, flag = alive, action = std::move(action)] {
        if (*flag && owner != nullptr && ! owner->isClosed())
            action();
    });
}

void SourceSetupDialog::close()
{
    // Whether the window is open is asked when the message runs, so two closings posted in a row
    // remove it once.
    postToDialog([this] {
        if (isOpen())
            editor.removeElement(dialogId, false);
    });
}

// An index without a source returns early and leaves an open dialog untouched.
void SourceSetupDialog::show(int s)
{
    auto* data = processor.getSourcesManager().getSource(s);
    if (data == nullptr)
        return;
    // One dialog under one id: an open one (perhaps of another source) goes first.
    if (isOpen())
        editor.removeElement(dialogId, false);
    // Set after the removal above, so a name field that commits its text while being removed still
    // writes to the old source, and before build, whose rows read both values.
    source = s;
    identity = data;
    build();
}

void SourceSetupDialog::build()
{
    auto* dialog =
        WidgetDialogs::open(editor, dialogId, Description::size, Description::background, Description::title);
    if (dialog == nullptr)
        return;
    buildNameRow();
    buildInputRow();
    buildObjectRows();
    buildGrid();
    buildPositioningRow();
    buildColourRow();
    connectModel();
    // Needed although the input row has already called it through rebuildInputChoices: at that
    // point the slider, the buttons and the grid did not exist yet and were skipped.
    updateEnabling();
}

void SourceSetupDialog::buildNameRow()
{
    auto row = Description::nameRow();
    editor.createElementAndLayout<KZ::GUILabel>(row.label);
    for (const auto& image : row.frame)
        editor.createElementAndLayout<KZ::GUIImage>(image);
    // A field that has the focus hands its text over when it is destroyed, perhaps after this.
    row.field.onTextCommitted = [this, flag = alive](const juce::String& text) {
        if (*flag)
            applyName(text);
    };
    // An unnamed source shows its number here; applyName recognises that number and does not store
    // it as a name.
    if (auto* field = editor.createElementAndLayout<KZ::GUITextField>(row.field))
        field->setText(SourceDefaults::shownName(processor.getSourcesManager(), source));
}

void SourceSetupDialog::buildInputRow()
{
    auto row = Description::inputRow();
    editor.createElementAndLayout<KZ::GUILabel>(row.label);
    row.choice.onSelect = [this](int item) { chooseInput(item); };
    // Index 0 stands for the plugin's own input channels and 1 upwards for the sends, the same
    // numbering as the items that rebuildInputChoices adds.
    row.choice.selectedIndex = [this] {
        return resolve(source) != nullptr ? processor.getSourcesManager().getSourceSendIndex(source) : 0;
    };
    editor.createElementAndLayout<KZ::GUIComboBox>(row.choice);
    // Comes after the creation, because it looks the box up by its id to fill it.
    rebuildInputChoices();
}

void SourceSetupDialog::buildObjectRows()
{
    auto rows = Description::objectRows();
    editor.createElementAndLayout<KZ::GUILabel>(rows.label);

    addToSetup<KZ::GUISlider>(rows.count.setup, [this](KZ::GUISlider& slider) {
        // Reads the model's count whenever the slider asks for it. The 1 is a stand-by for a
        // source that no longer resolves.
        slider.setValueSource([this](int) {
            return resolve(source) != nullptr ? static_cast<float>(identity->getNumObjects()) : 1.0f;
        });
        slider.userValueChanged.connect(this, [this](int, float) { applyObjectCount(source); });
    });
    if (auto* slider = editor.createElementAndLayout<KZ::GUISlider>(rows.count))
        slider->setValue(static_cast<float>(identity->getNumObjects()), false, false);
    editor.createElementAndLayout<KZ::GUIDrawing>(rows.countBack);

    // The pairs refer to the records in rows, so the setup added in the loop changes the very
    // records from which the buttons are then created.
    const std::pair<KZ::ButtonDescription&, std::function<void()>> buttons[] = {
        { rows.addObject, [this] { stepObjectCount(1); } },
        { rows.removeObject, [this] { stepObjectCount(-1); } },
        { rows.layoutMenu, [this] { showSpeakerLayoutMenu(source, Ids::layoutMenu); } },
        { rows.layoutSave, [this] { saveSpeakerLayout(source); } },
    };
    for (const auto& [button, action] : buttons)
    {
        addToSetup<KZ::GUIButton>(button.setup, [this, action = action](KZ::GUIButton& made) {
            // The action is captured by copy, as the table of pairs is gone once this function
            // returns while the button lives on.
            made.clicked.connect(this, [action](const juce::MouseEvent&) { action(); });
        });
        editor.createElementAndLayout<KZ::GUIButton>(button);
    }
}

void SourceSetupDialog::buildGrid()
{
    auto g = Description::grid();
    editor.createElementAndLayout<KZ::GUIDrawing>(g.back);

    addToSetup<KZ::GUIButton>(g.autoAssign.setup, [this](KZ::GUIButton& made) {
        made.clicked.connect(this, [this](const juce::MouseEvent&) {
            auto& sources = processor.getSourcesManager();
            // Assigning is limited to a source on its own inputs. The button is also disabled for
            // a send, in updateEnabling.
            if (resolve(source) != nullptr && sources.getSourceSendIndex(source) == 0)
                sources.autoAssignInputChannels(source);
        });
    });
    editor.createElementAndLayout<KZ::GUIButton>(g.autoAssign);

    auto& sources = processor.getSourcesManager();
    auto& grid = g.grid;
    // The grid calls these functions again at every rebuild, possibly after the source has gone,
    // so each resolves it anew and falls back to an empty or all-false answer.
    grid.getChannelNames = [this, &sources] {
        return resolve(source) != nullptr ? sources.getObjectNames(source) : std::vector<juce::String>();
    };
    grid.getAvailableInputs = [this, &sources] {
        // The channel count comes from a function that may not be set; that counts as no inputs,
        // and so does a negative count.
        const int count = sources.getNumInputChannels ? sources.getNumInputChannels() : 0;
        std::vector<bool> available(static_cast<size_t>(std::max(0, count)), false);
        if (resolve(source) != nullptr)
        {
            const auto free = sources.getFreeInputChannels(source);
            // Copies one entry for each input, so the list of free channels must cover at least
            // count entries.
            for (int i = 0; i < count; ++i)
                available[static_cast<size_t>(i)] = free[i];
        }
        return available;
    };
    grid.getAssignedInputs = [this, &sources] {
        return resolve(source) != nullptr ? sources.getObjectChannelList(source) : std::vector<int>();
    };
    grid.setupInputLabel = [&sources](KZ::GUILabel& label, int input) {
        // Without a type name the label shows the input's number counted from 1, so input 0 reads
        // "1".
        const auto type = sources.getInputChannelTypeName ? sources.getInputChannelTypeName(input) : juce::String();
        label.setHint({ -198, -30, 160, 20 }, {}, { type.isNotEmpty() ? type : juce::String(input + 1) }, dialogId);
    };
    if (auto* made = editor.createElementAndLayout<KZ::GUIChannelAssignment>(grid))
    {
        made->inputAssigned.connect(this, [this, &sources](int object, int input) {
            if (resolve(source) != nullptr)
                sources.setObjectInputChannel(source, object, input);
        });
        made->channelRenamed.connect(this, [this, &sources](int object, const juce::String& name) {
            if (auto* data = resolve(source))
            {
                sources.setObjectName(source, object, name);
                // A channel renamed by hand no longer matches the layout that was loaded, so the
                // layout's name is given up.
                data->formatName = "Custom";
                refreshSourcesList(source);
            }
        });
    }
    editor.createElementAndLayout<KZ::GUILabel>(g.sendNotice);
}

void SourceSetupDialog::buildPositioningRow()
{
    auto row = Description::positioningRow();
    editor.createElementAndLayout<KZ::GUILabel>(row.label);
    auto& sources = processor.getSourcesManager();

    row.positioning.selectedIndex = [this, &sources] {
        // Item 1 is spherical positioning and item 0 the other kind; onSelect below uses the same
        // mapping, so the two must change together.
        return resolve(source) != nullptr && sources.isSourceSphericalPositioning(source) ? 1 : 0;
    };
    row.positioning.onSelect = [this, &sources](int item) {
        if (resolve(source) != nullptr)
            sources.setSourceSphericalPositioning(source, item == 1);
    };
    editor.createElementAndLayout<KZ::GUIComboBox>(row.positioning);

    // Polled every frame, so the box follows the positioning without a signal of its own.
    row.listenerDirection.selectedIndex = [this, &sources] {
        const bool valid = resolve(source) != nullptr;
        const bool listenerRelated = valid && sources.isSourceSphericalPositioning(source);
        if (auto* box = editor.find<KZ::GUIComboBox>(Ids::listenerDirection))
        {
            // Both are set together: transparency alone would leave an invisible box that still
            // takes clicks.
            box->setInteractive(listenerRelated);
            box->setAlpha(listenerRelated ? 1.0f : 0.0f);
        }
        return valid && sources.isSourceRelativePositioning(source) ? 1 : 0;
    };
    row.listenerDirection.onSelect = [this, &sources](int item) {
        if (resolve(source) != nullptr)
            sources.setSourceRelativePositioning(source, item == 1);
    };
    editor.createElementAndLayout<KZ::GUIComboBox>(row.listenerDirection);
}

// The selector starts from the source's hue, and from then on each colour it reports goes to the
// source, its list row and the panner.
void SourceSetupDialog::buildColourRow()
{
    if (auto* selector = editor.createElementAndLayout<KZ::GUIColourSelector>(Description::colourRow()))
    {
        // The pure hue: a dark or pale source colour still starts at full saturation and brightness.
        selector->setHue(identity->colour.getHue(), false);
        selector->colourChanged.connect(this, [this](const juce::Colour& c) { setSourceColour(source, c); });
    }
}
void SourceSetupDialog::connectModel()
{
    // The dialog element receives: the connections end with it.
    auto* dialog = editor.findElement(dialogId);
    if (dialog == nullptr)
        return;
    auto& sources = processor.getSourcesManager();
    sources.sourceConnectionChanged.connect(dialog, [this](int) { updateEnabling(); });
    // Routing changes may come from the grid's own tick boxes: it is rebuilt after they return.
    sources.sourcesChanged.connect(dialog, [this] {
        // A burst of changes leads to a single rebuild: the first one posts it and the others
        // return here while it is waiting.
        if (gridRebuildPosted)
            return;
        gridRebuildPosted = true;
        postToDialog([this] {
            // Cleared before the rebuild, so a change that arrives during it can post another one.
            gridRebuildPosted = false;
            if (auto* grid = editor.find<KZ::GUIChannelAssignment>(Ids::grid))
                grid->rebuild();
        });
    });
    processor.channelsChanged.connect(dialog, [this] {
        if (auto* grid = editor.find<KZ::GUIChannelAssignment>(Ids::grid))
            grid->rebuild();
    });
    // Received by the layout button, so this connection ends with the button. A layout that was
    // loaded changes the object count, and the slider and the grid have to follow.
    if (auto* button = editor.findElement(Ids::layoutMenu))
        identity->formatHandler.layoutChanged.connect(button, [this] { refreshObjectCount(source); });

    // The link announces with its own mutex held, which the audio road takes
    // after the kernel lock: whatever follows runs after it is released.
    auto& link = processor.getConnectionManager();
    // Captures just this and is copied into the signals, since they call it long after this
    // function has returned. The posted part checks the window and the source again, as either may
    // have gone by then.
    const auto later = [this] {
        postToDialog([this] {
            if (! isOpen() || resolve(source) == nullptr)
                return;
            rebuildInputChoices();
            if (auto* field = editor.find<KZ::GUITextField>(Ids::nameField))
                field->setText(SourceDefaults::shownName(processor.getSourcesManager(), source));
        });
    };
    link.clientListChanged.connect(dialog, later);
    link.configurationChanged.connect(dialog, [later](int) { later(); });
    link.instanceNameChanged.connect(dialog, [later](std::int64_t, const juce::String&) { later(); });
}

void SourceSetupDialog::applyName(const juce::String& name)
{
    auto& sources = processor.getSourcesManager();
    // Committing the number an unnamed source shows leaves it unnamed.
    if (resolve(source) == nullptr || name.substring(0, 18) == SourceDefaults::shownName(sources, source))
        return;
    sources.setSourceName(source, name.substring(0, 18));
    refreshSourcesList(source);
}

void SourceSetupDialog::rebuildInputChoices()
{
    auto* box = editor.find<KZ::GUIComboBox>(Ids::inputChoice);
    if (box == nullptr || resolve(source) == nullptr)
        return;
    auto& sources = processor.getSourcesManager();
    box->clear();
    // This first item is the plugin's own input. Send k of the list follows as item k + 1, which
    // keeps the item index equal to the model's send index.
    box->addItem("Tessaril");
    const auto sends = sources.getSends ? sources.getSends() : std::vector<SourcesManager::SendInfo>();
    // This source's own objects are left out, because those of the send would replace them. Were
    // maxObjects 64 and the other sources held 60, a send with 4 objects could be chosen and one
    // with 5 could not.
    const int others = sources.countObjectsExcept(source);
    for (size_t k = 0; k < sends.size(); ++k)
    {
        box->addItem(juce::String(k + 1) + ": " + sends[k].name);
        // A send whose objects would take the total above the limit is offered, not chosen.
        if (sends[k].numObjects > 0 && sends[k].numObjects + others > maxObjects)
            box->setItemEnabled(static_cast<int>(k) + 1, false);
    }
    // Clearing the box dropped its selection, so it is set again from the model.
    box->setSelectedItemIndex(sources.getSourceSendIndex(source), false);
    updateEnabling();
}

void SourceSetupDialog::chooseInput(int item)
{
    if (resolve(source) == nullptr)
        return;
    auto& sources = processor.getSourcesManager();
    // The model adapts the objects to the send and announces the change (updateEnabling follows).
    sources.setSourceSendConnection(source, item);
    // Read back from the model instead of using item, so the box shows the connection that is
    // really in force.
    if (auto* box = editor.find<KZ::GUIComboBox>(Ids::inputChoice))
        box->setSelectedItemIndex(sources.getSourceSendIndex(source), false);
    refreshSourcesList(source);
    if (auto* field = editor.find<KZ::GUITextField>(Ids::nameField))
        field->setText(SourceDefaults::shownName(processor.getSourcesManager(), source));
}

// Shows one of two states. On its own inputs the source has its count, buttons and grid free to
// edit; fed by a send, these are locked and the notice takes the grid's place. Controls that do
// not exist yet are skipped, so it can also run while the window is being built.
void SourceSetupDialog::updateEnabling()
{
    if (resolve(source) == nullptr)
        return;
    const bool own = processor.getSourcesManager().getSourceSendIndex(source) == 0;
    if (auto* slider = editor.find<KZ::GUISlider>(Ids::countSlider))
    {
        // Fetches the count from the model first, since connecting a send may have changed it.
        slider->refreshFromSource();
        slider->setEnabledState(own, true, 1.0f);
        slider->setAlpha(own ? 1.0f : 0.5f);
    }
    // The auto-assign button goes with the grid; the others only dim.
    const std::pair<const char*, float> locked[] = {
        { Ids::addObject, 0.5f }, { Ids::removeObject, 0.5f }, { Ids::layoutSave, 0.5f }, { Ids::autoAssign, 0.0f }
    };
    for (const auto& [id, lockedAlpha] : locked)
        if (auto* button = editor.find<KZ::GUIButton>(id))
        {
            button->setInteractive(own);
            button->setAlpha(own ? 1.0f : lockedAlpha);
        }
    if (auto* grid = editor.find<KZ::GUIChannelAssignment>(Ids::grid))
    {
        grid->rebuild();
        grid->setInteractive(own);
        grid->setAlpha(own ? 1.0f : 0.0f);
    }
    if (auto* notice = editor.find<KZ::GUILabel>(Ids::sendNotice))
    {
        auto& sources = processor.getSourcesManager();
        const int send = sources.getSourceSendIndex(source);
        const auto sends = sources.getSends ? sources.getSends() : std::vector<SourcesManager::SendInfo>();
        // Sends are numbered from 1 but stored from 0, so send 2 is sends[1]. An index beyond the
        // list, for instance after a send has disappeared, leaves the notice's text as it was; it
        // is still shown.
        if (send > 0 && send <= static_cast<int>(sends.size()))
            notice->setText({ "Send " + juce::String(send) + ": " + sends[static_cast<size_t>(send - 1)].name
                                  + " feeds this source:",
                              "its objects play that send's channels." },
                            true);
        notice->setVisible(! own, 0);
    }
}

// Brings the slider's count into the model, cut down so that the total stays within the limit. For
// a source that is not the dialog's, or with no window open, just the sources list is refreshed.
void SourceSetupDialog::applyObjectCount(int s)
{
    auto& sources = processor.getSourcesManager();
    auto* data = isOpen() ? resolve(s) : nullptr;
    auto* slider = data != nullptr ? editor.find<KZ::GUISlider>(Ids::countSlider) : nullptr;
    // Only the dialog's own source takes the slider's count.
    if (slider != nullptr)
    {
        const int wanted = sliderCount(*slider);
        // Were maxObjects 64 and the other sources held 60, a wish for 10 is 6 too many and
        // becomes 4. Below the limit the excess is 0 and the wish stands; the maximum in the next
        // line keeps the result from going negative.
        const int excess = std::max(0, wanted + sources.countObjectsExcept(s) - maxObjects);
        const int n = std::max(0, wanted - excess);
        SourceDefaults::setNumObjects(sources, s, n);
        // Puts the handle back to the count that was granted, which may be lower than the one the
        // user set.
        slider->setValue(static_cast<float>(n), false, false);
        if (auto* grid = editor.find<KZ::GUIChannelAssignment>(Ids::grid))
            grid->rebuild();
        data->formatName = "Custom";
    }
    refreshSourcesList(s);
}

// For a count that changed in the model. The slider has to take it over first, because
// applyObjectCount reads the slider and would otherwise write the old count back.
void SourceSetupDialog::refreshObjectCount(int s)
{
    if (isOpen() && resolve(s) != nullptr)
        if (auto* slider = editor.find<KZ::GUISlider>(Ids::countSlider))
            slider->setValue(static_cast<float>(processor.getSourcesManager().getNumObjects(s)), false, false);
    applyObjectCount(s);
}

void SourceSetupDialog::stepObjectCount(int delta)
{
    // A send sets the count of the source it feeds.
    const bool own = resolve(source) != nullptr && processor.getSourcesManager().getSourceSendIndex(source) == 0;
    auto* slider = own ? editor.find<KZ::GUISlider>(Ids::countSlider) : nullptr;
    if (slider == nullptr)
        return;
    // Stays between 1 and the limit, so "-" at 1 keeps 1. The objects of the other sources are not
    // counted here; applyObjectCount does that.
    const int n = juce::jlimit(1, maxObjects, sliderCount(*slider) + delta);
    // Set as if the user had moved the slider, so that its change signal leads to applyObjectCount
    // and a click takes the same way as a drag.
    slider->setValue(static_cast<float>(n), true, true);
}

// Works for any existing source, not just the dialog's, and needs no open window. The list row and
// the panner are refreshed by hand if they are there.
void SourceSetupDialog::setSourceColour(int s, juce::Colour colour)
{
    auto& sources = processor.getSourcesManager();
    if (sources.getSource(s) == nullptr)
        return;
    sources.setSourceColour(s, colour);
    if (auto* list = editor.find<KZ::GUIListBox>(SourcesPageIds::sourcesList))
        list->updateRow(s);
    if (auto* panner = editor.find<KZ::GUIPanner>("panner"))
        panner->updateNow();
}

// Bundles what the layout menu and the file chooser need for one source. Without such a source the
// context comes back with no filter, load or save function set.
PresetMenuContext SourceSetupDialog::makeSpeakerLayoutContext(int s)
{
    auto& sources = processor.getSourcesManager();
    auto* data = sources.getSource(s);
    PresetMenuContext context(data != nullptr ? data->formatHandler.getPresetHandler() : nullptr, &editor);
    context.menuLookAndFeel = &editor.getLookAndFeel();
    if (data == nullptr)
        return context;
    // The menu and the chooser outlive this call: they find the source again by index and identity.
    const auto stillThere = [&sources, s, data] { return sources.getSource(s) == data; };
    context.itemFilter = [&sources, s, stillThere](const juce::File& file) {
        if (! stillThere())
            return false;
        // For a source fed by a send the file is neither parsed nor counted, so each one is
        // offered.
        if (sources.getSourceSendIndex(s) > 0)
            return true;
        // A file that does not parse cannot be loaded: it is listed, not offered.
        const auto xml = juce::parseXML(file);
        if (xml == nullptr)
            return false;
        // The layout's channels would replace this source's objects, so they are added to those of
        // the other sources. A file without the attribute counts as 0 channels.
        return xml->getIntAttribute("numChannels", 0) + sources.countObjectsExcept(s) <= maxObjects;
    };
    context.load = [stillThere, data](const juce::File& file) {
        // The test for the source must come first: data may point to an object that is gone, and
        // until the test has passed it may be compared but not used.
        if (! stillThere() || ! data->formatHandler.loadFile(file))
            return false;
        // Set after loading, because a layout change announced during it runs applyObjectCount,
        // which writes "Custom" into the same field. The other order would lose the file's name.
        data->formatName = file.getFileNameWithoutExtension();
        return true;
    };
    context.save = [stillThere, data](const juce::File& file) {
        if (! stillThere())
            return false;
        auto* handler = data->formatHandler.getPresetHandler();
        return handler != nullptr && handler->savePreset(file);
    };
    return context;
}

void SourceSetupDialog::showSpeakerLayoutMenu(int s, const juce::String& targetId)
{
    if (processor.getSourcesManager().getSource(s) == nullptr)
        return;
    // The button serves as the menu's anchor; if it is not found, the menu gets a null target.
    auto* target = editor.findElement(targetId);
    PresetWidget::showPresetListMenu(makeSpeakerLayoutContext(s),
                                     target != nullptr ? target->getContentComponent() : nullptr);
}

void SourceSetupDialog::saveSpeakerLayout(int s)
{
    if (processor.getSourcesManager().getSource(s) == nullptr)
        return;
    PresetWidget::showSavePresetDialog(makeSpeakerLayoutContext(s));
}

// Updates the list's content first, as the number of rows may have changed, and then the one row
// whose text did. A negative s skips the row.
void SourceSetupDialog::refreshSourcesList(int s)
{
    if (auto* list = editor.find<KZ::GUIListBox>(SourcesPageIds::sourcesList))
    {
        list->updateContent();
        if (s >= 0)
            list->updateRow(s);
    }
}
