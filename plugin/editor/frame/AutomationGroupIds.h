/*
 * Holds the id strings through which descriptions and behaviour find the same element at run time.
 * The compiler checks the constant's name but not its text, so two constants with equal text would
 * go unnoticed.
 */
#pragma once

// Ids of the elements of the automation and snapshot groups and their dialogs
// that more than one file names: the description, the behaviour, other groups'
// reactions, the pictures and the tests. A misspelt name then fails to compile.
namespace AutomationGroupIds
{
// The text before the first underscore tells the kind of element, such as group, listBox, drawing
// or button; keep to it for new ids.
inline constexpr const char* automationGroup = "group_automation";
inline constexpr const char* automationList = "listBox_automation";
inline constexpr const char* listboxAutomationSideDrawing = "drawing_listbox_automation_side";
inline constexpr const char* automationDrawing = "drawing_automation";
// Parent of the snapshot buttons, the list and both panels, so these records all depend on this
// one text.
inline constexpr const char* snapshotsGroup = "group_snapshots";
inline constexpr const char* snapshotsSideDrawing = "drawing_snapshots_side";
// Also the reference from which the two snapshot panels compute their bounds.
inline constexpr const char* snapshotsList = "listBox_snapshots";
inline constexpr const char* snapshotsBackDrawing = "drawing_snapshots_back";
// The snapshots tab record takes its id from the name of its picture piece, while its set-up
// searches for this constant. The two texts must be equal, or the button is drawn but gets no
// behaviour.
inline constexpr const char* reverbSnapshotsButton = "button_reverb_snapshots";
inline constexpr const char* reverbAutomationButton = "button_reverb_automation";
// The add, insert and delete buttons follow the same rule: their picture names and these ids have
// to match for the click handlers to be attached.
inline constexpr const char* addSnapshotButton = "button_addSnapshot";
inline constexpr const char* insertSnapshotButton = "button_insertSnapshot";
inline constexpr const char* deleteSnapshotButton = "button_deleteSnapshot";
inline constexpr const char* addLaneGroupButton = "button_addLaneGroup";
inline constexpr const char* removeLaneGroupButton = "button_removeLaneGroup";
inline constexpr const char* addAutomationParamToSelectedButton = "button_addAutomationParamToSelected";
inline constexpr const char* removeAutomationParamButton = "button_removeAutomationParam";
inline constexpr const char* lanesetupOKButton = "button_lanesetupOK";
inline constexpr const char* automatedWindow = "dialogWindow_automated";
inline constexpr const char* automatedLabel = "label_automated";
inline constexpr const char* notautomatableWindow = "dialogWindow_notautomatable";
inline constexpr const char* automationerrorLabel = "label_automationerror";
inline constexpr const char* automationParamGroupComboBox = "comboBox_automationParamGroup";
inline constexpr const char* laneGroupAudioParameterComboBox = "comboBox_laneGroupAudioParameter";
inline constexpr const char* automationParametersAvailableList = "listBox_automationParametersAvailable";
inline constexpr const char* automationParametersInLaneList = "listBox_automationParametersInLane";
inline constexpr const char* lanegroupsetupLanegroupLabel = "label_lanegroupsetup_lanegroup";
inline constexpr const char* automViewAudioparamSlider = "slider_automView_audioparam";
} // namespace AutomationGroupIds
