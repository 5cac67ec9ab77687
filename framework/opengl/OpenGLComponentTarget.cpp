/*
 * Keeps pictures of JUCE components in one atlas image in main memory and draws them as textured
 * quads. repack assigns the areas and emits atlasChanged; a ComponentSnapshot answers by painting
 * its component through paintIntoInstance, which raises atlasImageDirty when pixels changed, and
 * the next draw uploads the atlas. Atlas, area map and repack state are guarded by the host's
 * render lock, which is let go before atlasChanged is emitted. Texture coordinates are baked into
 * the mesh, so moved areas also raise geometryDirty.
 */
#include "framework/opengl/OpenGLComponentTarget.h"

#include "framework/opengl/ShaderGeneration.h"
#include "framework/opengl/TextureAtlasPacking.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KZ
{
using namespace juce::gl;

namespace
{
// Yields null for a payload of another type. The pointer reaches into the instance's own std::any,
// so it lasts only while that instance stays in its place in the list.
OpenGLComponentTargetDescriptor* payloadOf(OpenGLElement::Instance& instance)
{
    return std::any_cast<OpenGLComponentTargetDescriptor>(&instance.payload);
}

int truncated(float value)
{
    return static_cast<int>(value);
}

// Whether `copy` holds the pixels of `image` inside `area` (images are shared handles).
bool samePixels(juce::Image copy, juce::Image image, juce::Rectangle<int> area)
{
    if (copy.getWidth() != area.getWidth() || copy.getHeight() != area.getHeight()
        || copy.getFormat() != image.getFormat())
        return false;
    const juce::Image::BitmapData a(copy, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                    juce::Image::BitmapData::readOnly);
    // Only the used bytes of each row are compared, as the two images can differ in line stride
    // and padding means nothing.
    const auto bytes = static_cast<size_t>(area.getWidth() * a.pixelStride);
    for (int y = 0; y < area.getHeight(); ++y)
        if (std::memcmp(a.getLinePointer(y), b.getLinePointer(y), bytes) != 0)
            return false;
    return true;
}

bool allClear(juce::Image image, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData data(image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                       juce::Image::BitmapData::readOnly);
    const auto bytes = static_cast<size_t>(area.getWidth() * data.pixelStride);
    for (int y = 0; y < area.getHeight(); ++y)
    {
        const auto* line = data.getLinePointer(y);
        if (std::any_of(line, line + bytes, [](juce::uint8 b) { return b != 0; }))
            return false;
    }
    return true;
}
} // namespace

OpenGLComponentTarget::OpenGLComponentTarget(OpenGLHost& h, const OGLTargetDescriptor& d)
    : OpenGLElement(h, d), componentAreas(d.componentAreas)
{
    // The descriptor's size is kept as the request, because repack overwrites the area itself with
    // the packed place and would otherwise lose the size asked for.
    for (const auto& [key, area] : componentAreas)
        componentRequests[key] = { area.getWidth(), area.getHeight() };
    instanceRemoved.connect(this, [this](const std::any& payload) { onInstanceRemoved(payload); });
}

OpenGLComponentTarget::~OpenGLComponentTarget()
{
    disconnectAll();
}

// Taking the smaller scale keeps a snapshot within its area: render scale 3 with areas packed at 2
// gives 2, render scale 1 gives 1. Painting and buildMeshGeometry both use it, so they agree on
// the part that holds the picture.
float OpenGLComponentTarget::getSnapshotScale() const noexcept
{
    return std::min(host->getRenderScale(), packScale.load());
}

// The instance has already left the list, so no id is passed. A name that is still a key changes
// nothing; an instance with an area of its own leads to a repack.
void OpenGLComponentTarget::onInstanceRemoved(const std::any& payload)
{
    if (const auto* p = std::any_cast<OpenGLComponentTargetDescriptor>(&payload))
        updateComponentImage(-1, p->name);
}

void OpenGLComponentTarget::updateComponentImage(int id, const juce::String& name)
{
    {
        const ScopedRenderLock lock(host->getRenderLock());
        if (componentAreas.count(name) != 0)
        {
            if (auto* instance = id >= 0 ? findInstance(id) : nullptr)
                if (auto* p = payloadOf(*instance))
                    if (const auto found = componentAreas.find(p->name); found != componentAreas.end())
                        p->area = found->second;
            return;
        }
        if (repackDeferrals > 0)
        {
            repackPending = true;
            return;
        }
    }
    repack();
}

// Lays out the whole atlas anew from the kept requests. The pictures in the old image are dropped,
// so clients have to paint again on atlasChanged. If packing yields no size, the old image stays
// and nothing is emitted.
void OpenGLComponentTarget::repack()
{
    {
        const ScopedRenderLock lock(host->getRenderLock());
        // Areas are sized for the render scale of now (at least 2), so a
        // snapshot at that scale fits its area.
        const float scale = std::max(2.0f, host->getRenderScale());
        // Requests are in pixels at scale 2, hence the halving: a control 101 wide asks for 202,
        // which gives 202 at scale 2 and ceil(252.5) = 253 at scale 2.5. Rounding up keeps a
        // partly covered last pixel inside.
        const auto sized = [scale](juce::Point<float> requested) {
            return AtlasRect { 0, 0, truncated(std::ceil(requested.x * scale / 2.0f)),
                               truncated(std::ceil(requested.y * scale / 2.0f)) };
        };
        std::vector<AtlasRect> requests;
        std::vector<OpenGLComponentTargetDescriptor*> owners;
        for (auto& instance : instances)
        {
            auto* p = payloadOf(instance);
            if (p == nullptr)
                continue;
            // A payload without a request takes its unpacked size as one. This must come before
            // packing overwrites the area, or later repacks would scale an already scaled size.
            if (p->requested.x <= 0.0f && p->requested.y <= 0.0f)
                p->requested = { static_cast<float>(truncated(p->area.getWidth())),
                                 static_cast<float>(truncated(p->area.getHeight())) };
            if (p->name.isNotEmpty())
            {
                if (componentAreas.count(p->name) == 0)
                {
                    componentAreas[p->name] = p->area;
                    componentRequests[p->name] = p->requested;
                }
                continue;
            }
            requests.push_back(sized(p->requested));
            owners.push_back(p);
        }
        // Shared areas go behind the instances' own. The loops after packing rely on this order
        // and on an unchanged map: with 3 owners, requests 0 to 2 are theirs and request 3 is the
        // first shared area.
        for (const auto& [key, area] : componentAreas)
            requests.push_back(sized(componentRequests[key]));

        const auto [w, h] = packTextureAtlas(requests, { 4096, 1 });
        if (w <= 0 || h <= 0)
            return;
        atlasImage = juce::Image(juce::Image::ARGB, w, h, true);
        atlasUntouched = true;
        packScale.store(scale);
        size_t k = 0;
        for (; k < owners.size(); ++k)
            owners[k]->area = { static_cast<float>(requests[k].x), static_cast<float>(requests[k].y),
                                static_cast<float>(requests[k].width), static_cast<float>(requests[k].height) };
        for (auto& [key, area] : componentAreas)
        {
            const auto& r = requests[k++];
            area = { static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                     static_cast<float>(r.height) };
        }
        for (auto& instance : instances)
            if (auto* p = payloadOf(instance); p != nullptr && p->name.isNotEmpty())
                p->area = componentAreas[p->name];
        geometryDirty.exchange(true);
    }
    atlasChanged();
}

// Clears the area, runs the painter and compares pixels to decide whether an upload is due.
// getInstanceBounds takes the render lock again on this thread, so that lock has to be recursive.
void OpenGLComponentTarget::paintIntoInstance(int id,
                                              const std::function<void(juce::Graphics&, juce::Rectangle<int>)>& paint)
{
    const ScopedRenderLock lock(host->getRenderLock());
    if (repackPending)
        return;
    const auto area = getInstanceBounds(id);
    const auto inside = area.getIntersection(atlasImage.getBounds());
    if (area.isEmpty() || inside.isEmpty() || ! atlasImage.isValid())
        return;
    // The same picture again (a snapshot repainted without a change) uploads
    // and draws nothing. A new atlas that nothing has changed yet is clear
    // throughout: it is not read before the paint, which spares each of its
    // pages a second fault (the shared zero page read, then copied on write,
    // flushing every core's TLB), as an opening editor paints them all.
    const bool dirty = atlasImageDirty.load();
    const bool wasClear = atlasUntouched && ! dirty;
    juce::Image before;
    // getClippedImage shares its pixels with the atlas, so a real copy is needed to keep the old
    // picture through the clear.
    if (! dirty && ! wasClear)
        before = atlasImage.getClippedImage(inside).createCopy();
    atlasImage.clear(area);
    {
        // This scope ends the graphics context before the pixels are read back below.
        juce::Graphics g(atlasImage);
        g.reduceClipRegion(area);
        paint(g, area);
    }
    // With an upload already due, comparing could change nothing. A painter that leaves a clear
    // area clear raises no flag, and atlasUntouched stays true.
    if (dirty)
        atlasUntouched = false;
    else if (wasClear ? ! allClear(atlasImage, inside) : ! samePixels(before, atlasImage, inside))
    {
        atlasUntouched = false;
        atlasImageDirty.store(true);
    }
}

bool OpenGLComponentTarget::isRepackPending()
{
    const ScopedRenderLock lock(host->getRenderLock());
    return repackPending;
}

void OpenGLComponentTarget::drawIntoInstance(int id, const juce::Image& picture)
{
    paintIntoInstance(id, [&picture](juce::Graphics& g, juce::Rectangle<int> area) {
        g.drawImageAt(picture, area.getX(), area.getY());
    });
}

juce::Rectangle<int> OpenGLComponentTarget::getInstanceBounds(int id)
{
    const ScopedRenderLock lock(host->getRenderLock());
    auto* instance = findInstance(id);
    auto* p = instance != nullptr ? payloadOf(*instance) : nullptr;
    if (p == nullptr)
        return {};
    // A shared area may have moved since the payload was filled, so the map wins and the payload
    // is brought up to date.
    if (const auto found = componentAreas.find(p->name); p->name.isNotEmpty() && found != componentAreas.end())
        p->area = found->second;
    const auto round = [](float v) { return static_cast<int>(std::nearbyint(v)); };
    return { round(p->area.getX()), round(p->area.getY()), round(p->area.getWidth()), round(p->area.getHeight()) };
}

MeshGeometry OpenGLComponentTarget::buildMeshGeometry()
{
    MeshGeometry geometry;
    const float w = static_cast<float>(host->getSurfaceWidth());
    const float h = static_cast<float>(host->getSurfaceHeight());
    const float atlasHeight = atlasImage.isValid() ? static_cast<float>(atlasImage.getHeight()) : 0.0f;
    const bool centred = descriptor->useRotation || descriptor->useScale;
    // Never past the area: above the pack scale the snapshot is drawn at the
    // pack scale and stretched.
    const float used = getSnapshotScale() / packScale.load();
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const auto& instance = instances[i];
        InstanceFrame f;
        if (! instance.frames.empty())
            f = instance.frames.front();
        juce::Rectangle<float> a;
        if (const auto* p = std::any_cast<OpenGLComponentTargetDescriptor>(&instance.payload))
            a = p->area;
        const float fx = static_cast<float>(f.x), fy = static_cast<float>(f.y);
        const float fw = static_cast<float>(f.width), fh = static_cast<float>(f.height);
        // Rotated or scaled quads are built around the origin and put in place by the translation
        // matrix. Half a quad is fw / 300 units because the frustum shows w / 300 units on either
        // side of the centre at depth 10: a frame as wide as the surface fills it.
        const float x1 = centred ? -fw / 300.0f : (fx - w / 2.0f) / pixelsPerUnit;
        const float x2 = centred ? fw / 300.0f : (fx + fw - w / 2.0f) / pixelsPerUnit;
        const float y1 = centred ? -fh / 300.0f : (fy - h / 2.0f) / pixelsPerUnit;
        const float y2 = centred ? fh / 300.0f : (fy + fh - h / 2.0f) / pixelsPerUnit;
        const float left = a.getX(), right = a.getX() + std::max(0.0f, a.getWidth() * used);
        // The atlas is uploaded bottom row first, so this coordinate counts from the bottom: in an
        // atlas 100 high, an area at y 10 and 20 high runs from 90 down to 70 when all of it is
        // used.
        const float top = atlasHeight - a.getY(), bottom = atlasHeight - a.getY() - std::max(0.0f, a.getHeight() * used);
        const auto first = static_cast<std::uint32_t>(geometry.vertices.size());
        const std::array<std::array<float, 4>, 4> corners { { { x1, y1, left, top },
                                                              { x2, y1, right, top },
                                                              { x2, y2, right, bottom },
                                                              { x1, y2, left, bottom } } };
        for (const auto& c : corners)
        {
            MeshVertex v;
            v.position[0] = c[0];
            v.position[1] = c[1];
            v.textureCoordinate[0] = c[2];
            v.textureCoordinate[1] = c[3];
            // The shader truncates this to an instance index; the extra 0.1 keeps a 2 that arrives
            // as 1.999 from turning into 1.
            v.subMeshIndex = static_cast<float>(i) + 0.1f;
            geometry.vertices.push_back(v);
        }
        for (const std::uint32_t k : { 0u, 1u, 3u, 1u, 2u, 3u })
            geometry.indices.push_back(first + k);
    }
    return geometry;
}

