#include "plugin/editor/reverb/ReverbPageDescription.h"

#include "framework/gui/DescriptionBuilding.h"

namespace ReverbPageDescription
{
void appendPage(KZ::GUIDescription& description)
{
    KZ::ViewportDescription viewport;
    viewport.id = "viewport_reverbParameters";
    viewport.references = { "" };
    viewport.depth = 1;
    viewport.layout = KZ::DescriptionBuilding::fromReference([](juce::Rectangle<int> r) {
        return juce::Rectangle<int>((r.getWidth() - 1043) / 2, 100, 1043, r.getHeight() - 100);
    });
    description.viewports.push_back(std::move(viewport));
}

void appendSpatialEqGroup(KZ::GUIDescription&) {}
} // namespace ReverbPageDescription
