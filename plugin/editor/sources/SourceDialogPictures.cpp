/*
 * Gives each button's element id, its region on the sheet and its caption, plus a table for code
 * that goes through all five.
 */
#include "plugin/editor/sources/SourceDialogPictures.h"

#include "plugin/editor/sources/SourcesDialogIds.h"

namespace SourceDialogPictures
{
// The 120 high strip holds three pictures of 60 by 40, each shown at 30 by 20.
const Piece addObject { SourceSetupDialogIds::addObject, { 2940, 0, 60, 120 }, "+" };
const Piece removeObject { SourceSetupDialogIds::removeObject, { 2940, 130, 60, 120 }, "-" };
const Piece layoutMenu { SourceSetupDialogIds::layoutMenu, { 1880, 390, 130, 120 }, "Load" };
const Piece layoutSave { SourceSetupDialogIds::layoutSave, { 1880, 260, 130, 120 }, "Save" };
const Piece autoAssign { SourceSetupDialogIds::autoAssign, { 2500, 420, 220, 120 }, "Auto Assign" };

const Piece* const all[5] = { &addObject, &removeObject, &layoutMenu, &layoutSave, &autoAssign };
} // namespace SourceDialogPictures
