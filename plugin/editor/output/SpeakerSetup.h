#pragma once

#include "framework/core/Signals.h"
#include "framework/gui/GUIListBox.h"
#include "plugin/editor/frame/OutputGroupIds.h"
#include "plugin/editor/widgets/PresetWidget.h"

#include <map>
#include <optional>

namespace KZ
{
class PluginEditorCommons;
}
class PluginProcessor;
class OutputChannelLayoutManager;

// The rows of "listBox_speakerLayoutEditor": one per output speaker, with its
// number, an editable name, azimuth and elevation and a Skip switch that
// stops rendering to it. Also keeps the speaker-layout menus' context, the
// channel-count field in step, and tells the user once when a layout named
// by a restored state could not be loaded. Message thread only.
class SpeakerSetup : public KZ::GUIListBoxModel, public KZ::Receiver
{
public:
    static constexpr int rowHeight = 30;
    static constexpr int rowStep = 33;
    static constexpr int maxNameLength = 20;
    static constexpr int maxAzimuthLength = 6;
    static constexpr int maxElevationLength = 5;
    static constexpr int maxChannels = 256;
    // Row elements with their own label-atlas areas ("sschannelazi0" ...).
    static constexpr int rowsWithAreas = 64;
    static constexpr const char* listId = OutputGroupIds::speakerLayoutEditorList;
    static constexpr const char* alertId = "dialogWindow_nospeakerlayoutfile";

    SpeakerSetup(KZ::PluginEditorCommons& editor, PluginProcessor& processor);
    ~SpeakerSetup() override;

    // Once the elements exist: becomes the list's model, fills it and shows a
    // restore's missing layout.
    void connectElements();
    void updateChannelCount(bool suspendDrawing);
    // Clamped to 1..256; the list and the field follow.
    void setChannelCount(int count);
    void setSpeakerName(int row, const juce::String& text);
    void setSpeakerAzimuth(int row, const juce::String& text);
    void setSpeakerElevation(int row, const juce::String& text);
    void onSpeakerToggled(int row, bool skip);
    void showNoSpeakerLayoutAlert();

    // What the speaker-layout menus and choosers work on.
    PresetMenuContext& getPresetMenu() noexcept { return presetMenu; }
    PresetMenuContext themedPresetMenu() const;

    // Leading digits of the text, 0 without any.
    static int parseChannelCount(const juce::String& text);
    // The text's decimal value limited to +-limit; 0 without a number.
    static float parseAngle(const juce::String& text, float limit);
    // Up to 6 significant digits, no trailing zeros.
    static juce::String formatAngle(float degrees);
    // Where a chosen save file may be written: a plain ".xml" file name
    // inside the folder (its sub-folders included); none for anything else.
    static std::optional<juce::File> saveTarget(const juce::File& folder, const juce::File& chosen);

    int getNumRows() override;
    int getRowHeight(int) override { return rowHeight; }
    int getRowPosition(int row, int, const std::vector<const KZ::AlignerReference*>&) override { return rowStep * row; }
    bool isRowSelected(int) override { return false; }
    bool canSelectRow(int) override { return false; }
    void createRowContent(int row, const KZ::ElementDescription& rowDescription, int layer) override;
    void refreshRow(int row, const KZ::ElementDescription& rowDescription) override;
    void setRowSelected(int, bool) override {}

private:
    KZ::GUIListBox* findList() const;
    int rowShownBy(const juce::String& rowElementId) const;
    bool isSpeaker(int row) const;

    KZ::PluginEditorCommons& editor;
    PluginProcessor& processor;
    OutputChannelLayoutManager& output;
    PresetMenuContext presetMenu;
    std::map<juce::String, int> shownRows;
};
