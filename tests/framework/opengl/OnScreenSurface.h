#pragma once

// An OpenGL surface on the display (Xvfb with Mesa here) for tests: shows it,
// pumps the message loop, reads the drawn scene back with glReadPixels on the
// render thread and saves pictures under the build's test-artifacts folder.
#include "framework/opengl/OpenGLComponent.h"
#include "host/ScreenCapture.h"
#include "tests/support/DisplayTesting.h"

#include <atomic>
#include <mutex>

using DisplayTesting::hasDisplay;
using DisplayTesting::pumpUntil;
using DisplayTesting::saveArtifact;

// Make it after the descriptors its elements use: they read them until it goes.
class OnScreenSurface
{
public:
    OnScreenSurface(int w, int h)
    {
        TestHost::initialiseX11();
        surface.setSize(w, h);
        surface.setFrameCallback([this] { onFrame(); });
    }

    ~OnScreenSurface() { surface.setFrameCallback({}); }

    void show()
    {
        surface.mayRender.store(true);
        if (! surface.isOnDesktop())
            surface.addToDesktop(0);
        surface.setTopLeftPosition(0, 0);
        surface.setVisible(true);
    }

    // `count` more frames, each asked for once the one before has been drawn
    // (the surface draws only what is asked for).
    bool waitForFrames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const int target = surface.framesRendered.load() + 1;
            surface.requestFrame();
            if (! pumpUntil([&] { return surface.framesRendered.load() >= target; }))
                return false;
        }
        return true;
    }

    // The scene of a frame asked for now, top row first; invalid on timeout.
    juce::Image readBack()
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            picture = {};
        }
        requested.store(true);
        surface.requestFrame();
        pumpUntil([&] { return ! requested.load(); });
        const std::lock_guard<std::mutex> guard(lock);
        return picture;
    }

    // A frame's per-frame work on the render thread, context current.
    std::function<void()> onRenderThread;

    KZ::OpenGLComponent surface;

private:
    void onFrame()
    {
        using namespace juce::gl;
        if (onRenderThread)
            onRenderThread();
        if (! requested.load())
            return;
        const int w = surface.getSurfaceWidth(), h = surface.getSurfaceHeight();
        std::vector<juce::uint8> rgba(static_cast<size_t>(w * h * 4));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        juce::Image image(juce::Image::ARGB, w, h, true);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto* p = &rgba[static_cast<size_t>(((h - 1 - y) * w + x) * 4)];
                image.setPixelAt(x, y, juce::Colour(p[0], p[1], p[2], static_cast<juce::uint8>(255)));
            }
        {
            const std::lock_guard<std::mutex> guard(lock);
            picture = image;
        }
        requested.store(false);
    }

    std::atomic<bool> requested { false };
    std::mutex lock;
    juce::Image picture;
};
