#include "plugin/editor/panner/SourcesPageDescription.h"

#include "framework/gui/DescriptionBuilding.h"

namespace SourcesPageDescription
{
void append(KZ::GUIDescription& description)
{
    KZ::ViewportDescription viewport;
    viewport.id = "viewport_sourcesPanning";
    viewport.references = { "" };
    viewport.depth = 1;
    viewport.layout = KZ::DescriptionBuilding::fromReference(
        [](juce::Rectangle<int> r) { return juce::Rectangle<int>(0, 100, r.getWidth(), r.getHeight() - 100); });
    description.viewports.push_back(std::move(viewport));
}
} // namespace SourcesPageDescription
