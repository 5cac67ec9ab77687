#pragma once

#include "framework/core/Signals.h"
#include "framework/opengl/DataTexture.h"
#include "framework/opengl/MeshGeometry.h"
#include "framework/opengl/OGLShaderDescriptor.h"
#include "framework/opengl/OpenGLHost.h"
#include "framework/opengl/UniformsTexture.h"

#include <juce_opengl/juce_opengl.h>

#include <any>
#include <array>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace KZ
{
// A flag the render thread takes at its next frame: raising it asks the
// surface for that frame.
class FrameFlag
{
public:
    FrameFlag(OpenGLHost* surface, bool raised) noexcept : host(surface), value(raised) {}

    bool load() const noexcept { return value.load(); }
    void store(bool raised) noexcept
    {
        value.store(raised);
        if (raised)
            host->requestFrame();
    }
    bool exchange(bool raised) noexcept
    {
        const bool was = value.exchange(raised);
        if (raised)
            host->requestFrame();
        return was;
    }

private:
    OpenGLHost* host;
    std::atomic<bool> value;
};

// Base of every drawable of the OpenGL surface: one element per resource
// descriptor, drawing any number of instances with one program and one draw
// call. GUI elements add instances from the message thread and address them by
// id; the surface draws on its render thread. The render lock guards the
// instance list and everything the draw reads; a few single values are atomic.
//
// Geometry is in world units of 1/150 pixel, origin at the surface's centre,
// y upwards.
class OpenGLElement
{
public:
    struct InstanceFrame
    {
        // Window pixels with y upwards: y is the top edge, height is negative.
        double x = 0.0, y = 1.0, width = 1.0, height = -1.0;
        float angleY = 0.0f, angleX = 0.0f, angleZ = 0.0f;
        float positionX = 0.0f, positionY = 0.0f, positionZ = 0.0f;
    };

    struct Instance
    {
        Instance() = default;
        Instance(const Instance& other) { *this = other; }
        Instance& operator=(const Instance& other);
        // Moves hand over the frames, mesh and payload: removing an instance
        // moves all later ones down, and a copy of each mesh made that quadratic.
        Instance(Instance&& other) noexcept { *this = std::move(other); }
        Instance& operator=(Instance&& other) noexcept;

        int state = 0;
        std::vector<InstanceFrame> frames;
        // Left, top, right, bottom in window pixels with y upwards. Read y-up,
        // the top of 0 clips every fragment away: an element whose descriptor
        // clips sets each instance's window, else it shows nothing.
        std::array<float, 4> clipWindow { 0.0f, 0.0f, 100000.0f, 100000.0f };
        std::atomic<int> layer { 0 };
        int id = -1;
        std::atomic<float> fadeValue { 1.0f };
        std::atomic<float> fadeStep { 1.0f };
        juce::Matrix3D<float> translation, scale, rotation;
        juce::Colour overlayColour { 0x00000000 };
        juce::Colour replacementColour { 0x00000000 };
        juce::Colour colour { 0x00000000 };
        std::atomic<float> alpha { 1.0f };
        std::array<float, 3> offset {}; // y stored upwards
        std::atomic<float> floatValue { 0.0f };
        std::array<float, 2> floatVec2 {};
        std::array<float, 3> floatVec3 {};
        std::array<float, 4> floatVec4 {};
        std::array<float, 2> screenPosition {};
        std::atomic<float> fadeAlpha { 1.0f };
        std::array<float, 4> bounds {};
        MeshGeometry mesh;
        std::any payload;

    private:
        // Everything but the frames, mesh and payload.
        void assignPlain(const Instance& other) noexcept;
    };

    // The uniform handles a linked program may have; -1 where it lacks one.
    struct Uniforms
    {
        enum Name
        {
            projectionMatrix, viewMatrix, myTextureSampler, textureOffset, translationMatrix, scaleMatrix,
            rotationMatrix, visible, window, screenScale, overlayColour, scalings, replacementColour,
            uniformsSampler, floatVal, resolution, screenPos, floatVec2, floatVec3, floatVec4, fadeAlpha,
            lightPos, bounds, sceneMatrix, count
        };
        static const char* nameOf(Name name) noexcept;
        void lookUp(unsigned int programId);
        int operator[](Name name) const noexcept { return handles[static_cast<size_t>(name)]; }

        std::array<int, count> handles;
        Uniforms() { handles.fill(-1); }
    };

    static constexpr float pixelsPerUnit = 150.0f;
    static constexpr float frameMs = 16.666668f; // one frame at 60 frames per second

    OpenGLElement(OpenGLHost& host, const OGLShaderDescriptor& descriptor);
    virtual ~OpenGLElement();
    OpenGLElement(const OpenGLElement&) = delete;
    OpenGLElement& operator=(const OpenGLElement&) = delete;

    // Render thread, context current: drops every GL object; the instances stay.
    virtual void releaseGLResources();
    // Returns the new id, or -1 when the instance buffer has no room left.
    virtual int addInstance(int frameCount, int layer, const juce::Colour& colour, std::any payload, bool notify);
    // `rect` in surface pixels, y downwards.
    virtual void setInstanceFrame(const juce::Rectangle<double>& rect, float angle, int id, int frameIndex,
                                  bool geometryChanged, bool updateNow, bool programChanged);
    // Render thread, render lock held, context current.
    virtual void draw(float screenScale) = 0;
    virtual void shaderLinked() {}
    virtual void instanceStateChanged(Instance&, int) {}
    virtual void instanceFrameChanged(const juce::Rectangle<double>&, int, int) {}
    virtual void instanceAdded(int) {}
    virtual MeshGeometry buildMeshGeometry() = 0;
    // Caller holds the render lock.
    virtual void updateInstanceTransforms(Instance& instance);
    virtual juce::String buildVertexShader() = 0;
    virtual juce::String buildFragmentShader() = 0;
    // Re-collects the instance records (re-sorted by layer) and marks the
    // element for set-up; the surface calls it with its lock already held.
    virtual void rebuildInstanceData(bool lockRenderLock) { sortInstancesByLayer(lockRenderLock); }

    // Render thread: builds the program (when asked) and the mesh buffers.
    // False when the program did not compile or link; the driver's text is in
    // getShaderError() and in the log.
    bool initialiseGL(bool rebuildProgram);

    // Caller holds the render lock.
    Instance* findInstance(int id) noexcept;
    std::vector<Instance>::iterator findInstanceOrEnd(int id) noexcept;

    void sortInstancesByLayer(bool takeLock);
    void removeInstance(int id, bool notify);
    // Copies at most the data buffer's size; returns the number of floats taken.
    int setData(const float* values, int count);

    // Setters: an id that names no instance changes nothing; states and frame
    // indices are clamped to the instance's frames. A setter that changes what
    // is drawn asks the surface for a frame; one that changes nothing does not.
    void setInstanceState(int state, int id);
    void setInstanceOffset(int x, int y, int id);
    void setInstanceOffset3D(float x, float y, float z, int id);
    void setInstanceFrameAngle(float angle, int id, int frameIndex);
    void setInstanceRotationX(float degrees, int id);
    void setInstanceRotationY(float degrees, int id);
    void setInstanceClipWindow(const juce::Rectangle<double>& r, int id);
    void setInstanceBounds(const juce::Rectangle<float>& r, int id);
    void setInstanceScreenPosition(int x, int y, int id);
    void setInstanceOverlayColour(juce::Colour colour, int id);
    void setInstanceReplacementColour(juce::Colour colour, int id);
    void setInstanceColour(juce::Colour colour, int id);
    void setInstanceFloatVec2(float a, float b, int id);
    void setInstanceFloatVec3(float a, float b, float c, int id);
    void setInstanceFloatVec4(float a, float b, float c, float d, int id);
    void setInstanceFloat(float value, int id);
    void setInstanceAlpha(float value, int id);
    void setInstanceLayer(int layer, int id);
    // The weight of a cross-fade between two pictures (shaders with fadeAlpha).
    void setInstanceFadeAlpha(float value, int id);
    void fadeInstance(bool fadeIn, int id, float milliseconds);

    // Render thread, lock held: one frame of the instance's fade; returns its
    // visibility (alpha times fade value).
    static float advanceFade(Instance& instance) noexcept;
    // A fade that later frames carry on.
    static bool isFading(const Instance& instance) noexcept;
    // Render thread, lock held: whether drawing it now would show nothing
    // (no instance, or every one faded out and staying so). The frame then
    // leaves it out, so its program is built and its pictures uploaded only
    // once something of it shows (a page or dialog opened later).
    bool drawsNothing() const noexcept;
    // Render thread: whether the last frame left a fade of this element under
    // way (so the next frame must come); clears the note.
    bool takeFadeUnderWay() noexcept { return std::exchange(fadeUnderWay, false); }
    // Message thread, the surface's size changed: everything placed in
    // surface coordinates is built again at the next frame.
    virtual void surfaceResized();
    // Message thread, the render scale changed: the program is linked again
    // at the next frame, which prepares the pictures at the new scale.
    void renderScaleChanged()
    {
        geometryDirty.exchange(true);
        programDirty.exchange(true);
    }

    // Caller holds the render lock.
    const std::vector<Instance>& getInstances() const noexcept { return instances; }
    int getNumInstances() const noexcept { return static_cast<int>(instances.size()); }

    const OGLShaderDescriptor& getDescriptor() const noexcept { return *descriptor; }
    const juce::String& getName() const noexcept { return descriptor->name; }
    OpenGLHost& getHost() const noexcept { return *host; }
    const juce::Matrix3D<float>& getProjectionMatrix() const noexcept { return projectionMatrix; }
    const juce::Matrix3D<float>& getViewMatrix() const noexcept { return viewMatrix; }
    bool isGeometryDirty() const noexcept { return geometryDirty.load(); }
    bool isProgramDirty() const noexcept { return programDirty.load(); }
    juce::String getShaderError() const;
    const UniformsTexture& getUniformsTexture() const noexcept { return uniformsTexture; }
    const DataTexture& getDataTexture() const noexcept { return dataTexture; }
    // Render thread, lock held: uploads the data texture when its size changed.
    void ensureDataTextureUploaded() { dataTexture.ensureUploaded(); }

    Sender<> instancesChanged;
    Sender<const std::any&> instanceRemoved;

protected:
    void updateProjection();
    // Render thread, lock held: builds what a change left dirty; false while
    // there is no linked program to draw with.
    bool prepareProgramAndGeometry();
    // Render thread, lock held: uses the program and sets the uniforms every
    // element's shaders share (projection, view, screen scale, resolution).
    void useProgramWithSharedUniforms(float screenScale);
    // Render thread, lock held, program in use: every instance's per-instance
    // values (fades advanced) into the uniform arrays or the uniforms texture
    // rows, then the uploads of the textures the descriptor uses.
    void uploadInstanceValues();
    // Runs `function` on the instance under the render lock; an unknown id does nothing.
    template <typename Function>
    void withInstance(int id, Function&& function)
    {
        const ScopedRenderLock lock(host->getRenderLock());
        if (auto* instance = findInstance(id))
            function(*instance);
    }
    // The same for a change: `function` returns whether it changed what is
    // drawn, and then the surface is asked for a frame.
    template <typename Function>
    void changeInstance(int id, Function&& function)
    {
        const ScopedRenderLock lock(host->getRenderLock());
        if (auto* instance = findInstance(id))
            if (function(*instance))
                host->requestFrame();
    }
    // Assigns and says whether the value differed.
    template <typename T>
    static bool assign(T& field, const T& value)
    {
        if (field == value)
            return false;
        field = value;
        return true;
    }
    static bool assign(std::atomic<float>& field, float value) noexcept
    {
        return field.exchange(value) != value;
    }
    // advanceFade, noting a fade that goes on (render thread, lock held).
    float advanceInstanceFade(Instance& instance) noexcept
    {
        const float visibility = advanceFade(instance);
        fadeUnderWay = fadeUnderWay || isFading(instance);
        return visibility;
    }

    OpenGLHost* host;
    std::unique_ptr<MeshBufferList> meshBuffers;
    MeshAttributes attributes;
    Uniforms uniforms;
    std::unique_ptr<juce::OpenGLShaderProgram> program;
    juce::Matrix3D<float> projectionMatrix;
    juce::Matrix3D<float> viewMatrix;
    FrameFlag geometryDirty { host, true };
    FrameFlag programDirty { host, true };
    int nextInstanceId = 0;
    std::vector<Instance> instances;
    const OGLShaderDescriptor* descriptor;
    UniformsTexture uniformsTexture;
    DataTexture dataTexture;

private:
    // Staging of the array-mode uniforms, kept between frames.
    struct InstanceArrays
    {
        std::vector<float> translation, scale, rotation, overlayColour, replacementColour, window, floatVec4, bounds,
            floatVec3, screenPos, floatVec2, visible, fadeAlpha, floatVal;
    };
    InstanceArrays instanceArrays;
    bool fadeUnderWay = false; // render thread, lock held
    mutable std::mutex shaderErrorLock;
    juce::String shaderError;
};
} // namespace KZ
