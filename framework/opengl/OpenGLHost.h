#pragma once

#include "framework/opengl/RenderLock.h"

namespace juce
{
class OpenGLContext;
}

namespace KZ
{
// What an OpenGL element needs of the surface it draws on. The real surface is
// `KZ::OpenGLComponent`; tests put a recording fake in its place.
class OpenGLHost
{
public:
    virtual ~OpenGLHost() = default;

    // Size of the surface in logical pixels.
    virtual int getSurfaceWidth() const = 0;
    virtual int getSurfaceHeight() const = 0;

    // Guards every instance record and texture buffer the render thread reads.
    virtual RenderLock& getRenderLock() = 0;

    // The context the elements draw with; null where there is none (tests).
    virtual juce::OpenGLContext* getGLContext() = 0;

    // The scale pictures are prepared at; never below 1.
    virtual float getRenderScale() const = 0;

    // Any thread: what the surface shows changed, so it draws a frame soon.
    // The surface draws nothing that was not asked for.
    virtual void requestFrame() noexcept {}
};
} // namespace KZ
