#include "framework/opengl/OpenGLComponent.h"

#include "framework/opengl/OGLShaderDescriptor.h"

#if JUCE_LINUX
#include <X11/Xlib.h>

// The context's connection to the X server, as the toolkit's GL context uses it.
extern "C" Display* glXGetCurrentDisplay();
#endif

namespace KZ
{
using namespace juce::gl;

static_assert(OGLShaderDescriptor::blendOne == GL_ONE);
static_assert(OGLShaderDescriptor::blendSourceAlpha == GL_SRC_ALPHA);
static_assert(OGLShaderDescriptor::blendOneMinusSourceAlpha == GL_ONE_MINUS_SRC_ALPHA);

namespace
{
bool currentHostIgnoresScale()
{
    return OpenGLComponent::hostIgnoresScale(juce::PluginHostType().type, juce::PluginHostType::getHostPath());
}

// The surface's own timer: paces the frames of running fades and looks at
// the window now and then.
constexpr int tickMs = 16;
// Ticks between looks at whether the host's window is shown.
constexpr int ticksPerLook = 4;
// How long after a window change the follow-up frame comes.
constexpr double windowRefreshDelayMs = 120.0;
// How long a request waits for an owner's tick before it starts a frame anyway.
constexpr double heldRequestLimitMs = 100.0;
} // namespace

// Whether a window is viewable: mapped, and every window above it mapped
// too. A host hides its plug-in window without telling the plug-in, so the
// surface asks the X server itself, on a connection of its own (shared by
// every surface of the process; message thread only).
struct OpenGLComponent::WindowQuery
{
#if JUCE_LINUX
    WindowQuery() : display(XOpenDisplay(nullptr)) {}
    ~WindowQuery()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    WindowQuery(const WindowQuery&) = delete;
    WindowQuery& operator=(const WindowQuery&) = delete;

    // True where it cannot tell.
    bool isViewable(void* nativeWindow) const
    {
        if (display == nullptr || nativeWindow == nullptr)
            return true;
        XWindowAttributes attributes {};
        if (XGetWindowAttributes(display, static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(nativeWindow)),
                                 &attributes)
            == 0)
            return true;
        return attributes.map_state == IsViewable;
    }

    // The toolkit reads its X events on the message thread when its connection
    // has data to read. A round trip of the render thread's on that connection
    // (the buffer swap) can move events that have just come in off the socket
    // into the connection's queue: nothing then wakes the toolkit for them, and
    // a key or click waits there until the server sends something else. An
    // event of our own, sent to the surface's window, wakes it; it then reads
    // the whole queue in order.
    void wakeForQueuedEvents(void* connection, void* nativeWindow)
    {
        auto* toolkitDisplay = static_cast<Display*>(connection);
        if (toolkitDisplay == nullptr || nativeWindow == nullptr || XEventsQueued(toolkitDisplay, QueuedAlready) == 0)
            return;
        if (wakeAtom == None || wakeDisplay != toolkitDisplay)
        {
            wakeAtom = XInternAtom(toolkitDisplay, "TESSARIL_SURFACE_WAKE", False);
            wakeDisplay = toolkitDisplay;
        }
        const auto window = static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(nativeWindow));
        XEvent wake {};
        wake.xclient.type = ClientMessage;
        wake.xclient.display = toolkitDisplay;
        wake.xclient.window = window;
        wake.xclient.message_type = wakeAtom;
        wake.xclient.format = 32;
        XSendEvent(toolkitDisplay, window, False, NoEventMask, &wake);
        XFlush(toolkitDisplay);
    }

    Display* display;
    Atom wakeAtom = None;
    Display* wakeDisplay = nullptr;
#else
    bool isViewable(void*) const { return true; }
    void wakeForQueuedEvents(void*, void*) {}
#endif

    static std::shared_ptr<WindowQuery> shared()
    {
        static std::mutex lock;
        static std::weak_ptr<WindowQuery> current;
        const std::lock_guard<std::mutex> guard(lock);
        auto query = current.lock();
        if (query == nullptr)
        {
            query = std::make_shared<WindowQuery>();
            current = query;
        }
        return query;
    }
};

