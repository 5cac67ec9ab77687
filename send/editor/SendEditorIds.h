#pragma once

// Ids of the elements of the send's editor (its panel and about window)
// that more than one file names: the description, the behaviour, other groups'
// reactions, the pictures and the tests. A misspelt name then fails to compile.
namespace SendEditorIds
{
inline constexpr const char* mainGroup = "group_main";
inline constexpr const char* gainSlider = "slider_gain";
inline constexpr const char* aboutWindowButton = "button_aboutWindow";
inline constexpr const char* aboutWindow2Button = "button_aboutWindow2";
inline constexpr const char* optListBImage = "image_OptList_b";
inline constexpr const char* optListBrcImage = "image_OptList_brc";
inline constexpr const char* nameTextField = "textfield_name";
inline constexpr const char* noAudioLabel = "label_noAudio";
inline constexpr const char* passButton = "button_pass";
inline constexpr const char* delayTextField = "textfield_delay";
inline constexpr const char* aboutWindow = "dialogWindow_about";
inline constexpr const char* aboutFontLabel = "label_about_font";
inline constexpr const char* defaultgainTextField = "textfield_defaultgain";
inline constexpr const char* delayLabel = "label_delay";
} // namespace SendEditorIds
