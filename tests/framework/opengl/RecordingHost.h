/*
 * Lets element logic run without a window or a render thread. The host answers size, scale and
 * lock queries and counts frame requests, but no request leads to a frame: a test draws by calling
 * drawFrame() itself. The element passes its hooks through record(), which appends to `calls` in
 * the order they happen.
 */
#pragma once

// A stand-in for the OpenGL surface: a size, the render lock, no context. The
// element records its hook calls and whether the render lock was held.
#include "framework/opengl/OpenGLElement.h"

#include <atomic>
#include <string>
#include <vector>

class RecordingHost : public KZ::OpenGLHost
{
public:
    RecordingHost(int w = 800, int h = 600) : width(w), height(h) {}
    int getSurfaceWidth() const override { return width; }
    int getSurfaceHeight() const override { return height; }
    KZ::RenderLock& getRenderLock() override { return lock; }
    juce::OpenGLContext* getGLContext() override { return nullptr; }
    float getRenderScale() const override { return 1.0f; }
    void requestFrame() noexcept override { ++framesRequested; }

    int width, height;
    KZ::RenderLock lock;
    // Atomic, so requests from several threads are all counted.
    std::atomic<int> framesRequested { 0 };
};

class RecordingElement : public KZ::OpenGLElement
{
public:
    struct Call
    {
        std::string what;
        int id;
        // Whether the thread that made the call held the render lock at that moment; a lock held
        // by another thread gives false.
        bool locked;
    };

    RecordingElement(KZ::OpenGLHost& host, const KZ::OGLShaderDescriptor& descriptor)
        : KZ::OpenGLElement(host, descriptor)
    {
    }

    // One frame as the render thread would draw it: every instance's visibility.
    std::vector<float> drawFrame()
    {
        const KZ::ScopedRenderLock lock(getHost().getRenderLock());
        std::vector<float> visibilities;
        for (auto& instance : instances)
            visibilities.push_back(advanceInstanceFade(instance));
        return visibilities;
    }

    void draw(float) override { drawFrame(); }
    KZ::MeshGeometry buildMeshGeometry() override { return {}; }
    juce::String buildVertexShader() override { return {}; }
    juce::String buildFragmentShader() override { return {}; }

    void instanceStateChanged(Instance& instance, int state) override { record("state", instance.id); (void) state; }
    void instanceAdded(int id) override { record("added", id); }
    void instanceFrameChanged(const juce::Rectangle<double>&, int id, int) override { record("frame", id); }
    void updateInstanceTransforms(Instance& instance) override
    {
        // Recorded before the base class does its work, so the entry comes ahead of anything that
        // work records.
        record("transforms", instance.id);
        KZ::OpenGLElement::updateInstanceTransforms(instance);
    }

    std::vector<Call> calls;

private:
    void record(const char* what, int id) { calls.push_back({ what, id, getHost().getRenderLock().isHeldByCurrentThread() }); }
};