namespace
{
// Painted as a child the component draws nothing; an invalidation it takes
// goes no further up (false: the toolkit stops there), so the surface
// composites no frame for it.
struct RepaintBarrier : juce::CachedComponentImage
{
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override { return false; }
    bool invalidate(const juce::Rectangle<int>&) override { return false; }
    void releaseResources() override {}
};
} // namespace

void OpenGLComponent::keepRepaintsFromSurface(juce::Component& component)
{
    component.setCachedComponentImage(new RepaintBarrier());
}

void OpenGLComponent::holdChildRepaints(bool hold)
{
    if (hold)
    {
        // The toolkit would composite a frame for every repaint of a painted
        // component while nobody can see it.
        for (auto* child : getChildren())
            if (child->getCachedComponentImage() == nullptr)
            {
                keepRepaintsFromSurface(*child);
                heldChildren.emplace_back(child);
            }
        return;
    }
    // Let go: each repaints itself once, with what changed meanwhile.
    for (auto& child : heldChildren)
        if (child != nullptr && dynamic_cast<RepaintBarrier*>(child->getCachedComponentImage()) != nullptr)
            child->setCachedComponentImage(nullptr);
    heldChildren.clear();
}

void OpenGLComponent::childrenChanged()
{
    // A child added while hidden is held like the others.
    if (! heldChildren.empty())
        holdChildRepaints(true);
}

bool OpenGLComponent::hostIgnoresScale(juce::PluginHostType::HostType type, const juce::String& hostPath)
{
    using T = juce::PluginHostType;
    switch (type)
    {
        case T::AbletonLive6: case T::AbletonLive7: case T::AbletonLive8: case T::AbletonLive9: case T::AbletonLive10:
        case T::AbletonLiveGeneric:
        case T::AdobeAudition: case T::AdobePremierePro:
        case T::AvidProTools:
        case T::MergingPyramix:
        case T::SteinbergCubase4: case T::SteinbergCubase5: case T::SteinbergCubase5Bridged: case T::SteinbergCubase6:
        case T::SteinbergCubase7: case T::SteinbergCubase8: case T::SteinbergCubase8_5: case T::SteinbergCubase9:
        case T::SteinbergCubase9_5: case T::SteinbergCubase10: case T::SteinbergCubase10_5:
            return true;
        default:
            break;
    }
    for (const char* nuendo : { "Nuendo 5", "Nuendo 6", "Nuendo 7", "Nuendo 8", "Nuendo 10" })
        if (hostPath.containsIgnoreCase(nuendo))
            return true;
    return false;
}

OpenGLComponent::OpenGLComponent() : ignoreHostScale(currentHostIgnoresScale())
{
    setSize(100, 100);
    setOpaque(true);
    setInterceptsMouseClicks(false, true);
    juce::OpenGLPixelFormat format(8, 8, 16, 0);
    format.multisamplingLevel = 4;
    context.setPixelFormat(format);
    context.setMultisamplingEnabled(true);
    context.setOpenGLVersionRequired(juce::OpenGLContext::openGL3_2);
    context.setRenderer(this);
    // Components on the surface (the resize corner, dialogs) are painted over
    // the scene; the render thread takes the message lock only on frames after
    // one of them asked to be repainted.
    context.setComponentPaintingEnabled(true);
    // Frames are drawn when asked for (requestFrame), not all the time.
    context.setContinuousRepainting(false);
    context.attachTo(*this);
    windowQuery = WindowQuery::shared();
    startTimer(tickMs);
}

OpenGLComponent::~OpenGLComponent()
{
    stopTimer();
    cancelPendingUpdate();
    // Stops the render thread; the elements release their GL objects on it.
    context.detach();
    const ScopedRenderLock lock(renderLock);
    elements.clear();
}

void OpenGLComponent::addElement(std::unique_ptr<OpenGLElement> element)
{
    if (element == nullptr)
        return;
    const ScopedRenderLock lock(renderLock);
    elements.push_back(std::move(element));
}

OpenGLElement* OpenGLComponent::findElement(const juce::String& name) const
{
    for (const auto& element : elements)
        if (element->getName() == name)
            return element.get();
    return nullptr;
}

void OpenGLComponent::setFrameCallback(std::function<void()> callback)
{
    const ScopedRenderLock lock(renderLock);
    frameCallback = std::move(callback);
}

