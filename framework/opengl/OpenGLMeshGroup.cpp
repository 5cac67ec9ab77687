/*
 * Draws 3-D meshes, one per instance, from one shared vertex and index buffer. Setters store
 * meshes and matrices under the render lock, or single values in atomics, and draw reads that
 * state on the render thread. The value setters compare with what is stored, so a repeated value
 * counts as no change. updateProjection fixes how many pixels make a world unit, and the instance
 * translation and the edgeToWorld methods have to agree with it. A new instance frame therefore
 * updates the projection first and the instance's transform after it.
 */
#include "framework/opengl/OpenGLMeshGroup.h"

#include "framework/opengl/ShaderGeneration.h"

#include <algorithm>
#include <cstring>

namespace KZ
{
using namespace juce::gl;

OpenGLMeshGroup::OpenGLMeshGroup(OpenGLHost& surface, const OGLShaderDescriptor& d, bool ortho, bool wire)
    : OpenGLElement(surface, d), orthographic(ortho), wireframe(wire)
{
    // With the whole surface as viewport, the world origin starts at the centre of the surface.
    updateProjection({ 0.0f, 0.0f, static_cast<float>(surface.getSurfaceWidth()),
                       static_cast<float>(surface.getSurfaceHeight()) });
}

namespace
{
bool sameMatrix(const juce::Matrix3D<float>& a, const juce::Matrix3D<float>& b) noexcept
{
    // Exact comparison of all 16 floats: the smallest difference counts as a change, and so does a
    // NaN, which never equals itself.
    return std::equal(a.mat, a.mat + 16, b.mat);
}
} // namespace

void OpenGLMeshGroup::updateProjection(juce::Rectangle<float> vp)
{
    const ScopedRenderLock lock(host->getRenderLock());
    const float w = static_cast<float>(host->getSurfaceWidth());
    const float h = static_cast<float>(host->getSurfaceHeight());
    const auto before = projectionMatrix;
    const bool moved = viewport != vp;
    viewport = vp;
    viewMatrix = juce::Matrix3D<float>::fromTranslation({ 0.0f, 0.0f, -10.0f });
    // A zero-sized surface would divide by zero; keep the last projection.
    if (w > 0.0f && h > 0.0f)
    {
        if (orthographic)
        {
            // Here x is multiplied by 150 / w, so the clip range -1 to 1 spans 2w / 150 units and
            // one unit covers 75 pixels. The viewport has no part in this matrix;
            // updateInstanceTransforms adds its position instead.
            projectionMatrix = juce::Matrix3D<float>(150.0f / w, 0.0f, 0.0f, 0.0f, 0.0f, 150.0f / h, 0.0f, 0.0f, 0.0f,
                                                     0.0f, -0.0075f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        }
        else
        {
            // Shifts the frustum so that the world origin lands on the viewport's centre. On a
            // surface 600 wide, a viewport at x 0 with width 300 gives dx = -0.4 and a frustum
            // from -0.4 to 1.2, which puts the origin a quarter of the way across, at pixel 150.
            const float dx = (2.0f * vp.getX() + vp.getWidth() - w) / 750.0f;
            const float dy = (2.0f * vp.getY() + vp.getHeight() - h) / 750.0f;
            // The near plane is at 4 and the view matrix moves the scene back by 10, so a half
            // width of w / 750 grows to w / 300 at z 0. A surface 600 wide then shows 2 units on
            // either side, 150 pixels per unit. The y shift has the opposite sign because pixel
            // rows grow downwards.
            projectionMatrix = juce::Matrix3D<float>::fromFrustum(-w / 750.0f - dx, w / 750.0f - dx, dy - h / 750.0f,
                                                                  dy + h / 750.0f, 4.0f, 12000.0f);
        }
    }
    if (moved || ! sameMatrix(before, projectionMatrix))
        host->requestFrame();
}

void OpenGLMeshGroup::surfaceResized()
{
    // The viewport stays the same, but the projection also depends on the surface size.
    updateProjection(viewport);
    geometryDirty.exchange(true);
}

void OpenGLMeshGroup::setInstanceFrame(const juce::Rectangle<double>& rect, float, int id, int frameIndex,
                                       bool geometryChanged, bool updateNow, bool programChanged)
{
    // Runs even when the id is unknown, and comes before the transform update below, which reads
    // the viewport set here.
    updateProjection(rect.toFloat());
    const ScopedRenderLock lock(host->getRenderLock());
    auto* instance = findInstance(id);
    if (instance == nullptr || instance->frames.empty())
        return;
    // The empty check above keeps the upper bound at 0 or more; std::clamp is undefined when the
    // upper bound is below the lower one.
    frameIndex = std::clamp(frameIndex, 0, static_cast<int>(instance->frames.size()) - 1);
    auto& frame = instance->frames[static_cast<size_t>(frameIndex)];
    const auto before = frame;
    frame.x = rect.getX();
    // Flips y to grow upwards, with a negative height to match: on a surface 300 high, a rect at y
    // 20 with height 50 becomes y 280 and height -50, so its lower edge is at 230.
    frame.y = host->getSurfaceHeight() - rect.getY();
    frame.width = rect.getWidth();
    frame.height = -rect.getHeight();
    if (updateNow)
        updateInstanceTransforms(*instance);
    // An unchanged frame stops here, so geometryChanged and programChanged count only together
    // with a changed one. The transform was refreshed before this test because in orthographic
    // mode it also depends on the viewport.
    if (before.x == frame.x && before.y == frame.y && before.width == frame.width && before.height == frame.height)
        return;
    if (geometryChanged)
        geometryDirty.exchange(true);
    if (programChanged)
        programDirty.exchange(true);
    host->requestFrame();
}

void OpenGLMeshGroup::updateInstanceTransforms(Instance& instance)
{
    if (instance.frames.empty())
        return;
    // Writes the clamped state back, so the instance keeps a state that has a frame.
    instance.state = std::clamp(instance.state, 0, static_cast<int>(instance.frames.size()) - 1);
    const auto& f = instance.frames[static_cast<size_t>(instance.state)];
    // The orthographic projection maps at half the perspective's scale.
    const float k = orthographic ? 2.0f : 1.0f;
    if (descriptor->useTranslation)
        instance.translation = juce::Matrix3D<float>::fromTranslation(
            { (k * instance.offset[0] + f.positionX + (orthographic ? viewport.getX() : 0.0f)) / pixelsPerUnit,
              (k * instance.offset[1] + f.positionY + (orthographic ? viewport.getY() : 0.0f)) / pixelsPerUnit,
              (k * instance.offset[2] + f.positionZ) / pixelsPerUnit });
    if (descriptor->useRotation)
    {
        const auto radians = [](float degrees) { return degrees / 180.0f * 3.1415927f; };
        instance.rotation = juce::Matrix3D<float>::rotation({ radians(f.angleX), radians(f.angleY), radians(f.angleZ) });
    }
}

MeshGeometry OpenGLMeshGroup::buildMeshGeometry()
{
    MeshGeometry geometry;
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const auto& instance = instances[i];
        // Each mesh numbers its vertices from 0, so its indices are moved past the vertices
        // already collected: after a first mesh of 8 vertices, index 3 of the second becomes 11.
        const auto base = static_cast<std::uint32_t>(geometry.vertices.size());
        const auto c = instance.colour;
        for (auto v : instance.mesh.vertices)
        {
            v.colour[0] = c.getFloatRed();
            v.colour[1] = c.getFloatGreen();
            v.colour[2] = c.getFloatBlue();
            v.colour[3] = c.getFloatAlpha();
            // The 0.1 keeps the vertex shader's truncation to int at i.
            v.subMeshIndex = static_cast<float>(i) + 0.1f;
            geometry.vertices.push_back(v);
        }
        for (const auto index : instance.mesh.indices)
            geometry.indices.push_back(index + base);
    }
    return geometry;
}

juce::String OpenGLMeshGroup::buildVertexShader()
{
    return ShaderGeneration::meshGroupVertexShader(*descriptor, getNumInstances());
}

juce::String OpenGLMeshGroup::buildFragmentShader()
{
    return ShaderGeneration::meshGroupFragmentShader(*descriptor);
}

void OpenGLMeshGroup::draw(float screenScale)
{
    if (instances.empty())
        return;
    if (! prepareProgramAndGeometry())
        return;
    glBlendFunc(static_cast<GLenum>(descriptor->blendSource), static_cast<GLenum>(descriptor->blendDestination));
    useProgramWithSharedUniforms(screenScale);
    // A negative location means that the linked program has no such uniform.
    if (uniforms[Uniforms::sceneMatrix] >= 0)
        glUniformMatrix4fv(uniforms[Uniforms::sceneMatrix], 1, GL_FALSE, sceneMatrix.mat);
    if (uniforms[Uniforms::lightPos] >= 0)
        glUniform3f(uniforms[Uniforms::lightPos], lightX.load(), lightY.load(), lightZ.load());
    uploadInstanceValues();
    // Depth testing is on for this one draw call only and is switched off again below, so elements
    // drawn later are not tested against these meshes.
    glEnable(GL_DEPTH_TEST);
    // Read once: setWireframe may run on another thread during the draw, and a second read could
    // leave the polygon mode at GL_LINE.
    const bool outlines = wireframe.load();
    if (outlines)
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    if (meshBuffers != nullptr)
        meshBuffers->draw(attributes, primitiveMode.load());
    if (outlines)
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_DEPTH_TEST);
}

