#include "host/ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <iostream>

namespace TestHost
{
namespace
{
int logXError(Display* display, XErrorEvent* event)
{
    char text[128] = {};
    XGetErrorText(display, event->error_code, text, sizeof(text));
    std::cerr << "tessaril-host: X error ignored: " << text << " (request " << int(event->request_code) << ")"
              << std::endl;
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
