#include "plugin/editor/sources/SourceDialogPictures.h"

namespace SourceDialogPictures
{
const Piece addObject { "button_sourceSetup_format_add", { 2940, 0, 60, 120 }, "+" };
const Piece removeObject { "button_sourceSetup_format_del", { 2940, 130, 60, 120 }, "-" };
const Piece layoutMenu { "button_sourceSetup_format", { 1880, 390, 130, 120 }, "Load" };
const Piece layoutSave { "button_sourceSetup_formatsave", { 1880, 260, 130, 120 }, "Save" };
const Piece autoAssign { "button_sourcelist_autoassign", { 2500, 420, 220, 120 }, "Auto Assign" };

const Piece* const all[5] = { &addObject, &removeObject, &layoutMenu, &layoutSave, &autoAssign };
} // namespace SourceDialogPictures
