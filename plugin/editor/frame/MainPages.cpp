// The two main pages. Each appends its viewport here; its panels and controls
// join as they are built.
#include "plugin/editor/frame/MainFrameDescription.h"

namespace
{
// Lays itself out by handing the bounds of its first reference to `place`, so a page states its
// rectangle relative to the editor.
KZ::ViewportDescription pageViewport(const char* id, std::function<juce::Rectangle<int>(juce::Rectangle<int>)> place)
{
    KZ::ViewportDescription viewport;
    viewport.id = id;
    viewport.references = { "" };
    viewport.depth = 1;
    viewport.layout = [place = std::move(place)](int, const std::vector<const KZ::AlignerReference*>& refs) {
        // A missing or null reference gives `place` an empty rectangle instead of a null pointer
        // to follow.
        const auto editor = refs.empty() || refs.front() == nullptr ? juce::Rectangle<int>() : refs.front()->getBounds();
        return place(editor);
    };
    return viewport;
}
} // namespace

void buildSourcesPage(KZ::GUIDescription& description, KZ::PluginEditorCommons&)
{
    description.viewports.push_back(pageViewport("viewport_sourcesPanning", [](juce::Rectangle<int> r) {
        return juce::Rectangle<int>(0, 100, r.getWidth(), r.getHeight() - 100);
    }));
}

void buildReverbPage(KZ::GUIDescription& description, KZ::PluginEditorCommons&)
{
    // Fixed width, centred by integer division: editor bounds of 1115 by 807 give x = 36 and a
    // height of 707.
    description.viewports.push_back(pageViewport("viewport_reverbParameters", [](juce::Rectangle<int> r) {
        return juce::Rectangle<int>((r.getWidth() - 1043) / 2, 100, 1043, r.getHeight() - 100);
    }));
}
