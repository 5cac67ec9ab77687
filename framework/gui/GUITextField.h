#pragma once

#include "framework/gui/GUIElement.h"
#include "framework/gui/SnapshotInstance.h"

#include <functional>

namespace KZ
{
// Single-line text entry. An edit is committed when the field loses the
// keyboard focus; return gives the focus away, escape first restores the last
// committed text. On the OpenGL path the editor stays live for input but its
// container is transparent: what shows is its snapshot in a component target.
class GUITextField : public GUIElement, public juce::TextEditor::Listener
{
public:
    class TextEdit : public juce::TextEditor
    {
    public:
        explicit TextEdit(std::function<void(juce::TextEditor&)>& gained) : onGained(gained) {}
        void focusGained(FocusChangeType cause) override
        {
            juce::TextEditor::focusGained(cause);
            if (onGained)
                onGained(*this);
        }

    private:
        std::function<void(juce::TextEditor&)>& onGained;
    };

    GUITextField(const TextFieldDescription& description, PluginEditorCommons* editor);
    ~GUITextField() override;

    // A text set by the program; never replaces what the user is typing, nor
    // refills a field disabled without its text.
    void setText(const juce::String& text);
    void setEnabled(bool enabled, bool keepText, float disabledAlpha);
    void setAlpha(float alpha) { textEditor.setAlpha(alpha); }
    void renderToTexture(bool markDataDirty);

    juce::Rectangle<int> getBounds() const override { return container.getBounds(); }
    void layout() override;
    void updateInstances(bool force) override;
    void frameTick() override;
    void setInteractive(bool interactive) override;
    void openGLReady(bool ready) override;
    void initialise() override;
    void fade(bool, int) override {}

    void componentMovedOrResized(juce::Component&, bool, bool) override { updateInstances(false); }
    void componentVisibilityChanged(juce::Component& component) override;

    void textEditorTextChanged(juce::TextEditor&) override;
    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;

    const juce::String& getLastCommittedText() const noexcept { return lastCommittedText; }
    int getInstanceId() const noexcept { return snapshot.id; }

    Sender<const juce::String&> textCommitted;
    int maxLength;
    std::function<void(juce::TextEditor&)> onTextChanged;
    std::function<void(juce::TextEditor&)> onReturnKey;
    std::function<void(juce::TextEditor&)> onEscapeKey;
    std::function<void(juce::TextEditor&)> onFocusLost;
    std::function<void(juce::TextEditor&)> onFocusGained;
    Sender<> editingEnded;
    TextEdit textEditor { onFocusGained };

private:
    bool isEditing() const;
    // Outside an edit, a text wider than the field is drawn narrower until it
    // fits (a field would otherwise scroll to its end and cut off the start,
    // the sign of a number); while editing the field's own font comes back.
    void fitTextToWidth();
    juce::Rectangle<int> positionInEditor() const;

    juce::Component container;
    juce::String lastCommittedText;
    // Disabled and emptied: program texts wait until it is enabled again.
    bool blanked = false;
    float fittedScale = 1.0f;
    SnapshotInstance snapshot;
    juce::String textureName;
    std::function<void(GUITextField&)> setup;
    juce::String initialText;
    // The text and font of the last snapshot drawn into the atlas; a text
    // change message for what the field already shows draws nothing.
    bool pictureDrawn = false;
    juce::String pictureText;
    juce::Font pictureFont;
};
} // namespace KZ
