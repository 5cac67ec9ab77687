#include "host/ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <iostream>
#include <mutex>
#include <set>
#include <utility>

namespace TestHost
{
namespace
{
// Without a window manager some property requests fail at every frame: each
// kind of error is logged once, not flooded.
int logXError(Display* display, XErrorEvent* event)
{
    static std::mutex lock;
    static std::set<std::pair<int, int>> logged;
    {
        const std::lock_guard<std::mutex> hold(lock);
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
    static const bool done = [] {
        XInitThreads();
        XSetErrorHandler(logXError);
        return true;
    }();
    (void) done;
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
    area = area.getIntersection({ 0, 0, rootAttributes.width, rootAttributes.height });
    juce::Image result;
    if (! area.isEmpty())
        if (XImage* image = XGetImage(display, root, area.getX(), area.getY(), static_cast<unsigned int>(area.getWidth()),
                                      static_cast<unsigned int>(area.getHeight()), AllPlanes, ZPixmap))
        {
            result = juce::Image(juce::Image::RGB, area.getWidth(), area.getHeight(), false);
            const juce::Image::BitmapData pixels(result, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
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
