#include "framework/gui/DriverPreload.h"

#include <juce_core/juce_core.h>

#include <atomic>

#if JUCE_LINUX || JUCE_BSD
#include <GL/glx.h>
#include <X11/Xlib.h>
#endif

namespace KZ
{
DriverPreload::DriverPreload()
{
#if JUCE_LINUX || JUCE_BSD
    static std::atomic<bool> done { false };
    if (done.exchange(true) || juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        return;
    helper = std::thread([] {
        // Kept for the process: closing it would unload the driver again.
        static Display* display = nullptr;
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return;
        const int attributes[] = { GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True, None };
        int count = 0;
        if (auto* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count))
            XFree(configs);
    });
#endif
}

DriverPreload::~DriverPreload()
{
    if (helper.joinable())
        helper.join();
}
} // namespace KZ