namespace
{
bool sameMesh(const MeshGeometry& a, const MeshGeometry& b) noexcept
{
    const auto sameVertex = [](const MeshVertex& u, const MeshVertex& v) {
        // Compares bytes, so 0.0 and -0.0 count as different; that costs at most a needless
        // rebuild.
        return std::memcmp(&u, &v, sizeof(MeshVertex)) == 0;
    };
    // The sizes are compared first because this form of std::equal would otherwise read past the
    // end of the shorter vertex list.
    return a.indices == b.indices && a.vertices.size() == b.vertices.size()
           && std::equal(a.vertices.begin(), a.vertices.end(), b.vertices.begin(), sameVertex);
}
} // namespace

void OpenGLMeshGroup::setInstanceMesh(const MeshGeometry& mesh, int id)
{
    changeInstance(id, [&](Instance& i) {
        // The copy is scaled to world units before the comparison, since the stored mesh is
        // already in them.
        auto scaled = mesh;
        for (auto& v : scaled.vertices)
            for (auto& p : v.position)
                p /= pixelsPerUnit;
        if (sameMesh(scaled, i.mesh))
            return false;
        i.mesh = std::move(scaled);
        // A new mesh without new buffers would never be seen.
        geometryDirty.exchange(true);
        return true;
    });
}

