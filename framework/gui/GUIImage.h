#pragma once

#include "framework/gui/GUIElement.h"
#include "framework/opengl/OpenGLComponentTarget.h"

namespace KZ
{
class OpenGLElement;

// A picture: an atlas region (with its state pictures), an SVG drawing, or an
// image handed over at run time. On the OpenGL path it is one instance of the
// surface's element; otherwise a juce::ImageComponent.
class GUIImage : public GUIElement
{
public:
    GUIImage(const ImageDescription& description, PluginEditorCommons* editor);
    ~GUIImage() override;

    // Before openGLReady (from the description's set-up): the picture; on the
    // OpenGL path drawn through the component target named targetName.
    void setImage(const juce::Image& image, const juce::String& targetName);
    void setAlpha(float alpha);
    void setInstanceState(int state);
    void setInstanceFlags(unsigned int flags);
    // The rotation (degrees) every placement of the instances keeps; with
    // apply, the instances turn now, else at their next placement.
    void setInstanceValue(float rotation, bool apply);
    void setReplacementColour(const juce::Colour& colour);

    juce::Rectangle<int> getBounds() const override { return layoutBounds; }
    void layout() override;
    void updateInstances(bool force) override;
    juce::Component* getContentComponent() override { return &mainComponent; }
    void openGLReady(bool) override;
    void initialise() override;
    void fade(bool visible, int fadeMs) override;
    void componentVisibilityChanged(juce::Component& component) override;

    int getMainInstance() const noexcept { return mainInstance; }
    int getSecondInstance() const noexcept { return secondInstance; }
    float getInstanceRotation() const noexcept { return instanceRotation; }
    OpenGLElement* getGLElement() const noexcept { return glElement; }
    juce::ImageComponent* getImageComponent() const noexcept { return imageComponent.get(); }

private:
    void refreshTargetImage();
    void hideCopy();
    int subImageCount() const;
    // Calls f with the main instance and, when there is one, the copy.
    template <typename Function>
    void forEachInstance(Function&& f) const
    {
        for (const int id : { mainInstance, secondInstance })
            if (id >= 0)
                f(id);
    }

    juce::Component mainComponent;
    std::unique_ptr<juce::ImageComponent> imageComponent;
    int placement;
    int cachedImageWidth = 0, cachedImageHeight = 0;
    float cachedImageScale = 10000.0f;
    int mainInstance = -1;
    // The same picture in the previous state, made where the element fades
    // and blends states. It stays hidden: the image runs no cross-fade of its own.
    int secondInstance = -1;
    juce::Rectangle<int> editorBounds { -1, -1, -1, -1 };
    juce::Rectangle<int> layoutBounds { -1, -1, -1, -1 };
    OpenGLElement* glElement = nullptr;
    enum class Kind { none, atlas, svg, target } kind = Kind::none;
    juce::Image heldImage;
    juce::String targetName;
    std::function<void(GUIImage&)> setup;
    float instanceRotation = 0.0f;
    int previousState = 0;
};
} // namespace KZ
