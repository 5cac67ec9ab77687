#pragma once

#include "framework/core/Signals.h"
#include "plugin/editor/sources/SourcesDialogIds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace KZ
{
class PluginEditorCommons;
}
class PluginProcessor;
class SourceData;
struct PresetMenuContext;

// The "Source Setup" dialog of one source: its name, where its audio comes
// from (the plug-in's inputs or a send), its objects and their inputs, its
// speaker layout, its positioning and its colour. Every edit goes straight
// to the sources model; the dialog keeps nothing but the source's index and
// identity. It follows the source when an earlier source is removed and
// closes when its own source goes or the whole state is restored, so no
// callback ever acts on another source. Built when shown, gone when closed.
// Message thread only.
class SourceSetupDialog : public KZ::Receiver
{
public:
    static constexpr const char* dialogId = SourceSetupDialogIds::dialog;
    static constexpr int maxObjects = 256;

    SourceSetupDialog(KZ::PluginEditorCommons& editor, PluginProcessor& processor);
    ~SourceSetupDialog() override;

    // Builds and opens the dialog for the source (an open one is replaced);
    // a source that does not exist opens nothing.
    void show(int source);
    // Removes the dialog after the running handler has returned.
    void close();
    bool isOpen() const;
    // The source the open dialog edits; -1 when closed or its source has gone.
    int getSource() const;

    // Takes the count from the dialog's slider when the dialog is open for
    // this source, keeps all sources within maxObjects, and refreshes the
    // sources list (alone, when the dialog is closed or shows another source).
    void applyObjectCount(int source);
    // The slider follows the model, then applyObjectCount.
    void refreshObjectCount(int source);
    // The add and remove buttons: one object more or less, 1 to maxObjects.
    void stepObjectCount(int delta);
    void setSourceColour(int source, juce::Colour colour);
    // The speaker-layout files of the source's layout folder, shown at the
    // element targetId; a choice loads the file into the source's objects.
    void showSpeakerLayoutMenu(int source, const juce::String& targetId);
    void saveSpeakerLayout(int source);
    // What the layout menu offers: a layout is enabled when the source is fed
    // by a connected send, or when its channels fit beside the other sources.
    PresetMenuContext makeSpeakerLayoutContext(int source);

    // The input choice: 0 the plug-in's inputs, k the k-th connected send.
    void chooseInput(int item);
    void rebuildInputChoices();
    // Object controls and grid take input only while the source has its own inputs.
    void updateEnabling();

private:
    void build();
    void buildNameRow();
    void buildInputRow();
    void buildObjectRows();
    void buildGrid();
    void buildPositioningRow();
    void buildColourRow();
    void connectModel();
    void applyName(const juce::String& name);
    void refreshSourcesList(int source);
    void postToDialog(std::function<void()> action);
    SourceData* resolve(int source) const;

    KZ::PluginEditorCommons& editor;
    PluginProcessor& processor;
    // What the open dialog edits: the index, kept up to date on removals,
    // and the source object, checked at every use.
    int source = -1;
    SourceData* identity = nullptr;
    bool gridRebuildPosted = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
