/*
 * Draws a free-form graphic by one of two routes, picked by drawnByOpenGL: a child component that
 * runs a paint callback, or one instance inside a named OpenGL element. initialise has to run
 * first, as it finds the element and adds the instance; layout and updateInstances then push
 * position and visibility to it. A null element or a negative instanceId means there is no
 * instance, and the setters and updates then do nothing.
 */
#include "framework/gui/GUIDrawing.h"

#include "framework/gui/PluginEditorCommons.h"

namespace KZ
{
GUIDrawing::GUIDrawing(const DrawingDescription& d, PluginEditorCommons* owner)
    : GUIElement(owner, std::make_unique<ElementDescription>(d)), instanceIndex(d.mode), resourceName(d.painter)
{
    drawing.paintFunction = d.paint;
}

GUIDrawing::~GUIDrawing()
{
    drawing.removeComponentListener(this);
    // glElement came from the main view and is not owned here, so it is used only while the editor
    // still has that view.
    if (hasInstance() && editor->getMainView() != nullptr)
        glElement->removeInstance(instanceId, true);
}

bool GUIDrawing::hasInstance() const
{
    return drawnByOpenGL && glElement != nullptr && instanceId >= 0;
}

void GUIDrawing::initialise()
{
    // Only one route may draw. With drawnByOpenGL set, the callback stays off even if the element
    // is not found, and nothing is shown.
    drawing.paintEnabled = ! drawnByOpenGL;
    if (drawnByOpenGL && editor->getMainView() != nullptr)
    {
        glElement = editor->getMainView()->findElement(resourceName);
        if (glElement != nullptr)
            instanceId = glElement->addInstance(1, description->depth, juce::Colours::black, instanceIndex, true);
    }
    components.push_back(&drawing);
    drawing.setInterceptsMouseClicks(false, true);
    drawing.addComponentListener(this);
}

void GUIDrawing::openGLReady(bool)
{
    if (! hasInstance())
        return;
    // A first frame relative to the parent component; updateInstances later replaces it with the
    // rectangle in editor coordinates.
    glElement->setInstanceFrame(drawing.getBounds().toDouble(), 0.0f, instanceId, 0, true, true, true);
    glElement->setInstanceState(0, instanceId);
}

void GUIDrawing::layout()
{
    bounds = computeBounds(0);
    drawing.setBounds(bounds);
    if (hasInstance())
    {
        const auto& d = glElement->getDescriptor();
        if (d.useClipWindow)
            glElement->setInstanceClipWindow(getInstanceClipRect().toDouble(), instanceId);
        const auto inEditor = getBoundsInEditor();
        if (d.useScreenPosition)
            glElement->setInstanceScreenPosition(inEditor.getX(), inEditor.getY(), instanceId);
        if (d.useVisibility)
            glElement->fadeInstance(drawing.isVisible(), instanceId, 0.0f);
        // Without this flag updateInstances would skip an unchanged rectangle and miss other
        // changes that led to the layout.
        needsInstanceUpdate = true;
        updateInstances(false);
    }
    laidOut = true;
}

void GUIDrawing::updateInstances(bool force)
{
    if (! hasInstance())
        return;
    bounds = computeBounds(0);
    const auto r = getBoundsInEditor();
    // The comparison uses editor coordinates, so a parent that moves by 10 pixels triggers a push
    // although the bounds within that parent stay the same.
    if (r != lastInstanceRect || needsInstanceUpdate || force)
    {
        lastInstanceRect = r;
        const float scale = editor->getRenderScale();
        const bool scaleChanged = scale != renderScale;
        renderScale = scale;
        glElement->setInstanceFrame(r.toDouble(), 0.0f, instanceId, 0, true, true, scaleChanged);
        const auto& d = glElement->getDescriptor();
        if (d.useScreenPosition)
            glElement->setInstanceScreenPosition(r.getX(), r.getY(), instanceId);
        if (d.useBounds)
            glElement->setInstanceBounds(r.toFloat(), instanceId);
        needsInstanceUpdate = false;
    }
    GUIElement::updateInstances(force);
}

void GUIDrawing::frameTick()
{
    if (onFrame)
        onFrame();
}

void GUIDrawing::fade(bool visible, int fadeMs)
{
    if (drawnByOpenGL && glElement != nullptr && instanceId >= 0)
        glElement->fadeInstance(visible, instanceId, static_cast<float>(fadeMs));
}

void GUIDrawing::componentVisibilityChanged(juce::Component& component)
{
    // The instance is not painted by the component, so hiding the component has no effect on it
    // until the change is passed on here, with a fade time of zero.
    if (hasInstance() && glElement->getDescriptor().useVisibility)
        glElement->fadeInstance(component.isVisible(), instanceId, 0.0f);
    GUIElement::componentVisibilityChanged(component);
}

void GUIDrawing::setInstanceParams1(float a)
{
    if (hasInstance())
        glElement->setInstanceFloat(a, instanceId);
}

void GUIDrawing::setInstanceParams2(float a, float b)
{
    if (hasInstance())
        glElement->setInstanceFloatVec2(a, b, instanceId);
}

void GUIDrawing::setInstanceParams3(float a, float b, float c)
{
    if (hasInstance())
        glElement->setInstanceFloatVec3(a, b, c, instanceId);
}

void GUIDrawing::setInstanceParams4(float a, float b, float c, float d)
{
    if (hasInstance())
        glElement->setInstanceFloatVec4(a, b, c, d, instanceId);
}

void GUIDrawing::setReplacementColour(const juce::Colour& colour)
{
    if (hasInstance())
        glElement->setInstanceReplacementColour(colour, instanceId);
}
} // namespace KZ
