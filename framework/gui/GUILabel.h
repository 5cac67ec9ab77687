#pragma once

#include "framework/gui/GUIElement.h"
#include "framework/gui/Hint.h"
#include "framework/gui/SnapshotInstance.h"

namespace KZ
{
// One or more lines of static text, drawn by the element itself at twice the
// needed resolution and brought to the render scale: into an image component,
// or into a component target's atlas on the OpenGL path. The line labels only
// hold each line's text, font and box; they are never shown.
class GUILabel : public GUIElement
{
public:
    class MyLabel : public juce::Component
    {
    public:
        explicit MyLabel(GUILabel& o) : owner(o) {}
        void mouseEnter(const juce::MouseEvent&) override
        {
            if (owner.hint != nullptr)
                owner.hint->show();
        }
        void mouseExit(const juce::MouseEvent&) override
        {
            if (owner.hint != nullptr)
                owner.hint->hide();
        }

    private:
        GUILabel& owner;
    };

    GUILabel(const LabelDescription& description, PluginEditorCommons* editor);
    ~GUILabel() override;

    // At least one line; on the OpenGL path drawn now only with renderNow.
    void setText(const std::vector<juce::String>& lines, bool renderNow);
    void setFont(const juce::Font& newFont);
    void setTextColour(const juce::Colour& colour);
    // Used by the next drawing of the lines.
    void setJustification(int flags) { justification = flags; }
    // From the set-up: the named area of the label atlas the text is kept in,
    // so a label made again reuses it.
    void setTextureKey(const juce::String& key) { textureName = key; }
    const juce::String& getTextureKey() const noexcept { return textureName; }
    void setHint(const juce::Rectangle<int>& area, const juce::String& hintTextureName,
                 const std::vector<juce::String>& lines, const juce::String& alternativeParent);

    void renderToTexture(bool markDataDirty);
    void renderToImage();

    juce::Rectangle<int> getBounds() const override { return labelComponent.getBounds(); }
    void layout() override;
    void updateInstances(bool force) override;
    void setInteractive(bool interactive) override;
    void openGLReady(bool ready) override;
    void initialise() override;
    void fade(bool visible, int fadeMs) override;
    void componentVisibilityChanged(juce::Component& component) override;

    int getInstanceId() const noexcept { return snapshot.id; }
    juce::ImageComponent* getImageComponent() const noexcept { return imageComponent.get(); }
    const juce::Image& getImage() const noexcept { return image; }
    juce::Colour getTextColour() const noexcept { return textColour; }

    MyLabel labelComponent { *this };
    std::vector<std::unique_ptr<juce::Label>> lineLabels;
    juce::Font font;
    int justification = juce::Justification::left;
    std::unique_ptr<Hint> hint;

private:
    // The lines at twice the size of their boxes, into an image of twice `size`.
    juce::Image drawLines(juce::Point<int> size) const;

    juce::Colour textColour;
    SnapshotInstance snapshot;
    std::vector<juce::String> pendingLines;
    std::unique_ptr<juce::ImageComponent> imageComponent;
    juce::Image image;
    juce::String textureName;
    std::function<void(GUILabel&)> setup;
};
} // namespace KZ
