/*
 * Ties one element to one instance on an OpenGL target. create() looks the target up by the first
 * texture's name and adds the instance, and place() then moves that instance. Both work on the
 * kept target and id, so place() does nothing until create() has succeeded, and a repeated
 * create() adds no second instance.
 */
#include "framework/gui/SnapshotInstance.h"

#include "framework/gui/PluginEditorCommons.h"
#include "framework/opengl/OpenGLComponentTarget.h"

namespace KZ
{
bool SnapshotInstance::create(PluginEditorCommons& editor, const ElementDescription& d, const juce::String& areaName)
{
    if (d.textures.empty())
        return false;
    // A failed lookup leaves the target null, so the next create() searches again.
    if (target == nullptr)
        if (auto* view = editor.getMainView())
            target = dynamic_cast<OpenGLComponentTarget*>(view->findElement(d.textures.front().name));
    if (target == nullptr)
    {
        editor.reportUnknownId("component target", d.textures.front().name, d.id);
        return false;
    }
    if (id < 0)
    {
        OpenGLComponentTargetDescriptor p;
        const auto area = d.textures.front().region;
        // Only the region's size counts: a 200 by 60 region gives the area (0, 0, 200, 60)
        // wherever it lies in its texture.
        p.area = { 0.0f, 0.0f, static_cast<float>(area.getWidth()), static_cast<float>(area.getHeight()) };
        p.requested = { p.area.getWidth(), p.area.getHeight() };
        p.name = areaName;
        id = target->addInstance(1, d.depth, juce::Colours::transparentBlack, p, true);
    }
    return true;
}

bool SnapshotInstance::place(PluginEditorCommons& editor, const juce::Rectangle<int>& placed, float& renderScale,
                             bool& pending, bool force)
{
    // A new render scale alone does not get past this check; it is read once a moved rectangle,
    // `pending` or `force` does.
    if (target == nullptr || id < 0 || (placed == lastBounds && ! pending && ! force))
        return false;
    lastBounds = placed;
    const float scale = std::max(1.0f, editor.getRenderScale());
    const bool scaleChanged = scale != renderScale;
    renderScale = scale;
    target->setInstanceFrame(placed.toDouble(), 0.0f, id, 0, pending, true, scaleChanged);
    pending = false;
    // Areas packed for a smaller scale would show a blurred snapshot: pack again.
    if (scaleChanged && target->getHost().getRenderScale() > target->getPackScale())
        target->updateComponentImage(-1, {});
    return scaleChanged;
}
} // namespace KZ
