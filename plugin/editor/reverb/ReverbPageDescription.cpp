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

    using namespace KZ::DescriptionBuilding;
    using Rect = juce::Rectangle<int>;
    addGroup(description, "group_reverb_main", { "viewport_reverbParameters" }, "viewport_reverbParameters",
             fromReference([](Rect v) { return Rect(0, (v.getHeight() - 626) / 3 - 3, v.getWidth(), 311); }));
    description.groups.back().depth = 2;
    addImage(description, "image_RevMetal", { "group_reverb_main" }, "viewport_reverbParameters", 1,
             fromReference([](Rect r) { return r; }), { cut("RevBack", 0, 0, 2086, 622) },
             juce::RectanglePlacement::stretchToFit);
    addGroup(description, "group_reverb_display", { "viewport_reverbParameters", "group_reverb_main" },
             "viewport_reverbParameters", [](int, const References& refs) {
                 const auto v = firstReference(refs);
                 const auto main = refs.size() > 1 && refs[1] != nullptr ? refs[1]->getBounds() : Rect();
                 return Rect(0, main.getY() + main.getHeight() - 9 + (v.getHeight() - 626) / 3, v.getWidth(), 315);
             });
    description.groups.back().depth = 2;
    addImage(description, "image_RevDisplay", { "group_reverb_display" }, "viewport_reverbParameters", 1,
             fromReference([](Rect r) { return r; }), { cut("RevBack", 0, 622, 2086, 630) },
             juce::RectanglePlacement::stretchToFit);
}

void appendSpatialEqGroup(KZ::GUIDescription&) {}
} // namespace ReverbPageDescription
