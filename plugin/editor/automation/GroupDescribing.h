#pragma once

#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/Palette.h"
#include "plugin/editor/automation/AutomationPictures.h"
#include "plugin/editor/frame/ReverbPageIds.h"

// Records the snapshots and automation groups share: a tab group of the
// reverb page's lower panel, its buttons cut from "gui" and the list's panels.
namespace GroupDescribing
{
using Rect = juce::Rectangle<int>;

inline void addTabGroup(KZ::GUIDescription& d, const char* id)
{
    KZ::GroupDescription group;
    group.id = id;
    group.references = { ReverbPageIds::reverbDisplayGroup };
    group.parent = ReverbPageIds::reverbDisplayGroup;
    group.depth = 2;
    group.style = 1;
    group.layout = KZ::DescriptionBuilding::fromReference(
        [](Rect r) { return Rect(0, 46, 767, std::max(0, r.getHeight() - 46)); });
    d.groups.push_back(std::move(group));
}

inline void addButton(KZ::GUIDescription& d, const AutomationPictures::Piece& piece, const char* parent, int depth,
                      Rect bounds, bool toggles)
{
    KZ::DescriptionBuilding::addButton(
        d, piece.name, {}, parent, depth,
        KZ::DescriptionBuilding::fixed(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight()),
        { { "gui", piece.region, 1 } }, toggles, 1);
}

// The list's side strip and its panel: "painter0" tinted, filled when painted as components.
inline void addPanel(KZ::GUIDescription& d, const char* id, const char* parent, const char* list, int depth,
                     juce::Colour colour, std::function<Rect(Rect)> place)
{
    KZ::DrawingDescription drawing;
    drawing.id = id;
    drawing.parent = parent;
    drawing.references = { list };
    drawing.depth = depth;
    drawing.painter = "painter0";
    drawing.layout = KZ::DescriptionBuilding::fromReference(std::move(place));
    drawing.paint = [colour](juce::Graphics& g) { g.fillAll(colour); };
    d.drawings.push_back(std::move(drawing));
}

inline void addList(KZ::GUIDescription& d, const char* id, const char* parent)
{
    KZ::ListBoxDescription list;
    list.id = id;
    list.parent = parent;
    list.references = { parent };
    list.depth = 6;
    list.painterName = "painter0";
    list.layout = KZ::DescriptionBuilding::fromReference([](Rect r) {
        return Rect(140, 15, std::max(0, r.getWidth() - 160), std::max(0, r.getHeight() - 30));
    });
    d.listBoxes.push_back(std::move(list));
}

// The panels' tints, applied to their OpenGL instances once the elements exist.
inline const juce::Colour sideColour = KZ::Palette::raised;
inline const juce::Colour backColour { 0x40232c32 };
} // namespace GroupDescribing
