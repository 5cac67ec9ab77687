#include "framework/opengl/OpenGLComponent.h"

namespace KZ
{
using namespace juce::gl;

OpenGLComponent::OpenGLComponent()
{
    setOpaque(true);
    setInterceptsMouseClicks(false, true);
    context.setOpenGLVersionRequired(juce::OpenGLContext::openGL3_2);
    context.setRenderer(this);
    // Everything is drawn by the elements; painting components would take the message-manager lock every frame.
    context.setComponentPaintingEnabled(false);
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

void OpenGLComponent::resized()
{
    surfaceWidth.store(getWidth());
    surfaceHeight.store(getHeight());
}

void OpenGLComponent::newOpenGLContextCreated()
{
    contextsCreated.fetch_add(1);
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const std::lock_guard<std::mutex> guard(versionLock);
    glVersion = version != nullptr ? juce::String(version) : juce::String();
}

juce::String OpenGLComponent::getGLVersion() const
{
    const std::lock_guard<std::mutex> guard(versionLock);
    return glVersion;
}

void OpenGLComponent::renderOpenGL()
{
    const std::unique_lock<std::mutex> construction(constructionLock, std::try_to_lock);
    if (! construction.owns_lock())
        return;
    const ScopedRenderLock lock(renderLock);
    if (! mayRender.load())
        return;
    const auto scale = static_cast<float>(context.getRenderingScale());
    glViewport(0, 0, juce::roundToInt(scale * static_cast<float>(getSurfaceWidth())),
               juce::roundToInt(scale * static_cast<float>(getSurfaceHeight())));
    juce::OpenGLHelpers::clear(background);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    for (const auto& element : elements)
        element->draw(getRenderScale());
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        if (glErrors++ == 0)
            juce::Logger::writeToLog("OpenGL error 0x" + juce::String::toHexString(static_cast<int>(error))
                                     + " after a frame");
    framesRendered.fetch_add(1);
    frameFinished.store(true);
}

void OpenGLComponent::openGLContextClosing()
{
    const ScopedRenderLock lock(renderLock);
    for (const auto& element : elements)
        element->releaseGLResources();
}
} // namespace KZ
