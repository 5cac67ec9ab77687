/*
 * Gives element ids as compile-time strings, so that describing an element and looking it up use
 * one spelling. buildMeterGroup passes several of them to findRecord to complete the description,
 * and MeterDisplay passes ids to findElement once the elements exist. Both skip an element whose
 * lookup returns null, so a value that no longer matches makes a reaction vanish without an error.
 */
#pragma once

// Ids of the elements of the output groups (meters, routing, speaker set-up)
// that more than one file names: the description, the behaviour, other groups'
// reactions, the pictures and the tests. A misspelt name then fails to compile.
namespace OutputGroupIds
{
inline constexpr const char* reverbMeterDisplayGroup = "group_reverb_meterDisplay";
// This id and the next three form the output format row, which MeterDisplay lays out again on a
// mode change in either mode.
inline constexpr const char* formatMeterpageLabel = "label_format_meterpage";
inline constexpr const char* speakersetupSelectormeterpageTextLabel = "label_speakersetup_selectormeterpage_text";
inline constexpr const char* speakersetupSelectormeterpageTextImage = "image_speakersetup_selectormeterpage_text";
// Spelt with a capital S and an extra underscore, unlike the row's label and image, so it cannot
// be derived from them by swapping the prefix.
inline constexpr const char* speakerSetupSelectorMeterpageButton = "button_speakerSetup_selector_meterpage";
// This id and the next three form the input format row, which MeterDisplay shows in Classic mode
// only.
inline constexpr const char* informatMeterpageLabel = "label_informat_meterpage";
inline constexpr const char* inspeakersetupSelectormeterpageTextLabel = "label_inspeakersetup_selectormeterpage_text";
inline constexpr const char* inspeakersetupSelectormeterpageTextImage = "image_inspeakersetup_selectormeterpage_text";
inline constexpr const char* inspeakerSetupSelectorMeterpageButton = "button_inspeakerSetup_selector_meterpage";
inline constexpr const char* modeMeterpageComboBox = "comboBox_mode_meterpage";
inline constexpr const char* bmodeMeterpageComboBox = "comboBox_bmode_meterpage";
inline constexpr const char* noAudioLabel = "label_noAudio";
// MeterDisplay looks this element up first in both reactions and returns when it is missing, so
// without it the binaural meter and the format rows are not updated either.
inline constexpr const char* outputMeter = "metering_output";
inline constexpr const char* outputBinMeter = "metering_output_bin";
inline constexpr const char* instanceNameMeterpageLabel = "label_InstanceName_meterpage";
inline constexpr const char* instanceNameMeterpageTextField = "textField_InstanceName_meterpage";
inline constexpr const char* routingGroup = "group_routing";
inline constexpr const char* reverbRoutingButton = "button_reverb_routing";
inline constexpr const char* speakersetupSelectorTextLabel = "label_speakersetup_selector_text";
inline constexpr const char* speakersetupSelectorImage = "image_speakersetup_selector";
// The trailing underscore belongs to the id. The text is also the beginning of
// "button_speakerSetup_selector_meterpage", so a test by prefix would match both buttons.
inline constexpr const char* speakerSetupSelectorButton = "button_speakerSetup_selector_";
inline constexpr const char* speakersetupSaveButton = "button_speakersetup_save";
inline constexpr const char* speakersetupLoadButton = "button_speakersetup_load";
inline constexpr const char* speakersetupOpenfolderButton = "button_speakersetup_openfolder";
inline constexpr const char* speakersetupChannelamountTextField = "textField_speakersetup_channelamount";
inline constexpr const char* speakersetupAddchannelButton = "button_speakersetup_addchannel";
inline constexpr const char* speakersetupRemovechannelButton = "button_speakersetup_removechannel";
inline constexpr const char* modeSpatialgridComboBox = "comboBox_mode_spatialgrid";
inline constexpr const char* speakerLayoutEditorList = "listBox_speakerLayoutEditor";
inline constexpr const char* snapshotsSideRoutingDrawing = "drawing_snapshots_side_routing";
inline constexpr const char* snapshotsBackRoutingDrawing = "drawing_snapshots_back_routing";
inline constexpr const char* speakersetupChannelnameTextField = "textField_speakersetup_channelname";
inline constexpr const char* speakersetupAzimuthTextField = "textField_speakersetup_azimuth";
inline constexpr const char* speakersetupElevationTextField = "textField_speakersetup_elevation";
inline constexpr const char* speakersetupChannelSkipButton = "button_speakersetup_channelSkip";
inline constexpr const char* speakersetupChannelnrLabel = "label_speakersetup_channelnr";
inline constexpr const char* nospeakerlayoutfileMsgLabel = "label_nospeakerlayoutfile_msg";
} // namespace OutputGroupIds
