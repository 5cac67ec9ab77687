/*
 * Holds a list of instances and turns their state into a shader program, a mesh and per-instance
 * shader values. Setters change an instance and report whether anything differed; structural
 * changes raise geometryDirty and programDirty, which the next draw answers through initialiseGL,
 * and uploadInstanceValues sends the remaining values at each draw. An instance's index in the
 * list is also its index in the shader and its row in the uniforms texture, while its id stays the
 * same when the list is sorted or shrinks. The host's render lock guards the list.
 */
#include "framework/opengl/OpenGLElement.h"

#include <algorithm>
#include <cmath>

namespace KZ
{
using namespace juce::gl;

namespace
{
void copyAtomic(std::atomic<float>& to, const std::atomic<float>& from) { to.exchange(from.load()); }
} // namespace

// Copies what both assignment operators treat alike; frames, mesh and payload are left to them
// because those can be moved. The atomics make a generated assignment impossible. A field missing
// here would keep its old slot's value when sorting or erasing shifts instances.
void OpenGLElement::Instance::assignPlain(const Instance& other) noexcept
{
    state = other.state;
    clipWindow = other.clipWindow;
    layer.exchange(other.layer.load());
    id = other.id;
    copyAtomic(fadeValue, other.fadeValue);
    copyAtomic(fadeStep, other.fadeStep);
    translation = other.translation;
    scale = other.scale;
    rotation = other.rotation;
    overlayColour = other.overlayColour;
    replacementColour = other.replacementColour;
    colour = other.colour;
    copyAtomic(alpha, other.alpha);
    offset = other.offset;
    copyAtomic(floatValue, other.floatValue);
    floatVec2 = other.floatVec2;
    floatVec3 = other.floatVec3;
    floatVec4 = other.floatVec4;
    screenPosition = other.screenPosition;
    copyAtomic(fadeAlpha, other.fadeAlpha);
    bounds = other.bounds;
}

OpenGLElement::Instance& OpenGLElement::Instance::operator=(const Instance& other)
{
    if (this == &other)
        return *this;
    assignPlain(other);
    frames = other.frames;
    mesh = other.mesh;
    payload = other.payload;
    return *this;
}

OpenGLElement::Instance& OpenGLElement::Instance::operator=(Instance&& other) noexcept
{
    // Without this check a self-move could empty the frames, mesh and payload.
    if (this == &other)
        return *this;
    assignPlain(other);
    frames = std::move(other.frames);
    mesh = std::move(other.mesh);
    payload = std::move(other.payload);
    return *this;
}

const char* OpenGLElement::Uniforms::nameOf(Name name) noexcept
{
    // The names stand in the order of the Name enumeration, which is used as the index. The
    // assertion below checks their number but not their order, so a new handle needs its name at
    // the same position.
    static const char* const names[] = { "projectionMatrix", "viewMatrix", "myTextureSampler", "textureOffset",
                                         "translationMatrix", "scaleMatrix", "rotationMatrix", "visible", "window",
                                         "screenScale", "overlayColour", "scalings", "replacementColour",
                                         "uniformsSampler", "floatVal", "resolution", "screenPos", "floatVec2",
                                         "floatVec3", "floatVec4", "fadeAlpha", "lightPos", "bounds", "sceneMatrix" };
    static_assert(sizeof(names) / sizeof(names[0]) == count, "one name per handle");
    return names[static_cast<size_t>(name)];
}

// Program 0 sets all handles to -1, which OpenGL also returns for a uniform that the linked
// program does not use. Uploads skip negative handles.
void OpenGLElement::Uniforms::lookUp(unsigned int programId)
{
    for (size_t i = 0; i < handles.size(); ++i)
        handles[i] = programId == 0 ? -1 : glGetUniformLocation(programId, nameOf(static_cast<Name>(i)));
}

// Host and descriptor are kept as pointers, so both must outlive the element.
OpenGLElement::OpenGLElement(OpenGLHost& surface, const OGLShaderDescriptor& shaderDescriptor)
    : host(&surface), descriptor(&shaderDescriptor), uniformsTexture(&surface), dataTexture(&surface)
{
    updateProjection();
}

OpenGLElement::~OpenGLElement() = default;

// Sets up a view in which the plane of the quads lies 10 units away. A surface 1500 wide gives w =
// 2 at the near plane, 4 units away, and so 2 * 10 / 4 = 5 units to either side of the centre at
// depth 10: 150 pixels a unit at any surface size.
void OpenGLElement::updateProjection()
{
    const float w = static_cast<float>(host->getSurfaceWidth()) / 750.0f;
    const float h = static_cast<float>(host->getSurfaceHeight()) / 750.0f;
    // A zero-sized surface would make a singular frustum; keep the last one.
    if (w > 0.0f && h > 0.0f)
        projectionMatrix = juce::Matrix3D<float>::fromFrustum(-w, w, -h, h, 4.0f, 30.0f);
    viewMatrix = juce::Matrix3D<float>::fromTranslation(juce::Vector3D<float>(0.0f, 0.0f, -10.0f));
}

juce::String OpenGLElement::getShaderError() const
{
    const std::lock_guard<std::mutex> guard(shaderErrorLock);
    return shaderError;
}

OpenGLElement::Instance* OpenGLElement::findInstance(int id) noexcept
{
    const auto it = findInstanceOrEnd(id);
    return it == instances.end() ? nullptr : &*it;
}

std::vector<OpenGLElement::Instance>::iterator OpenGLElement::findInstanceOrEnd(int id) noexcept
{
    // addInstance returns -1 when it refuses an instance, and that id must find nothing. A result
    // found here is valid only until the list changes.
    if (id < 0)
        return instances.end();
    return std::find_if(instances.begin(), instances.end(), [id](const Instance& i) { return i.id == id; });
}

// Must run while the context is current. The instances stay; raising both flags makes the next
// draw build program and buffers again, in a new context too.
void OpenGLElement::releaseGLResources()
{
    program.reset();
    meshBuffers.reset();
    attributes = {};
    uniforms = {};
    if (descriptor->useUniformsTexture)
    {
        uniformsTexture.unbind();
        uniformsTexture.release();
    }
    if (descriptor->useDataTexture)
    {
        dataTexture.unbind();
        dataTexture.release();
    }
    geometryDirty.exchange(true);
    programDirty.exchange(true);
}

// Appends an instance and returns its id, or -1 when the uniforms texture is full. Ids come from a
// counter and are not list positions. A negative layer becomes 0, and a frame count of 0 or less
// gives an instance without frames, which setInstanceFrame ignores.
int OpenGLElement::addInstance(int frameCount, int layer, const juce::Colour& colour, std::any payload, bool notify)
{
    const ScopedRenderLock lock(host->getRenderLock());
    // Every instance has a row of the uniforms texture; past its last row
    // the instance is refused rather than written beyond the buffer.
    if (descriptor->useUniformsTexture && uniformsTexture.isFull())
    {
        juce::Logger::writeToLog("OpenGL element \"" + descriptor->name + "\": no room for another instance ("
                                 + juce::String(UniformsTexture::maxRows) + " at most)");
        return -1;
    }
    Instance& instance = instances.emplace_back();
    instance.state = 0;
    instance.layer.exchange(std::max(0, layer));
    instance.id = nextInstanceId++;
    instance.payload = std::move(payload);
    instance.colour = colour;
    instance.frames.resize(static_cast<size_t>(std::max(0, frameCount)));
    // Copied out because the hooks called below may change the list, after which the reference
    // could dangle.
    const int id = instance.id;
    updateInstanceTransforms(instance);
    instanceAdded(id);
    // Each instance needs its row, so this goes along with the append above, as removeRow does
    // with the erase in removeInstance.
    if (descriptor->useUniformsTexture)
        uniformsTexture.addRow();
    if (notify)
        instancesChanged();
    // The mesh holds geometry per instance and the shader source can contain the instance count,
    // so both are out of date now.
    geometryDirty.exchange(true);
    programDirty.exchange(true);
    return id;
}

// Stores a rectangle given with y downwards as one with y upwards and a negative height: on a
// surface 600 high, y 100 and height 50 become y 500 and height -50. A frame index out of range is
// clamped; an unknown id or an instance without frames changes nothing.
void OpenGLElement::setInstanceFrame(const juce::Rectangle<double>& rect, float angle, int id, int frameIndex,
                                     bool geometryChanged, bool updateNow, bool programChanged)
{
    const ScopedRenderLock lock(host->getRenderLock());
    updateProjection();
    auto* instance = findInstance(id);
    if (instance == nullptr || instance->frames.empty())
        return;
    frameIndex = std::clamp(frameIndex, 0, static_cast<int>(instance->frames.size()) - 1);
    auto& frame = instance->frames[static_cast<size_t>(frameIndex)];
    const auto before = frame;
    const double height = host->getSurfaceHeight();
    frame.x = rect.getX();
    frame.y = height - rect.getY();
    frame.width = rect.getWidth();
    frame.height = -rect.getHeight();
    // With translation, the place goes into the matrix and the frame itself starts at 0, so the
    // vertices need not contain the position.
    if (descriptor->useTranslation)
    {
        frame.positionX = static_cast<float>(frame.x);
        frame.positionY = static_cast<float>(frame.y);
        frame.x = 0.0;
        frame.y = 0.0;
    }
    frame.angleZ = angle;
    // The same frame again (layouts repeat them) builds and draws nothing new.
    const bool changed = before.x != frame.x || before.y != frame.y || before.width != frame.width
                         || before.height != frame.height || before.angleZ != frame.angleZ
                         || before.positionX != frame.positionX || before.positionY != frame.positionY;
    // The hook and the transforms run for an unchanged frame too; only the dirty flags and the
    // frame request depend on a change.
    instanceFrameChanged(rect, id, frameIndex);
    // The hook may have changed the list; look the instance up again.
    if (updateNow)
        if (auto* updated = findInstance(id))
            updateInstanceTransforms(*updated);
    if (! changed)
        return;
    if (geometryChanged)
        geometryDirty.exchange(true);
    if (programChanged)
        programDirty.exchange(true);
    host->requestFrame();
}

// Derives the matrices from the frame that state selects. Only the features the descriptor uses
// are computed; the other matrices keep their values.
void OpenGLElement::updateInstanceTransforms(Instance& instance)
{
    if (instance.frames.empty())
        return;
    instance.state = std::clamp(instance.state, 0, static_cast<int>(instance.frames.size()) - 1);
    const auto& f = instance.frames[static_cast<size_t>(instance.state)];
    const float w = static_cast<float>(host->getSurfaceWidth());
    const float h = static_cast<float>(host->getSurfaceHeight());
    if (descriptor->useTranslation)
    {
        float tx = f.positionX + instance.offset[0];
        float ty = f.positionY + instance.offset[1];
        // Rotated or scaled geometry is centred on the origin: move to the frame's centre.
        if (descriptor->useRotation || descriptor->useScale)
        {
            // Gives the frame's centre relative to the surface's centre: on a surface 1000 wide, a
            // frame at 100 with width 200 yields 100 - (500 - 100) = -300, and its centre at 200
            // is indeed 300 left of the middle.
            tx -= w / 2.0f - static_cast<float>(f.width) / 2.0f;
            ty -= h / 2.0f - static_cast<float>(f.height) / 2.0f;
        }
        instance.translation = juce::Matrix3D<float>::fromTranslation(juce::Vector3D<float>(tx / pixelsPerUnit, ty / pixelsPerUnit, 0.0f));
    }
    if (descriptor->useRotation)
    {
        const float a = f.angleZ / 180.0f * 3.1415927f;
        const float c = std::cos(a), s = std::sin(a);
        instance.rotation = juce::Matrix3D<float>(c, s, 0.0f, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                                  0.0f, 0.0f, 1.0f);
    }
    if (descriptor->useScale)
    {
        // The mesh has the size of the first frame, so another frame is reached by stretching: 150
        // wide after a first frame of 100 gives 1.5. The negative heights cancel out in the
        // division.
        const auto& first = instance.frames.front();
        // Frames are scaled relative to the first; a degenerate first frame scales nothing.
        const float sx = first.width != 0.0 ? static_cast<float>(f.width / first.width) : 1.0f;
        const float sy = first.height != 0.0 ? static_cast<float>(f.height / first.height) : 1.0f;
        instance.scale = juce::Matrix3D<float>(sx, 0.0f, 0.0f, 0.0f, 0.0f, sy, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                                               0.0f, 0.0f, 0.0f, 1.0f);
    }
}

// geometryDirty is the gate: programDirty raised alone is not looked at until the geometry is
// dirty as well. Both flags are lowered even when the shader fails to build, so a broken program
// is not compiled again at each frame.
bool OpenGLElement::prepareProgramAndGeometry()
{
    if (geometryDirty.load())
    {
        initialiseGL(programDirty.load());
        programDirty.store(false);
        geometryDirty.store(false);
    }
    return program != nullptr;
}

// The program must not be null. It is made current first, because the glUniform calls here and in
// uploadInstanceValues act on the current program.
void OpenGLElement::useProgramWithSharedUniforms(float screenScale)
{
    program->use();
    if (uniforms[Uniforms::projectionMatrix] >= 0)
        glUniformMatrix4fv(uniforms[Uniforms::projectionMatrix], 1, GL_FALSE, projectionMatrix.mat);
    if (uniforms[Uniforms::viewMatrix] >= 0)
        glUniformMatrix4fv(uniforms[Uniforms::viewMatrix], 1, GL_FALSE, viewMatrix.mat);
    if (uniforms[Uniforms::screenScale] >= 0)
        glUniform1f(uniforms[Uniforms::screenScale], screenScale);
    if (uniforms[Uniforms::resolution] >= 0)
        glUniform2f(uniforms[Uniforms::resolution], static_cast<float>(host->getSurfaceWidth()),
                    static_cast<float>(host->getSurfaceHeight()));
}

// Builds the mesh buffers and, on request, a new program, and needs a context on this thread. The
// candidate replaces the old program only once it has linked; on failure the old one is dropped as
// well, and the return value is false. The buffers are made in either case.
bool OpenGLElement::initialiseGL(bool rebuildProgram)
{
    auto* context = host->getGLContext();
    if (context == nullptr)
        return false;
    bool linked = program != nullptr;
    if (rebuildProgram)
    {
        auto candidate = std::make_unique<juce::OpenGLShaderProgram>(*context);
        linked = candidate->addVertexShader(juce::OpenGLHelpers::translateVertexShaderToV3(buildVertexShader()))
                 && candidate->addFragmentShader(juce::OpenGLHelpers::translateFragmentShaderToV3(buildFragmentShader()))
                 && candidate->link();
        {
            // The guard's scope ends before getShaderError is called below, which locks the same
            // non-recursive mutex and would otherwise deadlock.
            const std::lock_guard<std::mutex> guard(shaderErrorLock);
            shaderError = linked ? juce::String() : candidate->getLastError();
        }
        if (linked)
        {
            program = std::move(candidate);
            // Sampler uniforms are set on the current program. The texture units are fixed here: 0
            // for the picture, 1 for the uniforms texture, 2 for the data texture.
            program->use();
            program->setUniform("myTextureSampler", 0);
            if (descriptor->useUniformsTexture)
                program->setUniform("uniformsSampler", 1);
            if (descriptor->useDataTexture)
                program->setUniform("dataSampler", 2);
            shaderLinked();
        }
        else
        {
            // Drawing with a broken program shows nothing anyway; say why instead.
            program.reset();
            juce::Logger::writeToLog("OpenGL element \"" + descriptor->name
                                     + "\": shader failed to build: " + getShaderError());
        }
        const unsigned int id = program != nullptr ? program->getProgramID() : 0;
        uniforms.lookUp(id);
        attributes = {};
        if (id != 0)
        {
            attributes.position = glGetAttribLocation(id, "position");
            attributes.normal = glGetAttribLocation(id, "normal");
            attributes.textureCoordIn = glGetAttribLocation(id, "textureCoordIn");
            attributes.subMeshIndex = glGetAttribLocation(id, "subMeshIndex");
            attributes.sourceColour = glGetAttribLocation(id, "sourceColour");
        }
    }
    meshBuffers = std::make_unique<MeshBufferList>();
    meshBuffers->add(buildMeshGeometry());
    return linked;
}

// Pass false for takeLock only when the render lock is already held.
void OpenGLElement::sortInstancesByLayer(bool takeLock)
{
    std::unique_lock<RenderLock> lock(host->getRenderLock(), std::defer_lock);
    if (takeLock)
        lock.lock();
    // Layers are never negative (addInstance and setInstanceLayer clamp), so a
    // stable sort places every instance: equal layers keep their order.
    std::stable_sort(instances.begin(), instances.end(),
                     [](const Instance& a, const Instance& b) { return a.layer.load() < b.layer.load(); });
    // The indices have changed, so Instance pointers taken earlier now point at other instances,
    // and the indices baked into the mesh are stale. The uniforms texture needs no sorting, as
    // uploadInstanceValues writes its rows in list order.
    instancesChanged();
    geometryDirty.exchange(true);
    programDirty.exchange(true);
}

// The payload is moved out under the lock and handed to instanceRemoved after it is let go, so
// listeners can still see what belonged to the instance and may take the lock themselves.
void OpenGLElement::removeInstance(int id, bool notify)
{
    std::any payload;
    {
        const ScopedRenderLock lock(host->getRenderLock());
        const auto it = findInstanceOrEnd(id);
        if (it != instances.end())
        {
            // Worked out before the erase, which invalidates the iterator.
            const auto row = static_cast<int>(it - instances.begin());
            payload = std::move(it->payload);
            instances.erase(it);
            if (descriptor->useUniformsTexture)
                uniformsTexture.removeRow(row);
            geometryDirty.exchange(true);
            programDirty.exchange(true);
        }
        if (notify)
            instancesChanged();
    }
    // Emitted for an unknown id as well, with an empty payload, so listeners must test what the
    // std::any holds.
    instanceRemoved(payload);
}

int OpenGLElement::setData(const float* values, int count)
{
    const ScopedRenderLock lock(host->getRenderLock());
    // Compared before setValues overwrites the old values.
    const bool same = dataTexture.holds(values, count);
    const int taken = dataTexture.setValues(values, count);
    if (taken < count)
        juce::Logger::writeToLog("OpenGL element \"" + descriptor->name + "\": data cut to "
                                 + juce::String(taken) + " of " + juce::String(count) + " floats");
    if (! same)
        host->requestFrame();
    return taken;
}

void OpenGLElement::surfaceResized()
{
    const ScopedRenderLock lock(host->getRenderLock());
    updateProjection();
    // Vertices can hold positions measured from the centre of the surface, so a new size moves
    // them; the shader source stays valid.
    geometryDirty.exchange(true);
}

namespace
{
// What updateInstanceTransforms writes, to tell whether a setter moved anything.
struct Placement
{
    explicit Placement(const OpenGLElement::Instance& i)
        : state(i.state), translation(i.translation), rotation(i.rotation), scale(i.scale)
    {
    }
    bool operator==(const Placement& o) const noexcept
    {
        const auto same = [](const juce::Matrix3D<float>& a, const juce::Matrix3D<float>& b) {
            return std::equal(a.mat, a.mat + 16, b.mat);
        };
        return state == o.state && same(translation, o.translation) && same(rotation, o.rotation)
               && same(scale, o.scale);
    }
    int state;
    juce::Matrix3D<float> translation, rotation, scale;
};
} // namespace

void OpenGLElement::setInstanceState(int state, int id)
{
    changeInstance(id, [&](Instance& i) {
        // Taken before the hook runs, so that a change the hook makes to the transforms counts
        // too.
        const Placement before(i);
        i.state = i.frames.empty() ? 0 : std::clamp(state, 0, static_cast<int>(i.frames.size()) - 1);
        instanceStateChanged(i, i.state);
        updateInstanceTransforms(i);
        return ! (Placement(i) == before);
    });
}

void OpenGLElement::setInstanceOffset(int x, int y, int id)
{
    changeInstance(id, [&](Instance& i) {
        // y is negated, as callers count it downwards and the matrices upwards: an offset of 10
        // down is stored as -10. The z part is kept from the last 3D offset.
        if (! assign(i.offset, { static_cast<float>(x), static_cast<float>(-y), i.offset[2] }))
            return false;
        updateInstanceTransforms(i);
        return true;
    });
}

void OpenGLElement::setInstanceOffset3D(float x, float y, float z, int id)
{
    changeInstance(id, [&](Instance& i) {
        if (! assign(i.offset, { x, -y, z }))
            return false;
        updateInstanceTransforms(i);
        return true;
    });
}

void OpenGLElement::setInstanceFrameAngle(float angle, int id, int frameIndex)
{
    changeInstance(id, [&](Instance& i) {
        if (i.frames.empty())
            return false;
        const auto index = static_cast<size_t>(std::clamp(frameIndex, 0, static_cast<int>(i.frames.size()) - 1));
        if (! assign(i.frames[index].angleZ, angle))
            return false;
        updateInstanceTransforms(i);
        return true;
    });
}

void OpenGLElement::setInstanceRotationX(float degrees, int id)
{
    changeInstance(id, [&](Instance& i) {
        if (i.frames.empty() || ! assign(i.frames.front().angleX, degrees))
            return false;
        updateInstanceTransforms(i);
        return true;
    });
}

void OpenGLElement::setInstanceRotationY(float degrees, int id)
{
    changeInstance(id, [&](Instance& i) {
        if (i.frames.empty() || ! assign(i.frames.front().angleY, degrees))
            return false;
        updateInstanceTransforms(i);
        return true;
    });
}

// Stored as left, top, right, bottom with y upwards: on a surface 600 high, a window at y 100 with
// height 50 gives top 500 and bottom 450. A window that reaches below the surface has its bottom
// held at 0.
void OpenGLElement::setInstanceClipWindow(const juce::Rectangle<double>& r, int id)
{
    changeInstance(id, [&](Instance& i) {
        const double h = host->getSurfaceHeight();
        return assign(i.clipWindow, { static_cast<float>(r.getX()), static_cast<float>(h - r.getY()),
                                      static_cast<float>(r.getRight()),
                                      static_cast<float>(std::max(0.0, h - r.getBottom())) });
    });
}

void OpenGLElement::setInstanceBounds(const juce::Rectangle<float>& r, int id)
{
    changeInstance(id, [&](Instance& i) { return assign(i.bounds, { r.getX(), r.getY(), r.getWidth(), r.getHeight() }); });
}

void OpenGLElement::setInstanceScreenPosition(int x, int y, int id)
{
    changeInstance(id, [&](Instance& i) {
        return assign(i.screenPosition, { static_cast<float>(x), static_cast<float>(y) });
    });
}

void OpenGLElement::setInstanceOverlayColour(juce::Colour colour, int id)
{
    changeInstance(id, [&](Instance& i) { return assign(i.overlayColour, colour); });
}

void OpenGLElement::setInstanceReplacementColour(juce::Colour colour, int id)
{
    changeInstance(id, [&](Instance& i) { return assign(i.replacementColour, colour); });
}

void OpenGLElement::setInstanceColour(juce::Colour colour, int id)
{
    changeInstance(id, [&](Instance& i) {
        if (! assign(i.colour, colour))
            return false;
        // Baked into the vertices.
        geometryDirty.exchange(true);
        return true;
    });
}

void OpenGLElement::setInstanceFloatVec2(float a, float b, int id)
{
    changeInstance(id, [&](Instance& i) { return assign(i.floatVec2, { a, b }); });
}

void OpenGLElement::setInstanceFloatVec3(float a, float b, float c, int id)
{
    changeInstance(id, [&](Instance& i) { return assign(i.floatVec3, { a, b, c }); });
}

void OpenGLElement::setInstanceFloatVec4(float a, float b, float c, float d, int id)
{
    changeInstance(id, [&](Instance& i) { return assign(i.floatVec4, { a, b, c, d }); });
}

// The values below are single atomic stores; the lock only keeps the look-up
// away from a re-sort on the render thread.
void OpenGLElement::setInstanceFloat(float value, int id)
{
    changeInstance(id, [&](Instance& i) { return assign(i.floatValue, value); });
}

void OpenGLElement::setInstanceAlpha(float value, int id)
{
    changeInstance(id, [&](Instance& i) { return assign(i.alpha, value); });
}

void OpenGLElement::setInstanceFadeAlpha(float value, int id)
{
    changeInstance(id, [&](Instance& i) { return assign(i.fadeAlpha, value); });
}

// Stores the layer without moving the instance; sortInstancesByLayer does that. The old value is
// compared with the clamped one, so -3 on an instance in layer 0 is no change.
void OpenGLElement::setInstanceLayer(int layer, int id)
{
    changeInstance(id, [&](Instance& i) { return i.layer.exchange(std::max(0, layer)) != std::max(0, layer); });
}

void OpenGLElement::fadeInstance(bool fadeIn, int id, float milliseconds)
{
    changeInstance(id, [&](Instance& i) {
        // The share of the fade covered by one advance: ten times frameMs gives 0.1 and so ten
        // advances, while anything shorter than frameMs, 0 included, gives a full step of 1. The
        // inner maximum also keeps the divisor from being 0.
        const float step = frameMs / std::max(frameMs, milliseconds);
        i.fadeStep.store(fadeIn ? step : -step);
        // A fade-out over 0 ms takes effect at once instead of at the next advance. It counts as a
        // change, although isFading is already false at a value of 0.
        const bool cut = ! fadeIn && milliseconds == 0.0f && assign(i.fadeValue, 0.0f);
        // A fade that has somewhere to go needs its frames; one that is there already none.
        return cut || isFading(i);
    });
}

bool OpenGLElement::drawsNothing() const noexcept
{
    if (instances.empty())
        return true;
    // Only a visibility of 0 under these blends adds nothing to the picture.
    const bool blendsByAlpha = descriptor->blendSource == OGLShaderDescriptor::blendOne
        || descriptor->blendSource == OGLShaderDescriptor::blendSourceAlpha;
    if (! descriptor->useVisibility || ! blendsByAlpha)
        return false;
    // An instance about to fade in counts as drawing although its value is still 0: fades advance
    // while values are uploaded, so it must not be passed over.
    return std::none_of(instances.begin(), instances.end(), [](const Instance& i) {
        return i.alpha.load() > 0.0f && (i.fadeValue.load() > 0.0f || i.fadeStep.load() > 0.0f);
    });
}

// The step keeps its sign after a fade has ended, so the value has to be tested with it.
bool OpenGLElement::isFading(const Instance& instance) noexcept
{
    const float value = instance.fadeValue.load(), step = instance.fadeStep.load();
    return (step > 0.0f && value < 1.0f) || (step < 0.0f && value > 0.0f);
}

// Moves the fade on by one step per call, so its pace follows the drawn frames. The clamp ends it
// exactly at 0 or 1, and alpha scales the result: alpha 0.5 at value 0.4 gives 0.2.
float OpenGLElement::advanceFade(Instance& instance) noexcept
{
    const float value = std::clamp(instance.fadeValue.load() + instance.fadeStep.load(), 0.0f, 1.0f);
    instance.fadeValue.store(value);
    return instance.alpha.load() * value;
}
} // namespace KZ

