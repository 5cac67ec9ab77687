/*
 * Ties a tab button to the shared selector in two separate steps: a click only writes the tab
 * number, and showing or hiding the group waits until the button's state callback is next polled.
 */
#include "plugin/editor/widgets/ReverbDisplayTabs.h"

#include "framework/gui/GUIButton.h"
#include "framework/gui/GUIGroupComponent.h"
#include "framework/gui/GUIViewport.h"
#include "framework/gui/PluginEditorCommons.h"
#include "plugin/editor/frame/MainPageContext.h"
#include "plugin/editor/frame/ReverbPageIds.h"

namespace ReverbDisplayTabs
{
void setUp(KZ::GUIButton& button, MainPageContext& pages, int tab, const juce::String& groupId,
           std::function<void(bool on)> toggled)
{
    button.toggledByClick.connect(&pages.editor, [&pages, tab, toggled](bool on, const juce::MouseEvent&) {
        pages.reverbDisplayTab = tab;
        if (toggled)
            toggled(on);
    });
    // Looked up when polled: the page's elements may be made after this button.
    button.setStateCallback([&pages, tab, groupId] {
        auto* viewport =
            dynamic_cast<KZ::GUIViewport*>(pages.editor.findElement(ReverbPageIds::reverbParametersViewport));
        auto* group = dynamic_cast<KZ::GUIGroupComponent*>(pages.editor.findElement(groupId));
        // A missing or hidden viewport counts as off, so the group is hidden along with the page
        // even while its tab stays selected.
        const bool on = viewport != nullptr && viewport->isVisible() && pages.reverbDisplayTab == tab;
        // Acts only on a change, since this runs at every poll.
        if (group != nullptr && group->isVisible() != on)
        {
            group->setInteractive(on);
            group->setVisible(on, 0);
        }
        return on;
    });
}
} // namespace ReverbDisplayTabs
