/*
 * Describes the routing panel as data: a tab button in the page's group, then the routing group
 * with its format selector, file buttons, channel count, Spatial Grid box and speaker list. Local
 * wrappers turn plain bounds into fixed layouts and fill in what the records share. Records that
 * must follow another one's size name it in their references: the list follows the group, and the
 * two drawings follow the list. Callbacks for the controls are attached elsewhere by id, so an id
 * changed here must still match there.
 */
#include "framework/gui/DescriptionBuilding.h"
#include "framework/gui/GUILabel.h"
#include "plugin/editor/frame/OutputGroupIds.h"
#include "plugin/editor/frame/ReverbPageIds.h"
#include "plugin/editor/output/OutputGroupsDescription.h"

namespace OutputGroupsDescription
{
namespace
{
using namespace KZ::DescriptionBuilding;

constexpr const char* group = OutputGroupIds::routingGroup;

void addLabel(KZ::GUIDescription& d, const char* id, Rect bounds, int cellWidth, juce::String text,
              int justification = -1)
{
    appendLabel(d, id, group, 3, fixed(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight()), cellWidth,
                { std::move(text) }, textColour, justification);
}

// Puts the framework's builder behind plain bounds. The frame count depends on the cut: 1 for a
// strip, otherwise 0.
KZ::ButtonDescription& addButton(KZ::GUIDescription& d, const char* id, const char* parent, int depth, Rect bounds,
                                 KZ::StringItem texture, bool toggles)
{
    // A strip holds three state pictures.
    const int frameCount = texture.frameStrip == 1 ? 1 : 0;
    return KZ::DescriptionBuilding::addButton(d, id, {}, parent, depth,
                                              fixed(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight()),
                                              { std::move(texture) }, toggles, frameCount);
}

// A text field's frame: 5-unit ends and a stretched middle, at y of the field's row.
void addFieldFrame(KZ::GUIDescription& d, const juce::String& fieldId, const juce::String& stem, const char* parent, int y,
                   int yOffset)
{
    const std::vector<juce::String> field { fieldId };
    // A y of 0 or more is used as it is and yOffset is ignored: y = 105 puts the frame at 105
    // although the field is at 103. With y = -1 and yOffset = 2 a field at 278 gets its frame at
    // 280.
    const auto frameY = [y, yOffset](Rect r) { return y >= 0 ? y : r.getY() + yOffset; };
    addImage(d, stem + "_1", field, parent, 1,
             fromReference([frameY](Rect r) { return Rect(r.getX(), frameY(r), 5, 20); }),
             { cut("gui", 120, 600, 10, 40) }, juce::RectanglePlacement::stretchToFit);
    // The middle takes what the two ends leave: a field 40 wide from x = 160 gets pieces at 160 to
    // 165, 165 to 195 and 195 to 200. Below a width of 10 the middle is held at 0 instead of going
    // negative.
    addImage(d, stem + "_2", field, parent, 1, fromReference([frameY](Rect r) {
                 return Rect(r.getX() + 5, frameY(r), std::max(r.getWidth() - 10, 0), 20);
             }),
             { cut("gui", 130, 600, 20, 40) }, juce::RectanglePlacement::stretchToFit);
    addImage(d, stem + "_3", field, parent, 1,
             fromReference([frameY](Rect r) { return Rect(r.getRight() - 5, frameY(r), 5, 20); }),
             { cut("gui", 150, 600, 10, 40) }, juce::RectanglePlacement::stretchToFit);
}
} // namespace

// Opens the frame builder to the meter group, which frames its instance name field with it.
void appendFieldFrame(KZ::GUIDescription& description, const juce::String& fieldId, const juce::String& frameStem,
                      const char* parent, int y, int yOffset)
{
    addFieldFrame(description, fieldId, frameStem, parent, y, yOffset);
}

void appendRoutingGroup(KZ::GUIDescription& d)
{
    // A child of the page's group and not of the routing group; it ends at y = 37, above the
    // routing group's top at 46.
    addButton(d, OutputGroupIds::reverbRoutingButton, ReverbPageIds::reverbDisplayGroup, 3, { 634, 17, 107, 20 },
              cut("gui", 620, 520, 214, 120, 1), true);

    KZ::GroupDescription routing;
    routing.id = group;
    routing.references = { ReverbPageIds::reverbDisplayGroup };
    routing.parent = ReverbPageIds::reverbDisplayGroup;
    routing.depth = 2;
    routing.style = 1;
    // Fills the parent's height below y = 46. Its 767 width runs 10 units past x = 757, where the
    // meter group starts.
    routing.layout = fromReference([](Rect r) { return Rect(0, 46, 767, r.getHeight() - 46); });
    d.groups.push_back(std::move(routing));

    const int left = juce::Justification::left;
    const int centredLeft = juce::Justification::centredLeft;
    addLabel(d, "label_speakersetup_selector", { 20, 35, 100, 20 }, 200, "Output Format:");
    // Starts empty here; buildRoutingGroup writes the layout's name into the record before the
    // label is made.
    addLabel(d, OutputGroupIds::speakersetupSelectorTextLabel, { 125, 35, 135, 20 }, 270, "", centredLeft);
    // Has no cut because its picture is drawn at set-up by drawChevron. With the text label it
    // lies within the selector button's span of 120 to 280.
    addImage(d, OutputGroupIds::speakersetupSelectorImage, {}, group, 1500, fixed(260, 35, 20, 20), {},
             juce::RectanglePlacement::stretchToFit);
    addButton(d, OutputGroupIds::speakerSetupSelectorButton, group, 2, { 120, 35, 160, 20 },
              cut("gui", 3290, 390, 50, 40), false);
    // Three buttons 65 wide with gaps of 5, ending at x = 280 like the selector above them.
    addButton(d, OutputGroupIds::speakersetupSaveButton, group, 0, { 75, 65, 65, 20 },
              cut("gui", 1880, 260, 130, 120, 1), false);
    addButton(d, OutputGroupIds::speakersetupLoadButton, group, 0, { 145, 65, 65, 20 },
              cut("gui", 1880, 390, 130, 120, 1), false);
    addButton(d, OutputGroupIds::speakersetupOpenfolderButton, group, 0, { 215, 65, 65, 20 },
              cut("gui", 1780, 520, 130, 120, 1), false);

    addLabel(d, "label_speakersetup_channelamount", { 20, 105, 130, 20 }, 260, "Amount of Channels:");
    KZ::TextFieldDescription count;
    count.id = OutputGroupIds::speakersetupChannelamountTextField;
    count.parent = group;
    count.depth = 10;
    count.layout = fixed(160, 103, 40, 20);
    count.textures = { cut("blabels", 0, 0, 80, 40) };
    count.maxLength = 3;
    d.textFields.push_back(std::move(count));
    // The field's id doubles as the frame's stem, so the three images are named after the field
    // with _1 to _3 added. The fixed y = 105 lines the frame up with the add and remove buttons,
    // while the field itself sits at 103.
    addFieldFrame(d, OutputGroupIds::speakersetupChannelamountTextField,
                  OutputGroupIds::speakersetupChannelamountTextField, group, 105, 0);
    addButton(d, OutputGroupIds::speakersetupAddchannelButton, group, 0, { 210, 105, 30, 20 },
              cut("gui", 2940, 0, 60, 120, 1), false);
    addButton(d, OutputGroupIds::speakersetupRemovechannelButton, group, 0, { 250, 105, 30, 20 },
              cut("gui", 2940, 130, 60, 120, 1), false);

    addLabel(d, "label_spatialgrid", { 20, 135, 110, 20 }, 220, "Spatial Grid:", left);
    KZ::ComboBoxDescription grid;
    grid.id = OutputGroupIds::modeSpatialgridComboBox;
    grid.parent = group;
    grid.depth = 14;
    grid.layout = fixed(120, 135, 160, 20);
    grid.textures = { cut("blabels", 0, 0, 320, 40) };
    // The order is part of the contract with buildRoutingGroup, which stores index 0 as 0.0 and
    // index 1 as 2.0; swapping the entries would swap their effect.
    grid.items = { "Half Sphere", "Full Sphere" };
    d.comboBoxes.push_back(std::move(grid));

    // Column captions for the list below: they end at y = 32, and the list starts at 35.
    addLabel(d, "label_speakersetup_channelname", { 393, 12, 100, 20 }, 200, "Channel Name");
    addLabel(d, "label_speakersetup_channelazimuth", { 532, 12, 80, 20 }, 160, "Azimuth");
    addLabel(d, "label_speakersetup_channelelevation", { 610, 12, 80, 20 }, 160, "Elevation");

    KZ::ListBoxDescription list;
    list.id = OutputGroupIds::speakerLayoutEditorList;
    list.references = { group };
    list.parent = group;
    list.depth = 6;
    // Keeps 20 units free on the right and 15 at the bottom: in the 767 wide group the list is 447
    // wide and spans 300 to 747.
    list.layout = fromReference([](Rect r) { return Rect(300, 35, r.getWidth() - 320, r.getHeight() - 50); });
    list.painterName = "painter0";
    d.listBoxes.push_back(std::move(list));

    KZ::DrawingDescription side;
    side.id = OutputGroupIds::snapshotsSideRoutingDrawing;
    side.references = { OutputGroupIds::speakerLayoutEditorList };
    side.parent = group;
    side.depth = 5;
    // A strip along the list's right edge, 739 to 747 for a list that ends at 747.
    side.layout = fromReference([](Rect r) { return Rect(r.getRight() - 8, r.getY(), 8, r.getHeight()); });
    side.painter = "painter0";
    d.drawings.push_back(std::move(side));

    KZ::DrawingDescription back;
    back.id = OutputGroupIds::snapshotsBackRoutingDrawing;
    back.references = { OutputGroupIds::speakerLayoutEditorList };
    back.parent = group;
    back.depth = 5;
    // Stops 10 short of the list's right edge, at 737 in the same example, which leaves 2 units
    // between it and the side strip.
    back.layout = fromReference([](Rect r) { return Rect(r.getX(), r.getY(), r.getWidth() - 10, r.getHeight()); });
    back.painter = "painter0";
    // Fills the whole drawing with one dark colour; the hue of 0.5555556 is 200 degrees on juce's
    // scale of 0 to 1.
    back.paint = [](juce::Graphics& g) {
        g.fillAll(juce::Colour::fromHSV(0.5555556f, 0.333f, 0.2f, 1.0f));
    };
    d.drawings.push_back(std::move(back));
}
} // namespace OutputGroupsDescription
