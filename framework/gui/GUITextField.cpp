#include "framework/gui/GUITextField.h"

#include "framework/gui/LookAndFeelCommons.h"
#include "framework/gui/Palette.h"
#include "framework/gui/PluginEditorCommons.h"
#include "framework/opengl/OpenGLComponentTarget.h"

namespace KZ
{
GUITextField::GUITextField(const TextFieldDescription& d, PluginEditorCommons* owner)
    : GUIElement(owner, std::make_unique<ElementDescription>(d)), maxLength(d.maxLength), setup(d.setup)
{
    if (const auto* gui = editor->getGUIDescription())
        if (auto* lf = dynamic_cast<LookAndFeelCommons*>(gui->lookAndFeel.get()))
        {
            textEditor.setLookAndFeel(lf);
            textEditor.setFont(lf->editorFontCopy);
        }
    textEditor.addListener(this);
    textEditor.setColour(juce::TextEditor::textColourId, Palette::accent);
    textEditor.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xff101317));
    textEditor.setColour(juce::TextEditor::outlineColourId, juce::Colour(0xff2b3139));
    textEditor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xff3d7ea6));
    textEditor.setColour(juce::TextEditor::highlightColourId, juce::Colour(0x5566ccff));
    textEditor.setColour(juce::CaretComponent::caretColourId, Palette::accent);
    textEditor.setVisible(true);
    container.addChildComponent(textEditor);
    container.addComponentListener(this);
    components.push_back(&container);
    if (d.onTextCommitted)
        textCommitted.connect(this, d.onTextCommitted);
    for (auto* source : d.textSources)
        if (source != nullptr)
            source->connect(this, [this](const juce::String& text) { setText(text); });
    if (! d.lines.empty())
        initialText = d.lines.front();
    textureName = d.textureKey;
}

GUITextField::~GUITextField()
{
    container.removeComponentListener(this);
    textEditor.removeListener(this);
    textEditor.setLookAndFeel(nullptr);
    disconnectAll();
    if (drawnByOpenGL && snapshot.target != nullptr && snapshot.id >= 0 && isBeingRemoved()
        && editor->getMainView() != nullptr)
        snapshot.target->removeInstance(snapshot.id, true);
    drawnByOpenGL = false;
}

bool GUITextField::isEditing() const
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr && (focused == &textEditor || textEditor.isParentOf(focused));
}

void GUITextField::initialise()
{
    drawnByOpenGL = drawnByOpenGL && ! description->textures.empty();
    // A field without its target would be invisible: the toolkit draws it then.
    const bool fresh = snapshot.id < 0;
    drawnByOpenGL = drawnByOpenGL && snapshot.create(*editor, *description, textureName);
    if (drawnByOpenGL && fresh)
    {
        snapshot.target->atlasChanged.connect(this, [this] { renderToTexture(true); });
        container.setAlpha(0.0f);
        OpenGLComponent::keepRepaintsFromSurface(container);
    }
    if (initialText.isNotEmpty())
    {
        textEditor.setText(initialText, false);
        lastCommittedText = textEditor.getText();
    }
    if (setup)
        setup(*this);
}

void GUITextField::openGLReady(bool ready)
{
    if (drawnByOpenGL && ready && snapshot.target != nullptr)
    {
        snapshot.target->updateComponentImage(snapshot.id, textureName);
        renderToTexture(true);
    }
}

void GUITextField::textEditorTextChanged(juce::TextEditor& te)
{
    if (onTextChanged)
        onTextChanged(te);
    if (maxLength > 0 && textEditor.getText().length() > maxLength)
        textEditor.setText(textEditor.getText().substring(0, maxLength), true);
    fitTextToWidth();
    // The toolkit tells of a text set by the program a message later, when
    // the field's picture shows it already.
    if (isEditing() || ! pictureDrawn || pictureText != textEditor.getText() || pictureFont != textEditor.getFont())
        renderToTexture(false);
}

void GUITextField::fitTextToWidth()
{
    const auto base = textEditor.getFont();
    float scale = 1.0f;
    if (! isEditing() && textEditor.getWidth() > 0)
    {
        const float room = static_cast<float>(textEditor.getWidth() - textEditor.getBorder().getLeftAndRight()
                                              - textEditor.getLeftIndent() - 2);
        const float needed = base.getStringWidthFloat(textEditor.getText());
        if (needed > room && room > 0.0f)
            scale = std::max(0.5f, room / needed);
    }
    // A new text comes in the field's own font: a fitted one is applied again.
    if (scale == 1.0f && fittedScale == 1.0f)
        return;
    fittedScale = scale;
    // The current font stays the field's own: typed text gets it.
    textEditor.applyFontToAllText(base.withHorizontalScale(base.getHorizontalScale() * scale), false);
    if (! isEditing())
        textEditor.setCaretPosition(0);
}

void GUITextField::textEditorReturnKeyPressed(juce::TextEditor& te)
{
    if (onReturnKey)
    {
        onReturnKey(te);
        return;
    }
    juce::Component::unfocusAllComponents();
}

