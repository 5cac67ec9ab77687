#include "framework/gui/GUIColourOverlay.h"

#include "framework/gui/PluginEditorCommons.h"

namespace KZ
{
GUIColourOverlay::GUIColourOverlay(const ColourOverlayDescription& d, PluginEditorCommons* owner)
    : GUIElement(owner, std::make_unique<ElementDescription>(d)), colour(d.colour), resourceName(d.resourceName)
{
}

GUIColourOverlay::~GUIColourOverlay()
{
    colourComp.removeComponentListener(this);
    if (drawnByOpenGL && glElement != nullptr && ! colourComp.instanceIds.empty() && editor->getMainView() != nullptr)
        glElement->removeInstance(colourComp.instanceIds.front(), true);
}

void GUIColourOverlay::initialise()
{
    if (drawnByOpenGL && editor->getMainView() != nullptr)
        glElement = editor->getMainView()->findElement(resourceName);
    colourComp.paintEnabled = ! drawnByOpenGL;
    colourComp.setVisible(! drawnByOpenGL);
    components.push_back(&colourComp);
    colourComp.setInterceptsMouseClicks(false, true);
    colourComp.addComponentListener(this);
    frameTick();
}

void GUIColourOverlay::setColour(const juce::Colour& c)
{
    colour = c;
    frameTick();
}

void GUIColourOverlay::frameTick()
{
    colourComp.fillColour = colour;
    if (drawnByOpenGL && glElement != nullptr && ! colourComp.instanceIds.empty())
    {
        glElement->setInstanceOverlayColour(colour, colourComp.instanceIds.front());
        return;
    }
    colourComp.repaint();
}

void GUIColourOverlay::openGLReady(bool)
{
    if (glElement == nullptr || ! colourComp.instanceIds.empty())
        return;
    const int id = glElement->addInstance(1, description->depth, juce::Colour(0xff000000), {}, true);
    if (id < 0)
        return;
    colourComp.instanceIds.push_back(id);
    glElement->setInstanceOverlayColour(colour, id);
    glElement->setInstanceFrame(colourComp.getBounds().toDouble(), 0.0f, id, 0, true, true, true);
    if (glElement->getDescriptor().useVisibility)
        glElement->fadeInstance(true, id, 0.0f);
    glElement->setInstanceState(0, id);
}

void GUIColourOverlay::layout()
{
    colourComp.setBounds(computeBounds(0));
    if (drawnByOpenGL && glElement != nullptr && ! colourComp.instanceIds.empty())
    {
        if (glElement->getDescriptor().useClipWindow)
            glElement->setInstanceClipWindow(getInstanceClipRect().toDouble(), colourComp.instanceIds.front());
        needsInstanceUpdate = true;
        updateInstances(false);
    }
    laidOut = true;
}

void GUIColourOverlay::updateInstances(bool force)
{
    if (! drawnByOpenGL || glElement == nullptr || colourComp.instanceIds.empty())
        return;
    const auto r = getBoundsInEditor();
    if (r != lastInstanceRect || needsInstanceUpdate || force)
    {
        lastInstanceRect = r;
        const float scale = editor->getRenderScale();
        const bool scaleChanged = scale != renderScale;
        renderScale = scale;
        glElement->setInstanceFrame(r.toDouble(), 0.0f, colourComp.instanceIds.front(), 0, needsInstanceUpdate, true,
                                    scaleChanged);
        needsInstanceUpdate = false;
    }
    GUIElement::updateInstances(force);
}

void GUIColourOverlay::componentVisibilityChanged(juce::Component& component)
{
    if (drawnByOpenGL && glElement != nullptr && ! colourComp.instanceIds.empty()
        && glElement->getDescriptor().useVisibility)
        glElement->fadeInstance(component.isVisible(), colourComp.instanceIds.front(), 0.0f);
    GUIElement::componentVisibilityChanged(component);
}
} // namespace KZ
