#pragma once

namespace TessarilTest
{
// Points HOME, the XDG folders and the program folder of this test process at
// a fresh temporary folder, removed again when the process ends, so that no
// test reads or writes the user's files (installed presets and layouts
// included). Call first thing in main, before any thread starts.
void useTemporaryUserFolders();
} // namespace TessarilTest
