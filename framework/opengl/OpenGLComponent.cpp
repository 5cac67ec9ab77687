#include "framework/opengl/OpenGLComponent.h"

#include "framework/opengl/OGLShaderDescriptor.h"

namespace KZ
{
using namespace juce::gl;

static_assert(OGLShaderDescriptor::blendOne == GL_ONE);
static_assert(OGLShaderDescriptor::blendSourceAlpha == GL_SRC_ALPHA);
static_assert(OGLShaderDescriptor::blendOneMinusSourceAlpha == GL_ONE_MINUS_SRC_ALPHA);

namespace
{
bool currentHostIgnoresScale()
{
    return OpenGLComponent::hostIgnoresScale(juce::PluginHostType().type, juce::PluginHostType::getHostPath());
}
} // namespace

bool OpenGLComponent::hostIgnoresScale(juce::PluginHostType::HostType type, const juce::String& hostPath)
{
    using T = juce::PluginHostType;
    switch (type)
    {
        case T::AbletonLive6: case T::AbletonLive7: case T::AbletonLive8: case T::AbletonLive9: case T::AbletonLive10:
        case T::AbletonLiveGeneric:
        case T::AdobeAudition: case T::AdobePremierePro:
        case T::AvidProTools:
        case T::MergingPyramix:
        case T::SteinbergCubase4: case T::SteinbergCubase5: case T::SteinbergCubase5Bridged: case T::SteinbergCubase6:
        case T::SteinbergCubase7: case T::SteinbergCubase8: case T::SteinbergCubase8_5: case T::SteinbergCubase9:
        case T::SteinbergCubase9_5: case T::SteinbergCubase10: case T::SteinbergCubase10_5:
            return true;
        default:
            break;
    }
    for (const char* nuendo : { "Nuendo 5", "Nuendo 6", "Nuendo 7", "Nuendo 8", "Nuendo 10" })
        if (hostPath.containsIgnoreCase(nuendo))
            return true;
    return false;
}

OpenGLComponent::OpenGLComponent() : ignoreHostScale(currentHostIgnoresScale())
{
    setSize(100, 100);
    setOpaque(true);
    setInterceptsMouseClicks(false, true);
    juce::OpenGLPixelFormat format(8, 8, 16, 0);
    format.multisamplingLevel = 4;
    context.setPixelFormat(format);
    context.setMultisamplingEnabled(true);
    context.setOpenGLVersionRequired(juce::OpenGLContext::openGL3_2);
    context.setRenderer(this);
    // Components on the surface (the resize corner, dialogs) are painted over
    // the scene; the render thread takes the message lock only on frames after
    // one of them asked to be repainted.
    context.setComponentPaintingEnabled(true);
    context.setContinuousRepainting(true);
    context.attachTo(*this);
}

OpenGLComponent::~OpenGLComponent()
{
    // Stops the render thread; the elements release their GL objects on it.
    context.detach();
    const ScopedRenderLock lock(renderLock);
    elements.clear();
}

void OpenGLComponent::addElement(std::unique_ptr<OpenGLElement> element)
{
    if (element == nullptr)
        return;
    const ScopedRenderLock lock(renderLock);
    elements.push_back(std::move(element));
}

OpenGLElement* OpenGLComponent::findElement(const juce::String& name) const
{
    for (const auto& element : elements)
        if (element->getName() == name)
            return element.get();
    return nullptr;
}

void OpenGLComponent::setFrameCallback(std::function<void()> callback)
{
    const ScopedRenderLock lock(renderLock);
    frameCallback = std::move(callback);
}

void OpenGLComponent::resized()
{
    surfaceWidth.store(getWidth());
    surfaceHeight.store(getHeight());
}

void OpenGLComponent::newOpenGLContextCreated()
{
    // A context that comes up while the editor still builds its elements waits for it.
    const std::lock_guard<std::mutex> construction(constructionLock);
    contextsCreated.fetch_add(1);
    {
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        const std::lock_guard<std::mutex> guard(versionLock);
        glVersion = version != nullptr ? juce::String(version) : juce::String();
    }
    glDisable(GL_SCISSOR_TEST);
    glClearColor(background.getFloatRed(), background.getFloatGreen(), background.getFloatBlue(),
                 background.getFloatAlpha());
    // A new context's buffers hold nothing yet: clear them as after a resize.
    lastWidth = lastHeight = 0;
    // The hook belongs to the message thread: it is looked at there, not here.
    juce::MessageManager::callAsync([safe = juce::Component::SafePointer<OpenGLComponent>(this)] {
        if (safe != nullptr && safe->onContextCreated)
            safe->onContextCreated();
    });
    contextActive.store(true);
}

juce::String OpenGLComponent::getGLVersion() const
{
    const std::lock_guard<std::mutex> guard(versionLock);
    return glVersion;
}

void OpenGLComponent::renderOpenGL()
{
    if (renderingSuspended.load() || ! mayRender.load())
        return;
    // The toolkit may also call this on the message thread, which holds the
    // element data already.
    std::unique_lock<RenderLock> lock(renderLock, std::defer_lock);
    if (! juce::MessageManager::existsAndIsCurrentThread())
        lock.lock();

    const float scale = getDrawScale();
    const int w = getSurfaceWidth(), h = getSurfaceHeight();
    if (w != lastWidth || h != lastHeight)
    {
        lastWidth = w;
        lastHeight = h;
        // Both buffers of the swap chain, since the elements repaint only what they cover.
        colourClearsLeft = 2;
    }
    if (colourClearsLeft > 0)
    {
        --colourClearsLeft;
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_MULTISAMPLE);
    glDisable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);

    if (rebuildRequested.exchange(false))
        for (const auto& element : elements)
            element->rebuildInstanceData(false);
    for (const auto& element : elements)
    {
        if (element->getDescriptor().useDataTexture)
            element->ensureDataTextureUploaded();
        element->draw(scale);
    }
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        if (glErrors++ == 0)
            juce::Logger::writeToLog("OpenGL error 0x" + juce::String::toHexString(static_cast<int>(error))
                                     + " after a frame");
    if (frameCallback)
        frameCallback();
    framesRendered.fetch_add(1);
    frameRendered.store(true);
}

void OpenGLComponent::openGLContextClosing()
{
    contextActive.store(false);
    const ScopedRenderLock lock(renderLock);
    for (const auto& element : elements)
        element->releaseGLResources();
}
} // namespace KZ