// The attribute names must match those initialiseGL looks up. The instance count goes into the
// source, so adding or removing an instance needs a new program too.
juce::String OpenGLComponentTarget::buildVertexShader()
{
    const auto& d = *descriptor;
    juce::String s;
    s << "attribute vec4 position;\nattribute vec2 textureCoordIn;\nattribute float subMeshIndex;\n\n"
         "uniform mat4 projectionMatrix;\nuniform mat4 viewMatrix;\nuniform vec2 resolution;\nuniform float screenScale;\n";
    s << ShaderGeneration::perInstanceDeclarations(d, getNumInstances());
    s << "\nvarying vec2 textureCoordOut;\nvarying vec2 reso;\nvarying float scrScale;\n";
    s << ShaderGeneration::vertexFeatureVaryings(d) << ShaderGeneration::getValueFunction(d);
    s << "\nvoid main()\n{\n    mat4 matrix;\n    mat4 tMat = mat4(1.0);\n    mat4 rMat = mat4(1.0);\n"
         "    mat4 sMat = mat4(1.0);\n    int i = int(subMeshIndex);\n";
    s << ShaderGeneration::perInstanceAssignments(d, "projectionMatrix * viewMatrix");
    s << "    gl_Position = matrix * position;\n    textureCoordOut = textureCoordIn;\n    reso = resolution;\n"
         "    scrScale = screenScale;\n}\n";
    return s;
}