void OpenGLMeshGroup::setInstanceScale(float x, float y, float z, int id)
{
    if (! descriptor->useScale)
        return;
    // Locked like every setter: the draw reads the matrix on the render thread.
    changeInstance(id, [&](Instance& i) {
        const juce::Matrix3D<float> scaled(x, 0.0f, 0.0f, 0.0f, 0.0f, y, 0.0f, 0.0f, 0.0f, 0.0f, z, 0.0f, 0.0f, 0.0f,
                                           0.0f, 1.0f);
        if (sameMatrix(scaled, i.scale))
            return false;
        i.scale = scaled;
        return true;
    });
}

void OpenGLMeshGroup::setSceneMatrix(const juce::Matrix3D<float>& matrix)
{
    const ScopedRenderLock lock(host->getRenderLock());
    if (sameMatrix(sceneMatrix, matrix))
        return;
    sceneMatrix = matrix;
    host->requestFrame();
}

void OpenGLMeshGroup::setLightPosition(float x, float y, float z)
{
    // The single | makes all three assignments run; || would stop at the first true one and leave
    // the other coordinates old.
    const bool moved = assign(lightX, x / pixelsPerUnit) | assign(lightY, y / pixelsPerUnit)
                       | assign(lightZ, z / pixelsPerUnit);
    if (moved)
        host->requestFrame();
}

void OpenGLMeshGroup::setWireframe(bool outlines)
{
    // exchange stores the new value and returns the old one in a single step, so this needs no
    // render lock.
    if (wireframe.exchange(outlines) != outlines)
        host->requestFrame();
}

void OpenGLMeshGroup::setPrimitiveMode(unsigned int mode)
{
    if (primitiveMode.exchange(mode) != mode)
        host->requestFrame();
}

void OpenGLMeshGroup::addInstanceFrames(int count, int id)
{
    // Locked: the frames vector may move while the draw reads it.
    changeInstance(id, [&](Instance& i) {
        // A negative count adds nothing. The transform is computed again because an instance
        // without frames has been skipped until now.
        i.frames.resize(i.frames.size() + static_cast<size_t>(std::max(0, count)));
        updateInstanceTransforms(i);
        return count > 0;
    });
}

double OpenGLMeshGroup::edgeToWorldX(const juce::Rectangle<double>& r, bool leading) const
{
    // Rotation and scaling act about the origin, so the edges are given relative to the rect's own
    // centre: a width of 300 gives -1 and 1. Without them the position is part of the result: on a
    // surface 600 wide, x 0 gives -2.
    if (descriptor->useRotation || descriptor->useScale)
        return leading ? -r.getWidth() / 300.0 : r.getWidth() / 300.0;
    const double w = host->getSurfaceWidth();
    return leading ? (r.getX() - w / 2.0) / 150.0 : (r.getRight() - w / 2.0) / 150.0;
}

double OpenGLMeshGroup::edgeToWorldY(const juce::Rectangle<double>& r, bool top) const
{
    // The same rule on the height. y is not flipped here: on a surface 300 high, a rect at y 0 has
    // its top edge at -1.
    if (descriptor->useRotation || descriptor->useScale)
        return top ? -r.getHeight() / 300.0 : r.getHeight() / 300.0;
    const double h = host->getSurfaceHeight();
    return top ? (r.getY() - h / 2.0) / 150.0 : (r.getBottom() - h / 2.0) / 150.0;
}
} // namespace KZ
