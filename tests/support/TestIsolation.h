#pragma once

namespace TestSupport
{
// Gives this process a machine of its own before any plug-in or link object
// exists: an empty program folder (presets, layouts), its own HOME and XDG
// folders, a private runtime folder (the link's pipes) and a link port no other
// run on the machine is using, so a test run never meets a user's DAW, their
// files or another test run. Removes
// the folders, and the named segments and markers the link left under this
// run's private names, when the process exits. Child processes (a second
// process of a test, the command-line host) inherit it and leave it alone.
void isolateFromTheMachine();

// For link objects that run on a magic of their own (fuzz targets): their marker
// and segments are removed at exit as well.
void removeChannelNamesAtExit(unsigned magic);
} // namespace TestSupport
