// The channel assignment dialog of one source: where its objects' audio comes
// from (the plug-in's inputs, ticked per object, or a connected send) and the
// objects' names.
#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIChannelAssignment.h"
#include "framework/gui/GUIComboBox.h"
#include "framework/gui/GUIDialogWindow.h"
#include "framework/gui/GUIDrawing.h"
#include "framework/gui/GUILabel.h"
#include "framework/gui/PluginEditorCommons.h"
#include "link/ConnectionManager.h"
#include "plugin/editor/frame/PageElementIds.h"
#include "plugin/editor/sources/SourcesSetup.h"
#include "plugin/editor/sources/SourcesSetupDescription.h"
#include "plugin/editor/widgets/WidgetDialogs.h"
#include "plugin/model/SourceDefaults.h"
#include "plugin/model/SourcesManager.h"
#include "plugin/processor/PluginProcessor.h"

#include <algorithm>

namespace
{
namespace Ids = SourcesSetupIds;
namespace Description = SourcesSetupDescription;
using WidgetDialogs::addToSetup;
} // namespace

// Looks the box up on every call instead of keeping a pointer. The result is null while the dialog
// is closed or its combo box has not been built yet, so callers must test it.
KZ::GUIComboBox* SourcesSetup::findInputChoice() const
{
    return dynamic_cast<KZ::GUIComboBox*>(editor.findElement(Ids::assignmentInput));
}

// Opens the dialog for one source and builds its elements from the description, wiring each to the
// model. Does nothing for an index outside the model or while an assignment dialog is already
// open, so one source at a time is assigned.
void SourcesSetup::showChannelAssignment(int source)
{
    if (source < 0 || source >= sources().getNumSources() || editor.findElement(assignmentId) != nullptr)
        return;
    auto* dialog = WidgetDialogs::open(editor, assignmentId, Description::assignmentSize,
                                       Description::assignmentBackground, Description::assignmentTitle);
    if (dialog == nullptr)
        return;
    // Set before any element is built: the callbacks below take no source of their own but read
    // this member when they run.
    assignedSource = source;
    // Back to -1 on closing, the value the handlers here test for before they touch the model.
    dialog->onClose.connect(this, [this] { assignedSource = -1; });

    auto a = Description::assignment(SourceDefaults::shownName(sources(), source));
    editor.createElementAndLayout<KZ::GUILabel>(a.name);
    editor.createElementAndLayout<KZ::GUILabel>(a.inputLabel);
    a.input.onSelect = [this](int index) { chooseInput(index); };
    // Item positions match linkedSendOf: 0 is the plug-in's own inputs, 1 the first connected
    // send, so no conversion is needed.
    a.input.selectedIndex = [this] { return assignedSource >= 0 ? linkedSendOf(assignedSource) : 0; };
    editor.createElementAndLayout<KZ::GUIComboBox>(a.input);

    // These end with the window.
    auto& link = processor.getConnectionManager();
    // A send's new name can appear in three places: the input choice, the dialog's heading and the
    // source's row in the setup list. The choice is refilled first; the other two need a valid
    // assigned source.
    link.instanceNameChanged.connect(dialog, [this](std::int64_t, const juce::String&) {
        refreshInputChoices();
        if (assignedSource < 0)
            return;
        if (auto* label = editor.find<KZ::GUILabel>(Ids::assignmentName))
            label->setText({ "Source: " + SourceDefaults::shownName(sources(), assignedSource) }, true);
        if (auto* list = findList(listId))
            list->updateRow(assignedSource);
    });
    link.clientListChanged.connect(dialog, [this] { refreshInputChoices(); });
    link.configurationChanged.connect(dialog, [this](int) { refreshInputChoices(); });
    // Fills the still empty choice. This also runs updateAssignmentControls before the button and
    // grid exist; their lookups give null and are skipped, which is why the function ends by
    // calling it again.
    refreshInputChoices();
    // The signal's source index is ignored: the controls are worked out afresh for the assigned
    // source, whichever source changed.
    sources().sourceConnectionChanged.connect(dialog, [this](int) { updateAssignmentControls(); });

    editor.createElementAndLayout<KZ::GUIDrawing>(a.back);

    addToSetup<KZ::GUIButton>(a.autoAssign.setup, [this](KZ::GUIButton& b) {
        b.clicked.connect(this, [this](const juce::MouseEvent&) {
            if (assignedSource >= 0 && assignedSource < sources().getNumSources())
                sources().autoAssignInputChannels(assignedSource);
        });
    });
    editor.createElementAndLayout<KZ::GUIButton>(a.autoAssign);

    auto& grid = a.grid;
    grid.getChannelNames = [this] {
        return assignedSource >= 0 ? sources().getObjectNames(assignedSource) : std::vector<juce::String>();
    };
    // One flag per plug-in input, cut to the current input count. The list is empty when no source
    // is assigned or the model has no input count callback.
    grid.getAvailableInputs = [this] {
        std::vector<bool> free;
        if (assignedSource < 0 || ! sources().getNumInputChannels)
            return free;
        const auto bits = sources().getFreeInputChannels(assignedSource);
        for (int c = 0; c < sources().getNumInputChannels(); ++c)
            free.push_back(bits[c]);
        return free;
    };
    grid.getAssignedInputs = [this] {
        return assignedSource >= 0 ? sources().getObjectChannelList(assignedSource) : std::vector<int>();
    };
    grid.setupInputLabel = [this](KZ::GUILabel& label, int c) { setupInputHint(label, c); };
    if (auto* element = editor.createElementAndLayout<KZ::GUIChannelAssignment>(grid))
    {
        element->inputAssigned.connect(this, [this](int object, int channel) {
            if (assignedSource >= 0)
                sources().setObjectInputChannel(assignedSource, object, channel);
        });
        element->channelRenamed.connect(this, [this](int object, const juce::String& text) { renameObject(object, text); });
        // The grid itself owns this connection, because the handler holds a bare pointer to it.
        sources().sourcesChanged.connect(element, [element] { element->requestRefresh(); });
        // A host may change the buses off the message thread: the grid is rebuilt there.
        processor.channelsChanged.connect(element, [this, owner = juce::Component::SafePointer<KZ::PluginEditorCommons>(&editor),
                                                    guard = std::weak_ptr<bool>(alive)] {
            // By the time this runs the editor, the dialog or this object may be gone. The owner
            // pointer covers the editor, the grid is looked up again by id instead of captured,
            // and `this` is used only once the guard still locks and reads true.
            juce::MessageManager::callAsync([this, owner, guard] {
                if (owner == nullptr || owner->isClosed())
                    return;
                if (auto* grid = dynamic_cast<KZ::GUIChannelAssignment*>(owner->findElement(gridId)))
                    grid->rebuild();
                if (const auto flag = guard.lock(); flag != nullptr && *flag)
                    updateAssignmentNotices();
            });
        });
    }
    editor.createElementAndLayout<KZ::GUILabel>(a.sendNotice);
    editor.createElementAndLayout<KZ::GUILabel>(a.fullNotice);
    sources().sourcesChanged.connect(dialog, [this] { updateAssignmentNotices(); });
    updateAssignmentControls();
}

