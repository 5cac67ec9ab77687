/*
 * Places each button's picture strip on the shared sheet, with element ids as names so that
 * dialogs and pictures stay matched, and gathers all strips in one list.
 */
#include "plugin/editor/sources/SourcesSetupPictures.h"

#include "plugin/editor/sources/SourcesDialogIds.h"

namespace SourcesSetupPictures
{
// Regions are twice the drawn size and stack three states: a 120 by 20 button needs 240 by 3 * 40
// = 120.
const Piece sourceAdd { SourcesSetupIds::sourceAdd, { 3010, 0, 240, 120 }, "Add Source" };
const Piece sourceRemove { SourcesSetupIds::sourceRemove, { 3010, 130, 240, 120 }, "Remove" };
const Piece autoAssignAll { SourcesSetupIds::autoAssignAll, { 3010, 260, 240, 120 }, "Assign All" };
const Piece objectAdd { SourcesSetupIds::Row::objectAdd, { 2940, 0, 60, 120 }, "+" };
const Piece objectRemove { SourcesSetupIds::Row::objectRemove, { 2940, 130, 60, 120 }, "-" };
const Piece assign { SourcesSetupIds::Row::assign, { 3260, 0, 120, 120 }, "Inputs" };
const Piece loadLayout { SourcesSetupIds::Row::loadLayout, { 1880, 390, 130, 120 }, "Load" };
const Piece saveLayout { SourcesSetupIds::Row::saveLayout, { 1880, 260, 130, 120 }, "Save" };
const Piece autoAssign { SourcesSetupIds::assignmentAutoAssign, { 2500, 420, 220, 120 }, "Auto Assign" };

// Built on the first call. It holds addresses, so entries refer to the constants above; a new
// piece must be added here too.
const std::vector<const Piece*>& all()
{
    static const std::vector<const Piece*> pieces { &sourceAdd, &sourceRemove, &autoAssignAll, &objectAdd, &objectRemove,
                                                    &assign,    &loadLayout,   &saveLayout,    &autoAssign };
    return pieces;
}
} // namespace SourcesSetupPictures