juce::String OpenGLComponentTarget::buildFragmentShader()
{
    auto d = *descriptor;
    d.useLighting = false;
    juce::String s;
    s << "varying vec2 textureCoordOut;\nvarying float scrScale;\n" << ShaderGeneration::fragmentFeatureVaryings(d);
    s << "\nuniform sampler2DRect myTextureSampler;\n\nvoid main()\n{\n   vec4 color;\n"
         "   color = texture ( myTextureSampler, textureCoordOut ).rgba;\n";
    s << ShaderGeneration::fragmentColourHandling(d);
    s << "    gl_FragColor = color.rgba;\n}\n";
    return s;
}

// Writes the rows in reverse, since OpenGL counts texture rows from the bottom, and replaces the
// whole texture, whatever its size was. Needs a current context and 4 bytes a pixel, as rows are
// copied as 32-bit values.
void OpenGLComponentTarget::uploadAtlasTexture()
{
    const int w = atlasImage.getWidth(), h = atlasImage.getHeight();
    // Every row is written below: not cleared first (a pass over pages that
    // are new for a new atlas).
    juce::HeapBlock<juce::uint32> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    {
        const juce::Image::BitmapData data(atlasImage, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < h; ++y)
        {
            const auto* row = reinterpret_cast<const juce::uint32*>(data.getLinePointer(h - 1 - y));
            std::copy(row, row + w, pixels.get() + static_cast<std::ptrdiff_t>(y) * w);
        }
    }
    if (atlasTexture == 0)
        glGenTextures(1, &atlasTexture);
    glActiveTexture(GL_TEXTURE0);
    glBlendFunc(static_cast<GLenum>(descriptor->blendSource), static_cast<GLenum>(descriptor->blendDestination));
    glBindTexture(GL_TEXTURE_RECTANGLE, atlasTexture);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.get());
}

