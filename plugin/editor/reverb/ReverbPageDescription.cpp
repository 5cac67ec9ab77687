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

    using Rect = juce::Rectangle<int>;
    using References = std::vector<const KZ::AlignerReference*>;
    KZ::GroupDescription main;
    main.id = "group_reverb_main";
    main.parent = "viewport_reverbParameters";
    main.references = { "viewport_reverbParameters" };
    main.depth = 2;
    main.layout = KZ::DescriptionBuilding::fromReference(
        [](Rect v) { return Rect(0, (v.getHeight() - 626) / 3 - 3, v.getWidth(), 311); });
    description.groups.push_back(std::move(main));
    KZ::DescriptionBuilding::addImage(description, "image_RevMetal", { "group_reverb_main" }, "viewport_reverbParameters", 1,
                                      KZ::DescriptionBuilding::fromReference([](Rect r) { return r; }),
                                      { KZ::DescriptionBuilding::cut("RevBack", 0, 0, 2086, 622) },
                                      juce::RectanglePlacement::stretchToFit);
    KZ::GroupDescription display;
    display.id = "group_reverb_display";
    display.parent = "viewport_reverbParameters";
    display.references = { "viewport_reverbParameters", "group_reverb_main" };
    display.depth = 2;
    display.layout = [](int, const References& r) {
        const auto v = r.size() > 0 && r[0] != nullptr ? r[0]->getBounds() : Rect();
        const auto m = r.size() > 1 && r[1] != nullptr ? r[1]->getBounds() : Rect();
        return Rect(0, m.getY() + m.getHeight() - 9 + (v.getHeight() - 626) / 3, v.getWidth(), 315);
    };
    description.groups.push_back(std::move(display));
    KZ::DescriptionBuilding::addImage(description, "image_RevDisplay", { "group_reverb_display" },
                                      "viewport_reverbParameters", 1,
                                      KZ::DescriptionBuilding::fromReference([](Rect r) { return r; }),
                                      { KZ::DescriptionBuilding::cut("RevBack", 0, 622, 2086, 630) },
                                      juce::RectanglePlacement::stretchToFit);
}

void appendSpatialEqGroup(KZ::GUIDescription&) {}
} // namespace ReverbPageDescription
