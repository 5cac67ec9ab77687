#pragma once

#include "framework/core/Signals.h"
#include "framework/gui/AlignerReference.h"
#include "framework/gui/GUIDescription.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace KZ
{
class PluginEditorCommons;

// Base of every element of the toolkit: one node of the editor's description
// tied to the components that show it. The editor owns the elements, creates
// them from their records, binds, attaches and lays them out. An element draws
// either through the editor's OpenGL surface (its own component is then an
// invisible placeholder for layout, mouse and children) or as components that
// paint themselves, chosen once in bindElementResources. Message thread only.
class GUIElement : public AlignerReference, public juce::ComponentListener, public Receiver
{
public:
    // Takes an owned copy of the record's head.
    GUIElement(PluginEditorCommons* editor, std::unique_ptr<ElementDescription> description);
    ~GUIElement() override;
    GUIElement(const GUIElement&) = delete;
    GUIElement& operator=(const GUIElement&) = delete;

    juce::Rectangle<int> getBounds() const override = 0;
    bool isLaidOut() const override { return laidOut; }
    // Finds the parent by its id and hangs the components into its content.
    virtual void attachToParent();
    virtual void parentAttached() {}
    // Places the element with its layout rule (part 0) and its resolved references.
    virtual void layout() = 0;
    virtual void updateInstances(bool force);
    virtual void frameTick() {}
    virtual void setInteractive(bool) {}
    virtual void setVisible(bool visible, int fadeMs);
    virtual bool isVisible() const;
    // Where child elements' components go; null for elements that hold none.
    virtual juce::Component* getContentComponent() { return nullptr; }
    virtual void bringToFront();
    virtual void openGLReady(bool) {}
    virtual int getControlParameterIndex(juce::Component*) { return -1; }
    // Last step of binding: create instances, fill `components`, build sub-elements.
    virtual void initialise() = 0;
    virtual void fade(bool visible, int fadeMs) = 0;
    // The area, in editor coordinates, the descendants are clipped to; empty: no clipping.
    virtual juce::Rectangle<int> getClipArea() { return {}; }
    // Elements that open a window of their own (dialogs, popup menus) are
    // never drawn on the editor's OpenGL surface, nor is anything inside them.
    virtual bool isOwnWindow() const { return false; }

    void bindElementResources();
    juce::Rectangle<int> getClipRect();
    // The window the element's own OpenGL instances are clipped to: the
    // parent's clip rectangle, or the editor's area at the top level.
    juce::Rectangle<int> getInstanceClipRect();
    // The element's bounds in editor coordinates.
    juce::Rectangle<int> getBoundsInEditor() const;

    const ElementDescription& getDescription() const noexcept { return *description; }
    const juce::String& getId() const noexcept { return description->id; }
    GUIElement* getParentElement() const noexcept { return parentElement; }
    const std::vector<GUIElement*>& getChildren() const noexcept { return children; }
    const std::vector<juce::Component*>& getComponents() const noexcept { return components; }
    void removeChild(GUIElement* child);
    void resetLayout() noexcept { laidOut = false; }
    bool isDrawnByOpenGL() const noexcept { return drawnByOpenGL; }
    bool isBeingRemoved() const noexcept { return beingRemoved; }
    PluginEditorCommons* getEditor() const noexcept { return editor; }

    void componentVisibilityChanged(juce::Component& component) override;

    // Pages set it on groups they show and hide themselves.
    bool ignoreParentVisibility = false;

    // What binds a control to the value it edits (a ControlAttachment); it
    // lives as long as the element, a new one replaces the old.
    void setAttachment(std::unique_ptr<Receiver> newAttachment) { attachment = std::move(newAttachment); }
    Receiver* getAttachment() const noexcept { return attachment.get(); }

protected:
    // The rule's bounds for `part`; an element without a rule keeps its bounds.
    juce::Rectangle<int> computeBounds(int part = 0) const;
    // The layout contract for an element with one main component.
    void placeMainComponent(juce::Component& main);
    // The picture an element without OpenGL shows for the rectangle r: its
    // first atlas region resampled to the scale (the half-size copy at scale
    // 1), else its first drawing at twice the size; empty when it has neither.
    juce::Image softwarePicture(juce::Rectangle<int> r, float scale) const;

    bool drawnByOpenGL = false;
    bool laidOut = false;
    PluginEditorCommons* editor;
    GUIElement* parentElement = nullptr;
    std::vector<juce::Image*> images;
    std::vector<juce::Image*> halfSizeImages;
    std::vector<juce::Drawable*> drawables;
    std::vector<const AlignerReference*> references;
    std::unique_ptr<ElementDescription> description;
    std::vector<juce::Component*> components;
    bool needsInstanceUpdate = true;
    std::vector<GUIElement*> children;
    float renderScale = 0.0f;

private:
    friend class PluginEditorCommons;
    bool beingRemoved = false;
    std::unique_ptr<Receiver> attachment;
};
} // namespace KZ