// Refills the input choice from the connected clients, then restores the selection from the model,
// since clearing the box dropped it.
void SourcesSetup::refreshInputChoices()
{
    auto* box = findInputChoice();
    if (box == nullptr || assignedSource < 0)
        return;
    box->clear();
    box->addItem("Tessaril", 1);
    const auto& clients = processor.getConnectionManager().getClients();
    const int others = sources().countObjectsExcept(assignedSource);
    for (size_t i = 0; i < clients.size(); ++i)
    {
        const auto& client = clients[i];
        const int index = static_cast<int>(i) + 1;
        // Item ids run one ahead of positions because the plug-in's entry holds position 0 with id
        // 1. The first client gets position 1, id 2 and a text starting "1: ".
        box->addItem(juce::String(index) + ": " + client.instanceName, index + 1);
        // A send whose objects would pass the object limit is shown, not offered.
        const int objects = client.groups.empty() ? 0 : static_cast<int>(client.groups.front().objects.size());
        if (objects > 0 && objects + others > SourcesManager::maxObjects)
            box->setItemEnabled(index, false);
    }
    box->setSelectedItemIndex(linkedSendOf(assignedSource), false);
    box->requestRefresh(true);
    updateAssignmentControls();
}

void SourcesSetup::chooseInput(int itemIndex)
{
    const int source = assignedSource;
    if (source < 0 || source >= sources().getNumSources())
        return;
    // A send that no longer fits is refused by the model, which leaves the source on its own inputs.
    sources().setSourceSendConnection(source, itemIndex);
    // The selection is read back from the model, not taken from itemIndex, so after a refusal the
    // box returns to entry 0.
    if (auto* box = findInputChoice())
        box->setSelectedItemIndex(linkedSendOf(source), false);
    rebuildList(SourcesPageIds::sourcesList);
    if (auto* list = findList(listId))
        list->updateRow(source);
    if (auto* label = dynamic_cast<KZ::GUILabel*>(editor.findElement(Ids::assignmentName)))
        label->setText({ "Source: " + SourceDefaults::shownName(sources(), source) }, false);
    updateAssignmentControls();
}

