#include "framework/opengl/DriverWarmUp.h"

#include <mutex>
#include <thread>

#if defined(__linux__)
#include <GL/glx.h>
#include <X11/Xlib.h>
#endif

namespace KZ
{
namespace
{
#if defined(__linux__)
// A small pbuffer context on a connection of its own. The connection stays
// open (kept here, so it is no leak): closing it would unload the driver again.
Display* warmUpDisplay = nullptr;

void warmUp()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    warmUpDisplay = display;
    const int configAttributes[] = { GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, None };
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), configAttributes, &count);
    if (configs == nullptr)
        return;
    if (count > 0)
    {
        const int bufferAttributes[] = { GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, None };
        const GLXPbuffer buffer = glXCreatePbuffer(display, configs[0], bufferAttributes);
        if (GLXContext context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True))
        {
            if (glXMakeContextCurrent(display, buffer, buffer, context))
            {
                glClear(GL_COLOR_BUFFER_BIT);
                glFinish();
                glXMakeContextCurrent(display, None, None, nullptr);
            }
            glXDestroyContext(display, context);
        }
        glXDestroyPbuffer(display, buffer);
    }
    XFree(configs);
}
#else
void warmUp() {}
#endif

// Joined when the library goes (a host unloading the plug-in).
struct WarmUpThread
{
    ~WarmUpThread() { join(); }
    void join()
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (thread.joinable())
            thread.join();
    }
    std::mutex lock;
    std::thread thread;
    std::once_flag started;
};

WarmUpThread& warmUpThread()
{
    static WarmUpThread instance;
    return instance;
}
} // namespace

void warmUpGLDriver()
{
    auto& helper = warmUpThread();
    std::call_once(helper.started, [&helper] {
        const std::lock_guard<std::mutex> guard(helper.lock);
        helper.thread = std::thread(warmUp);
    });
}

void waitForGLDriverWarmUp() { warmUpThread().join(); }
} // namespace KZ
