#pragma once

// Ids of the sources dialogs' elements, named once for their descriptions,
// their behaviour, their picture cuts and their tests. The dialogs give some
// of their own elements the same texts: each dialog's names stand apart.

// The "Source Setup" dialog of one source.
namespace SourceSetupDialogIds
{
inline constexpr const char* dialog = "dialogWindow_sourceSetup";
inline constexpr const char* nameLabel = "label_sourceSetup_name";
// The name field's frame: left end, middle, right end.
inline constexpr const char* nameFrame[] = { "image_ssname_1", "image_ssname_2", "image_ssname_3" };
inline constexpr const char* nameField = "textField_sourceSetup_name";
inline constexpr const char* inputLabel = "label_sourceSetup_inp";
inline constexpr const char* inputChoice = "comboBox_sourceSetup_input";
inline constexpr const char* countLabel = "label_sourceSetup_format";
inline constexpr const char* countSlider = "slider_sourceSetup_channelcount";
inline constexpr const char* countBack = "drawing_chancount_back";
inline constexpr const char* addObject = "button_sourceSetup_format_add";
inline constexpr const char* removeObject = "button_sourceSetup_format_del";
inline constexpr const char* layoutMenu = "button_sourceSetup_format";
inline constexpr const char* layoutSave = "button_sourceSetup_formatsave";
inline constexpr const char* gridBack = "drawing_sourcessetup_back";
inline constexpr const char* autoAssign = "button_sourcelist_autoassign";
inline constexpr const char* grid = "sourceSetup_channelselector";
inline constexpr const char* sendNotice = "label_sourceSetup_send";
inline constexpr const char* positioningLabel = "label_sourceSetup_pos";
inline constexpr const char* positioning = "comboBox_sourceSetup_positioning";
inline constexpr const char* listenerDirection = "comboBox_sourceSetup_ldir";
inline constexpr const char* colour = "colourSelector_sourceSetup";
} // namespace SourceSetupDialogIds

// The batch "Sources Setup" dialog, its rows, its channel assignment and its
// "Maximum of Objects reached" notice.
namespace SourcesSetupIds
{
inline constexpr const char* dialog = "dialogWindow_sourcessetup";
inline constexpr const char* sourceAdd = "button_sourcessetup_sourceAdd";
inline constexpr const char* sourceRemove = "button_sourcessetup_sourceRem";
inline constexpr const char* autoAssignAll = "button_sourcessetup_sourcesAutoAssignAll";
inline constexpr const char* back = "drawing_sourcessetup_back";
inline constexpr const char* list = "listBox_sourcessetup_sources";

inline constexpr const char* maxObjects = "dialogWindow_maxSrc";
inline constexpr const char* maxObjectsText = "label_maxSrc";

// A row's elements: the row element's id followed by one of these.
namespace Row
{
inline constexpr const char* selection = "selection";
inline constexpr const char* colourStrip = "colour";
inline constexpr const char* number = "label__srcnr";
inline constexpr const char* nameLabel = "label_sourceSetup_name";
inline constexpr const char* nameBack = "drawing_tfname_back";
inline constexpr const char* name = "textField_sourceSetup_name";
inline constexpr const char* countLabel = "label_sourceSetup_format";
inline constexpr const char* objectAdd = "button_sourceSetup_format_add";
inline constexpr const char* objectRemove = "button_sourceSetup_format_del";
inline constexpr const char* countBack = "drawing_tfcnt_back";
inline constexpr const char* count = "slider_sourceSetup_channelcount";
inline constexpr const char* assign = "button_sourceSetup_assign";
inline constexpr const char* loadLayout = "button_sourceSetup_format";
inline constexpr const char* saveLayout = "button_sourceSetup_formatsave";
inline constexpr const char* positioningLabel = "label_sourceSetup_pos";
inline constexpr const char* positioning = "comboBox_sourceSetup_positioning";
inline constexpr const char* listenerDirection = "comboBox_sourceSetup_ldir";
inline constexpr const char* colour = "colourSelector_sourceSetup";
} // namespace Row

// The channel assignment dialog of one source.
inline constexpr const char* assignment = "dialogWindow_sourcessetup_channelAssignment";
inline constexpr const char* assignmentName = "label_sourceSetup_channelAssignment_name";
inline constexpr const char* assignmentInputLabel = "label_sourceSetup_inp";
inline constexpr const char* assignmentInput = "comboBox_sourceSetup_input";
inline constexpr const char* assignmentBack = "drawing_assign_back";
inline constexpr const char* assignmentAutoAssign = "button_sourcesetup_autoassign";
inline constexpr const char* assignmentGrid = "sourceSetup_channelAssignment_channelselector";
inline constexpr const char* assignmentSendNotice = "label_sourceSetup_channelAssignment_send";
inline constexpr const char* assignmentFullNotice = "label_sourceSetup_channelAssignment_full";
} // namespace SourcesSetupIds
