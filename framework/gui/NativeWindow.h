#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the toolkit does not tell about a component's window on the desktop.
// On X11: read from and set on the server directly. Elsewhere: the toolkit's
// own view (visible and not minimised) and nothing to set. Message thread only.
namespace KZ::NativeWindow
{
// Whether the component's window shows on the screen: the toolkit shows it,
// and on X11 the server reports it viewable, which a window is not once any
// window it is embedded in is unmapped (a host hiding its plug-in window).
bool isShowingOnScreen(juce::Component& component);

// Takes a top-level component's window off the screen or puts it back, on
// the desktop only: the component stays visible for the toolkit (a modal
// dialog keeps its modal state). At once on X11, not when a buffer is flushed.
void setOnScreen(juce::Component& window, bool shown);

// Asks the window manager to keep the dialog's window above the top-level
// window that holds the owner (the host's window for an embedded editor),
// and only above that one: minimised, restored and stacked with it.
void keepAbove(juce::Component& dialog, juce::Component& owner);

// Stacks the windows of the modal components on the screen in their modal
// order, the newest on top, when the server has them otherwise. The toolkit's
// own restack after a modal loop (a menu) ends puts the second window above
// the first on X11, so a dialog opened from another lay under its opener.
void stackModalWindows();
} // namespace KZ::NativeWindow
