#pragma once

#include "framework/opengl/OpenGLElement.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace KZ
{
// The editor's OpenGL surface: owns the context (OpenGL 3.2 core) and the
// OpenGL elements, and draws the elements in their order on the render thread.
class OpenGLComponent : public juce::Component, public OpenGLHost, private juce::OpenGLRenderer
{
public:
    OpenGLComponent();
    ~OpenGLComponent() override;

    int getSurfaceWidth() const override { return surfaceWidth.load(); }
    int getSurfaceHeight() const override { return surfaceHeight.load(); }
    RenderLock& getRenderLock() override { return renderLock; }
    juce::OpenGLContext* getGLContext() override { return &context; }
    float getRenderScale() const override { return std::max(1.0f, renderScale.load()); }
    void setRenderScale(float scale) { renderScale.store(scale); }

    // Message thread, before the surface may render.
    void addElement(std::unique_ptr<OpenGLElement> element);
    OpenGLElement* findElement(const juce::String& name) const;
    const std::vector<std::unique_ptr<OpenGLElement>>& getElements() const noexcept { return elements; }

    void resized() override;

    // Held by the editor while it builds its elements (taken before the render
    // lock); a frame that finds it taken is skipped.
    std::mutex constructionLock;
    // Set by the editor at the end of its set-up; nothing is drawn before.
    std::atomic<bool> mayRender { false };
    // Set by every rendered frame; the frame tick clears it.
    std::atomic<bool> frameFinished { false };
    std::atomic<int> framesRendered { 0 };
    // Contexts made so far: hiding and showing the surface makes a new one.
    std::atomic<int> contextsCreated { 0 };
    // OpenGL errors seen after frames; the first is logged.
    std::atomic<int> glErrors { 0 };

    juce::Colour background { 0xff000000 };

    // The driver's version string, once a context exists.
    juce::String getGLVersion() const;

private:
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    juce::OpenGLContext context;
    RenderLock renderLock;
    std::vector<std::unique_ptr<OpenGLElement>> elements;
    std::atomic<int> surfaceWidth { 0 };
    std::atomic<int> surfaceHeight { 0 };
    std::atomic<float> renderScale { 1.0f };
    mutable std::mutex versionLock;
    juce::String glVersion;
};
} // namespace KZ
