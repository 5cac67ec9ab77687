/*
 * Sends fake pointer and keyboard input to an X display and copies parts of its root window into
 * JUCE images. Each click, typing or capture call opens its own connection and closes it before
 * returning, so those calls share no state. Typing and chords both run inside withTestDisplay and
 * end in pressTogether, which works on key codes that come from keysyms. The process-wide parts
 * are the Xlib thread setup and the error handler, installed together by initialiseX11, which has
 * to run before other Xlib calls.
 */
#include "host/ScreenCapture.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <iostream>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace TestHost
{
namespace
{
// Without a window manager some property requests fail at every frame: each
// kind of error is logged once, not flooded.
int logXError(Display* display, XErrorEvent* event)
{
    // Xlib may call the handler from whichever thread meets the error, so the set is locked. The
    // lock ends before the text is fetched and printed.
    static std::mutex lock;
    static std::set<std::pair<int, int>> logged;
    {
        const std::lock_guard<std::mutex> hold(lock);
        // insert reports false in second when the pair of error and request code is already there,
        // so a repeat returns silently.
        if (! logged.insert({ int(event->error_code), int(event->request_code) }).second)
            return 0;
    }
    char text[128] = {};
    XGetErrorText(display, event->error_code, text, sizeof(text));
    std::cerr << "tessaril-host: X error ignored (further ones of this kind unlogged): " << text << " (request "
              << int(event->request_code) << ")" << std::endl;
    return 0;
}
} // namespace

void initialiseX11()
{
    // A function-local static runs its initialiser once, even with several threads calling, so
    // further calls do nothing.
    static const bool done = [] {
        XInitThreads();
        XSetErrorHandler(logXError);
        return true;
    }();
    (void) done;
}

bool clickScreenAt(juce::Point<int> at)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    int event = 0, error = 0, major = 0, minor = 0;
    const bool ok = XTestQueryExtension(display, &event, &error, &major, &minor) != 0;
    if (ok)
    {
        // The pointer has to move first, because the button events carry no position and land
        // wherever it stands. Screen -1 means the screen the pointer is on.
        XTestFakeMotionEvent(display, -1, at.x, at.y, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        // Requests are only queued until now; XSync sends them and waits until the server has
        // handled them.
        XSync(display, False);
    }
    XCloseDisplay(display);
    return ok;
}

namespace
{
// The key code that yields a symbol and whether Shift must be held for it; code 0 means the
// keyboard has no such key.
struct Key
{
    KeyCode code = 0;
    bool shifted = false;
};

Key keyFor(Display* display, KeySym symbol)
{
    Key key;
    key.code = XKeysymToKeycode(display, symbol);
    // Shift is wanted only if the plain level misses the symbol and the shifted level has it. On a
    // US layout 'a' matches level 0 and stays unshifted, while 'A' shares that key and matches
    // level 1.
    if (key.code != 0)
        key.shifted = XkbKeycodeToKeysym(display, key.code, 0, 0) != symbol
                      && XkbKeycodeToKeysym(display, key.code, 0, 1) == symbol;
    return key;
}

// Presses the keys in order, then lets them go in reverse.
bool pressTogether(Display* display, const std::vector<KeyCode>& codes)
{
    // All codes are checked before the first press, so a missing key leaves nothing half pressed.
    for (const auto code : codes)
        if (code == 0)
            return false;
    for (const auto code : codes)
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
    return true;
}

// Runs the body only when the display opens and has the test extension, and passes its result on.
// The connection is synced and closed even if the body fails.
template <typename Body>
bool withTestDisplay(Body&& body)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    int event = 0, error = 0, major = 0, minor = 0;
    bool ok = XTestQueryExtension(display, &event, &error, &major, &minor) != 0;
    if (ok)
        ok = body(display);
    XSync(display, False);
    XCloseDisplay(display);
    return ok;
}
} // namespace

bool typeOnScreen(const juce::String& text)
{
    return withTestDisplay([&text](Display* display) {
        const auto shift = XKeysymToKeycode(display, XK_Shift_L);
        for (const auto character : text)
        {
            // Printable ASCII codes equal their keysym values, which is what allows the plain cast
            // below. A character outside the range stops the typing, but those before it have
            // already been sent.
            if (character < 0x20 || character > 0x7e)
                return false;
            const auto key = keyFor(display, static_cast<KeySym>(character));
            if (! pressTogether(display, key.shifted ? std::vector<KeyCode> { shift, key.code }
                                                     : std::vector<KeyCode> { key.code }))
                return false;
        }
        return true;
    });
}

bool pressKeysOnScreen(const juce::String& chord)
{
    return withTestDisplay([&chord](Display* display) {
        std::vector<KeyCode> codes;
        for (const auto& name : juce::StringArray::fromTokens(chord, "+", {}))
        {
            // The three modifier names match in either case, but other names go to Xlib as
            // written, so "Return" works and "return" does not.
            const auto lower = name.toLowerCase();
            const KeySym symbol = lower == "ctrl" ? XK_Control_L
                                  : lower == "shift" ? XK_Shift_L
                                  : lower == "alt"   ? XK_Alt_L
                                                     : XStringToKeysym(name.toRawUTF8());
            // An unknown name becomes code 0, which makes pressTogether refuse the whole chord.
            // For "ctrl+a" the order is Control down, a down, a up, Control up.
            codes.push_back(symbol == NoSymbol ? KeyCode(0) : XKeysymToKeycode(display, symbol));
        }
        return pressTogether(display, codes);
    });
}

juce::Image captureScreenArea(juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return {};
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    const Window root = DefaultRootWindow(display);
    XWindowAttributes rootAttributes {};
    XGetWindowAttributes(display, root, &rootAttributes);
    // XGetImage fails for a rectangle that leaves the root window, so it is clipped first. An area
    // at x = -10 and 100 wide becomes 90 wide from x = 0, and the image returned is that much
    // smaller.
    area = area.getIntersection({ 0, 0, rootAttributes.width, rootAttributes.height });
    juce::Image result;
    if (! area.isEmpty())
        if (XImage* image = XGetImage(display, root, area.getX(), area.getY(), static_cast<unsigned int>(area.getWidth()),
                                      static_cast<unsigned int>(area.getHeight()), AllPlanes, ZPixmap))
        {
            // The image is not cleared, since the loops write each of its pixels.
            result = juce::Image(juce::Image::RGB, area.getWidth(), area.getHeight(), false);
            const juce::Image::BitmapData pixels(result, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    // The shifts fit masks of 0xff0000, 0xff00 and 0xff: a pixel 0x336699 gives
                    // red 0x33, green 0x66 and blue 0x99.
                    const unsigned long p = XGetPixel(image, x, y);
                    pixels.setPixelColour(x, y, juce::Colour(static_cast<juce::uint8>((p & image->red_mask) >> 16),
                                                             static_cast<juce::uint8>((p & image->green_mask) >> 8),
                                                             static_cast<juce::uint8>(p & image->blue_mask)));
                }
            XDestroyImage(image);
        }
    XCloseDisplay(display);
    return result;
}
} // namespace TestHost