// Shows the auto-assign button and the grid only while the source uses the plug-in's inputs.
// Interaction is switched along with alpha, so that the transparent controls do not react to the
// mouse.
void SourcesSetup::updateAssignmentControls()
{
    if (assignedSource < 0)
        return;
    const bool own = linkedSendOf(assignedSource) == 0;
    if (auto* button = dynamic_cast<KZ::GUIButton*>(editor.findElement(Ids::assignmentAutoAssign)))
    {
        button->setInteractive(own);
        button->setAlpha(own ? 1.0f : 0.0f);
    }
    if (auto* grid = dynamic_cast<KZ::GUIChannelAssignment*>(editor.findElement(gridId)))
    {
        grid->rebuild();
        grid->setInteractive(own);
        grid->setAlpha(own ? 1.0f : 0.0f);
    }
    updateAssignmentNotices();
    refreshRows();
}

void SourcesSetup::updateAssignmentNotices()
{
    if (assignedSource < 0 || assignedSource >= sources().getNumSources())
        return;
    // Hides the label when its first line is empty. `lines` must hold at least one string, as
    // front() is read unconditionally.
    const auto show = [this](const char* id, std::vector<juce::String> lines) {
        auto* label = dynamic_cast<KZ::GUILabel*>(editor.findElement(id));
        if (label == nullptr)
            return;
        const bool shown = ! lines.front().isEmpty();
        label->setText(lines, true);
        label->setVisible(shown, 0);
    };

    const int send = linkedSendOf(assignedSource);
    const auto sends = sources().getSends ? sources().getSends() : std::vector<SourcesManager::SendInfo>();
    // `send` is 1-based, so its entry is at send - 1. The upper bound matters because the list is
    // empty when the model has no getSends callback; the notice is then hidden.
    if (send > 0 && send <= static_cast<int>(sends.size()))
        show(Ids::assignmentSendNotice,
             { "Send " + juce::String(send) + ": " + sends[static_cast<size_t>(send - 1)].name
                   + " feeds this source: its objects play that send's channels.",
               "Choose \"Tessaril\" as the input to give them the plug-in's inputs instead." });
    else
        show(Ids::assignmentSendNotice, { {}, {} });

    // Objects still without an input while no input is left that they could take.
    juce::String full;
    if (send == 0)
    {
        const int inputs = sources().getNumInputChannels ? sources().getNumInputChannels() : 0;
        const auto channels = sources().getObjectChannelList(assignedSource);
        const auto free = sources().getFreeInputChannels(assignedSource);
        // A channel below 0 or past the last input counts as no input: with 4 inputs, channels 0,
        // 1, -1 and 7 give 2 objects without one.
        const int without = static_cast<int>(std::count_if(channels.begin(), channels.end(),
                                                           [inputs](int c) { return c < 0 || c >= inputs; }));
        int open = 0;
        // Inputs this source already uses are not open, even if flagged free. With 2 inputs, both
        // flagged, objects on 0, 1 and -1 leave none open and the notice appears; objects on 0 and
        // -1 leave input 1 open and it does not.
        for (int c = 0; c < inputs; ++c)
            if (free[c] && std::find(channels.begin(), channels.end(), c) == channels.end())
                ++open;
        const auto objects = juce::String(without) + (without == 1 ? " object has" : " objects have");
        if (without > 0 && inputs == 0)
            full = "The plug-in has no inputs: " + objects + " no input.";
        else if (without > 0 && open == 0)
            full = "All " + juce::String(inputs) + " inputs are taken: " + objects
                   + " no input. Free inputs in other sources or give the plug-in more.";
    }
    // `full` is still empty when a send feeds the source, or when nothing is lacking, and that
    // hides the notice.
    show(Ids::assignmentFullNotice, { full });
}

void SourcesSetup::setupInputHint(KZ::GUILabel& label, int input)
{
    // Inputs count from 0 in the model and from 1 on screen, so input 0 reads "1" unless a type
    // name replaces it.
    auto text = juce::String(input + 1);
    // The channel names say more than numbers when there is one input bus to name them.
    if (sources().getInputChannelTypeName)
        if (const auto type = sources().getInputChannelTypeName(input); type.isNotEmpty())
            text = type;
    label.setHint({ -198, -30, 160, 20 }, {}, { text }, assignmentId);
}

// Passes a name typed in the grid to the model. The object index is checked against the current
// count before it is used to index the names.
void SourcesSetup::renameObject(int object, const juce::String& name)
{
    const int source = assignedSource;
    if (source < 0 || object < 0 || object >= sources().getNumObjects(source))
        return;
    const auto names = sources().getObjectNames(source);
    // An unchanged name stops here, so leaving the text as it was neither marks the state changed
    // nor resends the layout.
    if (names[static_cast<size_t>(object)] == name)
        return;
    // The model marks the state changed and resends the MPEG-H source layout.
    sources().setObjectName(source, object, name);
}