void OpenGLComponentTarget::draw(float screenScale)
{
    if (instances.empty())
        return;
    // New geometry can mean a repacked atlas, so the image is uploaded along with it and its own
    // flag is lowered too.
    if (geometryDirty.load())
    {
        initialiseGL(programDirty.load());
        programDirty.store(false);
        uploadAtlasTexture();
        geometryDirty.store(false);
        atlasImageDirty.store(false);
        // Clients may paint straight into atlasImage and raise just atlasImageDirty. Once an
        // upload has lowered that flag, an atlasUntouched left true would make paintIntoInstance
        // take painted pixels for clear ones.
        atlasUntouched = false;
    }
    else if (atlasImageDirty.exchange(false))
    {
        uploadAtlasTexture();
        atlasUntouched = false;
    }
    else
    {
        // Nothing to upload, yet blend mode and texture binding are context state that other
        // drawing may have changed.
        glActiveTexture(GL_TEXTURE0);
        glBlendFunc(static_cast<GLenum>(descriptor->blendSource), static_cast<GLenum>(descriptor->blendDestination));
        glBindTexture(GL_TEXTURE_RECTANGLE, atlasTexture);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    if (program == nullptr)
        return;
    useProgramWithSharedUniforms(screenScale);
    uploadInstanceValues();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_RECTANGLE, atlasTexture);
    if (meshBuffers != nullptr)
        meshBuffers->draw(attributes, GL_TRIANGLES);
}

