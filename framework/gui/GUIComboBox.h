#pragma once

#include "framework/gui/GUIElement.h"
#include "framework/gui/Hint.h"
#include "framework/gui/SnapshotInstance.h"

#include <functional>
#include <memory>

namespace KZ
{
// A drop-down choice filled from the description's texts (ids from 1, in
// order), reporting the chosen index and following an optional value source
// once per frame without reporting what the source changed. On the OpenGL
// path the toolkit box stays live for input but transparent, and its snapshot
// is shown from a component target.
class GUIComboBox : public GUIElement, public juce::ComboBox::Listener
{
public:
    class MyBox : public juce::ComboBox
    {
    public:
        explicit MyBox(GUIComboBox& o) : owner(o) {}
        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
        void mouseDown(const juce::MouseEvent& e) override;

    private:
        GUIComboBox& owner;
    };

    GUIComboBox(const ComboBoxDescription& description, PluginEditorCommons* editor);
    ~GUIComboBox() override;

    void addItem(const juce::String& text, int itemId);
    // The next id: 1 after construction or clear.
    void addItem(const juce::String& text);
    void clear();
    // The item whose id is index + 1.
    void setItemEnabled(int index, bool enabled);
    void setSelectedItemIndex(int index, bool notify);
    int getSelectedItemIndex() const { return comboBox.getSelectedItemIndex(); }
    int getItemId(int index) const { return comboBox.getItemId(index); }
    juce::String getItemText(int index) const { return comboBox.getItemText(index); }
    int indexOfItemText(const juce::String& text) const;
    juce::String getText() const { return comboBox.getText(); }
    void setAlpha(float alpha) { comboBox.setAlpha(alpha); }
    // Reads the value source again, now or at the next frame.
    void requestRefresh(bool immediately);
    void setHint(const juce::Rectangle<int>& area, const juce::String& textureName,
                 const std::vector<juce::String>& lines, const juce::String& alternativeParent);
    void renderToTexture(bool markDataDirty);

    juce::Rectangle<int> getBounds() const override { return comboBox.getBounds(); }
    void layout() override;
    void updateInstances(bool force) override;
    void frameTick() override;
    void setInteractive(bool interactive) override;
    void openGLReady(bool ready) override;
    void initialise() override;
    void fade(bool, int) override {}
    void componentVisibilityChanged(juce::Component& component) override;
    void comboBoxChanged(juce::ComboBox*) override;

    int getInstanceId() const noexcept { return snapshot.id; }
    Hint* getHint() const noexcept { return hint.get(); }

    Sender<int> selectionChanged;
    Sender<const juce::MouseEvent&> mousePressed;
    MyBox comboBox { *this };

private:
    int justification;
    juce::String textWhenNothingSelected;
    juce::String textWhenNoChoices;
    int nextItemId = 1;
    int polledIndex = -1;
    std::function<int()> getSelectedIndex;
    bool pollPending = true;
    SnapshotInstance snapshot;
    std::unique_ptr<Hint> hint;
};
} // namespace KZ
