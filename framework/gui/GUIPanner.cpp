#include "framework/gui/GUIPanner.h"

namespace KZ
{
GUIPanner::GUIPanner(const PannerDescription& d, PluginEditorCommons* owner)
    : GUIElement(owner, std::make_unique<ElementDescription>(d)), dataSource(d.dataSource)
{
    if (auto* panner = getContentComponent())
    {
        components.push_back(panner);
        panner->addComponentListener(this);
    }
}

GUIPanner::~GUIPanner()
{
    if (auto* panner = getContentComponent())
        panner->removeComponentListener(this);
    disconnectAll();
}

juce::Component* GUIPanner::getContentComponent()
{
    return dataSource != nullptr ? dataSource->getPannerComponent() : nullptr;
}

juce::Rectangle<int> GUIPanner::getBounds() const
{
    auto* panner = dataSource != nullptr ? dataSource->getPannerComponent() : nullptr;
    return panner != nullptr ? panner->getBounds() : juce::Rectangle<int>();
}

void GUIPanner::layout()
{
    if (auto* panner = getContentComponent())
        panner->setBounds(computeBounds(0));
    laidOut = true;
}

void GUIPanner::frameTick()
{
    if (! needsUpdate || dataSource == nullptr)
        return;
    needsUpdate = false;
    dataSource->updatePanner();
}

void GUIPanner::updateNow()
{
    needsUpdate = true;
    frameTick();
}

void GUIPanner::refreshObjects()
{
    auto* panner = getContentComponent();
    if (panner == nullptr)
        return;
    for (int i = panner->getNumChildComponents(); --i >= 0;)
        panner->removeChildComponent(i);
    for (auto* object : dataSource->getObjectComponents())
    {
        if (object == nullptr)
            continue;
        object->setVisible(true);
        panner->addChildComponent(object, -1);
    }
    updateNow();
}

void GUIPanner::componentMovedOrResized(juce::Component&, bool, bool wasResized)
{
    if (! wasResized || dataSource == nullptr)
        return;
    for (auto* object : dataSource->getObjectComponents())
        if (object != nullptr)
            object->resized();
}
} // namespace KZ
