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
    const auto panelTop = [](Rect viewportBounds) { return (viewportBounds.getHeight() - 626) / 3; };
    KZ::GroupDescription main;
    main.id = "group_reverb_main";
    main.references = { "viewport_reverbParameters" };
    main.parent = "viewport_reverbParameters";
    main.depth = 2;
    main.style = 1;
    main.layout = fromReference([panelTop](Rect v) { return Rect(0, panelTop(v) - 3, v.getWidth(), 311); });
    description.groups.push_back(std::move(main));
    addImage(description, "image_RevMetal", { "group_reverb_main" }, "viewport_reverbParameters", 1,
             fromReference([](Rect r) { return r; }), { cut("RevBack", 0, 0, 2086, 622) }, 512);

    KZ::GroupDescription display;
    display.id = "group_reverb_display";
    display.references = { "viewport_reverbParameters", "group_reverb_main" };
    display.parent = "viewport_reverbParameters";
    display.depth = 2;
    display.style = 1;
    display.layout = [panelTop](int, const References& refs) {
        const auto v = firstReference(refs);
        const auto m = refs.size() > 1 && refs[1] != nullptr ? refs[1]->getBounds() : Rect();
        return Rect(0, m.getY() + m.getHeight() - 9 + panelTop(v), v.getWidth(), 315);
    };
    description.groups.push_back(std::move(display));
    addImage(description, "image_RevDisplay", { "group_reverb_display" }, "viewport_reverbParameters", 1,
             fromReference([](Rect r) { return r; }), { cut("RevBack", 0, 622, 2086, 630) }, 512);
}

void appendSpatialEqGroup(KZ::GUIDescription&) {}
} // namespace ReverbPageDescription