// Needs the context to be current. atlasImage lives in main memory and survives, and the base
// class raises the dirty flags, so the next draw makes a new texture from it without repainting.
void OpenGLComponentTarget::releaseGLResources()
{
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    if (atlasTexture != 0)
        glDeleteTextures(1, &atlasTexture);
    atlasTexture = 0;
    OpenGLElement::releaseGLResources();
}

OpenGLComponentTarget::RepackDeferral::RepackDeferral(OpenGLComponentTarget& t) : target(t)
{
    const ScopedRenderLock lock(target.host->getRenderLock());
    ++target.repackDeferrals;
}

OpenGLComponentTarget::RepackDeferral::~RepackDeferral()
{
    {
        const ScopedRenderLock lock(target.host->getRenderLock());
        if (--target.repackDeferrals > 0 || ! target.repackPending)
            return;
        // Lowered before the repack: paintIntoInstance returns early while it is set, and the
        // repaints on atlasChanged would be lost.
        target.repackPending = false;
    }
    target.repack();
}

ComponentSnapshot::ComponentSnapshot(OpenGLComponentTarget& t, juce::Component& c, const juce::String& imageName)
    : target(t), component(c)
{
    OpenGLComponentTargetDescriptor payload;
    payload.area = { 0.0f, 0.0f, static_cast<float>(c.getWidth() * 2), static_cast<float>(c.getHeight() * 2) };
    payload.requested = { payload.area.getWidth(), payload.area.getHeight() };
    payload.name = imageName;
    id = target.addInstance(1, 0, {}, payload, false);
    // Connected before updateComponentImage, whose repack emits atlasChanged and so brings the
    // first painting. For a name already in the atlas no repack follows, and nothing is painted
    // here.
    target.atlasChanged.connect(this, [this] { repaint(); });
    target.updateComponentImage(id, imageName);
}

ComponentSnapshot::~ComponentSnapshot()
{
    // Removing the instance can repack and emit atlasChanged, which must no longer reach this
    // object.
    disconnectAll();
    if (id >= 0)
        target.removeInstance(id, false);
}

void ComponentSnapshot::setFrame(const juce::Rectangle<int>& frame)
{
    target.setInstanceFrame(frame.toDouble(), 0.0f, id, 0, true, true, false);
}

void ComponentSnapshot::repaint()
{
    if (id < 0)
        return;
    target.paintIntoInstance(id, [this](juce::Graphics& g, juce::Rectangle<int> area) {
        // Origin first, in atlas pixels, then the scale, so the component paints in its own
        // coordinates: at scale 1.5 a component 100 wide covers 150 pixels.
        g.setOrigin(area.getPosition());
        g.addTransform(juce::AffineTransform::scale(target.getSnapshotScale()));
        component.paintEntireComponent(g, true);
    });
}
} // namespace KZ
