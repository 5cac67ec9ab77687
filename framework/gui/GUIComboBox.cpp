#include "framework/gui/GUIComboBox.h"

#include "framework/gui/LookAndFeelCommons.h"
#include "framework/gui/Palette.h"
#include "framework/gui/PluginEditorCommons.h"
#include "framework/opengl/OpenGLComponentTarget.h"

namespace KZ
{
void GUIComboBox::MyBox::mouseEnter(const juce::MouseEvent& e)
{
    if (owner.hint != nullptr)
        owner.hint->show();
    juce::ComboBox::mouseEnter(e);
}

void GUIComboBox::MyBox::mouseExit(const juce::MouseEvent& e)
{
    if (owner.hint != nullptr)
        owner.hint->hide();
    juce::ComboBox::mouseExit(e);
}

void GUIComboBox::MyBox::mouseDown(const juce::MouseEvent& e)
{
    if (owner.hint != nullptr)
        owner.hint->hide();
    owner.mousePressed(e);
    juce::ComboBox::mouseDown(e);
}

GUIComboBox::GUIComboBox(const ComboBoxDescription& d, PluginEditorCommons* owner)
    : GUIElement(owner, std::make_unique<ElementDescription>(d)),
      justification(d.style),
      textWhenNothingSelected(d.text),
      textWhenNoChoices(d.noItemsText),
      getSelectedIndex(d.selectedIndex)
{
    if (d.onSelect)
        selectionChanged.connect(this, d.onSelect);
    for (const auto& text : d.items)
        addItem(text);
    if (const auto* gui = editor->getGUIDescription())
        comboBox.setLookAndFeel(gui->lookAndFeel.get());
    comboBox.setEditableText(false);
    comboBox.setJustificationType(juce::Justification(justification));
    comboBox.setTextWhenNothingSelected(textWhenNothingSelected);
    comboBox.setTextWhenNoChoicesAvailable(textWhenNoChoices);
    comboBox.setComponentID(d.id);
    comboBox.addListener(this);
    comboBox.setColour(juce::ComboBox::textColourId, Palette::accent);
    comboBox.setColour(juce::ComboBox::arrowColourId, Palette::accent);
    comboBox.setColour(juce::ComboBox::backgroundColourId, Palette::raised);
    comboBox.setColour(juce::ComboBox::outlineColourId, Palette::raised);
    // The look and feel finds the element by this name.
    comboBox.setName(d.id);
    comboBox.addComponentListener(this);
    components.push_back(&comboBox);
    if (d.setup)
        d.setup(*this);
}

GUIComboBox::~GUIComboBox()
{
    comboBox.removeComponentListener(this);
    comboBox.removeListener(this);
    disconnectAll();
    hint.reset();
    comboBox.setLookAndFeel(nullptr);
    if (drawnByOpenGL && snapshot.target != nullptr && snapshot.id >= 0 && isBeingRemoved()
        && editor->getMainView() != nullptr)
        snapshot.target->removeInstance(snapshot.id, true);
}

void GUIComboBox::addItem(const juce::String& text, int itemId)
{
    if (text.isNotEmpty() && itemId != 0)
        comboBox.addItem(text, itemId);
    comboBox.setInterceptsMouseClicks(true, true);
    renderToTexture(false);
}

void GUIComboBox::addItem(const juce::String& text)
{
    // An empty text uses up its id, so ids follow the description's order.
    addItem(text, nextItemId++);
}

void GUIComboBox::clear()
{
    nextItemId = 1;
    comboBox.clear(juce::dontSendNotification);
    // An empty box cannot be opened.
    comboBox.setInterceptsMouseClicks(false, false);
    renderToTexture(false);
}

void GUIComboBox::setItemEnabled(int index, bool enabled)
{
    const int id = index + 1;
    for (int i = 0; i < comboBox.getNumItems(); ++i)
        if (comboBox.getItemId(i) == id)
        {
            comboBox.setItemEnabled(id, enabled);
            break;
        }
    renderToTexture(false);
}

void GUIComboBox::setSelectedItemIndex(int index, bool notify)
{
    comboBox.setSelectedId(comboBox.getItemId(index), juce::dontSendNotification);
    if (notify)
        comboBoxChanged(&comboBox);
    renderToTexture(false);
}

int GUIComboBox::indexOfItemText(const juce::String& text) const
{
    for (int i = 0; i < comboBox.getNumItems(); ++i)
        if (comboBox.getItemText(i) == text)
            return i;
    return -1;
}

void GUIComboBox::requestRefresh(bool immediately)
{
    pollPending = true;
    if (immediately)
        frameTick();
}

void GUIComboBox::setHint(const juce::Rectangle<int>& area, const juce::String& textureName,
                          const std::vector<juce::String>& lines, const juce::String& alternativeParent)
{
    hint = std::make_unique<Hint>(editor, description.get(), &references, area, textureName, lines, alternativeParent,
                                  2000);
}

void GUIComboBox::comboBoxChanged(juce::ComboBox*)
{
    const int index = comboBox.getSelectedItemIndex();
    if (index < 0)
        return;
    selectionChanged(index);
    renderToTexture(false);
}

void GUIComboBox::frameTick()
{
    if (getSelectedIndex)
    {
        const int i = getSelectedIndex();
        if (i != polledIndex)
        {
            polledIndex = i;
            pollPending = true;
        }
    }
    if (! pollPending)
        return;
    pollPending = false;
    // What the model changed is not reported back to it.
    if (polledIndex >= 0 && polledIndex != comboBox.getSelectedItemIndex())
    {
        comboBox.setSelectedItemIndex(polledIndex, juce::dontSendNotification);
        renderToTexture(false);
    }
}

void GUIComboBox::setInteractive(bool interactive)
{
    comboBox.setEnabled(interactive);
    renderToTexture(false);
}

void GUIComboBox::initialise()
{
    // A box without its target would be invisible: the toolkit draws it then.
    drawnByOpenGL = drawnByOpenGL && snapshot.create(*editor, *description, {});
    if (drawnByOpenGL)
    {
        comboBox.setAlpha(0.0f);
        OpenGLComponent::keepRepaintsFromSurface(comboBox);
    }
    if (comboBox.getNumItems() == 0)
    {
        comboBox.setInterceptsMouseClicks(false, false);
    }
    else
    {
        comboBox.setSelectedItemIndex(0, juce::dontSendNotification);
        renderToTexture(false);
    }
}

void GUIComboBox::openGLReady(bool ready)
{
    if (! drawnByOpenGL || ! ready || snapshot.target == nullptr)
        return;
    snapshot.target->updateComponentImage(snapshot.id, {});
    snapshot.target->atlasChanged.disconnect(this, false);
    snapshot.target->atlasChanged.connect(this, [this] { renderToTexture(true); });
    renderToTexture(true);
}

void GUIComboBox::layout()
{
    comboBox.setBounds(computeBounds(0));
    if (drawnByOpenGL && snapshot.target != nullptr && snapshot.id >= 0)
    {
        const auto& d = snapshot.target->getDescriptor();
        if (d.useVisibility)
            snapshot.target->fadeInstance(comboBox.isVisible(), snapshot.id, 0.0f);
        snapshot.target->setInstanceState(0, snapshot.id);
        if (d.useClipWindow)
            snapshot.target->setInstanceClipWindow(getInstanceClipRect().toDouble(), snapshot.id);
        needsInstanceUpdate = true;
        updateInstances(false);
        renderToTexture(false);
    }
    laidOut = true;
}

void GUIComboBox::updateInstances(bool force)
{
    if (drawnByOpenGL)
    {
        const juce::Rectangle<int> placed { PluginEditorCommons::getXRelativeTo(editor, &comboBox),
                                            PluginEditorCommons::getYRelativeTo(editor, &comboBox), comboBox.getWidth(),
                                            comboBox.getHeight() };
        const bool moved = ! snapshot.placedAt(placed) || needsInstanceUpdate || force;
        if (snapshot.place(*editor, placed, renderScale, needsInstanceUpdate, force))
            renderToTexture(true);
        if (moved && snapshot.target != nullptr && snapshot.target->getDescriptor().useClipWindow)
            snapshot.target->setInstanceClipWindow(getInstanceClipRect().toDouble(), snapshot.id);
    }
    GUIElement::updateInstances(force);
}

void GUIComboBox::componentVisibilityChanged(juce::Component& component)
{
    if (drawnByOpenGL && snapshot.target != nullptr && snapshot.id >= 0 && snapshot.target->getDescriptor().useVisibility)
        snapshot.target->fadeInstance(component.isVisible(), snapshot.id, 0.0f);
    GUIElement::componentVisibilityChanged(component);
}

void GUIComboBox::renderToTexture(bool markDataDirty)
{
    juce::ignoreUnused(markDataDirty);
    if (! drawnByOpenGL || snapshot.target == nullptr || snapshot.id < 0 || comboBox.getWidth() <= 0
        || comboBox.getHeight() <= 0 || snapshot.target->isRepackPending())
        return;
    // The look and feel draws an OpenGL box at twice its font size: snapshot it at twice its size.
    const auto size = comboBox.getBounds();
    comboBox.setSize(size.getWidth() * 2, size.getHeight() * 2);
    auto picture = comboBox.createComponentSnapshot(comboBox.getLocalBounds(), true, 1.0f);
    comboBox.setSize(size.getWidth(), size.getHeight());
    const float scale = snapshot.target->getSnapshotScale();
    const int w = std::max(1, static_cast<int>(static_cast<float>(size.getWidth()) * scale));
    const int h = std::max(1, static_cast<int>(static_cast<float>(size.getHeight()) * scale));
    snapshot.target->drawIntoInstance(snapshot.id, picture.rescaled(w, h, juce::Graphics::highResamplingQuality));
}
} // namespace KZ