void OpenGLComponent::setRenderScale(float scale)
{
    const float render = getRenderScale(), draw = getDrawScale();
    hostScale.store(scale);
    scaleChanged(render, draw);
}

void OpenGLComponent::setContentZoom(float zoom)
{
    const float render = getRenderScale(), draw = getDrawScale();
    contentZoom.store(std::max(1.0f, zoom));
    scaleChanged(render, draw);
}

void OpenGLComponent::scaleChanged(float renderScaleBefore, float drawScaleBefore)
{
    if (getRenderScale() != renderScaleBefore)
    {
        const ScopedRenderLock lock(renderLock);
        for (const auto& element : elements)
            element->renderScaleChanged();
    }
    if (getRenderScale() != renderScaleBefore || getDrawScale() != drawScaleBefore)
        requestFrame();
}

void OpenGLComponent::resized()
{
    surfaceWidth.store(getWidth());
    surfaceHeight.store(getHeight());
    {
        const ScopedRenderLock lock(renderLock);
        for (const auto& element : elements)
            element->surfaceResized();
    }
    windowRefreshDue.store(true);
    requestFrame();
}

void OpenGLComponent::requestFrame() noexcept
{
    // A frame's own work (a rebuild marking its elements) is drawn by that frame.
    if (rendering.load() && renderThread.load() == std::this_thread::get_id())
        return;
    frameWanted.store(true);
    if (requestsWaitForTick.load() && juce::MessageManager::existsAndIsCurrentThread())
    {
        if (requestHeldSinceMs == 0.0)
            requestHeldSinceMs = juce::Time::getMillisecondCounterHiRes();
        return;
    }
    if (shown.load())
        triggerFrame();
}

void OpenGLComponent::flushFrameRequests() noexcept
{
    requestHeldSinceMs = 0.0;
    if (frameWanted.load() && shown.load() && ! rendering.load())
        triggerFrame();
}

void OpenGLComponent::triggerFrame() noexcept
{
    if (! contextActive.load() || ! mayRender.load() || renderingSuspended.load())
        return;
    if (! repaintTriggered.exchange(true))
        context.triggerRepaint();
}

void OpenGLComponent::resumeRendering() noexcept
{
    renderingSuspended.store(false);
    if (frameWanted.load() && shown.load())
        triggerFrame();
}

void OpenGLComponent::updateShown()
{
    ticksSinceLook = 0;
    auto* peer = getPeer();
    const bool now = peer != nullptr && isShowing() && windowQuery->isViewable(peer->getNativeHandle());
    const bool was = shown.exchange(now);
    if (now == was)
        return;
    holdChildRepaints(! now);
    // Shown again: draw what changed meanwhile (and what the window lost).
    if (now)
    {
        windowRefreshDue.store(true);
        frameWanted.store(true);
        triggerFrame();
    }
}

void OpenGLComponent::visibilityChanged()
{
    updateShown();
}

void OpenGLComponent::parentHierarchyChanged()
{
    updateShown();
}

void OpenGLComponent::handleAsyncUpdate()
{
    updateShown();
}

void OpenGLComponent::timerCallback()
{
    if (auto* peer = getPeer())
        windowQuery->wakeForQueuedEvents(toolkitDisplay.load(), peer->getNativeHandle());
    // Until the first frame the window is looked at every tick: it is usually
    // mapped a moment after the surface is made.
    if (++ticksSinceLook >= ticksPerLook || framesRendered.load() == 0)
        updateShown();
    if (fadesRunning.exchange(false))
        requestFrame();
    if (windowRefreshDue.load() && shown.load() && contextActive.load())
    {
        const double now = juce::Time::getMillisecondCounterHiRes();
        if (windowRefreshAtMs == 0.0)
            windowRefreshAtMs = now + windowRefreshDelayMs;
        else if (now >= windowRefreshAtMs)
        {
            windowRefreshAtMs = 0.0;
            windowRefreshDue.store(false);
            requestFrame();
        }
    }
    // A change that found no context, or came while rendering was suspended;
    // with a ticking owner its tick starts it, unless the owner stopped ticking.
    bool start = frameWanted.load() && shown.load() && ! rendering.load();
    if (start && requestsWaitForTick.load())
        start = requestHeldSinceMs != 0.0
            && juce::Time::getMillisecondCounterHiRes() - requestHeldSinceMs >= heldRequestLimitMs;
    if (! frameWanted.load())
        requestHeldSinceMs = 0.0;
    if (start)
    {
        requestHeldSinceMs = 0.0;
        triggerFrame();
    }
}

