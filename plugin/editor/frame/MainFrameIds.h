#pragma once

// Ids of the elements of the main frame (tabs, preset bar, about buttons)
// that more than one file names: the description, the behaviour, other groups'
// reactions, the pictures and the tests. A misspelt name then fails to compile.
namespace MainFrameIds
{
inline constexpr const char* mainGroup = "group_main";
inline constexpr const char* resizeImage = "image_resize";
inline constexpr const char* aboutWindowButton = "button_aboutWindow";
inline constexpr const char* aboutWindow2Button = "button_aboutWindow2";
inline constexpr const char* mainButtonsGroup = "group_main_buttons";
inline constexpr const char* sourceHandlingWindowButton = "button_sourceHandlingWindow";
inline constexpr const char* reverbParamWindowButton = "button_reverbParamWindow";
inline constexpr const char* presetdisplayImage = "image_presetdisplay";
inline constexpr const char* presetPreviousButton = "button_presetPrevious";
inline constexpr const char* presetButton = "button_preset";
inline constexpr const char* presetNextButton = "button_presetNext";
inline constexpr const char* presetOptionsButton = "button_presetOptions";
} // namespace MainFrameIds
