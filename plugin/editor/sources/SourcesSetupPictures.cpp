#include "plugin/editor/sources/SourcesSetupPictures.h"

namespace SourcesSetupPictures
{
const Piece sourceAdd { "button_sourcessetup_sourceAdd", { 3010, 0, 240, 120 }, "Add Source" };
const Piece sourceRemove { "button_sourcessetup_sourceRem", { 3010, 130, 240, 120 }, "Remove" };
const Piece autoAssignAll { "button_sourcessetup_sourcesAutoAssignAll", { 3010, 260, 240, 120 }, "Assign All" };
const Piece objectAdd { "button_sourceSetup_format_add", { 2940, 0, 60, 120 }, "+" };
const Piece objectRemove { "button_sourceSetup_format_del", { 2940, 130, 60, 120 }, "-" };
const Piece assign { "button_sourceSetup_assign", { 3260, 0, 120, 120 }, "Inputs" };
const Piece loadLayout { "button_sourceSetup_format", { 1880, 390, 130, 120 }, "Load" };
const Piece saveLayout { "button_sourceSetup_formatsave", { 1880, 260, 130, 120 }, "Save" };
const Piece autoAssign { "button_sourcesetup_autoassign", { 2500, 420, 220, 120 }, "Auto Assign" };

const std::vector<const Piece*>& all()
{
    static const std::vector<const Piece*> pieces { &sourceAdd, &sourceRemove, &autoAssignAll, &objectAdd, &objectRemove,
                                                    &assign,    &loadLayout,   &saveLayout,    &autoAssign };
    return pieces;
}
} // namespace SourcesSetupPictures
