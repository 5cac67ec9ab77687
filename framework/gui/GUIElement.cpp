/*
 * Ties one description record to the components that show it and links it into the tree of
 * elements. bindElementResources comes first: it settles how the element is drawn, collects
 * pictures and references, and ends in initialise, whose components attachToParent then hangs into
 * the parent's content. From there instance updates and fades run down through the children, while
 * clip rectangles are worked out by asking up through the parents. The pointers to parent,
 * children, pictures and components are borrowed; nothing here deletes them.
 */
#include "framework/gui/GUIElement.h"

#include "framework/gui/PluginEditorCommons.h"

#include <algorithm>

namespace KZ
{
GUIElement::GUIElement(PluginEditorCommons* owner, std::unique_ptr<ElementDescription> head)
    : editor(owner), description(std::move(head))
{
    // A null head becomes an empty record, because the other methods dereference the description
    // without a check.
    if (description == nullptr)
        description = std::make_unique<ElementDescription>();
}

GUIElement::~GUIElement() = default;

void GUIElement::bindElementResources()
{
    // Settled before initialise runs below, since elements choose there between OpenGL resources
    // and a component that paints.
    drawnByOpenGL = editor->isUsingOpenGL() && editor->isOnMainSurface(description->id);

    images.clear();
    halfSizeImages.clear();
    drawables.clear();
    if (const auto* gui = editor->getGUIDescription())
        for (const auto& texture : description->textures)
            for (const auto& descriptor : gui->descriptors)
            {
                if (descriptor->name != texture.name)
                    continue;
                if (dynamic_cast<const OGLTargetDescriptor*>(descriptor.get()) != nullptr)
                    break;
                if (dynamic_cast<const OGLTextureAtlasDescriptor*>(descriptor.get()) != nullptr)
                {
                    if (auto* image = editor->findImage(texture.name))
                        images.push_back(image);
                    // An image without a half-size copy adds nothing here, so an index into one
                    // list need not match the other.
                    if (auto* half = editor->findHalfSizeImage(texture.name))
                        halfSizeImages.push_back(half);
                }
                else if (dynamic_cast<const OGLSVGDescriptor*>(descriptor.get()) != nullptr)
                {
                    if (auto* drawable = editor->findDrawable(texture.name))
                        drawables.push_back(drawable);
                }
            }

    references = editor->resolveReferences(description->references);
    initialise();
}

void GUIElement::attachToParent()
{
    juce::Component* container = nullptr;
    parentElement = nullptr;
    if (description->parent.isNotEmpty())
        parentElement = editor->findElement(description->parent);
    // Parent ids that lead back to this element would nest its components in
    // themselves; such an element sits on the editor instead.
    auto* ancestor = parentElement;
    // With parents A to B to A the walk from A meets A again and stops. With A to B to C to B it
    // never meets A, and the step limit ends the loop; A then still hangs on B.
    for (size_t steps = 0; ancestor != nullptr && ancestor != this && steps <= editor->getElements().size(); ++steps)
    {
        const auto& up = ancestor->getDescription().parent;
        ancestor = up.isEmpty() ? nullptr : editor->findElement(up);
    }
    if (ancestor == this)
    {
        editor->reportUnknownId("parent (in a circle)", description->parent, description->id);
        // Null leads to the top-level branch below. The id does name an element there, so it is
        // not reported a second time.
        parentElement = nullptr;
    }

    if (parentElement != nullptr)
    {
        container = parentElement->getContentComponent();
        if (std::find(parentElement->children.begin(), parentElement->children.end(), this)
            == parentElement->children.end())
            parentElement->children.push_back(this);
    }
    else
    {
        // A parent id that names no element: the element sits on the editor.
        if (description->parent.isNotEmpty() && editor->findElement(description->parent) == nullptr)
            editor->reportUnknownId("parent", description->parent, description->id);
        container = editor->getTopLevelContainer();
    }

    if (container != nullptr)
        for (auto* component : components)
        {
            // isParentOf holds at any depth, so a component already nested somewhere in the
            // container keeps its place and visibility.
            if (component == nullptr || container->isParentOf(component))
                continue;
            component->setVisible(true);
            container->addChildComponent(component, description->depth);
        }
    parentAttached();
}

void GUIElement::updateInstances(bool force)
{
    for (auto* child : children)
        child->updateInstances(force);
}

// A fade is passed to the children here. Without one just the element's own components switch, and
// children follow through componentVisibilityChanged if the element listens to its content
// component.
void GUIElement::setVisible(bool visible, int fadeMs)
{
    if (fadeMs != 0)
    {
        fade(visible, fadeMs);
        for (auto* child : children)
            if (! child->ignoreParentVisibility)
                child->setVisible(visible, fadeMs);
        return;
    }
    for (auto* component : components)
        if (component != nullptr)
            component->setVisible(visible);
}

bool GUIElement::isVisible() const
{
    // Reads the first component's own flag, which can be true while a parent component is hidden.
    return ! components.empty() && components.front() != nullptr && components.front()->isVisible();
}

void GUIElement::componentVisibilityChanged(juce::Component&)
{
    auto* content = getContentComponent();
    if (content == nullptr)
        return;
    for (auto* child : children)
        if (! child->ignoreParentVisibility)
            child->setVisible(content->isVisible(), 0);
}

void GUIElement::bringToFront()
{
    for (auto* component : components)
        if (component != nullptr)
            component->toFront(false);
}

void GUIElement::removeChild(GUIElement* child)
{
    // Drops the pointer alone; the child's parentElement stays as it was.
    const auto it = std::find(children.begin(), children.end(), child);
    if (it != children.end())
        children.erase(it);
}

juce::Rectangle<int> GUIElement::getClipRect()
{
    const auto start = parentElement != nullptr ? parentElement->getClipRect()
                                                : editor->getLayoutArea();
    const auto area = getClipArea();
    // Both sides must be zero to mean no clipping; an area with one zero side clips everything
    // away.
    if (area.getWidth() == 0 && area.getHeight() == 0)
        return start;
    const int right = std::min(start.getRight(), area.getRight());
    // Held at or below right so that areas that do not meet give width 0, not a negative one: 0 to
    // 100 against 150 to 200 gives right 100 and left 100.
    const int left = std::min(std::max(start.getX(), area.getX()), right);
    const int bottom = std::min(start.getBottom(), area.getBottom());
    const int top = std::min(std::max(start.getY(), area.getY()), bottom);
    return { left, top, right - left, bottom - top };
}

juce::Rectangle<int> GUIElement::getInstanceClipRect()
{
    return parentElement != nullptr ? parentElement->getClipRect()
                                    : juce::Rectangle<int>(0, 0, editor->getWidth(), editor->getHeight());
}

juce::Rectangle<int> GUIElement::getBoundsInEditor() const
{
    if (components.empty() || components.front() == nullptr)
        return getBounds();
    auto* main = components.front();
    return { PluginEditorCommons::getXRelativeTo(editor, main), PluginEditorCommons::getYRelativeTo(editor, main),
             main->getWidth(), main->getHeight() };
}

juce::Rectangle<int> GUIElement::computeBounds(int part) const
{
    if (! description->layout)
        return getBounds();
    return description->layout(part, references);
}

void GUIElement::placeMainComponent(juce::Component& main)
{
    main.setBounds(computeBounds(0));
    if (drawnByOpenGL)
    {
        // Raised after the bounds are set, so an update that compares rectangles still runs when
        // the position has not changed.
        needsInstanceUpdate = true;
        updateInstances(false);
    }
    laidOut = true;
}

juce::Image GUIElement::softwarePicture(juce::Rectangle<int> r, float scale) const
{
    const int w = std::max(1, static_cast<int>(static_cast<float>(r.getWidth()) * scale));
    const int h = std::max(1, static_cast<int>(static_cast<float>(r.getHeight()) * scale));
    if (images.empty())
    {
        if (drawables.empty())
            return {};
        juce::Image picture(juce::Image::ARGB, r.getWidth() * 2, r.getHeight() * 2, true);
        juce::Graphics g(picture);
        drawables.front()->drawWithin(g, picture.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
        return picture;
    }
    const auto area = description->textures.empty() ? images.front()->getBounds() : description->textures.front().region;
    juce::Image cut;
    // The region is given in full-size pixels, so it is halved for the small copy: 10, 20, 64, 32
    // becomes 5, 10, 32, 16. Integer division drops the odd pixel.
    if (scale <= 1.0f && ! halfSizeImages.empty())
        cut = halfSizeImages.front()->getClippedImage(
            { area.getX() / 2, area.getY() / 2, area.getWidth() / 2, area.getHeight() / 2 });
    else
        cut = images.front()->getClippedImage(area);
    return cut.isValid() ? cut.rescaled(w, h, juce::Graphics::highResamplingQuality) : juce::Image();
}
} // namespace KZ
