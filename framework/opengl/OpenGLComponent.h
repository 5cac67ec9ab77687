#pragma once

#include "framework/opengl/OpenGLElement.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace KZ
{
// The editor's OpenGL surface: owns the context (OpenGL 3.2 core) and the
// OpenGL elements, and draws every element in its order once per frame on the
// render thread. The message thread (editor, GUI elements, frame timer) and
// the render thread share the element data under the recursive render lock;
// the flags below pace the editor's frame timer.
class OpenGLComponent : public juce::Component, public OpenGLHost, private juce::OpenGLRenderer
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
    // The editor's host scale factor.
    void setRenderScale(float scale) { hostScale.store(scale); }
    // The scale transform the editor gives this surface (1 or more).
    void setContentZoom(float zoom) { contentZoom.store(std::max(1.0f, zoom)); }
    static float pictureZoom(float zoom) { return zoom <= 1.0f ? 1.0f : std::ceil(zoom * 4.0f - 1.0e-3f) / 4.0f; }

    // Hosts on which the editor is drawn at scale 1 whatever scale they give.
    static bool hostIgnoresScale(juce::PluginHostType::HostType type, const juce::String& hostPath);
    bool isIgnoringHostScale() const noexcept { return ignoreHostScale; }

    // Message thread, before the surface may render.
    void addElement(std::unique_ptr<OpenGLElement> element);
    // The first element of that name, or null.
    OpenGLElement* findElement(const juce::String& name) const;
    const std::vector<std::unique_ptr<OpenGLElement>>& getElements() const noexcept { return elements; }
    // The next frame re-collects every element's instance data.
    void requestRebuild() { rebuildRequested.store(true); }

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
    // Set by every rendered frame; the editor's frame tick clears it, so the
    // message thread updates element data at most once per rendered frame.
    std::atomic<bool> frameRendered { true };
    // From the end of a context's creation to the start of its closing.
    std::atomic<bool> contextActive { false };
    // While set a frame draws nothing and frameRendered stays as it is.
    std::atomic<bool> renderingSuspended { false };
    std::atomic<int> framesRendered { 0 };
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

    juce::OpenGLContext context;
    RenderLock renderLock;
    std::vector<std::unique_ptr<OpenGLElement>> elements;
    const bool ignoreHostScale;
    std::atomic<bool> rebuildRequested { false };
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
