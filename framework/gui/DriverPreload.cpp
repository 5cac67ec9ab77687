#include "framework/gui/DriverPreload.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#if JUCE_LINUX || JUCE_BSD
#include <GL/glx.h>
#include <X11/Xlib.h>
#endif

namespace KZ
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
// Kept for the process (closing it would unload the driver again), and
// reachable, so leak checks do not count it.
Display* preloadConnection = nullptr;
#endif

// The helper stays parked once the driver is in: a thread that ended would
// hand its allocator arena, full of the driver's long-lived state, to the next
// thread made (the render thread), and later opens drew measurably slower on
// it. Released at the toolkit's shutdown; a process that ends without one
// ends it parked, never inside the driver.
struct Helper : private juce::DeletedAtShutdown
{
    Helper()
    {
        thread = std::thread([this] {
#if JUCE_LINUX || JUCE_BSD
            if (auto* display = XOpenDisplay(nullptr))
            {
                preloadConnection = display;
                const int attributes[] = { GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True, None };
                int count = 0;
                if (auto* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count))
                    XFree(configs);
            }
#endif
            std::unique_lock<std::mutex> hold(lock);
            loaded = true;
            changed.notify_all();
            changed.wait(hold, [this] { return released; });
        });
    }

    ~Helper() override
    {
        {
            const std::lock_guard<std::mutex> hold(lock);
            released = true;
        }
        changed.notify_all();
        thread.join();
    }

    void waitUntilLoaded()
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [this] { return loaded; });
    }

    std::mutex lock;
    std::condition_variable changed;
    bool loaded = false;
    bool released = false;
    std::thread thread;
};
} // namespace

DriverPreload::DriverPreload()
{
    static std::atomic<bool> done { false };
    if (done.exchange(true) || juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        return;
    helper = new Helper();
}

DriverPreload::~DriverPreload()
{
    if (helper != nullptr)
        static_cast<Helper*>(helper)->waitUntilLoaded();
}
} // namespace KZ
