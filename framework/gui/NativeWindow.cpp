/*
 * Reads and changes desktop window state directly on the X server for Linux and BSD, over one
 * private connection; on other platforms the toolkit's peer answers and the stacking calls do
 * nothing. Components are first turned into native windows, and without a connection or a window
 * the functions fall back to the toolkit or leave things as they are. Stacking work then climbs to
 * the top-level window, since an embedded window is not a child of the root.
 */
#include "framework/gui/NativeWindow.h"

#include <algorithm>
#include <vector>

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace KZ::NativeWindow
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// A connection of our own, used on the message thread only and kept for the
// process: asking the toolkit's would mean its internal headers.
Display* connection()
{
    // Opened once, on first use; a failed open stays null for the process, so callers test for it.
    static Display* const display = XOpenDisplay(nullptr);
    return display;
}

::Window windowOf(juce::Component& component)
{
    // A child component yields the peer of the window that contains it; zero means it is on no
    // window yet.
    auto* peer = component.getPeer();
    return peer != nullptr ? static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle()))
                           : ::Window {};
}

// The window's ancestor that is a child of the root (the window itself when it is one).
::Window topLevelOf(Display* display, ::Window window)
{
    // Each step is a round trip to the server, so the climb is bounded; a failed query or 64
    // levels without reaching the root gives 0.
    for (int depth = 0; window != 0 && depth < 64; ++depth)
    {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
            return 0;
        // The server's child list is allocated on each query although only the parent is wanted
        // here.
        if (children != nullptr)
            XFree(children);
        if (parent == 0 || parent == root)
            return window;
        window = parent;
    }
    return 0;
}
} // namespace

bool isShowingOnScreen(juce::Component& component)
{
    if (! component.isShowing())
        return false;
    auto* display = connection();
    const auto window = windowOf(component);
    // The toolkit has already said yes above, so its answer stands when the server cannot be
    // asked.
    if (display == nullptr || window == 0)
        return true;
    XWindowAttributes attributes {};
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return true;
    return attributes.map_state == IsViewable;
}

void setOnScreen(juce::Component& window, bool shown)
{
    auto* display = connection();
    const auto handle = windowOf(window);
    if (display == nullptr || handle == 0)
    {
        if (auto* peer = window.getPeer())
            peer->setVisible(shown);
        return;
    }
    if (shown)
        XMapRaised(display, handle);
    else
        XUnmapWindow(display, handle);
    // Requests wait in Xlib's buffer until flushed.
    XFlush(display);
}

void keepAbove(juce::Component& dialog, juce::Component& owner)
{
    auto* display = connection();
    const auto window = windowOf(dialog);
    const auto ownerWindow = windowOf(owner);
    if (display == nullptr || window == 0 || ownerWindow == 0)
        return;
    const auto top = topLevelOf(display, ownerWindow);
    if (top == 0 || top == window)
        return;
    XSetTransientForHint(display, window, top);
    XFlush(display);
}

void stackModalWindows()
{
    auto* display = connection();
    auto& modal = *juce::ModalComponentManager::getInstance();
    if (display == nullptr || modal.getNumModalComponents() < 2)
        return;
    // Newest first, one entry per window.
    std::vector<::Window> windows;
    // Index 0 is the newest modal component; two components in one window keep the newer one's
    // place.
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* component = modal.getModalComponent(i))
            if (const auto window = windowOf(*component); window != 0)
                if (const auto top = topLevelOf(display, window);
                    top != 0 && std::find(windows.begin(), windows.end(), top) == windows.end())
                    windows.push_back(top);
    if (windows.size() < 2)
        return;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return;
    // The root's children come bottom to top.
    const auto level = [children, count](::Window window) {
        // A higher index is nearer the top; -1 ranks a window missing from the list below all
        // others.
        for (unsigned int i = 0; i < count; ++i)
            if (children[i] == window)
                return static_cast<int>(i);
        return -1;
    };
    bool inOrder = true;
    // Levels 9, 4, 6 fail at the second pair, since 4 is not above 6.
    for (size_t i = 0; i + 1 < windows.size() && inOrder; ++i)
        inOrder = level(windows[i]) > level(windows[i + 1]);
    // Freed only now, because `level` reads the list through its captured pointer.
    if (children != nullptr)
        XFree(children);
    // Otherwise the oldest is raised first and the newest last, which leaves it on top.
    if (inOrder)
        return;
    // Raised on our own connection, so the toolkit does not restack them again.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        XRaiseWindow(display, *it);
    XFlush(display);
}

#else
bool isShowingOnScreen(juce::Component& component) { return component.isShowing(); }

void setOnScreen(juce::Component& window, bool shown)
{
    if (auto* peer = window.getPeer())
        peer->setVisible(shown);
}
void keepAbove(juce::Component&, juce::Component&) {}
void stackModalWindows() {}
#endif
} // namespace KZ::NativeWindow
