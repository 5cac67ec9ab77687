#include "framework/gui/NativeWindow.h"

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
    static Display* const display = XOpenDisplay(nullptr);
    return display;
}

::Window windowOf(juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle()))
                           : ::Window {};
}

// The window's ancestor that is a child of the root (the window itself when it is one).
::Window topLevelOf(Display* display, ::Window window)
{
    for (int depth = 0; window != 0 && depth < 64; ++depth)
    {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
            return 0;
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

#else
bool isShowingOnScreen(juce::Component& component) { return component.isShowing(); }

void setOnScreen(juce::Component& window, bool shown)
{
    if (auto* peer = window.getPeer())
        peer->setVisible(shown);
}
void keepAbove(juce::Component&, juce::Component&) {}
#endif
} // namespace KZ::NativeWindow
