#pragma once

// Ids of the elements of the frame's widgets and dialogs (about, presets, errors, help overlays, classic mode)
// that more than one file names: the description, the behaviour, other groups'
// reactions, the pictures and the tests. A misspelt name then fails to compile.
namespace WidgetIds
{
inline constexpr const char* aboutVersionLabel = "label_about_version";
inline constexpr const char* aboutFontLabel = "label_about_font";
inline constexpr const char* aboutHrirLabel = "label_about_hrir";
inline constexpr const char* aboutHrir2Label = "label_about_hrir2";
inline constexpr const char* aboutTourButton = "button_about_tour";
inline constexpr const char* auxmodeonWindow = "dialogWindow_auxmodeon";
inline constexpr const char* auxmodeLabel = "label_auxmode";
inline constexpr const char* okButton = "button_OK";
inline constexpr const char* cancelButton = "button_Cancel";
inline constexpr const char* errorDialog = "dialog_error";
inline constexpr const char* errorLabel = "label_error";
inline constexpr const char* closeErrorButton = "button_closeError";
inline constexpr const char* srcOverViewport = "viewport_srcOver";
inline constexpr const char* srcOverBackImage = "img_srcOver_back";
inline constexpr const char* overBackButton = "button_overBack";
inline constexpr const char* overFwdButton = "button_overFwd";
inline constexpr const char* overCloseButton = "button_overClose";
inline constexpr const char* nopresetfileWindow = "dialogWindow_nopresetfile";
inline constexpr const char* sourceSetupMsgLabel = "label_sourceSetup_msg";
} // namespace WidgetIds
