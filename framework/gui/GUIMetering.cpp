#include "framework/gui/GUIMetering.h"

#include "framework/gui/PluginEditorCommons.h"

#include <algorithm>

namespace KZ
{
void GUIMetering::Drawing::paint(juce::Graphics& g)
{
    if (owner.paintFunction && ! owner.meters.empty())
        owner.paintFunction(g, owner);
}

GUIMetering::GUIMetering(const MeteringDescription& record, PluginEditorCommons* owner)
    : GUIElement(owner, std::make_unique<ElementDescription>(record)),
      getMeterCount(record.getMeterCount),
      getLevel(record.getLevel),
      indicatorValue(record.indicatorValue),
      indicatorOverValue(record.indicatorOverValue),
      indicatorElementName(record.indicatorElementName),
      barElementName(record.barElementName)
{
    // A description without its callbacks shows no meters rather than throwing every frame.
    if (! getMeterCount)
        getMeterCount = [] { return 0; };
    if (! getLevel)
        getLevel = [](int) { return 0.0f; };
    meters.resize(static_cast<size_t>(std::max(0, getMeterCount())));
    if (record.setup)
        record.setup(*this);
}

GUIMetering::~GUIMetering()
{
    drawing.removeComponentListener(this);
    if (editor->getMainView() != nullptr)
        removeInstances();
}

bool GUIMetering::hasInstances() const noexcept
{
    return drawnByOpenGL && barElement != nullptr && indicatorElement != nullptr && ! barInstances.empty();
}

void GUIMetering::initialise()
{
    if (! components.empty())
        return; // bound again: set up already
    components.push_back(&drawing);
    if (drawnByOpenGL && editor->getMainView() != nullptr)
    {
        indicatorElement = editor->getMainView()->findElement(indicatorElementName);
        barElement = editor->getMainView()->findElement(barElementName);
        if (indicatorElement == nullptr || barElement == nullptr)
            editor->reportUnknownId("meter drawing", indicatorElement == nullptr ? indicatorElementName : barElementName,
                                    getId());
    }
    drawing.setInterceptsMouseClicks(true, true);
    drawing.addComponentListener(this);
    drawing.resetRequested.connect(this, [this] { resetMeters(); });
}

void GUIMetering::resetMeters()
{
    for (auto& meter : meters)
        meter = {};
}

void GUIMetering::removeInstances()
{
    if (indicatorElement != nullptr)
        for (auto it = indicatorInstances.rbegin(); it != indicatorInstances.rend(); ++it)
            indicatorElement->removeInstance(*it, false);
    if (barElement != nullptr)
        for (auto it = barInstances.rbegin(); it != barInstances.rend(); ++it)
            barElement->removeInstance(*it, false);
    indicatorInstances.clear();
    barInstances.clear();
    barSizes.clear();
}

void GUIMetering::rebuildInstances()
{
    if (! drawnByOpenGL || barElement == nullptr || indicatorElement == nullptr)
        return;
    removeInstances();
    const auto at = drawing.getBounds().toDouble();
    for (size_t i = 0; i < meters.size(); ++i)
    {
        const int indicator = indicatorElement->addInstance(1, description->depth, juce::Colours::black, {}, false);
        const int bar = barElement->addInstance(1, description->depth, juce::Colours::transparentBlack, {}, false);
        if (indicator < 0 || bar < 0)
        {
            // The drawing has no room for more: the meters that fit are shown.
            indicatorElement->removeInstance(indicator, false);
            barElement->removeInstance(bar, false);
            break;
        }
        indicatorElement->setInstanceFrame(at, 0.0f, indicator, 0, true, true, true);
        barElement->setInstanceFrame(at, 0.0f, bar, 0, true, true, true);
        indicatorElement->setInstanceState(0, indicator);
        barElement->setInstanceState(0, bar);
        indicatorInstances.push_back(indicator);
        barInstances.push_back(bar);
        barSizes.emplace_back(0.0f, 0.0f);
    }
    needsInstanceUpdate = true;
}

void GUIMetering::layout()
{
    drawing.setBounds(computeBounds(0));
    if (hasInstances())
    {
        if (barElement->getDescriptor().useClipWindow)
        {
            const auto clip = getInstanceClipRect().toDouble();
            for (size_t i = 0; i < barInstances.size(); ++i)
            {
                barElement->setInstanceClipWindow(clip, barInstances[i]);
                indicatorElement->setInstanceClipWindow(clip, indicatorInstances[i]);
            }
        }
        needsInstanceUpdate = true;
    }
    updateInstances(false);
    laidOut = true;
}

void GUIMetering::updateInstances(bool force)
{
    if (! hasInstances())
        return;
    const auto inEditor = getBoundsInEditor();
    if (inEditor == editorBounds && ! needsInstanceUpdate && ! force)
    {
        GUIElement::updateInstances(force);
        return;
    }
    editorBounds = inEditor;
    const auto r0 = computeBounds(0);
    const float scale = editor->getRenderScale();
    const bool scaleChanged = scale != renderScale;
    renderScale = scale;
    const int dx = inEditor.getX() - r0.getX();
    const int dy = inEditor.getY() - r0.getY();
    for (size_t i = 0; i < barInstances.size(); ++i)
    {
        const int part = 2 * static_cast<int>(i);
        const auto bar = computeBounds(part + 1).translated(dx, dy);
        const auto indicator = computeBounds(part + 2).translated(dx, dy);
        barElement->setInstanceFrame(bar.toDouble(), 0.0f, barInstances[i], 0, needsInstanceUpdate, true, scaleChanged);
        indicatorElement->setInstanceFrame(indicator.toDouble(), 0.0f, indicatorInstances[i], 0, needsInstanceUpdate,
                                           true, scaleChanged);
        barSizes[i] = { static_cast<float>(bar.getWidth()), static_cast<float>(bar.getHeight()) };
        barElement->setInstanceScreenPosition(bar.getX(), bar.getY(), barInstances[i]);
    }
    pushValues();
    needsInstanceUpdate = false;
    GUIElement::updateInstances(force);
}

void GUIMetering::fadeInstances()
{
    if (! hasInstances() || ! barElement->getDescriptor().useVisibility)
        return;
    const bool visible = drawing.isVisible();
    for (size_t i = 0; i < barInstances.size(); ++i)
    {
        barElement->fadeInstance(visible, barInstances[i], 0.0f);
        indicatorElement->fadeInstance(visible, indicatorInstances[i], 0.0f);
    }
}

void GUIMetering::pushValues()
{
    if (! hasInstances())
        return;
    // One lock for the whole row: the render thread sees every meter of one frame.
    const ScopedRenderLock lock(barElement->getHost().getRenderLock());
    const size_t n = std::min(meters.size(), barInstances.size());
    for (size_t i = 0; i < n; ++i)
    {
        const auto& meter = meters[i];
        barElement->setInstanceFloatVec4(meter.level, horizontalBars ? 0.0f : 1.0f, barSizes[i].first, barSizes[i].second, barInstances[i]);
        indicatorElement->setInstanceFloat(meter.over ? indicatorOverValue : indicatorValue, indicatorInstances[i]);
    }
}

void GUIMetering::frameTick()
{
    const int n = std::max(0, getMeterCount());
    if (static_cast<size_t>(n) != meters.size())
    {
        meters.assign(static_cast<size_t>(n), Meter {});
        drawing.resetRequested();
        rebuildInstances();
        layout();
        fadeInstances();
    }

    // The editor's measured frame rate keeps the fall at its rate per second
    // whatever the frames actually take.
    const double rate = editor->frameRate > 0.0 ? editor->frameRate : 60.0;
    const double fall = fallPerSecond / rate;
    for (size_t i = 0; i < meters.size(); ++i)
    {
        auto& meter = meters[i];
        meter.level = static_cast<float>(static_cast<double>(meter.level) - fall);
        meter.level = std::max(meter.level, getLevel(static_cast<int>(i)));
        meter.level = std::max(meter.level, 0.0f);
        if (meter.level >= 1.0f)
        {
            meter.level = 1.0f;
            meter.over = true;
        }
    }

    const bool anyOver = std::any_of(meters.begin(), meters.end(), [](const Meter& m) { return m.over; });
    // A click resets only while a light is on.
    drawing.setInterceptsMouseClicks(anyOver, false);
    if (! hasInstances() || meters.empty())
    {
        drawing.repaint();
        return;
    }
    pushValues();
}

void GUIMetering::componentVisibilityChanged(juce::Component& component)
{
    fadeInstances();
    GUIElement::componentVisibilityChanged(component);
}
} // namespace KZ