void OpenGLComponent::newOpenGLContextCreated()
{
    // A context that comes up while the editor still builds its elements waits for it.
    const std::lock_guard<std::mutex> construction(constructionLock);
    contextsCreated.fetch_add(1);
#if JUCE_LINUX
    toolkitDisplay.store(glXGetCurrentDisplay());
#endif
    {
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        const std::lock_guard<std::mutex> guard(versionLock);
        glVersion = version != nullptr ? juce::String(version) : juce::String();
    }
    glDisable(GL_SCISSOR_TEST);
    glClearColor(background.getFloatRed(), background.getFloatGreen(), background.getFloatBlue(),
                 background.getFloatAlpha());
    // A new context's buffers hold nothing yet: clear them as after a resize.
    lastWidth = lastHeight = 0;
    // The hook belongs to the message thread: it is looked at there, not here.
    juce::MessageManager::callAsync([safe = juce::Component::SafePointer<OpenGLComponent>(this)] {
        if (safe != nullptr && safe->onContextCreated)
            safe->onContextCreated();
    });
    contextActive.store(true);
    // Everything is drawn anew in it. The toolkit makes a context only for a
    // surface it shows: taken as shown until the message thread, which may
    // still be busy opening the editor, has looked at the host's window.
    repaintTriggered.store(false);
    windowRefreshDue.store(true);
    frameWanted.store(true);
    shown.store(true);
    triggerFrame();
    triggerAsyncUpdate();
}

juce::String OpenGLComponent::getGLVersion() const
{
    const std::lock_guard<std::mutex> guard(versionLock);
    return glVersion;
}

void OpenGLComponent::renderOpenGL()
{
    framesStarted.fetch_add(1);
    repaintTriggered.store(false);
    if (renderingSuspended.load() || ! mayRender.load())
        return;
    // A frame the toolkit started itself while the window may be hidden: the
    // message thread looks, and draws the latest state once it is shown.
    if (! shown.load())
    {
        triggerAsyncUpdate();
        return;
    }
    renderThread.store(std::this_thread::get_id());
    rendering.store(true);
    frameWanted.store(false);
    // The toolkit may also call this on the message thread, which holds the
    // element data already.
    std::unique_lock<RenderLock> lock(renderLock, std::defer_lock);
    if (! juce::MessageManager::existsAndIsCurrentThread())
        lock.lock();

    const float scale = getDrawScale();
    const int w = getSurfaceWidth(), h = getSurfaceHeight();
    if (w != lastWidth || h != lastHeight)
    {
        lastWidth = w;
        lastHeight = h;
        // Both buffers of the swap chain, since the elements repaint only what they cover.
        colourClearsLeft = 2;
    }
    if (colourClearsLeft > 0)
    {
        --colourClearsLeft;
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_MULTISAMPLE);
    glDisable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);

    if (rebuildRequested.exchange(false))
        for (const auto& element : elements)
            element->rebuildInstanceData(false);
    bool fading = false;
    for (const auto& element : elements)
    {
        if (element->drawsNothing())
            continue;
        if (element->getDescriptor().useDataTexture)
            element->ensureDataTextureUploaded();
        element->draw(scale);
        fading = element->takeFadeUnderWay() || fading;
    }
    // The timer asks for the next step of a fade at its pace, not at once.
    if (fading)
        fadesRunning.store(true);
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        if (glErrors++ == 0)
            juce::Logger::writeToLog("OpenGL error 0x" + juce::String::toHexString(static_cast<int>(error))
                                     + " after a frame");
    if (frameCallback)
        frameCallback();
    framesRendered.fetch_add(1);
    frameRendered.store(true);
    rendering.store(false);
}

void OpenGLComponent::openGLContextClosing()
{
    contextActive.store(false);
    toolkitDisplay.store(nullptr);
    repaintTriggered.store(false);
    const ScopedRenderLock lock(renderLock);
    for (const auto& element : elements)
        element->releaseGLResources();
}
} // namespace KZ