void GUITextField::textEditorEscapeKeyPressed(juce::TextEditor& te)
{
    if (onEscapeKey)
    {
        onEscapeKey(te);
        return;
    }
    textEditor.setText(lastCommittedText, true);
    juce::Component::unfocusAllComponents();
}

void GUITextField::textEditorFocusLost(juce::TextEditor& te)
{
    if (onFocusLost)
    {
        onFocusLost(te);
        return;
    }
    lastCommittedText = textEditor.getText();
    textCommitted(lastCommittedText);
    fitTextToWidth();
    renderToTexture(false);
    editingEnded();
}

void GUITextField::setText(const juce::String& text)
{
    if (! isEditing() && ! blanked)
    {
        textEditor.setText(text, true);
        lastCommittedText = textEditor.getText();
        fitTextToWidth();
    }
    renderToTexture(false);
}

void GUITextField::setEnabled(bool enabled, bool keepText, float disabledAlpha)
{
    textEditor.setEnabled(enabled);
    textEditor.setAlpha(enabled ? 1.0f : disabledAlpha);
    blanked = ! enabled && ! keepText;
    if (! keepText)
    {
        textEditor.setText({}, true);
        lastCommittedText.clear();
    }
    renderToTexture(false);
}

void GUITextField::setInteractive(bool interactive)
{
    textEditor.setEnabled(interactive);
    textEditor.setAlpha(1.0f);
    renderToTexture(false);
}

void GUITextField::layout()
{
    container.setBounds(computeBounds(0));
    textEditor.setBounds(container.getLocalBounds());
    textEditor.repaint();
    // Re-flow the text for the new width.
    const auto text = textEditor.getText();
    textEditor.setText({}, false);
    textEditor.setText(text, false);
    fitTextToWidth();
    laidOut = true;
    if (drawnByOpenGL && snapshot.target != nullptr)
    {
        if (snapshot.target->getDescriptor().useVisibility)
            snapshot.target->fadeInstance(container.isVisible(), snapshot.id, 0.0f);
        if (snapshot.target->getDescriptor().useClipWindow)
            snapshot.target->setInstanceClipWindow(getInstanceClipRect().toDouble(), snapshot.id);
        needsInstanceUpdate = true;
        updateInstances(false);
        renderToTexture(false);
    }
}

void GUITextField::updateInstances(bool force)
{
    if (snapshot.id >= 0 && drawnByOpenGL && snapshot.target != nullptr)
    {
        const auto r = computeBounds(0);
        const juce::Rectangle<int> placed { PluginEditorCommons::getXRelativeTo(editor, &container),
                                            PluginEditorCommons::getYRelativeTo(editor, &container), r.getWidth(),
                                            r.getHeight() };
        if (! snapshot.placedAt(placed) || needsInstanceUpdate || force)
        {
            container.setBounds(r);
            if (snapshot.place(*editor, placed, renderScale, needsInstanceUpdate, force))
                renderToTexture(true);
            if (snapshot.target->getDescriptor().useClipWindow)
                snapshot.target->setInstanceClipWindow(getInstanceClipRect().toDouble(), snapshot.id);
        }
    }
    GUIElement::updateInstances(force);
}

void GUITextField::frameTick()
{
    // Caret and selection move while the user types.
    if (drawnByOpenGL && isEditing())
        renderToTexture(false);
}

void GUITextField::componentVisibilityChanged(juce::Component& component)
{
    if (drawnByOpenGL && snapshot.target != nullptr && snapshot.id >= 0 && snapshot.target->getDescriptor().useVisibility)
        snapshot.target->fadeInstance(component.isVisible(), snapshot.id, 0.0f);
    GUIElement::componentVisibilityChanged(component);
}

void GUITextField::renderToTexture(bool markDataDirty)
{
    pictureDrawn = false;
    if (! drawnByOpenGL || snapshot.target == nullptr || snapshot.id < 0 || textEditor.getWidth() <= 0
        || textEditor.getHeight() <= 0 || snapshot.target->isRepackPending())
        return;
    pictureDrawn = true;
    pictureText = textEditor.getText();
    pictureFont = textEditor.getFont();
    const float scale = snapshot.target->getSnapshotScale();
    auto picture = textEditor.createComponentSnapshot(textEditor.getLocalBounds(), true, 2.0f);
    const int w = std::max(1, static_cast<int>(static_cast<float>(textEditor.getWidth()) * scale));
    const int h = std::max(1, static_cast<int>(static_cast<float>(textEditor.getHeight()) * scale));
    auto image = picture.rescaled(w, h, juce::Graphics::highResamplingQuality);
    image = image.convertedToFormat(juce::Image::ARGB);
    boostAlpha(image, 1.3f);
    snapshot.target->drawIntoInstance(snapshot.id, image);
    // A repack moved the area: the instance's texture coordinates follow at the next frame.
    juce::ignoreUnused(markDataDirty);
}
} // namespace KZ