namespace KZ
{
namespace
{
std::array<float, 4> colourFloats(juce::Colour c) noexcept
{
    return { c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha() };
}
} // namespace

// Sends the values by one of two routes: as rows of the uniforms texture, or as uniform arrays on
// the current program, so useProgramWithSharedUniforms has to come first. Visibility is advanced
// while it is written, so a second call in the same frame would make fades run faster.
void OpenGLElement::uploadInstanceValues()
{
    const auto& d = *descriptor;
    if (d.useUniformsTexture)
    {
        for (size_t i = 0; i < instances.size(); ++i)
        {
            auto& instance = instances[i];
            const int row = static_cast<int>(i);
            auto& t = uniformsTexture;
            if (d.useTranslation) t.writeSlot(row, UniformsTexture::translation, instance.translation.mat);
            if (d.useScale) t.writeSlot(row, UniformsTexture::scale, instance.scale.mat);
            if (d.useRotation) t.writeSlot(row, UniformsTexture::rotation, instance.rotation.mat);
            if (d.useOverlayColour) t.writeSlot(row, UniformsTexture::overlayColour, colourFloats(instance.overlayColour).data());
            if (d.useReplacementColour)
                t.writeSlot(row, UniformsTexture::replacementColour, colourFloats(instance.replacementColour).data());
            if (d.useClipWindow) t.writeSlot(row, UniformsTexture::clipWindow, instance.clipWindow.data());
            if (d.useVisibility) t.writeFloat(row, UniformsTexture::visibility, advanceInstanceFade(instance));
            if (d.useFloatValue) t.writeFloat(row, UniformsTexture::floatValue, instance.floatValue.load());
            if (d.useScreenPosition) t.writeSlot(row, UniformsTexture::screenPosition, instance.screenPosition.data());
            if (d.useFloatVec2) t.writeSlot(row, UniformsTexture::floatVec2, instance.floatVec2.data());
            if (d.useFloatVec3) t.writeSlot(row, UniformsTexture::floatVec3, instance.floatVec3.data());
            if (d.useFloatVec4) t.writeSlot(row, UniformsTexture::floatVec4, instance.floatVec4.data());
            if (d.useFadeAlpha) t.writeFloat(row, UniformsTexture::fadeAlpha, instance.fadeAlpha.load());
            if (d.useBounds) t.writeSlot(row, UniformsTexture::bounds, instance.bounds.data());
        }
        uniformsTexture.upload();
    }
    else
    {
        const size_t n = instances.size();
        auto& a = instanceArrays;
        // One array per feature whose uniform the program kept; `fill` writes instance i's values.
        auto stage = [&](bool used, Uniforms::Name name, std::vector<float>& values, size_t perInstance, bool matrix,
                         auto&& fill) {
            const int handle = uniforms[name];
            if (! used || handle < 0)
                return;
            // The arrays are members and reuse their memory from frame to frame. With 3 instances
            // a matrix array holds 48 floats, and instance 2 starts at float 32.
            values.resize(n * perInstance);
            for (size_t i = 0; i < n; ++i)
                fill(instances[i], values.data() + i * perInstance);
            // Matrices are counted in matrices, the rest in single floats: overlay colours of 3
            // instances go up as 12 floats, not as 3 vectors, so the shader has to declare plain
            // float arrays.
            if (matrix)
                glUniformMatrix4fv(handle, static_cast<GLsizei>(n), GL_FALSE, values.data());
            else
                glUniform1fv(handle, static_cast<GLsizei>(values.size()), values.data());
        };
        auto copy = [](const float* from, size_t count, float* to) { std::copy(from, from + count, to); };
        stage(d.useTranslation, Uniforms::translationMatrix, a.translation, 16, true,
              [&](Instance& i, float* to) { copy(i.translation.mat, 16, to); });
        stage(d.useScale, Uniforms::scaleMatrix, a.scale, 16, true, [&](Instance& i, float* to) { copy(i.scale.mat, 16, to); });
        stage(d.useRotation, Uniforms::rotationMatrix, a.rotation, 16, true,
              [&](Instance& i, float* to) { copy(i.rotation.mat, 16, to); });
        stage(d.useOverlayColour, Uniforms::overlayColour, a.overlayColour, 4, false,
              [&](Instance& i, float* to) { copy(colourFloats(i.overlayColour).data(), 4, to); });
        stage(d.useReplacementColour, Uniforms::replacementColour, a.replacementColour, 4, false,
              [&](Instance& i, float* to) { copy(colourFloats(i.replacementColour).data(), 4, to); });
        stage(d.useClipWindow, Uniforms::window, a.window, 4, false,
              [&](Instance& i, float* to) { copy(i.clipWindow.data(), 4, to); });
        stage(d.useFloatVec4, Uniforms::floatVec4, a.floatVec4, 4, false,
              [&](Instance& i, float* to) { copy(i.floatVec4.data(), 4, to); });
        stage(d.useBounds, Uniforms::bounds, a.bounds, 4, false, [&](Instance& i, float* to) { copy(i.bounds.data(), 4, to); });
        stage(d.useFloatVec3, Uniforms::floatVec3, a.floatVec3, 3, false,
              [&](Instance& i, float* to) { copy(i.floatVec3.data(), 3, to); });
        stage(d.useScreenPosition, Uniforms::screenPos, a.screenPos, 2, false,
              [&](Instance& i, float* to) { copy(i.screenPosition.data(), 2, to); });
        stage(d.useFloatVec2, Uniforms::floatVec2, a.floatVec2, 2, false,
              [&](Instance& i, float* to) { copy(i.floatVec2.data(), 2, to); });
        stage(d.useVisibility, Uniforms::visible, a.visible, 1, false,
              [&](Instance& i, float* to) { *to = advanceInstanceFade(i); });
        stage(d.useFadeAlpha, Uniforms::fadeAlpha, a.fadeAlpha, 1, false,
              [&](Instance& i, float* to) { *to = i.fadeAlpha.load(); });
        stage(d.useFloatValue, Uniforms::floatVal, a.floatVal, 1, false,
              [&](Instance& i, float* to) { *to = i.floatValue.load(); });
    }
    if (d.useDataTexture)
        dataTexture.bindDataTexture();
}
} // namespace KZ
