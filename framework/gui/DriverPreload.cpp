#include "framework/gui/DriverPreload.h"

// Declares the toolkit's X window system (on X11 only), whose connection the
// editors' GL contexts use.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#if JUCE_LINUX || JUCE_BSD
#include <GL/glx.h>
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
    // toolkitDisplay: the toolkit's own connection (may be null). The driver
    // sets up each connection on its first GL call; doing it here for the
    // toolkit's spares the message thread that step when the host's window
    // asks for its pixel format.
    explicit Helper(void* toolkitDisplay)
    {
        thread = std::thread([this, toolkitDisplay] {
#if JUCE_LINUX || JUCE_BSD
            auto* display = static_cast<::Display*>(toolkitDisplay);
            if (display == nullptr)
                display = preloadConnection = XOpenDisplay(nullptr);
            if (display != nullptr)
            {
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
    void* toolkitDisplay = nullptr;
#if JUCE_LINUX || JUCE_BSD
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        if (auto* windowSystem = juce::XWindowSystem::getInstance())
            toolkitDisplay = windowSystem->getDisplay();
#endif
    helper = new Helper(toolkitDisplay);
}

DriverPreload::~DriverPreload()
{
    if (helper != nullptr)
        static_cast<Helper*>(helper)->waitUntilLoaded();
}
} // namespace KZ
