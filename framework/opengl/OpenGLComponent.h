#pragma once

#include "framework/opengl/OpenGLElement.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace KZ
{
// The editor's OpenGL surface: owns the context (OpenGL 3.2 core) and the
// OpenGL elements, and draws every element in its order once per frame on the
// render thread. The message thread (editor, GUI elements, frame timer) and
// the render thread share the element data under the recursive render lock;
// the flags below pace the editor's frame timer.
//
// A frame is drawn only when something asked for one: an element whose data
// changed, a fade still under way, a component painted over the scene, a new
// context or size. Nothing is drawn while the surface is not showing or the
// host has hidden the window it sits in, however much changes meanwhile; the
// first frame after that draws the latest state.
class OpenGLComponent : public juce::Component,
                        public OpenGLHost,
                        private juce::OpenGLRenderer,
                        private juce::Timer,
                        private juce::AsyncUpdater
{
public:
    OpenGLComponent();
    ~OpenGLComponent() override;

    int getSurfaceWidth() const override { return surfaceWidth.load(); }
    int getSurfaceHeight() const override { return surfaceHeight.load(); }
    RenderLock& getRenderLock() override { return renderLock; }
    juce::OpenGLContext* getGLContext() override { return &context; }
    // What pictures are prepared at: 1 on hosts that draw plug-ins unscaled,
    // else the host's scale factor (never below 1); times the editor's content
    // zoom rounded up to a quarter, so that a window being resized prepares
    // them again only every few steps.
    float getRenderScale() const override { return hostRenderScale() * pictureZoom(contentZoom.load()); }
    // What frames are drawn at: the same with the exact zoom, pixel for pixel.
    float getDrawScale() const { return hostRenderScale() * contentZoom.load(); }
    // The editor's host scale factor. A new render scale prepares every
    // element's pictures again at the next frame; a new draw scale draws one.
    void setRenderScale(float scale);
    // The scale transform the editor gives this surface (1 or more).
    void setContentZoom(float zoom);
    static float pictureZoom(float zoom) { return zoom <= 1.0f ? 1.0f : std::ceil(zoom * 4.0f - 1.0e-3f) / 4.0f; }

    // For a component on the surface that shows nothing through the toolkit
    // (made transparent because OpenGL draws its picture): its repaints, and
    // its children's, end at it instead of making the surface composite a
    // frame for nothing. Its own snapshots still paint it.
    static void keepRepaintsFromSurface(juce::Component& component);

    // Hosts on which the editor is drawn at scale 1 whatever scale they give.
    static bool hostIgnoresScale(juce::PluginHostType::HostType type, const juce::String& hostPath);
    bool isIgnoringHostScale() const noexcept { return ignoreHostScale; }

    // Message thread, before the surface may render.
    void addElement(std::unique_ptr<OpenGLElement> element);
    // The first element of that name, or null.
    OpenGLElement* findElement(const juce::String& name) const;
    const std::vector<std::unique_ptr<OpenGLElement>>& getElements() const noexcept { return elements; }
    // The next frame re-collects every element's instance data.
    void requestRebuild()
    {
        rebuildRequested.store(true);
        requestFrame();
    }

    void requestFrame() noexcept override;
    // With an owner that ticks the surface (the editor's frame tick), a frame
    // asked for on the message thread waits for the end of the owner's next
    // tick (flushFrameRequests), so that a change and what the tick derives
    // from it are drawn in one frame; one held for several ticks' time (an
    // owner that stopped ticking) starts anyway. Other threads' requests start
    // one at once.
    void setFrameRequestsWaitForTick(bool wait) noexcept { requestsWaitForTick.store(wait); }
    // The end of the owner's tick: starts the frame asked for meanwhile.
    void flushFrameRequests() noexcept;
    // A frame was asked for and is not finished yet (it may be waiting for the
    // window to show again, or for the owner's tick).
    bool isFrameOutstanding() const noexcept { return repaintTriggered.load() || frameWanted.load() || rendering.load(); }
    // A frame was started and is not finished yet.
    bool isFrameUnderWay() const noexcept { return repaintTriggered.load() || rendering.load(); }
    // Nothing asked for a frame that is not drawn, no fade runs and no
    // follow-up frame after a window change is due.
    bool isAtRest() const noexcept
    {
        return ! isFrameOutstanding() && ! fadesRunning.load() && ! windowRefreshDue.load();
    }
    // Showing, inside a window the host shows: frames may be drawn (else none
    // is). As last looked at: every few ticks of the surface's own timer, and
    // at once on a visibility change it is told of.
    bool isShown() const noexcept { return shown.load(); }

    // Around work that leaves the element data half made (message thread):
    // frames meanwhile draw nothing, and the first after it draws the result.
    // `suspendRendering` returns false when rendering was suspended already.
    bool suspendRendering() noexcept { return ! renderingSuspended.exchange(true); }
    void resumeRendering() noexcept;

    // Called on the render thread at the end of every rendered frame, context
    // current and render lock held (glReadPixels sees the finished scene).
    void setFrameCallback(std::function<void()> callback);
    // Posted to the message thread after each new context (the editor puts
    // its resize corner on top of the scene there).
    std::function<void()> onContextCreated;

    void resized() override;

    // Held by the editor while it builds its elements (taken before the render
    // lock); a new context waits for it.
    std::mutex constructionLock;
    // Set by the editor at the end of its set-up; nothing is drawn before.
    std::atomic<bool> mayRender { false };
    // Set by every rendered frame (the editor's frame tick clears it).
    std::atomic<bool> frameRendered { true };
    // From the end of a context's creation to the start of its closing.
    std::atomic<bool> contextActive { false };
    // While set a frame draws nothing and frameRendered stays as it is.
    std::atomic<bool> renderingSuspended { false };
    std::atomic<int> framesRendered { 0 };
    // Every frame the toolkit began, drawn or not: one it composites only for
    // the components painted over the scene counts too.
    std::atomic<int> framesStarted { 0 };
    // Contexts made so far: hiding and showing the surface makes a new one.
    std::atomic<int> contextsCreated { 0 };
    // OpenGL errors seen after frames; the first is logged.
    std::atomic<int> glErrors { 0 };

    // The colour a frame clears to where it clears colour; set before the surface is shown.
    juce::Colour background { 0xff000000 };

    // The driver's version string, once a context exists.
    juce::String getGLVersion() const;

private:
    float hostRenderScale() const { return ignoreHostScale ? 1.0f : std::max(1.0f, hostScale.load()); }
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;
    void timerCallback() override;
    void handleAsyncUpdate() override;
    // After a scale change: pictures again at a new render scale, a frame at a new draw scale.
    void scaleChanged(float renderScaleBefore, float drawScaleBefore);
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    // Message thread: whether frames may be drawn now; a change held back
    // while they might not is drawn once they may.
    void updateShown();
    // Asks the context for a frame unless one is asked for already.
    void triggerFrame() noexcept;
    // While hidden, the children's repaints end at them (message thread).
    void holdChildRepaints(bool hold);
    void childrenChanged() override;

    juce::OpenGLContext context;
    RenderLock renderLock;
    std::vector<std::unique_ptr<OpenGLElement>> elements;
    const bool ignoreHostScale;
    std::atomic<bool> rebuildRequested { false };
    std::atomic<bool> requestsWaitForTick { false };
    double requestHeldSinceMs = 0.0; // message thread; 0: none held
    // A change not yet drawn: set by requestFrame, taken by the frame that draws it.
    std::atomic<bool> frameWanted { false };
    // The context has been asked for a frame that has not started yet.
    std::atomic<bool> repaintTriggered { false };
    // A frame is being drawn.
    std::atomic<bool> rendering { false };
    // The last frame advanced a fade that has not ended: the timer asks for the next.
    std::atomic<bool> fadesRunning { false };
    // Frames may be drawn: showing, and the window viewable (message thread writes).
    std::atomic<bool> shown { false };
    // After a new context, a new size or showing again, the window system may
    // still be placing the window when the first frame is presented, and that
    // frame can be lost: one more frame follows a moment later.
    std::atomic<bool> windowRefreshDue { false };
    double windowRefreshAtMs = 0.0; // message thread; 0: not yet timed
    // Message thread: the timer ticks since the window was last looked at.
    int ticksSinceLook = 0;
    std::atomic<std::thread::id> renderThread {};
    std::vector<juce::Component::SafePointer<juce::Component>> heldChildren; // message thread
    struct WindowQuery;
    std::shared_ptr<WindowQuery> windowQuery;
    // The toolkit's X connection, as the context uses it (render thread sets
    // it; null without a context or off X11).
    std::atomic<void*> toolkitDisplay { nullptr };
    std::atomic<int> surfaceWidth { 0 };
    std::atomic<int> surfaceHeight { 0 };
    std::atomic<float> hostScale { 1.0f };
    std::atomic<float> contentZoom { 1.0f };
    // Render thread.
    int lastWidth = 0, lastHeight = 0;
    int colourClearsLeft = 0;
    std::function<void()> frameCallback; // guarded by renderLock
    mutable std::mutex versionLock;
    juce::String glVersion;
};
} // namespace KZ
